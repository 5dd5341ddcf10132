// The answers to the remote search window's requests: the months and days
// with recordings, the spans of a day, the events, the log and the status.
// Each answer goes out in fragments of the configured size, the last one
// marked. Tests (and later an archive model) replace an answer with SetAnswer.
#include "RecorderEmulator.h"

#include "EmuSession.h"
#include "EmuWire.h"

#include <algorithm>
#include <ctime>

namespace emu {

namespace {

int AnswerIdFor(int requestId)
{
    switch (requestId) {
    case kPlayInfoMonthReq: return kPlayInfoMonthAck;
    case kPlayInfoDayReq: return kPlayInfoDayAck;
    case kTransInfoMonthReq: return kTransInfoMonthAck;
    case kTransInfoDayReq: return kTransInfoDayAck;
    case kEventInfoReq:
    case kEventTimeReq: return kEventInfoAck;
    case kLogInfoReq: return kLogInfoData;
    case kStatusInfoReq: return kStatusInfoAck;
    default: return 0;
    }
}

std::uint32_t WallClock(int year, int month, int day, int hour, int minute)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return static_cast<std::uint32_t>(timegm(&t));
}

std::tm Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    return t;
}

void PutSpan(std::vector<std::uint8_t>& out, std::uint32_t mask, std::uint8_t kind, std::uint32_t start,
             std::uint32_t end)
{
    std::uint8_t span[24] = {};
    PutBe32(span, mask);
    span[4] = kind;
    PutBe32(span + 16, start);
    PutBe32(span + 20, end);
    out.insert(out.end(), span, span + sizeof span);
}

} // namespace

void RecorderEmulator::RegisterSearch()
{
    static const HandlerEntry kTable[] = {
        {kPlayInfoMonthReq, &RecorderEmulator::OnSearchRequest},
        {kPlayInfoDayReq, &RecorderEmulator::OnSearchRequest},
        {kTransInfoMonthReq, &RecorderEmulator::OnSearchRequest},
        {kTransInfoDayReq, &RecorderEmulator::OnSearchRequest},
        {kEventInfoReq, &RecorderEmulator::OnSearchRequest},
        {kEventTimeReq, &RecorderEmulator::OnSearchRequest},
        {kLogInfoReq, &RecorderEmulator::OnSearchRequest},
        {kStatusInfoReq, &RecorderEmulator::OnSearchRequest},
    };
    AddHandlers(kTable);
}

void RecorderEmulator::SetAnswer(int requestId, std::vector<std::uint8_t> answer)
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_answers[requestId] = std::move(answer);
}

void RecorderEmulator::SendFragmented(Session& s, int id, const std::vector<std::uint8_t>& payload)
{
    const std::size_t step = static_cast<std::size_t>(m_config.fragmentSize);
    std::size_t off = 0;
    do {
        const std::size_t n = std::min(step, payload.size() - off);
        const bool last = off + n >= payload.size();
        if (!SendTo(s, id, payload.data() + off, n, last ? kLastFragment : 0))
            return;
        off += n;
    } while (off < payload.size());
}

bool RecorderEmulator::OnSearchRequest(Session& s, const ReceivedMessage& m)
{
    std::vector<std::uint8_t> answer;
    bool canned = false;
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        auto it = m_answers.find(m.Id());
        if (it != m_answers.end()) {
            answer = it->second;
            canned = true;
        }
    }
    if (!canned)
        answer = DefaultAnswer(m);
    SendFragmented(s, AnswerIdFor(m.Id()), answer);
    return true;
}

std::vector<std::uint8_t> RecorderEmulator::DefaultAnswer(const ReceivedMessage& m) const
{
    const std::tm today = Today();
    const std::uint32_t all = (1u << m_config.channels) - 1u;
    std::vector<std::uint8_t> out;
    switch (m.Id()) {
    case kPlayInfoMonthReq:
    case kTransInfoMonthReq: {
        // This year: recordings on the first of this month, yesterday and today.
        out.assign(376, 0);
        PutBe32(out.data(), static_cast<std::uint32_t>(today.tm_year + 1900));
        for (int day : {0, today.tm_mday - 2, today.tm_mday - 1})
            if (day >= 0)
                out[static_cast<std::size_t>(4 + 31 * today.tm_mon + day)] = 1;
        break;
    }
    case kPlayInfoDayReq:
    case kTransInfoDayReq: {
        int year = today.tm_year + 1900, month = today.tm_mon, day = today.tm_mday;
        if (m.PayloadSize() >= 8) {
            year = static_cast<int>(GetBe32(m.Payload()));
            month = std::clamp<int>(m.Payload()[4], 1, 12) - 1;
            day = std::clamp<int>(m.Payload()[5], 1, 31);
        }
        PutSpan(out, all, 0x01, WallClock(year, month, day, 1, 0), WallClock(year, month, day, 2, 0));
        PutSpan(out, all & 0x00F0, 0x02, WallClock(year, month, day, 8, 0), WallClock(year, month, day, 9, 30));
        PutSpan(out, all & 0x0001, 0x04, WallClock(year, month, day, 13, 0), WallClock(year, month, day, 13, 10));
        break;
    }
    case kEventInfoReq:
    case kEventTimeReq: {
        const int y = today.tm_year + 1900, mo = today.tm_mon, d = today.tm_mday;
        PutSpan(out, 0x0001, 1, WallClock(y, mo, d, 0, 5), WallClock(y, mo, d, 0, 6));
        PutSpan(out, 0x0002, 2, WallClock(y, mo, d, 0, 15), WallClock(y, mo, d, 0, 16));
        PutSpan(out, 0x0004, 4, WallClock(y, mo, d, 0, 25), WallClock(y, mo, d, 0, 26));
        break;
    }
    case kLogInfoReq: {
        // Four 200-byte entries: power, record, operation, event.
        const std::uint32_t kinds[4] = {0x01, 0x02, 0x04, 0x10};
        const std::uint32_t base = WallClock(today.tm_year + 1900, today.tm_mon, today.tm_mday, 0, 0);
        for (std::uint32_t i = 0; i < 4; ++i) {
            std::uint8_t rec[200] = {};
            PutBe32(rec, i + 1);
            PutBe32(rec + 4, 200);
            PutBe32(rec + 8, kinds[i]);
            PutBe32(rec + 12, 0x01);
            PutBe32(rec + 16, base + 60 * i);
            PutBe32(rec + 20, 0x0001);
            std::snprintf(reinterpret_cast<char*>(rec + 24), 128, "entry %u", unsigned(i + 1));
            std::snprintf(reinterpret_cast<char*>(rec + 152), 32, "%s", m_config.user.c_str());
            out.insert(out.end(), rec, rec + sizeof rec);
        }
        break;
    }
    case kStatusInfoReq:
        out.assign(256, 0);
        for (int ch = 0; ch < m_config.channels; ++ch)
            out[static_cast<std::size_t>(ch)] = 1; // a camera on every channel
        break;
    default:
        break;
    }
    return out;
}

} // namespace emu
