/*
 * Builds a made-up recorder archive from a seed and a clock, and serves it in the shapes the
 * emulator's answers need. The constructor makes spans and events for each day and channel, clips
 * them to the recorder's clock, and sorts both lists by start and then channel. Spans, Events and
 * Frames search those sorted lists and rely on their order to stop early. MonthAnswer, DayAnswer
 * and EventAnswer pack the results into byte records. All times are wall-clock seconds, split into
 * fields with gmtime_r, so the recorder's local date reads back unchanged.
 */
#include "EmuArchive.h"

#include "EmuWire.h"

#include <algorithm>
#include <ctime>

namespace emu {

namespace {

constexpr std::uint32_t kDay = 86400;
constexpr std::uint32_t kHour = 3600;

// A small seeded generator (splitmix64): the same seed, the same archive.
std::uint32_t Next(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
}

// A value in [lo, hi].
std::uint32_t Between(std::uint64_t& state, std::uint32_t lo, std::uint32_t hi)
{
    // Example: Between(rng, 0, 3) yields 0, 1, 2 or 3, so the "== 0" test in MakeDay skips a third
    // of the day about one time in four.
    return lo + Next(state) % (hi - lo + 1);
}

std::tm Fields(std::uint32_t wall)
{
    const std::time_t t = static_cast<std::time_t>(wall);
    std::tm tm{};
    // Wall seconds are local fields stored as if they were universal time, so splitting them as
    // universal time gives back the recorder's own date.
    gmtime_r(&t, &tm);
    return tm;
}

bool Overlaps(std::uint32_t start, std::uint32_t end, std::uint32_t from, std::uint32_t to)
{
    // Both sides are half-open: a span [100, 200) overlaps neither from = 200 nor to = 100; to 0
    // leaves the right side open.
    return end > from && (to == 0 || start < to);
}

void PutRecord(std::vector<std::uint8_t>& out, std::uint32_t mask, std::uint8_t kind, std::uint32_t start,
               std::uint32_t end)
{
    // Layout: mask in bytes 0-3, kind at byte 4, bytes 5-15 left zero, start at 16 and end at 20.
    std::uint8_t r[24] = {};
    PutBe32(r, mask);
    r[4] = kind;
    PutBe32(r + 16, start);
    PutBe32(r + 20, end);
    out.insert(out.end(), r, r + sizeof r);
}

// Bits 0-15 the span's channel; on every third channel an alarm or motion
// span also sets bit 16 + channel, which the client draws as kind 0.
std::uint32_t DayRecordMask(const ArchiveSpan& s)
{
    // Example: a motion span on channel 5 gives 0x20 | 0x200000 = 0x200020; one on channel 4 gives
    // only 0x10.
    std::uint32_t mask = 1u << s.channel;
    if (s.channel % 3 == 2 && (s.kinds & (kSpanAlarm | kSpanMotion)))
        mask |= 1u << (16 + s.channel);
    return mask;
}

std::uint8_t SpanKindOf(std::uint8_t eventKind)
{
    // Any kind other than alarm or motion, audio included, maps to the audio span bit.
    switch (eventKind) {
    case kEventAlarm: return kSpanAlarm;
    case kEventMotion: return kSpanMotion;
    default: return kSpanAudio;
    }
}

} // namespace

std::uint32_t WallClockTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    // month is taken as 0..11; timegm normalises fields that are out of range, so day 30 of month
    // 1 comes back as a March date rather than failing.
    t.tm_mon = month;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return static_cast<std::uint32_t>(timegm(&t));
}

std::uint32_t WallClockNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The local fields are read back as universal time, so at 10:00 UTC on a PC two hours ahead
    // this returns the seconds of 12:00.
    return static_cast<std::uint32_t>(timegm(&local));
}

Archive::Archive(const ArchiveSettings& settings)
    : m_now(settings.now ? settings.now : WallClockNow()), m_channels(std::clamp(settings.channels, 1, 16))
{
    const int days = std::clamp(settings.days, 0, kMaxDays);
    if (days == 0)
        return;
    // today is the start of the clock's day; with days = 7, m_firstDay lands six days earlier and
    // the loop covers seven days.
    const std::uint32_t today = m_now - m_now % kDay;
    m_firstDay = today - static_cast<std::uint32_t>(days - 1) * kDay;
    for (std::uint32_t day = m_firstDay; day <= today; day += kDay) {
        for (int ch = 0; ch < m_channels; ++ch) {
            // Each day and channel gets its own stream, built from the seed, the day number and
            // the channel, so a day's content does not depend on how many days or channels come
            // before it.
            std::uint64_t rng = settings.seed * 0x100000001B3ull + std::uint64_t(day / kDay) * 131u + std::uint64_t(ch);
            MakeDay(day, ch, rng);
        }
    }
    // The generic lambda serves both record types; the stable sort keeps generation order for full
    // ties.
    auto byStart = [](const auto& a, const auto& b) { return a.start != b.start ? a.start < b.start : a.channel < b.channel; };
    std::stable_sort(m_spans.begin(), m_spans.end(), byStart);
    std::stable_sort(m_events.begin(), m_events.end(), byStart);
    // Clipping can remove every span, for instance with one day and a clock just after midnight;
    // FirstDay then reports 0, as it does for an empty archive.
    if (m_spans.empty())
        m_firstDay = 0;
}

void Archive::AddSpan(int channel, std::uint8_t kinds, std::uint32_t start, std::uint32_t end)
{
    // Nothing is recorded after the recorder's clock.
    end = std::min(end, m_now);
    // A span that starts at or after the clock is dropped here.
    if (start < end)
        m_spans.push_back({channel, kinds, start, end});
}

void Archive::MakeDay(std::uint32_t dayStart, int channel, std::uint64_t& rng)
{
    // Continuous recording: up to one block in each third of the day.
    for (std::uint32_t third = 0; third < 3; ++third) {
        // Each Between call advances rng, so changing their order or number changes every archive
        // that tests compare against.
        if (Between(rng, 0, 3) == 0)
            continue;
        // Blocks start 0-4 h into their third (00:00, 08:00 or 16:00) and last 1-3.5 h, so the
        // last one can end as late as 23:30.
        const std::uint32_t start = dayStart + third * 8 * kHour + Between(rng, 0, 4 * kHour);
        AddSpan(channel, kSpanContinuous, start, start + Between(rng, kHour, 3 * kHour + kHour / 2));
    }
    // Every fourth channel also records overnight, across midnight.
    if (channel % 4 == 3)
        AddSpan(channel, kSpanContinuous, dayStart + 22 * kHour + kHour / 2, dayStart + 25 * kHour + kHour / 2);

    // Events, each with the recording it started.
    struct Plan {
        std::uint8_t kind;
        std::uint32_t most;
    };
    // Odd channels get no audio events, but Between(rng, 0, 0) still draws once for them.
    const Plan plans[] = {{kEventAlarm, 2}, {kEventMotion, 5}, {kEventAudio, channel % 2 == 0 ? 2u : 0u}};
    for (const Plan& p : plans) {
        const std::uint32_t count = Between(rng, p.kind == kEventMotion ? 1 : 0, p.most);
        for (std::uint32_t i = 0; i < count; ++i) {
            // Starts stop 600 s before midnight and events last at most 300 s, so an event never
            // spills into the next day.
            const std::uint32_t start = dayStart + Between(rng, 0, kDay - 600);
            const std::uint32_t end = std::min(start + Between(rng, 20, 300), m_now);
            if (start >= end)
                continue;
            m_events.push_back({channel, p.kind, start, end});
            AddSpan(channel, SpanKindOf(p.kind), start, end);
        }
    }
}

std::vector<ArchiveSpan> Archive::Spans(std::uint32_t mask, std::uint32_t from, std::uint32_t to) const
{
    std::vector<ArchiveSpan> out;
    for (const ArchiveSpan& s : m_spans) {
        // With to = 0 the early stop never happens and the whole list is scanned.
        if (to != 0 && s.start >= to)
            break; // ordered by start
        if (((mask >> s.channel) & 1u) && Overlaps(s.start, s.end, from, to))
            out.push_back(s);
    }
    return out;
}

std::vector<ArchiveEvent> Archive::Events(std::uint32_t mask, std::uint8_t kinds, std::uint32_t from,
                                          std::uint32_t to) const
{
    std::vector<ArchiveEvent> out;
    for (const ArchiveEvent& e : m_events) {
        // Unlike Spans, this range is closed: an event starting exactly at to, or ending exactly
        // at from, still matches.
        if (to != 0 && e.start > to)
            break;
        // The kind values 1, 2 and 4 are also the filter's bits.
        if (((mask >> e.channel) & 1u) && (kinds & e.kind) && e.end >= from)
            out.push_back(e);
    }
    return out;
}

std::vector<ArchiveFrame> Archive::Frames(int channel, std::uint32_t from, std::uint32_t to, int fps,
                                          std::size_t limit) const
{
    std::vector<ArchiveFrame> out;
    if (channel < 0 || channel >= 16 || fps < 1 || (to != 0 && to <= from))
        return out;
    const std::vector<ArchiveSpan> spans = Spans(1u << channel, from, to);
    // The step is an integer: fps 3 gives 333 ms, so frames from second s fall at .000, .333, .666
    // and .999, then at s+1 .332.
    const std::uint64_t stepMs = 1000u / std::uint64_t(fps);
    std::uint64_t t = std::uint64_t(from) * 1000u;
    const std::uint64_t endMs = std::uint64_t(to ? to : m_now) * 1000u;
    while (t < endMs && out.size() < limit) {
        std::uint8_t kinds = 0;
        std::uint64_t nextStart = endMs; // where recording resumes when nothing records at t
        for (const ArchiveSpan& s : spans) {
            const std::uint64_t a = std::uint64_t(s.start) * 1000u, b = std::uint64_t(s.end) * 1000u;
            // kinds ORs the bits of every span covering t; continuous plus motion gives 0x05.
            if (a <= t && t < b)
                kinds |= s.kinds;
            else if (a > t)
                nextStart = std::min(nextStart, a);
        }
        if (kinds == 0) {
            // After a gap, frames restart exactly at the next span's start, off the earlier step
            // grid; if no span follows, nextStart stays endMs and the loop ends.
            t = nextStart; // skip the gap
            continue;
        }
        out.push_back({static_cast<std::uint32_t>(t / 1000u), static_cast<std::uint16_t>(t % 1000u), kinds});
        t += stepMs;
    }
    return out;
}

std::vector<std::uint8_t> Archive::MonthAnswer() const
{
    std::vector<std::uint8_t> out;
    if (m_spans.empty())
        return out;
    const int firstYear = Fields(m_firstDay).tm_year + 1900;
    const int lastYear = Fields(m_now).tm_year + 1900;
    // Each year gets a record from the first day's year through the clock's year: a 4-byte year
    // followed by 12 x 31 day flags.
    out.assign(std::size_t(lastYear - firstYear + 1) * 376, 0);
    for (int y = firstYear; y <= lastYear; ++y)
        PutBe32(out.data() + std::size_t(y - firstYear) * 376, std::uint32_t(y));
    for (const ArchiveSpan& s : m_spans) {
        // Every day the span touches has recordings.
        for (std::uint32_t day = s.start - s.start % kDay; day < s.end; day += kDay) {
            const std::tm f = Fields(day);
            const int y = f.tm_year + 1900;
            if (y < firstYear || y > lastYear)
                continue;
            // The index ignores month length: 5 March is 31 * 2 + 4 = 66, stored at byte 70 of the
            // record.
            out[std::size_t(y - firstYear) * 376 + 4 + std::size_t(31 * f.tm_mon + f.tm_mday - 1)] = 1;
        }
    }
    return out;
}

std::vector<std::uint8_t> Archive::DayAnswer(int year, int month, int day) const
{
    std::vector<std::uint8_t> out;
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1970 || year > 2105)
        return out;
    const std::uint32_t start = WallClockTime(year, month - 1, day);
    // Reading the fields back catches dates that timegm normalised, such as 30 February.
    const std::tm f = Fields(start);
    if (f.tm_mon != month - 1 || f.tm_mday != day)
        return out; // a day the month does not have
    // 0xFFFF selects all 16 channels; the overlap test brings in spans that cross either midnight.
    for (const ArchiveSpan& s : Spans(0xFFFF, start, start + kDay))
        PutRecord(out, DayRecordMask(s), s.kinds, s.start, s.end);
    return out;
}

std::vector<std::uint8_t> Archive::EventAnswer(std::uint32_t mask, std::uint8_t kinds, std::uint32_t from,
                                               std::uint32_t to) const
{
    std::vector<std::uint8_t> out;
    for (const ArchiveEvent& e : Events(mask, kinds, from, to))
        PutRecord(out, 1u << e.channel, e.kind, e.start, e.end);
    return out;
}

} // namespace emu
