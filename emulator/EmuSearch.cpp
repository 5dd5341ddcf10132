// The answers to the remote search window's requests: the months and days
// with recordings, the spans of a day and the events come from the archive
// (EmuArchive.h), refused with reason 83 when nothing matches; the log and the
// status are the seeded ones of EmuLog.h. Each answer goes out in fragments of
// the configured size, the last one marked. Tests replace an answer with
// SetAnswer.
#include "RecorderEmulator.h"

#include "EmuLog.h"
#include "EmuSession.h"
#include "EmuWire.h"

#include <algorithm>

namespace emu {

namespace {

// Maps a search request to the id its answer goes out under; both event requests share
// kEventInfoAck, and any other id gives 0.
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

// The six requests the archive answers; log and status are left out, so an empty log or status
// answer is still sent rather than refused.
bool IsArchiveRequest(int id)
{
    return id == kPlayInfoMonthReq || id == kTransInfoMonthReq || id == kPlayInfoDayReq || id == kTransInfoDayReq
           || id == kEventInfoReq || id == kEventTimeReq;
}

constexpr std::uint32_t kReasonNoData = 83;

} // namespace

// The archive is built from the configuration before any handler can run, since DefaultAnswer
// dereferences m_archive; days is 0 when archiving is off.
void RecorderEmulator::RegisterSearch()
{
    ArchiveSettings settings;
    settings.channels = m_config.channels;
    settings.days = m_config.archive ? m_config.archiveDays : 0;
    settings.now = m_config.archiveNow;
    settings.seed = m_config.archiveSeed;
    m_archive = std::make_unique<const Archive>(settings);

    // Every search request goes to the one handler, which picks its answer by the message id.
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

// A stored answer stands for every later request with that id, since nothing here removes it; it
// is written under the same lock OnSearchRequest reads it under.
void RecorderEmulator::SetAnswer(int requestId, std::vector<std::uint8_t> answer)
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_answers[requestId] = std::move(answer);
}

void RecorderEmulator::SendFragmented(Session& s, int id, const std::vector<std::uint8_t>& payload,
                                      std::uint32_t word1Flags)
{
    // With a fragment size of 64 and a 150-byte payload the fragments are 64, 64 and 22 bytes,
    // only the last carrying kLastFragment; an empty payload still goes out as one empty fragment
    // marked last, because the loop body runs once.
    const std::size_t step = static_cast<std::size_t>(m_config.fragmentSize);
    std::size_t off = 0;
    do {
        const std::size_t n = std::min(step, payload.size() - off);
        const bool last = off + n >= payload.size();
        // A failed send ends the answer and the remaining fragments are dropped.
        if (!SendTo(s, id, payload.data() + off, n, word1Flags | (last ? kLastFragment : 0)))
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
    // Only a default archive answer that came out empty is refused, with reason 83; a canned
    // answer, even an empty one, is sent. A rule from RefuseRequests is applied earlier, in
    // Dispatch.
    if (!canned && answer.empty() && IsArchiveRequest(m.Id())) {
        std::uint8_t reason[4];
        PutBe32(reason, kReasonNoData); // nothing recorded that matches
        SendTo(s, RefusalIdFor(m.Id()), reason, sizeof reason);
        return true;
    }
    SendFragmented(s, AnswerIdFor(m.Id()), answer);
    return true;
}

std::vector<std::uint8_t> RecorderEmulator::DefaultAnswer(const ReceivedMessage& m) const
{
    const Archive& archive = *m_archive;
    std::vector<std::uint8_t> out;
    switch (m.Id()) {
    case kPlayInfoMonthReq:
    case kTransInfoMonthReq:
        out = archive.MonthAnswer();
        break;
    case kPlayInfoDayReq:
    case kTransInfoDayReq:
        // Needs at least 8 bytes: the big-endian word at 0 and bytes 4 and 5 go to DayAnswer; a
        // shorter request leaves the answer empty and so gets refused.
        if (m.PayloadSize() >= 8)
            out = archive.DayAnswer(static_cast<int>(GetBe32(m.Payload())), m.Payload()[4], m.Payload()[5]);
        break;
    case kEventInfoReq:
        // A plain event request asks for every channel of the 16-bit mask and all three kinds,
        // with both range values 0.
        out = archive.EventAnswer(0xFFFF, kEventAlarm | kEventMotion | kEventAudio, 0, 0);
        break;
    // Needs 24 bytes: the word at 0, byte 4 and the words at 16 and 20 are read, bytes 5 to 15 are
    // skipped, and a shorter request is refused.
    case kEventTimeReq:
        // Channels, kinds (bit 0 alarm, bit 1 motion, bit 2 audio) and the range.
        if (m.PayloadSize() >= 24)
            out = archive.EventAnswer(GetBe32(m.Payload()), m.Payload()[4], GetBe32(m.Payload() + 16),
                                      GetBe32(m.Payload() + 20));
        break;
    case kLogInfoReq:
        out = BuildLogAnswer(archive, m_config.user, m_config.channels, m_config.logRecords);
        break;
    case kStatusInfoReq:
        out = BuildStatusAnswer(m_config.channels, m_config.statusLong);
        break;
    default:
        break;
    }
    return out;
}

} // namespace emu
