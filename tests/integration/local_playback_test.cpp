// Local playback end to end: the emulator's live stream is recorded into a
// download set (frames marked with the watermark), then the main window,
// logged in and showing live view, is asked to play it: it stops live view,
// its catalogue finds the set and the engine plays it through the real
// decoders into the display window with the watermark check on.
#include "LiveRecorder.h"
#include "ViewerRig.h"
#include "local/LocalPlayThread.h"
#include "platform/SettingsStore.h"
#include "ui/ImageSlider.h"
#include "video/DisplayDlg.h"

#include <chrono>
#include <thread>

using viewertest::ViewerRig;

namespace {

// Runs the engine four times faster than the recording, so the test takes a
// fraction of the recorded seconds; the order of events is the same.
class FastClock : public LocalPlayClock {
public:
    std::uint64_t TickMs() override
    {
        return 4 * static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::steady_clock::now().time_since_epoch())
                                                  .count());
    }
    void Sleep(unsigned ms) override
    {
        if (ms < 4)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(ms / 4));
    }
};

emu::EmulatorConfig Cameras()
{
    emu::EmulatorConfig c;
    c.channels = 4;
    c.audio = false;
    c.fps = 30; // a key picture every second
    return c;
}

class LocalPlayback : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig.started);
        rig.env.localPlayClock = &clock;
        // The Watermark setting on, as the local setup stores it.
        platform::SettingsStore store(rig.env.settingsFile);
        store.SetDword(std::string(kLocalSetupKey) + "Watermark", "Watermark", 1);
        ASSERT_TRUE(store.Flush());
    }
    // Records the emulator's stream, then starts the main window (which logs
    // in and shows live view). 45 pictures a channel by default: every
    // channel's first key picture lies in its first 30.
    localtools::RecordResult RecordThenStart(const std::string& name, int tamper = -1, int frames = 4 * 45)
    {
        localtools::RecordOptions o;
        o.port = rig.emulator.Port();
        o.frames = frames;
        o.location = rig.tmp.path().toStdString() + "/home/H264";
        o.baseName = name;
        o.check = 2;
        o.tamperFrame = tamper;
        const localtools::RecordResult r = localtools::RecordLiveToSet(o);
        EXPECT_TRUE(rig.StartLive());
        EXPECT_EQ(rig.viewer->LocalDownloadFolder(), o.location + "/Download/");
        EXPECT_EQ(rig.viewer->m_settings.Watermark, 1);
        return r;
    }
    CViewerDlg& Viewer() { return *rig.viewer; }
    CDisplayDlg& Display() { return *rig.viewer->m_pDisplayDlg; }
    bool Paused()
    {
        CLocalPlayThread* e = rig.viewer->m_pLocalPlay;
        return e && e->m_nMode.load() == LOCAL_CMD_PAUSE;
    }

    FastClock clock;
    ViewerRig rig{Cameras()};
};

TEST_F(LocalPlayback, RecordedLiveStreamPlaysVerified)
{
    const auto rec = RecordThenStart("good");
    ASSERT_TRUE(rec.ok) << rec.error;

    ASSERT_TRUE(Viewer().StartLocalPlay(rec.firstTime, 0, false));
    ASSERT_NE(Viewer().m_pLocalPlay, nullptr);
    EXPECT_FALSE(rig.Client()->m_bLive.load()); // live view made way
    EXPECT_EQ(Display().GetDisplayMode(), DISPLAY_LOCAL_PLAY);
    // It plays to the end of the recording and pauses there.
    ASSERT_TRUE(PumpUntil([&] { return Paused(); }));
    EXPECT_EQ(Viewer().m_pLocalPlay->m_nSpeed.load(), CLocalPlayThread::kSpeedPausedForward);
    PumpUntil([&] { return (Display().LayoutSnapshot().DrawnMask() & 0xF) == 0xF; });
    EXPECT_EQ(Display().LayoutSnapshot().DrawnMask() & 0xF, 0xF); // every channel showed pictures
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_EQ(Display().GetWatermarkStatus(ch), WATERMARK_VERIFIED) << ch;
    EXPECT_EQ(Viewer().m_pLocalPlay->GetClockTime(), rec.lastTime);

    Viewer().OnLocalPlayButton(CLocalPlayThread::IDC_STOP);
    EXPECT_EQ(Viewer().m_pLocalPlay, nullptr);
    EXPECT_TRUE(Viewer().m_playlist.IsEmpty());
    EXPECT_EQ(Display().GetDisplayMode(), DISPLAY_IDLE);
}

TEST_F(LocalPlayback, ButtonsSliderAndLayoutDriveTheEngine)
{
    // 75 pictures a channel: key pictures 0, 1 and 2 seconds after the first.
    const auto rec = RecordThenStart("drive", -1, 4 * 75);
    ASSERT_TRUE(rec.ok) << rec.error;
    ASSERT_TRUE(Viewer().StartLocalPlay(rec.firstTime, 0, false));
    ASSERT_TRUE(PumpUntil([&] { return Paused(); })); // the end of the recording
    CLocalPlayThread* engine = Viewer().m_pLocalPlay;

    Viewer().OnLocalPlayButton(CLocalPlayThread::IDC_PAUSE); // already paused: nothing to do
    EXPECT_EQ(engine->m_nSpeed.load(), CLocalPlayThread::kSpeedPausedForward);

    // Step back, twice: each step shows one key picture per channel; the
    // second step's lie a second or more before the end.
    for (int i = 0; i < 2; ++i) {
        Viewer().OnLocalPlayButton(CLocalPlayThread::IDC_STEP_BACK);
        ASSERT_TRUE(PumpUntil([&] { return Paused(); }));
    }
    EXPECT_LT(engine->GetClockTime(), rec.lastTime);

    // Releasing the slider at its start while paused steps to the span's
    // first key pictures.
    Viewer().OnLocalSeekSlider(WM_IMAGESLIDER_BEGIN, 0);
    EXPECT_EQ(engine->m_nSeekState.load(), LOCAL_SEEK_PRESSED);
    Viewer().OnLocalSeekSlider(WM_IMAGESLIDER_CHANGE, 0);
    Viewer().OnLocalSeekSlider(WM_IMAGESLIDER_END, 0);
    EXPECT_EQ(engine->m_tSeekTarget.load(), engine->m_tSpanStart.load());
    // The seek ends before the picture it found is shown and sets the clock.
    ASSERT_TRUE(PumpUntil([&] {
        return Paused() && engine->m_nSeekState.load() == LOCAL_SEEK_NONE && engine->GetClockTime() <= rec.firstTime + 1;
    })) << "clock " << engine->GetClockTime() << ", first picture " << rec.firstTime;

    // Reverse, then pause.
    Viewer().OnLocalPlayButton(CLocalPlayThread::IDC_REVERSE);
    EXPECT_EQ(engine->m_nMode.load(), LOCAL_CMD_REVERSE);
    EXPECT_EQ(engine->GetSpeedState(), -1);
    Viewer().OnLocalPlayButton(CLocalPlayThread::IDC_PAUSE);
    EXPECT_TRUE(Paused());

    // A layout that shows other channels while paused asks for their pictures again.
    engine->m_bResync = 0;
    Viewer().SetLayout(0);
    PumpUntil([&] { return engine->m_bResync.load() != 0; });
    EXPECT_EQ(engine->m_bResync.load(), 1);
}

TEST_F(LocalPlayback, ATamperedFramePausesAndMarksItsChannel)
{
    const auto rec = RecordThenStart("changed", 4 * 45 - 1);
    ASSERT_TRUE(rec.ok) << rec.error;
    ASSERT_TRUE(Viewer().StartLocalPlay(rec.firstTime, 0, false));
    ASSERT_TRUE(PumpUntil([&] { return Display().GetWatermarkStatus(rec.tamperedChannel) == WATERMARK_TAMPERED; }));
    EXPECT_TRUE(Paused());
    EXPECT_EQ(Viewer().m_pLocalPlay->GetClockTime(), rec.tamperedTime);
    for (int ch = 0; ch < 4; ++ch) {
        if (ch != rec.tamperedChannel) {
            EXPECT_EQ(Display().GetWatermarkStatus(ch), WATERMARK_VERIFIED) << ch;
        }
    }
}

TEST_F(LocalPlayback, NothingRecordedAfterTheStartTimeStartsNothing)
{
    const auto rec = RecordThenStart("short", -1, 8);
    ASSERT_TRUE(rec.ok) << rec.error;
    EXPECT_FALSE(Viewer().StartLocalPlay(rec.lastTime + 60, 0, false));
    EXPECT_EQ(Viewer().m_pLocalPlay, nullptr);
    EXPECT_TRUE(Viewer().m_playlist.IsEmpty());
}

} // namespace
