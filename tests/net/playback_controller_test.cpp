// The remote playback's decisions against a fake sender, clock and outputs:
// what a complete frame counts for and where it goes, the speed codes, the
// pacing against the clock, positioning after a step, every command while
// streaming and while paused, and the speed the tiles show.
#include "media/ByteOrder.h"
#include "net/PlaybackController.h"
#include "net/Protocol.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::int64_t kNone = -1; // a control message without payload

struct Sent {
    int id;
    std::int64_t value; // the u32 of 61 and 62, the start time of a position, or kNone
    std::vector<std::uint8_t> payload;
    bool operator==(const Sent& o) const { return id == o.id && value == o.value; }
};

void PrintTo(const Sent& s, std::ostream* os) { *os << "{" << s.id << ", " << s.value << "}"; }

class FakePlayback : public PlaybackController {
public:
    using PlaybackController::BeginPlayback;
    using PlaybackController::Command;
    using PlaybackController::HandleFrame;
    using PlaybackController::OnArchiveEnd;
    using PlaybackController::OnCreditRequest;

    std::vector<Sent> Take() { return std::exchange(sent, {}); }

    std::vector<Sent> sent;
    std::int64_t now = 1000000;
    std::vector<int> sleeps;
    std::vector<bool> mutes;
    std::uint32_t shown = 0x0006, mainShown = 0xFFFF, playMask = 0x000F;
    int channels = 4;
    bool ver11 = true, ver12 = true, ended = false;
    std::vector<FrameInfo> queued;
    std::vector<MsgHeader> kept;
    std::vector<std::vector<std::uint8_t>> queuedBytes;
    std::vector<std::uint32_t> audioBytes;
    std::uint32_t clock = 0;
    int buttons[3] = {-1, -1, -1};
    int repaints = 0;

protected:
    void SendControl(int id, const void* payload, std::size_t size) override
    {
        Sent s{id, kNone, {}};
        if (size > 0)
            s.payload.assign(static_cast<const std::uint8_t*>(payload), static_cast<const std::uint8_t*>(payload) + size);
        if (size == 4)
            s.value = ReadBe32(s.payload.data());
        else if (size == kPlayPositionSize)
            s.value = ReadBe32(s.payload.data() + 16);
        sent.push_back(s);
    }
    std::int64_t PlayTickMs() override { return now; }
    void PlaySleep(int ms) override
    {
        sleeps.push_back(ms);
        now += ms;
    }
    bool PlayWaitEnds() override { return ended; }
    void MutePlayAudio(bool mute) override { mutes.push_back(mute); }
    std::uint32_t ShownChannelMask() override { return shown; }
    std::uint32_t GetMainShownMask() override { return mainShown; }
    void SetMainShownMask(std::uint32_t mask) override { mainShown = mask; }
    std::uint32_t PlayChannelMask() const override { return playMask; }
    int PlayChannelCount() const override { return channels; }
    bool PlayVer11() const override { return ver11; }
    bool PlayVer12() const override { return ver12; }
    void QueuePlayFrame(const FrameInfo& info, const MsgHeader& h, const std::uint8_t* bytes,
                        std::size_t size) override
    {
        queued.push_back(info);
        kept.push_back(h);
        queuedBytes.emplace_back(bytes, bytes + size);
    }
    void PlayFrameAudio(const FrameInfo& info, const std::uint8_t*) override { audioBytes.push_back(info.nAudioBytes); }
    void ShowPlayTime(std::uint32_t time) override { clock = time; }
    void SetPlayButtons(int reverse, int forward, int pause) override
    {
        buttons[0] = reverse;
        buttons[1] = forward;
        buttons[2] = pause;
    }
    void RepaintAfterCommand() override { ++repaints; }
};

struct TestFrame {
    int channel = 0;
    std::uint32_t time = 5000;
    std::uint16_t millis = 0;
    std::uint32_t video = 100;
    std::uint32_t audio = 0;
    bool record = false;           // a record header in front
    std::uint32_t titleValid = 1;  // its field at offset 20
    std::string title;             // its title bytes (up to 32, not terminated when 32)
};

std::vector<std::uint8_t> MakeFrame(const TestFrame& f)
{
    std::vector<std::uint8_t> out;
    if (f.record) {
        out.assign(RECORD_HEADER_SIZE, 0);
        std::memcpy(out.data(), "kelm1040", 9);
        WriteLe32(out.data() + 20, f.titleValid);
        std::memcpy(out.data() + 96, f.title.data(), std::min<std::size_t>(f.title.size(), 32));
    }
    std::uint8_t h[FRAME_HEADER_SIZE] = {};
    const std::uint32_t length = std::uint32_t(FRAME_HEADER_SIZE) + f.video + f.audio;
    WriteLe32(h, FRAME_SIGNATURE);
    WriteLe32(h + 8, std::uint32_t(f.channel) | (length << 12));
    WriteLe32(h + 12, f.time);
    WriteLe32(h + 20, f.video | (f.audio << 20));
    WriteLe32(h + 24, (f.audio ? 1u << f.channel : 0u) | (std::uint32_t(f.millis) << 16));
    WriteLe32(h + 28, 1);
    out.insert(out.end(), h, h + sizeof h);
    out.insert(out.end(), f.video, 0xAB);
    out.insert(out.end(), f.audio, 0xFF);
    return out;
}

MsgHeader PlayHeader(int speedCode)
{
    MsgHeader h;
    h.nCode = MsgCode(PLAY_DATA);
    h.nLength = (std::uint32_t(speedCode) << MSG_SPEED_SHIFT) | MSG_LAST_FRAGMENT;
    return h;
}

void Feed(FakePlayback& p, const TestFrame& f, int code = 11)
{
    const std::vector<std::uint8_t> frame = MakeFrame(f);
    p.HandleFrame(PlayHeader(code), frame.data(), frame.size());
}

// A playback under way: begun, and one frame of 5000.250 s shown.
void Started(FakePlayback& p)
{
    p.BeginPlayback();
    TestFrame f;
    f.millis = 250;
    Feed(p, f);
    p.Take();
    p.mutes.clear();
    p.sleeps.clear();
}

} // namespace

TEST(PlaybackFrame, TitleFromTheRecordHeaderOrTheChannel)
{
    struct Case {
        const char* name;
        bool record;
        std::uint32_t titleValid;
        std::string title;
        const char* expected;
    };
    const Case cases[] = {
        {"header title", true, 1, "Door", "Door"},
        {"header without title", true, 0, "Door", "CH3"},
        {"no header", false, 1, "", "CH3"},
        {"32 bytes unterminated", true, 1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlayback p;
        p.BeginPlayback();
        TestFrame f;
        f.channel = 2;
        f.record = c.record;
        f.titleValid = c.titleValid;
        f.title = c.title;
        Feed(p, f);
        ASSERT_EQ(p.queued.size(), 1u);
        EXPECT_STREQ(p.queued[0].szTitle, c.expected);
        // The decoder gets the frame header and the video, not the record header.
        EXPECT_EQ(p.queuedBytes[0].size(), FRAME_HEADER_SIZE + 100);
        EXPECT_EQ(ReadLe32(p.queuedBytes[0].data()), FRAME_SIGNATURE);
        EXPECT_EQ((p.kept[0].nLength >> MSG_CHANNEL_SHIFT) & MSG_CHANNEL_MASK, 2u);
        EXPECT_EQ(p.clock, 5000u);
    }
}

TEST(PlaybackFrame, ShortAndLyingFramesAreDroppedUncounted)
{
    auto bare = [](TestFrame f) { return MakeFrame(f); };
    auto withRecord = [](TestFrame f) {
        f.record = true;
        return MakeFrame(f);
    };
    TestFrame audio;
    audio.audio = 2048;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    auto Cut = [](std::vector<std::uint8_t> b, std::size_t n) {
        b.resize(n);
        return b;
    };
    std::vector<Case> cases = {
        {"two bytes", {0xFF, 0x01}},
        {"neither signature", std::vector<std::uint8_t>(300, 0x12)},
        {"signature without its zero", [&] {
             auto b = withRecord({});
             b[8] = '0';
             return b;
         }()},
        {"record header alone", Cut(withRecord({}), 192)},
        {"record header and half a frame header", Cut(withRecord({}), 192 + 20)},
        {"half a frame header", Cut(bare({}), 20)},
        {"video longer than the frame", [&] {
             auto b = bare({});
             b.resize(b.size() - 1);
             return b;
         }()},
        {"audio beyond the frame", [&] {
             auto b = bare(audio);
             b.resize(b.size() - 512);
             return b;
         }()},
        {"video beyond the frame behind a record header", [&] {
             auto b = withRecord({});
             b.resize(b.size() - 1);
             return b;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlayback p;
        p.BeginPlayback();
        p.Take();
        p.HandleFrame(PlayHeader(11), c.bytes.data(), c.bytes.size());
        EXPECT_EQ(p.m_nFrameCount.load(), 0);
        EXPECT_TRUE(p.queued.empty());
        EXPECT_TRUE(p.audioBytes.empty());
        EXPECT_TRUE(p.sent.empty());
        EXPECT_EQ(p.m_nPrevSpeedCode.load(), -1);
        Feed(p, audio); // the next good frame counts and plays
        EXPECT_EQ(p.m_nFrameCount.load(), 1);
        EXPECT_EQ(p.audioBytes, std::vector<std::uint32_t>{2048});
    }
}

TEST(PlaybackSpeed, CodesTurnIntoSpeeds)
{
    const int expected[18] = {0, 0, 0, 0, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 0};
    for (int code = 0; code < 18; ++code)
        EXPECT_EQ(PlaySpeedOfCode(code), expected[code]) << code;
}

TEST(PlaybackSpeed, ChangesMuteAndResynchroniseTheDecoders)
{
    FakePlayback p;
    p.BeginPlayback();
    Feed(p, {}, 11);
    const std::int32_t seq = p.m_nChannelSeq[5].load();
    EXPECT_EQ(p.m_nPlaySpeed.load(), 1);
    EXPECT_EQ(p.mutes, std::vector<bool>{false});

    TestFrame later;
    later.time = 5001;
    Feed(p, later, 13);
    EXPECT_EQ(p.m_nPlaySpeed.load(), 3);
    EXPECT_EQ(p.mutes, (std::vector<bool>{false, true}));
    later.time = 5002;
    Feed(p, later, 13); // the same code again changes nothing
    EXPECT_EQ(p.mutes.size(), 2u);
    EXPECT_EQ(p.m_nChannelSeq[5].load(), seq);

    later.time = 5003;
    Feed(p, later, 11); // normal speed again: every decoder waits for a key picture
    EXPECT_EQ(p.m_nPlaySpeed.load(), 1);
    EXPECT_EQ(p.mutes.back(), false);
    for (int ch = 0; ch < 16; ++ch)
        EXPECT_EQ(p.m_nChannelSeq[ch].load(), seq + 1) << ch;
    EXPECT_EQ(p.queued.back().nSequence, seq + 1);
}

TEST(PlaybackSpeed, AnOlderRecorderReportsNormalAndDoubleForwardOnly)
{
    struct Case {
        int state;
        int code;
        int speed;
    };
    const Case cases[] = {{3, 11, 1}, {3, 12, 2}, {3, 13, 0}, {3, 8, 0}, {2, 12, 5}, {7, 11, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " code " << c.code);
        FakePlayback p;
        p.ver12 = false;
        p.BeginPlayback();
        p.m_nPlayState = c.state;
        p.m_nPlaySpeed = 5; // what another state leaves as it is
        Feed(p, {}, c.code);
        EXPECT_EQ(p.m_nPlaySpeed.load(), c.speed);
    }
}

TEST(PlaybackPacing, FramesAreDueByTheSpeed)
{
    FakePlayback p;
    p.BeginPlayback();
    const std::int64_t start = p.now;
    Feed(p, {}, 13); // speed 3; the clock starts 100 ms before this frame
    TestFrame f;
    f.time = 5000 + 8 - 1;
    f.millis = 900; // 8000 ms of media after the base
    Feed(p, f, 13);
    EXPECT_EQ(p.now - start, 2000);
}

TEST(PlaybackPacing, AWaitLongerThanThreeSecondsRebasesTheClock)
{
    FakePlayback p;
    p.BeginPlayback();
    Feed(p, {}, 11);
    const std::int64_t before = p.now;
    TestFrame far;
    far.time = 5010; // due 10 s later
    Feed(p, far, 11);
    EXPECT_GE(p.now - before, 3000);
    EXPECT_LE(p.now - before, 3002);
    const std::int64_t rebased = p.now;
    TestFrame next = far;
    next.millis = 500;
    Feed(p, next, 11); // paced from the frame that ended the wait
    EXPECT_GE(p.now - rebased, 498);
    EXPECT_LE(p.now - rebased, 500);
}

TEST(PlaybackPacing, ACommandOrTheEndStopsTheWait)
{
    FakePlayback p;
    p.BeginPlayback();
    Feed(p, {}, 11);
    p.ended = true;
    const std::int64_t before = p.now;
    TestFrame far;
    far.time = 5002;
    Feed(p, far, 11);
    EXPECT_EQ(p.now, before);
}

TEST(PlaybackCredit, RenewedEvery48FramesButNotWhileStepping)
{
    FakePlayback p;
    p.BeginPlayback();
    EXPECT_EQ(p.Take(), (std::vector<Sent>{{PLAY_CREDIT, 93, {}}}));
    std::vector<int> renewedAt;
    TestFrame noVideo;
    noVideo.video = 0; // frames without video count too
    for (int n = 1; n <= 150; ++n) {
        Feed(p, noVideo);
        for (const Sent& s : p.Take()) {
            EXPECT_EQ(s, (Sent{PLAY_CREDIT, 48, {}}));
            renewedAt.push_back(n);
        }
    }
    EXPECT_EQ(renewedAt, (std::vector<int>{49, 97, 145}));

    p.Command(RPLAY_CMD_PAUSE);
    p.Take();
    const int count = p.m_nFrameCount.load();
    for (int n = 0; n < 60; ++n)
        Feed(p, noVideo);
    EXPECT_TRUE(p.sent.empty());
    EXPECT_EQ(p.m_nFrameCount.load(), count);
}

TEST(PlaybackPositioning, StepForwardWhilePausedStopsAtTheLastPictureShown)
{
    FakePlayback p;
    Started(p); // 5000.250 shown
    p.Command(RPLAY_CMD_PAUSE);
    EXPECT_EQ(p.Take(), (std::vector<Sent>{{PLAY_HALT, kNone, {}}}));
    p.Command(RPLAY_CMD_STEP_FORWARD);
    const std::vector<Sent> sent = p.Take();
    ASSERT_EQ(sent, (std::vector<Sent>{{PLAY_FORWARD, 5000, {}}, {PLAY_CREDIT, 1, {}}}));
    const std::vector<std::uint8_t> position = {0, 0, 0, 0x06, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                0, 0, 0x13, 0x88, 0, 0, 0, 0};
    EXPECT_EQ(sent[0].payload, position);
    EXPECT_EQ(p.m_nPlayMode.load(), RPLAY_POSITIONING);

    const std::size_t shownBefore = p.queued.size();
    TestFrame f;
    for (std::uint16_t ms : {0, 100, 200}) { // before the target: dropped
        f.millis = ms;
        Feed(p, f);
    }
    EXPECT_TRUE(p.sent.empty());
    f.millis = 250;
    Feed(p, f); // reached: one picture forward
    EXPECT_EQ(p.Take(), (std::vector<Sent>{{PLAY_HALT, kNone, {}},
                                           {PLAY_STEP_FORWARD, kNone, {}},
                                           {PLAY_CHANNELS, 0x0006, {}},
                                           {PLAY_CREDIT, 1, {}}}));
    EXPECT_EQ(p.m_nPlayMode.load(), RPLAY_STREAMING);
    EXPECT_EQ(p.queued.size(), shownBefore);
    f.millis = 300;
    Feed(p, f, 10); // the step's picture is shown
    EXPECT_EQ(p.queued.size(), shownBefore + 1);
}

TEST(PlaybackPositioning, StepBackAsksForMoreUntilItReachesTheTarget)
{
    FakePlayback p;
    Started(p); // 5000.250 shown, playing forward
    p.Command(RPLAY_CMD_PAUSE);
    p.Command(RPLAY_CMD_STEP_BACK);
    EXPECT_EQ(p.Take(), (std::vector<Sent>{{PLAY_HALT, kNone, {}}, {PLAY_REVERSE, 5001, {}}, {PLAY_CREDIT, 4, {}}}));
    EXPECT_EQ(p.m_nTurn.load(), RPLAY_TURN_TO_BACKWARD);
    TestFrame f;
    f.time = 5001;
    for (int i = 0; i < 4; ++i)
        Feed(p, f, 8); // above the target: the fourth uses up the credit
    EXPECT_EQ(p.Take(), (std::vector<Sent>{{PLAY_CREDIT, 4, {}}}));
    p.OnCreditRequest(); // the recorder's own request while positioning
    EXPECT_EQ(p.Take(), (std::vector<Sent>{{PLAY_CREDIT, 1, {}}}));
    f.time = 5000;
    Feed(p, f, 8);
    EXPECT_EQ(p.Take(), (std::vector<Sent>{{PLAY_HALT, kNone, {}},
                                           {PLAY_STEP_BACK, kNone, {}},
                                           {PLAY_CHANNELS, 0x0006, {}},
                                           {PLAY_CREDIT, 1, {}}}));
    p.OnCreditRequest(); // no longer positioning: not granted
    EXPECT_TRUE(p.sent.empty());
}

TEST(PlaybackCommands, EveryCommandStreamingAndPaused)
{
    struct Case {
        const char* name;
        int before;  // m_nPlayState
        bool paused;
        int command;
        std::vector<Sent> sent;
        int state, mode, turn;
        bool stepping, muted, shownRenewed;
        std::array<int, 3> buttons; // 341, 342, 343; -1 untouched
        int sleepMs;
    };
    const std::array<int, 3> none = {-1, -1, -1};
    const Sent halt{PLAY_HALT, kNone, {}}, mask{PLAY_CHANNELS, 0x0006, {}}, one{PLAY_CREDIT, 1, {}},
        all{PLAY_CREDIT, 93, {}};
    const Case cases[] = {
        {"step back", 3, false, 1, {halt, {PLAY_STEP_BACK, kNone, {}}, mask, one}, 1, 0, 2, true, true, true, none, 500},
        {"step back paused", 3, true, 1, {{PLAY_REVERSE, 5001, {}}, {PLAY_CREDIT, 4, {}}}, 1, 2, 2, true, true, true,
         none, 500},
        {"reverse", 3, false, 2, {{PLAY_REVERSE, kNone, {}}, all}, 2, 0, 2, false, true, true, {1, 0, 0}, 100},
        {"reverse paused", 1, true, 2, {{PLAY_REVERSE, 5001, {}}, all}, 2, 2, 0, false, true, true, {1, 0, 0}, 100},
        {"forward", 2, false, 3, {{PLAY_FORWARD, kNone, {}}, all}, 3, 0, 1, false, false, true, {0, 1, 0}, 100},
        {"forward paused", 3, true, 3, {halt, {PLAY_FORWARD, 5000, {}}, all}, 3, 2, 0, false, false, false,
         {0, 1, 0}, 100},
        {"pause", 3, false, 4, {halt}, 3, 1, 0, true, true, false, {0, 0, 1}, 100},
        {"pause in reverse", 2, false, 4, {halt}, 2, 1, 0, true, true, false, {0, 0, 1}, 100},
        {"step forward", 1, false, 7, {halt, {PLAY_STEP_FORWARD, kNone, {}}, mask, one}, 7, 0, 1, true, true, true, none,
         500},
        {"step forward paused", 7, true, 7, {{PLAY_FORWARD, 5000, {}}, one}, 7, 2, 0, true, true, false, none, 500},
        {"another value", 3, false, 5, {}, 3, 0, 0, false, false, false, none, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlayback p;
        Started(p);
        p.m_nPlayState = c.before;
        p.m_bShownChanged = false;
        p.m_bResyncClock = false;
        p.mainShown = 0xFFFF;
        if (c.paused) {
            p.m_nPlayMode = RPLAY_PAUSED;
            p.m_bStepping = true;
        }
        p.Command(c.command);
        EXPECT_EQ(p.Take(), c.sent);
        EXPECT_EQ(p.m_nPlayState.load(), c.state);
        EXPECT_EQ(p.m_nPlayMode.load(), c.mode);
        EXPECT_EQ(p.m_nTurn.load(), c.turn);
        EXPECT_EQ(p.m_bStepping.load(), c.stepping);
        EXPECT_EQ(p.mutes, c.muted ? std::vector<bool>{true} : std::vector<bool>{});
        EXPECT_EQ(p.m_bShownChanged.load(), c.shownRenewed);
        EXPECT_TRUE(p.m_bResyncClock.load());
        EXPECT_EQ((std::array<int, 3>{p.buttons[0], p.buttons[1], p.buttons[2]}), c.buttons);
        EXPECT_EQ(p.sleeps, std::vector<int>{c.sleepMs});
        EXPECT_EQ(p.repaints, 1);
        // The steps that show a picture at once record the shown channels.
        const bool recorded = !c.paused && (c.command == 1 || c.command == 7);
        EXPECT_EQ(p.mainShown, recorded ? 0x0006u : 0xFFFFu);
    }
}

TEST(PlaybackCommands, PauseResetsSpeedAndTheEndOfTheArchivePausesThenStreams)
{
    FakePlayback p;
    Started(p);
    EXPECT_EQ(p.m_nPlaySpeed.load(), 1);
    p.OnArchiveEnd();
    EXPECT_EQ(p.Take(), (std::vector<Sent>{{PLAY_HALT, kNone, {}}}));
    EXPECT_EQ(p.m_nPlaySpeed.load(), 0);
    EXPECT_EQ(p.m_nPrevSpeedCode.load(), -1);
    EXPECT_EQ(p.m_nPlayMode.load(), RPLAY_STREAMING);
    EXPECT_TRUE(p.m_bStepping.load());
}

TEST(PlaybackSpeedShown, ByVersionStateAndSpeed)
{
    struct Case {
        bool ver12, stepping;
        int state, speed, shown;
    };
    const Case cases[] = {
        {true, false, 3, -4, -3}, {true, false, 2, -6, -5}, {true, false, 2, -1, 0}, {true, false, 3, 0, 0},
        {true, false, 3, 6, 6},   {true, true, 3, 2, 0},    {false, false, 3, 2, 2}, {false, false, 3, 1, 1},
        {false, false, 3, 3, 0},  {false, false, 2, -3, -1}, {false, false, 7, 1, 0}, {false, true, 2, 0, 0},
    };
    for (const Case& c : cases) {
        FakePlayback p;
        p.ver12 = c.ver12;
        p.m_bStepping = c.stepping;
        p.m_nPlayState = c.state;
        p.m_nPlaySpeed = c.speed;
        EXPECT_EQ(p.GetPlaySpeedShown(), c.shown)
            << "ver12 " << c.ver12 << " stepping " << c.stepping << " state " << c.state << " speed " << c.speed;
    }
}
