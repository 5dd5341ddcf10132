// Remote playback end to end: the main window, logged in to the recorder
// emulator and showing live view, plays a recorded day from the remote search
// window's time bar. The emulator streams its archive's frames (record
// header, the test clips, the speed code) against the frame credit the
// connection grants; the real decoders draw them; the main window's playback
// buttons pause, step, reverse and speed it up, and Stop returns to the idle
// sixteen-tile layout. Also the recorder's refusal and its failure halfway.
#include "NetFixture.h"
#include "ViewerRig.h"

#include "EmuArchive.h"
#include "core/NotifyContent.h"
#include "net/PlaybackController.h"
#include "net/Protocol.h"
#include "net/SearchRecords.h"
#include "search/RemoteSearchDlg.h"
#include "search/RemoteSearchOpen.h"
#include "search/SearchTimeBarDlg.h"
#include "video/DisplayDlg.h"
#include "video/DisplayHost.h"

#include <QTimer>

#include <algorithm>
#include <bit>
#include <ctime>
#include <functional>

using viewertest::ViewerRig;

namespace {

emu::EmulatorConfig Player()
{
    emu::EmulatorConfig c;
    c.channels = 4;
    c.fps = 15;
    return c;
}

void Click(CViewerDlg& main, int id)
{
    main.SendMessage(platform::WM_COMMAND, platform::MAKELONG(std::uint16_t(id), std::uint16_t(platform::BN_CLICKED)));
}

std::uint32_t Be32(const std::vector<std::uint8_t>& p, std::size_t at = 0)
{
    return p.size() < at + 4 ? 0xFFFFFFFFu
                             : (std::uint32_t(p[at]) << 24) | (std::uint32_t(p[at + 1]) << 16)
                                   | (std::uint32_t(p[at + 2]) << 8) | p[at + 3];
}

class RemotePlayback : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig.started);
        rig.env.windows.remoteSearch = MakeRemoteSearchWindow;
        ASSERT_TRUE(rig.StartLive());
        Display().GetLayout(&liveLayout, nullptr);
    }
    CViewerDlg& Viewer() { return *rig.viewer; }
    CDisplayDlg& Display() { return *rig.viewer->m_pDisplayDlg; }
    CNetClient& Client() { return *rig.Client(); }
    int LayoutMode()
    {
        int mode = -1;
        Display().GetLayout(&mode, nullptr);
        return mode;
    }
    std::uint32_t PlaybackClock()
    {
        DecoderSnapshot s;
        Viewer().GetDecoderSnapshot(0, DISPLAY_REMOTE_PLAY, s);
        return s.playbackClockTime;
    }
    // Runs the remote search window as the Search button does; `act` gets it once open.
    void WithSearchWindow(std::function<void(CRemoteSearchDlg&)> act)
    {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* w = dynamic_cast<CRemoteSearchDlg*>(Client().GetWindowSlot(SLOT_SEARCH));
            ASSERT_NE(w, nullptr);
            act(*w);
            ran = true;
        });
        Viewer().OnRemoteSearch();
        EXPECT_TRUE(ran);
    }
    // Plays yesterday from the time bar, the cursor on the first minute at
    // which most channels record (with those of `need` among them); returns
    // those channels.
    std::uint32_t PlayYesterdayFromTheTimeBar(std::uint32_t need = 0)
    {
        const emu::Archive& archive = rig.emulator.GetArchive();
        const std::time_t yesterday = std::time_t(archive.Now()) - 86400;
        std::tm day{};
        gmtime_r(&yesterday, &day); // the recorder's wall clock
        const std::uint32_t dayStart = emu::WallClockTime(day.tm_year + 1900, day.tm_mon, day.tm_mday);
        auto recordingAt = [&](std::uint32_t t) {
            std::uint32_t m = 0;
            for (int ch = 0; ch < 4; ++ch)
                if (!archive.Spans(1u << ch, t, t + 1).empty())
                    m |= 1u << ch;
            return m;
        };
        // The minute with the most channels recording, among those where the
        // channels `need` names record; the archive differs from day to day,
        // so where no whole minute has them, the start of one of their
        // recordings.
        std::uint32_t start = dayStart, mask = 0;
        for (std::uint32_t t = dayStart; t < dayStart + 86400 && mask != 0xF; t += 60) {
            const std::uint32_t m = recordingAt(t);
            if ((m & need) == need && std::popcount(m) > std::popcount(mask)) {
                mask = m;
                start = t;
            }
        }
        if (mask == 0)
            for (const emu::ArchiveSpan& s : archive.Spans(0xF, dayStart, dayStart + 86400)) {
                const std::uint32_t t = std::max(s.start, dayStart), m = recordingAt(t);
                if ((m & need) == need && std::popcount(m) > std::popcount(mask)) {
                    mask = m;
                    start = t;
                }
            }
        WithSearchWindow([&](CRemoteSearchDlg& w) {
            w.OpenSearchTimeBarPage(day.tm_year + 1900, day.tm_mon, day.tm_mday - 1);
            auto* bar = dynamic_cast<CSearchTimeBarDlg*>(w.Page(PageSlot::SearchTimeBar));
            ASSERT_NE(bar, nullptr);
            ASSERT_TRUE(PumpUntil([&] { return !w.IsBusy(); })); // the day's spans
            const std::uint32_t s = start - dayStart;
            bar->SetPickedTime(0, int(s / 3600), int(s / 60 % 60), int(s % 60));
            bar->OnPlay();
        });
        EXPECT_TRUE(PumpUntil([&] { return Client().m_bRemotePlay.load(); }));
        EXPECT_FALSE(Client().m_bPlayRequested.load()) << "the answer cleared the mark the page set";
        const auto requests = rig.Payloads(PLAY_ON_REQ);
        EXPECT_FALSE(requests.empty());
        if (!requests.empty()) {
            EXPECT_EQ(Be32(requests.back(), 16), start);
        }
        return mask;
    }
    // The control messages the recorder received since `from` (an index into its log).
    std::vector<int> ControlIds(std::size_t from)
    {
        std::vector<int> ids;
        const auto log = rig.emulator.Received();
        for (std::size_t i = from; i < log.size(); ++i) {
            const int id = log[i].Id();
            if ((id >= PLAY_STEP_BACK && id <= PLAY_STEP_FORWARD) || id == PLAY_CREDIT || id == PLAY_CHANNELS)
                ids.push_back(id);
        }
        return ids;
    }
    std::uint64_t CreditOnTheWire()
    {
        std::uint64_t sum = 0;
        for (const auto& p : rig.Payloads(PLAY_CREDIT))
            sum += Be32(p);
        return sum;
    }

    ViewerRig rig{Player()};
    int liveLayout = -1;
};

} // namespace

TEST_F(RemotePlayback, PlayPauseStepReverseFastAndStop)
{
    const std::uint32_t recording = PlayYesterdayFromTheTimeBar();
    ASSERT_NE(recording, 0u);
    EXPECT_FALSE(Client().m_bLive.load()) << "live view made way";
    EXPECT_EQ(rig.emulator.StreamMask(), 0u);
    EXPECT_EQ(Display().GetDisplayMode(), DISPLAY_REMOTE_PLAY);
    EXPECT_EQ(LayoutMode(), liveLayout) << "the layout by the recorder's channel count";

    // 200 frames through the real decoders, never beyond the credit granted.
    ASSERT_TRUE(PumpUntil([&] { return rig.emulator.Playback().framesSent >= 200; }));
    ASSERT_TRUE(PumpUntil([&] { return (Display().LayoutSnapshot().DrawnMask() & recording) == recording; }))
        << "every channel's tile shows pictures";
    const emu::RecorderEmulator::PlaybackCounts counts = rig.emulator.Playback();
    EXPECT_LE(counts.framesSent, counts.creditGranted);
    EXPECT_EQ(counts.creditGranted, CreditOnTheWire());
    const auto credits = rig.Payloads(PLAY_CREDIT);
    ASSERT_GE(credits.size(), 2u);
    EXPECT_EQ(Be32(credits[0]), kPlayCreditStart);
    EXPECT_EQ(Be32(credits[1]), std::uint32_t(kPlayCreditRenewal));
    // The clock and the tiles show the archive's times, once the pictures
    // drawn have reached them (a slow machine draws before the clock moves).
    auto played = [&](int channel, std::uint32_t time) {
        const auto frames = rig.emulator.PlayedFrames();
        return std::any_of(frames.begin(), frames.end(),
                           [&](const auto& f) { return (channel < 0 || f.channel == channel) && f.time == time; });
    };
    std::uint32_t clock = 0;
    EXPECT_TRUE(PumpUntil([&] { return played(-1, clock = PlaybackClock()); })) << clock;
    for (int ch = 0; ch < 4; ++ch) {
        if (!(recording & (1u << ch)))
            continue;
        std::uint32_t t = 0;
        EXPECT_TRUE(PumpUntil([&] { return played(ch, t = Display().GetChannelTime(ch)); })) << ch << " " << t;
    }
    EXPECT_EQ(Client().m_nPlaySpeed.load(), 1);

    // Pause: the stream halts.
    std::size_t mark = rig.emulator.Received().size();
    const auto pauseStart = std::chrono::steady_clock::now();
    Click(Viewer(), IDC_BTN_PAUSE);
    // PLAY_HALT with the 50-ms pause after every control message, then the
    // command's own 100 ms (a lower bound: sleeps only ever take longer).
    EXPECT_GE(std::chrono::steady_clock::now() - pauseStart, std::chrono::milliseconds(150));
    EXPECT_TRUE(Client().m_bStepping.load());
    EXPECT_EQ(Client().GetPlaySpeedShown(), 0);
    EXPECT_EQ(ControlIds(mark), (std::vector<int>{PLAY_HALT}));

    // Step forward while paused: forward from the clock's second, positioned
    // back to the last picture shown, then one picture.
    const std::uint32_t shown = PlaybackClock();
    mark = rig.emulator.Received().size();
    Click(Viewer(), IDC_BTN_STEP_FORWARD);
    ASSERT_TRUE(PumpUntil([&] { return rig.emulator.CountReceived(PLAY_STEP_FORWARD) >= 1; }));
    ASSERT_TRUE(PumpUntil([&] { return Client().m_nPlayMode.load() == RPLAY_STREAMING; }));
    // The step's picture comes once its credit has arrived: the step's messages are all in.
    ASSERT_TRUE(PumpUntil([&] {
        const auto f = rig.emulator.PlayedFrames();
        return !f.empty() && f.back().speedCode == 10;
    })) << "the step's picture";
    std::vector<int> ids = ControlIds(mark);
    ASSERT_GE(ids.size(), 6u);
    EXPECT_EQ(ids[0], PLAY_FORWARD);
    EXPECT_EQ(ids[1], PLAY_CREDIT);
    const std::vector<int> tail(ids.end() - 4, ids.end());
    EXPECT_EQ(tail, (std::vector<int>{PLAY_HALT, PLAY_STEP_FORWARD, PLAY_CHANNELS, PLAY_CREDIT}));
    const auto log = rig.emulator.Received();
    const auto forward = std::find_if(log.begin() + std::ptrdiff_t(mark), log.end(),
                                      [](const emu::ReceivedMessage& m) { return m.Id() == PLAY_FORWARD; });
    ASSERT_EQ(forward->PayloadSize(), kPlayPositionSize);
    const std::vector<std::uint8_t> position(forward->Payload(), forward->Payload() + kPlayPositionSize);
    EXPECT_EQ(Be32(position, 16), shown);
    EXPECT_EQ(position[5], 1) << "a 1.2 recorder";

    // Reverse, then forward, then forward again: faster.
    Click(Viewer(), IDC_BTN_REVERSE);
    ASSERT_TRUE(PumpUntil([&] { return Client().m_nPlaySpeed.load() == -2; }));
    EXPECT_EQ(Client().GetPlaySpeedShown(), -1);
    EXPECT_EQ(Viewer().GetSpeedState(DISPLAY_REMOTE_PLAY), -1) << "the tiles' speed icon";
    const std::uint32_t before = PlaybackClock();
    ASSERT_TRUE(PumpUntil([&] { return PlaybackClock() < before; })) << "the clock runs backwards";
    Click(Viewer(), IDC_BTN_FORWARD);
    ASSERT_TRUE(PumpUntil([&] { return Client().m_nPlaySpeed.load() == 1; }));
    Click(Viewer(), IDC_BTN_FORWARD);
    ASSERT_TRUE(PumpUntil([&] { return Client().m_nPlaySpeed.load() == 2; }));
    EXPECT_EQ(Client().GetPlaySpeedShown(), 2);
    Click(Viewer(), IDC_BTN_FORWARD);
    ASSERT_TRUE(PumpUntil([&] { return Client().m_nPlaySpeed.load() == 3; }));
    EXPECT_EQ(Client().GetPlaySpeedShown(), 3);
    EXPECT_FALSE(Client().m_bStepping.load());
    EXPECT_LE(rig.emulator.Playback().framesSent, CreditOnTheWire());

    // Stop: RPLAY_STOP, the decoders gone, the idle sixteen tiles.
    Click(Viewer(), IDC_BTN_STOP_PLAY);
    EXPECT_FALSE(Client().m_bRemotePlay.load());
    EXPECT_TRUE(rig.WaitReceived(RPLAY_STOP, 1));
    ASSERT_TRUE(PumpUntil([&] { return !rig.emulator.Playback().active; }));
    for (int ch = 0; ch < 16; ++ch)
        EXPECT_EQ(Client().GetMediaSlot(ch), nullptr) << ch;
    EXPECT_EQ(Display().GetDisplayMode(), DISPLAY_IDLE);
    EXPECT_TRUE(PumpUntil([&] { return LayoutMode() == 14; }));
    EXPECT_TRUE(PumpUntil([&] { return PlaybackClock() == 0; })) << "the playback clock is gone";
}

// Stepping a paused playback moves the picture: every step forward shows the
// picture after the one shown, decoded on the one before it; a step back
// shows the key picture its group starts with.
TEST_F(RemotePlayback, StepsMoveThePicture)
{
    ASSERT_NE(PlayYesterdayFromTheTimeBar(1u) & 1u, 0u);
    ASSERT_TRUE(PumpUntil([&] { return (Display().LayoutSnapshot().DrawnMask() & 1u) != 0; }));
    // One tile, channel 1's: each step brings one picture of it.
    Click(Viewer(), CViewerDlg::IDC_LAYOUT1);
    ASSERT_TRUE(PumpUntil([&] { return LayoutMode() == 0; }));
    Click(Viewer(), IDC_BTN_PAUSE);
    const auto picture = [&] {
        SavedPicture p;
        Display().CopyPictureForSave(0, p);
        return p.picture;
    };
    const auto steps = [&] {
        std::vector<emu::RecorderEmulator::PlayedFrame> out;
        for (const auto& f : rig.emulator.PlayedFrames())
            if (f.speedCode == 10)
                out.push_back(f);
        return out;
    };
    const auto ms = [](const emu::RecorderEmulator::PlayedFrame& f) { return std::uint64_t(f.time) * 1000 + f.millis; };
    std::vector<std::uint8_t> shown = picture();
    ASSERT_FALSE(shown.empty());
    for (std::size_t n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        Click(Viewer(), IDC_BTN_STEP_FORWARD);
        ASSERT_TRUE(PumpUntil([&] { return steps().size() == n; }));
        ASSERT_TRUE(PumpUntil([&] { return picture() != shown; })) << "the step moved the picture";
        shown = picture();
        const auto s = steps();
        EXPECT_EQ(s.back().channel, 0);
        if (n > 1) {
            EXPECT_EQ(ms(s[n - 1]) - ms(s[n - 2]), 1000u / std::uint64_t(rig.emulator.Config().fps))
                << "the next picture";
        }
    }
    const auto before = steps().back();
    Click(Viewer(), IDC_BTN_STEP_BACK);
    ASSERT_TRUE(PumpUntil([&] { return steps().size() == 4; }));
    const auto back = steps().back();
    EXPECT_EQ(back.channel, 0);
    EXPECT_TRUE(back.key);
    EXPECT_LT(ms(back), ms(before));
    if (!before.key) {
        EXPECT_EQ(back.time, before.time) << "the key picture of the group it was in";
        EXPECT_TRUE(PumpUntil([&] { return picture() != shown; }));
    }
}

TEST_F(RemotePlayback, TheRecordersFailureReturnsToLiveView)
{
    PlayYesterdayFromTheTimeBar();
    ASSERT_TRUE(PumpUntil([&] { return rig.emulator.Playback().framesSent >= 10; }));
    const std::size_t notices = rig.notices.size();
    rig.emulator.FailPlayback(53);
    ASSERT_TRUE(PumpUntil([&] { return Client().m_bLive.load() && rig.emulator.StreamMask() != 0; }));
    EXPECT_FALSE(Client().m_bRemotePlay.load());
    EXPECT_EQ(rig.emulator.CountReceived(RPLAY_STOP), 1);
    EXPECT_EQ(Display().GetDisplayMode(), DISPLAY_LIVE);
    ASSERT_TRUE(PumpUntil([&] { return rig.notices.size() == notices + 1; })) << "the end is told";
    // Ended by the recorder, not refused: said so, with the reason's text.
    EXPECT_EQ(rig.messages.back(), (std::vector<std::string>{CViewerDlg::LoadResString(40001u),
                                                             CViewerDlg::LoadResString(5055u)}));
}

TEST_F(RemotePlayback, NothingRecordedFromTheStartIsToldAndFreesTheWindow)
{
    std::string expected;
    WithSearchWindow([&](CRemoteSearchDlg& w) {
        w.SetBusy(true);
        TimeRangeRequest request;
        request.channelMask = 0xF;
        request.start = rig.emulator.GetArchive().Now() + 3600; // an hour from now
        const auto payload = request.Build();
        Client().m_bPlayRequested = true;
        w.SendRequest(PLAY_ON_REQ, payload.data(), int(payload.size()));
        const std::size_t before = rig.notices.size();
        ASSERT_TRUE(PumpUntil([&] { return !w.IsBusy() && rig.notices.size() > before; }));
        EXPECT_FALSE(Client().m_bPlayRequested.load());
        const NotifyContent c = BuildNotifyContent(NOTIFY_NO_DATA, 0, NotifyContext(), [](unsigned id) {
            return platform::Resources::Instance().LoadString(int(id)).toStdString();
        });
        ASSERT_FALSE(c.lines.empty());
        expected = c.lines[0].text;
        w.PostMessage(platform::WM_CLOSE);
    });
    ASSERT_FALSE(rig.notices.empty());
    EXPECT_EQ(rig.notices.back(), expected);
    EXPECT_FALSE(Client().m_bRemotePlay.load());
    EXPECT_TRUE(Client().m_bLive.load()) << "live view goes on";
    EXPECT_EQ(rig.emulator.CountReceived(PLAY_CREDIT), 0);
    // Stop without a playback: nothing goes to the recorder, live view stays.
    Client().StopPlayback();
    Client().PlaybackCommand(RPLAY_CMD_FORWARD);
    // A message after them marks where anything they sent would stand.
    const int liveRequests = rig.emulator.CountReceived(LIVE_REQ);
    Client().SendLiveRequest(0xF);
    EXPECT_TRUE(rig.WaitReceived(LIVE_REQ, liveRequests + 1));
    EXPECT_EQ(rig.emulator.CountReceived(RPLAY_STOP), 0);
    EXPECT_EQ(rig.emulator.CountReceived(PLAY_FORWARD), 0);
    EXPECT_TRUE(Client().m_bLive.load());
}

// The emulator's side on its own: the last two seconds of a channel's
// recordings play forward in time order within the credit, the end of the
// recordings is told, and reverse brings one key picture a second, backwards.
TEST(EmulatorPlayback, ToTheEndOfTheRecordingsAndBack)
{
    nettest::Rig rig(nettest::NoMedia());
    ASSERT_TRUE(rig.started && rig.ConnectAndLogin());
    const emu::Archive& archive = rig.emulator.GetArchive();
    std::uint32_t end = 0;
    for (const emu::ArchiveSpan& s : archive.Spans(1, 0, 0))
        end = std::max(end, s.end);
    ASSERT_GT(end, 2u);
    end = std::min(end, archive.Now());
    ASSERT_FALSE(archive.Spans(1, end - 2, end).empty());

    CNetClient& client = *rig.client;
    client.m_dwPlayChannelMask = 1;
    client.m_bPlayRequested = true;
    TimeRangeRequest request;
    request.channelMask = 1;
    request.start = end - 2;
    const auto payload = request.Build();
    client.SendById(PLAY_ON_REQ, payload.data(), std::int32_t(payload.size()));
    // PLAY_ON_DONE pauses the playback (PLAY_HALT) and leaves the step buttons usable.
    ASSERT_TRUE(rig.emulator.WaitForReceived(PLAY_HALT, 1, std::chrono::seconds(60)));
    ASSERT_TRUE(nettest::WaitUntil([&] { return client.m_nPlayMode.load() == RPLAY_STREAMING; }));
    EXPECT_TRUE(client.m_bRemotePlay.load());
    EXPECT_TRUE(client.m_bStepping.load());

    const auto forward = rig.emulator.PlayedFrames();
    ASSERT_EQ(forward.size(), std::size_t(2 * rig.emulator.Config().fps)) << "every frame of the two seconds";
    EXPECT_TRUE(forward.front().key);
    for (std::size_t i = 0; i < forward.size(); ++i) {
        EXPECT_EQ(forward[i].channel, 0);
        EXPECT_EQ(forward[i].speedCode, 11);
        EXPECT_GE(forward[i].time, end - 2);
        EXPECT_LT(forward[i].time, end);
        if (i > 0) {
            EXPECT_LT(std::uint64_t(forward[i - 1].time) * 1000 + forward[i - 1].millis,
                      std::uint64_t(forward[i].time) * 1000 + forward[i].millis);
        }
    }
    EXPECT_LE(rig.emulator.Playback().framesSent, rig.emulator.Playback().creditGranted);

    client.PlaybackCommand(RPLAY_CMD_REVERSE);
    ASSERT_TRUE(rig.emulator.WaitForPlayedFrames(forward.size() + 3, std::chrono::seconds(60)));
    client.PlaybackCommand(RPLAY_CMD_PAUSE);
    const auto all = rig.emulator.PlayedFrames();
    const std::vector<emu::RecorderEmulator::PlayedFrame> back(all.begin() + std::ptrdiff_t(forward.size()),
                                                                all.begin() + std::ptrdiff_t(forward.size()) + 3);
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_TRUE(back[i].key);
        EXPECT_EQ(back[i].speedCode, 8);
        EXPECT_EQ(back[i].time, end - 1 - i) << "one a second, backwards";
    }
    client.StopPlayback();
    EXPECT_TRUE(rig.emulator.WaitForHandled(RPLAY_STOP, 1, std::chrono::seconds(60)));
    EXPECT_FALSE(rig.emulator.Playback().active);
}
