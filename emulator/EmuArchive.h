#pragma once
// The recorder's archive as the emulator makes it up: recordings on every day
// from `days` - 1 days ago up to the recorder's clock now, per channel a
// seeded set of spans with kind bits (continuous recording, and the alarm,
// motion and audio recordings each event started), and the events themselves.
//
// Times are the recorder's wall clock: its local date and time written as
// seconds since 1970 as if they were universal time, which is how the
// recorder's answers carry them and how the client turns them back into
// fields. The same seed and clock give the same archive, so tests can ask it
// what an answer must hold.
//
// Plain data, built once: any thread may read it.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace emu {

// Kind bits of a span (bit k = recording kind k), as the day answer carries them.
constexpr std::uint8_t kSpanContinuous = 0x01;
constexpr std::uint8_t kSpanAlarm = 0x02;
constexpr std::uint8_t kSpanMotion = 0x04;
constexpr std::uint8_t kSpanAudio = 0x10;
// Event kinds, as the event answer carries them.
constexpr std::uint8_t kEventAlarm = 1;
constexpr std::uint8_t kEventMotion = 2;
constexpr std::uint8_t kEventAudio = 4;

// A stretch one channel recorded: [start, end).
struct ArchiveSpan {
    int channel = 0;        // 0..15
    std::uint8_t kinds = 0; // kind bits
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

// An alarm, motion or audio event of one channel; its recording is a span of
// the matching kind over the same time.
struct ArchiveEvent {
    int channel = 0;
    std::uint8_t kind = 0; // kEventAlarm, kEventMotion or kEventAudio
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

// One frame a playback or a backup of a channel sends: its time and the kind
// bits of the spans recording at that moment.
struct ArchiveFrame {
    std::uint32_t time = 0;    // seconds, recorder's wall clock
    std::uint16_t millis = 0;  // within that second
    std::uint8_t kinds = 0;
};

struct ArchiveSettings {
    int channels = 16;
    int days = 7;            // days with recordings, today included; 0: an empty archive
    std::uint32_t now = 0;   // the recorder's clock now; 0: the PC's local time
    std::uint32_t seed = 1;
};

class Archive {
public:
    static constexpr int kMaxDays = 1000;

    explicit Archive(const ArchiveSettings& settings);

    bool IsEmpty() const { return m_spans.empty(); }
    std::uint32_t Now() const { return m_now; }
    // Start of the first day with recordings (0 for an empty archive).
    std::uint32_t FirstDay() const { return m_firstDay; }

    // Spans of the channels in `mask` that overlap [from, to) (to 0: no end),
    // ordered by start.
    std::vector<ArchiveSpan> Spans(std::uint32_t mask, std::uint32_t from, std::uint32_t to) const;
    // Events of the channels in `mask` whose kind is among `kinds` (bit 0
    // alarm, bit 1 motion, bit 2 audio) and which overlap [from, to] (to 0:
    // no end), ordered by start.
    std::vector<ArchiveEvent> Events(std::uint32_t mask, std::uint8_t kinds, std::uint32_t from,
                                     std::uint32_t to) const;
    // The frames of one channel in [from, to) at `fps`, at most `limit` of them.
    std::vector<ArchiveFrame> Frames(int channel, std::uint32_t from, std::uint32_t to, int fps,
                                     std::size_t limit) const;

    // The answers' payloads. Empty when nothing matches (the recorder then
    // refuses with reason 83).
    // One 376-byte year record per year with recordings, oldest first.
    std::vector<std::uint8_t> MonthAnswer() const;
    // 24-byte span records of the day (month 1..12, day 1..31), spans that
    // cross its midnights included. The mask holds the span's channel, and on
    // every third channel (3, 6, 9, ...) an alarm or motion span also sets
    // bit 16 + channel (drawn with the kind-0 bitmap by the client).
    std::vector<std::uint8_t> DayAnswer(int year, int month, int day) const;
    // 24-byte event records.
    std::vector<std::uint8_t> EventAnswer(std::uint32_t mask, std::uint8_t kinds, std::uint32_t from,
                                          std::uint32_t to) const;

private:
    void MakeDay(std::uint32_t dayStart, int channel, std::uint64_t& rng);
    void AddSpan(int channel, std::uint8_t kinds, std::uint32_t start, std::uint32_t end);

    std::uint32_t m_now = 0;
    std::uint32_t m_firstDay = 0;
    int m_channels = 16;
    std::vector<ArchiveSpan> m_spans;   // ordered by start
    std::vector<ArchiveEvent> m_events; // ordered by start
};

// The recorder's clock now: the PC's local time as wall-clock seconds.
std::uint32_t WallClockNow();
// Wall-clock seconds of a date and time (month 0..11).
std::uint32_t WallClockTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

} // namespace emu
