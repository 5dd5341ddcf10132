// The emulator's archive: the days it holds, its spans and events, the frames
// a playback of it sends, and the answers it gives on the wire (fragmented at
// the configured size, refused with reason 83 when nothing matches).
#include "EmuArchive.h"
#include "EmuWire.h"
#include "RecorderEmulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <set>

using namespace emu;

namespace {

// 2 January 2024, 10:00 on the recorder's clock; five days reach back into 2023.
const std::uint32_t kNow = WallClockTime(2024, 0, 2, 10);

// Builds an archive from the fixed clock kNow. The tests vary the days, the seed and the channel
// count, and two calls with equal arguments give equal archives, as TheSeedMakesTheArchive checks.
Archive MakeArchive(int days = 5, std::uint32_t seed = 1, int channels = 16)
{
    ArchiveSettings s;
    s.days = days;
    s.now = kNow;
    s.seed = seed;
    s.channels = channels;
    return Archive(s);
}

// Reads one day's flag from the month answer. That answer is a run of 376-byte blocks, each a
// big-endian year followed by 12 rows of 31 bytes, indexed by zero-based month and one-based day.
// For 31 December 2023 that is byte 4 + 31*11 + 30 = 375 of the 2023 block. A year with no block
// reads as unrecorded.
bool DayFlag(const std::vector<std::uint8_t>& month, int year, int mon, int day)
{
    // The bound at + 376 <= size skips a trailing partial block instead of reading past the end.
    for (std::size_t at = 0; at + 376 <= month.size(); at += 376)
        if (GetBe32(month.data() + at) == std::uint32_t(year))
            return month[at + 4 + std::size_t(31 * mon + day - 1)] != 0;
    return false;
}

} // namespace

TEST(Archive, HoldsTheDaysUpToNowAndNothingAfter)
{
    const Archive a = MakeArchive();
    ASSERT_FALSE(a.IsEmpty());
    // The month here is zero-based, so this is 29 December 2023. The five days are 29, 30 and 31
    // December and 1 and 2 January.
    EXPECT_EQ(a.FirstDay(), WallClockTime(2023, 11, 29));
    // Mask 0xFFFF with zero from and to asks for every span of all sixteen channels.
    for (const ArchiveSpan& s : a.Spans(0xFFFF, 0, 0)) {
        EXPECT_GE(s.start, a.FirstDay());
        EXPECT_LE(s.end, kNow);
        EXPECT_LT(s.start, s.end);
        EXPECT_LT(s.channel, 16);
    }
    const std::vector<std::uint8_t> month = a.MonthAnswer();
    ASSERT_EQ(month.size(), 2u * 376); // 2023 and 2024
    struct Day {
        int year, mon, day;
        bool recorded;
    };
    // Both edges of the five days and both sides of the year break are checked, with 28 December
    // and 3 January expected empty.
    const Day days[] = {
        {2023, 11, 28, false}, {2023, 11, 29, true}, {2023, 11, 31, true},
        {2024, 0, 1, true},    {2024, 0, 2, true},   {2024, 0, 3, false},
    };
    for (const Day& d : days)
        EXPECT_EQ(DayFlag(month, d.year, d.mon, d.day), d.recorded) << d.year << "-" << d.mon + 1 << "-" << d.day;

    // With zero days the emptiness test and the month answer agree, so an empty archive yields
    // zero bytes rather than a year block with no flags set.
    EXPECT_TRUE(MakeArchive(0).IsEmpty());
    EXPECT_TRUE(MakeArchive(0).MonthAnswer().empty());
}

TEST(Archive, DayAnswerHoldsTheSpansThatTouchTheDay)
{
    const Archive a = MakeArchive();
    const std::uint32_t day = WallClockTime(2024, 0, 1);
    // DayAnswer takes a one-based month, unlike WallClockTime, so this asks for the same day as
    // the line above.
    const std::vector<std::uint8_t> answer = a.DayAnswer(2024, 1, 1);
    // Records are 24 bytes: a channel mask at 0, the span kinds at byte 4, and a big-endian start
    // and end at bytes 16 and 20.
    ASSERT_EQ(answer.size() % 24, 0u);
    ASSERT_FALSE(answer.empty());
    bool crossing = false, drawnAsKind0 = false;
    std::set<std::uint8_t> kinds;
    for (std::size_t at = 0; at < answer.size(); at += 24) {
        const std::uint32_t mask = GetBe32(answer.data() + at);
        const std::uint32_t start = GetBe32(answer.data() + at + 16), end = GetBe32(answer.data() + at + 20);
        const std::uint32_t channels = mask & 0xFFFF, upper = mask >> 16;
        EXPECT_EQ(channels & (channels - 1), 0u); // one channel each
        // Bit 16 + c only beside channel c, on every third channel's alarm and motion spans.
        const bool marked = (answer[at + 4] & (kSpanAlarm | kSpanMotion)) && (channels & 0x4924u);
        EXPECT_EQ(upper, marked ? channels : 0u);
        drawnAsKind0 |= upper != 0;
        // A span belongs to the day when it overlaps it at all, so one begun the evening before
        // still counts, and such a crossing span must be found.
        EXPECT_LT(start, day + 86400);
        EXPECT_GT(end, day);
        crossing |= start < day; // begun on New Year's Eve
        kinds.insert(answer[at + 4]);
    }
    EXPECT_TRUE(crossing);
    EXPECT_TRUE(drawnAsKind0);
    EXPECT_EQ(kinds, (std::set<std::uint8_t>{kSpanContinuous, kSpanAlarm, kSpanMotion, kSpanAudio}));

    struct Bad {
        int year, month, day;
    };
    // Each of these is refused for its own reason. They are 30 February, month 13, month 0 (months
    // are one-based here), day 0, 3 January (after now) and 28 November 2023 (before the first
    // day).
    const Bad bad[] = {{2023, 2, 30}, {2024, 13, 1}, {2024, 0, 5}, {2024, 1, 0}, {2024, 1, 3}, {2023, 11, 28}};
    for (const Bad& b : bad)
        EXPECT_TRUE(a.DayAnswer(b.year, b.month, b.day).empty()) << b.year << "-" << b.month << "-" << b.day;
}

TEST(Archive, EveryEventHasItsRecordingAndTheFilterSelects)
{
    const Archive a = MakeArchive();
    // Kinds is a bit set matched against each event's kind, and 7 with zero times is the widest
    // query this test makes.
    const std::vector<ArchiveEvent> all = a.Events(0xFFFF, 7, 0, 0);
    ASSERT_FALSE(all.empty());
    const std::vector<ArchiveSpan> spans = a.Spans(0xFFFF, 0, 0);
    for (const ArchiveEvent& e : all) {
        // Each event kind maps to the span kind bit, and a span with exactly the same channel and
        // times must carry it.
        const std::uint8_t bit = e.kind == kEventAlarm ? kSpanAlarm : e.kind == kEventMotion ? kSpanMotion : kSpanAudio;
        EXPECT_TRUE(std::any_of(spans.begin(), spans.end(), [&](const ArchiveSpan& s) {
            return s.channel == e.channel && s.kinds == bit && s.start == e.start && s.end == e.end;
        }));
    }
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](auto& x, auto& y) { return x.start < y.start; }));

    const std::uint32_t from = WallClockTime(2024, 0, 1), to = WallClockTime(2024, 0, 1, 12);
    struct Filter {
        std::uint32_t mask;
        std::uint8_t kinds;
        std::uint32_t from, to;
    };
    const Filter filters[] = {{0x0001, 7, 0, 0}, {0xFFFF, kEventAudio, 0, 0}, {0xFFFF, kEventAlarm | kEventMotion, from, to},
                              {0x00F0, kEventMotion, from, 0}};
    for (const Filter& f : filters) {
        std::size_t expected = 0;
        for (const ArchiveEvent& e : all)
            expected += ((f.mask >> e.channel) & 1) && (f.kinds & e.kind) && e.end >= f.from && (!f.to || e.start <= f.to);
        const std::vector<ArchiveEvent> got = a.Events(f.mask, f.kinds, f.from, f.to);
        EXPECT_EQ(got.size(), expected);
        EXPECT_GT(got.size(), 0u);
        // The wire form holds the same events as 24-byte records, so its size follows the count.
        EXPECT_EQ(a.EventAnswer(f.mask, f.kinds, f.from, f.to).size(), 24 * expected);
    }
    // An empty channel mask matches nothing and gives zero bytes.
    EXPECT_TRUE(a.EventAnswer(0, 7, 0, 0).empty());
}

TEST(Archive, TheSeedMakesTheArchive)
{
    // The same seed gives the same bytes, and another seed must change at least the 1 January
    // answer.
    EXPECT_EQ(MakeArchive(5, 1).DayAnswer(2024, 1, 1), MakeArchive(5, 1).DayAnswer(2024, 1, 1));
    EXPECT_NE(MakeArchive(5, 1).DayAnswer(2024, 1, 1), MakeArchive(5, 2).DayAnswer(2024, 1, 1));
    // Only the recorder's channels record.
    for (const ArchiveSpan& s : MakeArchive(5, 1, 4).Spans(0xFFFF, 0, 0))
        EXPECT_LT(s.channel, 4);
}

TEST(Archive, FramesFollowTheSpansOfTheChannel)
{
    const Archive a = MakeArchive();
    const int channel = 3;
    const std::vector<ArchiveSpan> spans = a.Spans(1u << channel, 0, 0);
    ASSERT_FALSE(spans.empty());
    // Starting 100 seconds before the first span means the first frame must land exactly on that
    // span's start, at millisecond 0.
    const std::uint32_t from = spans.front().start - 100, to = spans.front().start + 600;
    // After the range come a rate of 10 per second and a cap of 100000 frames, which is high
    // enough not to bind. The call with a cap of 7 below shows the cap cutting the list short.
    const std::vector<ArchiveFrame> frames = a.Frames(channel, from, to, 10, 100000);
    // Every tenth of a second the channel records, and none in its gaps.
    std::size_t expected = 0;
    // Milliseconds are counted in 64 bits, since a time in seconds times 1000 overflows 32 bits.
    for (std::uint64_t ms = std::uint64_t(from) * 1000; ms < std::uint64_t(to) * 1000; ms += 100)
        expected += std::any_of(spans.begin(), spans.end(), [&](const ArchiveSpan& s) {
            return std::uint64_t(s.start) * 1000 <= ms && ms < std::uint64_t(s.end) * 1000;
        });
    ASSERT_GT(expected, 0u);
    // The frame count must equal the number of 100-ms ticks inside some span, so frames neither
    // skip nor repeat a tick, and gaps produce none.
    EXPECT_EQ(frames.size(), expected);
    EXPECT_EQ(frames.front().time, spans.front().start);
    EXPECT_EQ(frames.front().millis, 0);
    EXPECT_EQ(frames[1].millis, 100);
    for (const ArchiveFrame& f : frames) {
        EXPECT_LT(f.time, to);
        EXPECT_NE(f.kinds, 0);
    }
    EXPECT_EQ(a.Frames(channel, from, to, 10, 7).size(), 7u);
    // Channel 16 is past the last of sixteen channels, and a reversed range is empty, so both
    // calls give no frames.
    EXPECT_TRUE(a.Frames(16, from, to, 10, 100).empty());
    EXPECT_TRUE(a.Frames(channel, to, from, 10, 100).empty());
}

namespace {

// A bare client of the emulator: logs in and reads what a request brings.
class WireClient {
public:
    explicit WireClient(int port)
    {
        // Connects with a 5-second limit and then logs in. ok stays false if any step fails, and
        // the short-circuit skips the steps after a failure.
        ok = sock.Create() && sock.Connect("127.0.0.1", port, 5000, nullptr) == 0;
        // The login payload is two zero-padded 16-byte fields, both holding admin.
        std::uint8_t hello[32] = {};
        std::memcpy(hello, "admin", 5);
        std::memcpy(hello + 16, "admin", 5);
        ok = ok && Send(kHello, hello, sizeof hello) && Until(kHelloAck);
    }
    bool Send(int id, const std::uint8_t* payload, std::size_t n)
    {
        // A 16-byte header precedes the payload. It holds the message id shifted left by 7 in the
        // first big-endian word, the payload length in the second, and zeros in the rest.
        std::vector<std::uint8_t> block(16 + n);
        PutBe32(block.data(), std::uint32_t(id) << 7);
        PutBe32(block.data() + 4, std::uint32_t(n));
        if (n)
            std::memcpy(block.data() + 16, payload, n);
        return sock.SendAll(block.data(), block.size(), 5000);
    }
    struct Message {
        int id = 0;
        std::uint32_t word1 = 0;
        std::vector<std::uint8_t> payload;
    };
    bool Read(Message& m)
    {
        std::uint8_t h[16];
        if (!ReadExact(h, 16))
            return false;
        // Reverses Send's layout and keeps the 9 bits above bit 6 as the id. The second word
        // carries the length in its low 16 bits along with flags such as kLastFragment, so it is
        // kept whole.
        m.id = int((GetBe32(h) >> 7) & 0x1FF);
        m.word1 = GetBe32(h + 4);
        m.payload.resize(m.word1 & 0xFFFF);
        return ReadExact(m.payload.data(), m.payload.size());
    }
    // Reads until a message of `id` arrives (the login records pass by).
    bool Until(int id, Message* out = nullptr)
    {
        Message m;
        // Any other message, including the records sent after login, is dropped. A failed read
        // ends the wait with false.
        while (Read(m))
            if (m.id == id) {
                if (out)
                    *out = m;
                return true;
            }
        return false;
    }
    // The fragments of one answer up to the one marked last, or a refusal.
    std::vector<Message> Answer(int answerId, int refusalId)
    {
        std::vector<Message> out;
        Message m;
        // A refusal ends the list at once, and messages of other ids are skipped. Without a
        // fragment marked last, the loop runs until a read fails.
        while (Read(m)) {
            if (m.id == refusalId) {
                out.push_back(m);
                break;
            }
            if (m.id != answerId)
                continue;
            out.push_back(m);
            if (m.word1 & kLastFragment)
                break;
        }
        return out;
    }
    platform::Socket sock;
    bool ok = false;

private:
    bool ReadExact(std::uint8_t* p, std::size_t n)
    {
        while (n > 0) {
            // A result of 0 means the peer closed. Any negative result leads to a wait of up to 5
            // seconds for more data before giving up.
            const long got = sock.RecvSome(p, n);
            if (got > 0) {
                p += got;
                n -= std::size_t(got);
            } else if (got == 0 || sock.WaitReadable(5000) != platform::WaitResult::Readable) {
                return false;
            }
        }
        return true;
    }
};

// The fragment size given to the emulator, also used to predict fragment counts.
constexpr std::size_t kFragment = 300;

// Fixes the archive's clock and length to match MakeArchive's defaults for now and days.
EmulatorConfig WireConfig()
{
    EmulatorConfig c;
    c.media = false;
    c.archiveNow = kNow;
    c.archiveDays = 5;
    c.fragmentSize = kFragment;
    return c;
}

// The day asked for (1 January 2024) and the event range (every channel, kinds 7).
const std::uint8_t kDayPayload[8] = {0, 0, 0x07, 0xE8, 1, 1, 0, 0};
// Mask 0xFFFF goes in the first word and kinds 7 at byte 4, with all else zero, so the answer must
// equal EventAnswer(0xFFFF, 7, 0, 0).
const std::array<std::uint8_t, 24> kRangePayload = [] {
    std::array<std::uint8_t, 24> range{};
    PutBe32(range.data(), 0xFFFF);
    range[4] = 7;
    return range;
}();

// The archive's questions, with the answer and the refusal each gets.
struct ArchiveQuery {
    const char* name;
    int request;
    const std::uint8_t* payload;
    std::size_t n;
    int answer;
    int refusal;
};
// The two month requests share one answer, as do the two day requests and the two event requests.
// The refusal column is what NothingRecordedIsRefusedWithReason83 waits for.
const ArchiveQuery kArchiveQueries[] = {
    {"play month", kPlayInfoMonthReq, nullptr, 0, kPlayInfoMonthAck, kPlayInfoMonthNack},
    {"backup month", kTransInfoMonthReq, nullptr, 0, kTransInfoMonthAck, kTransInfoMonthNack},
    {"play day", kPlayInfoDayReq, kDayPayload, 8, kPlayInfoDayAck, kPlayInfoDayNack},
    {"backup day", kTransInfoDayReq, kDayPayload, 8, kTransInfoDayAck, kTransInfoDayNack},
    {"events", kEventInfoReq, nullptr, 0, kEventInfoAck, kEventInfoNack},
    {"events of a range", kEventTimeReq, kRangePayload.data(), 24, kEventInfoAck, kEventInfoNack},
};

} // namespace

TEST(ArchiveWire, AnswersComeInFragmentsWithTheLastOneMarked)
{
    RecorderEmulator emulator(WireConfig());
    ASSERT_TRUE(emulator.Start());
    WireClient client(emulator.Port());
    ASSERT_TRUE(client.ok);
    const Archive& a = emulator.GetArchive();
    // In the order of kArchiveQueries.
    const std::vector<std::uint8_t> expectedAnswers[] = {
        a.MonthAnswer(), a.MonthAnswer(), a.DayAnswer(2024, 1, 1), a.DayAnswer(2024, 1, 1),
        a.EventAnswer(0xFFFF, 7, 0, 0), a.EventAnswer(0xFFFF, 7, 0, 0),
    };
    static_assert(std::size(expectedAnswers) == std::size(kArchiveQueries));
    for (std::size_t q = 0; q < std::size(kArchiveQueries); ++q) {
        const ArchiveQuery& k = kArchiveQueries[q];
        const std::vector<std::uint8_t>& expected = expectedAnswers[q];
        SCOPED_TRACE(k.name);
        // More than two fragments' worth ensures that the split, the last mark and the joining are
        // all exercised.
        ASSERT_GT(expected.size(), 2 * kFragment); // three fragments at least
        ASSERT_TRUE(client.Send(k.request, k.payload, k.n));
        // The refusal id comes from the emulator, so a refusal ends the read instead of leaving it
        // waiting until a read fails.
        const std::vector<WireClient::Message> parts = client.Answer(k.answer, RecorderEmulator::RefusalIdFor(k.request));
        // Ceiling division: 700 bytes in 300-byte fragments gives (700 + 299) / 300 = 3.
        ASSERT_EQ(parts.size(), (expected.size() + kFragment - 1) / kFragment);
        std::vector<std::uint8_t> joined;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i].id, k.answer);
            // Only the final fragment may carry kLastFragment.
            EXPECT_EQ((parts[i].word1 & kLastFragment) != 0, i + 1 == parts.size());
            joined.insert(joined.end(), parts[i].payload.begin(), parts[i].payload.end());
        }
        EXPECT_EQ(joined, expected);
    }
}

TEST(ArchiveWire, NothingRecordedIsRefusedWithReason83)
{
    EmulatorConfig config = WireConfig();
    // With the archive off, every query must be refused, even those naming a day or a range.
    config.archive = false;
    RecorderEmulator emulator(config);
    ASSERT_TRUE(emulator.Start());
    WireClient client(emulator.Port());
    ASSERT_TRUE(client.ok);
    for (const ArchiveQuery& k : kArchiveQueries) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(client.Send(k.request, k.payload, k.n));
        WireClient::Message m;
        ASSERT_TRUE(client.Until(k.refusal, &m));
        // The refusal payload is one big-endian word holding the reason.
        ASSERT_EQ(m.payload.size(), 4u);
        EXPECT_EQ(GetBe32(m.payload.data()), 83u);
    }
}
