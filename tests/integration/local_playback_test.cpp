// Local playback end to end: the emulator's live stream is recorded into a
// download set (frames marked with the watermark), the main window's
// catalogue finds it, and the engine plays it through the real decoders into
// the display window with the watermark check on.
#include "LiveRecorder.h"
#include "RecorderEmulator.h"
#include "core/ViewerDlg.h"
#include "local/LocalPlayThread.h"
#include "platform/Mixer.h"
#include "platform/Resources.h"
#include "platform/SettingsStore.h"
#include "ui/ImageSlider.h"
#include "video/DisplayDlg.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

std::unique_ptr<platform::MixerBackend> NoCard() { return nullptr; }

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

// Lets the main window handle its queued work until the condition holds.
template <class F>
bool PumpUntil(F condition, std::chrono::milliseconds cap = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + cap;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class LocalPlayback : public ::testing::Test {
protected:
    void SetUp() override
    {
        emu::EmulatorConfig config;
        config.port = 0;
        config.channels = 4;
        config.audio = false;
        config.fps = 30; // a key picture every second
        emulator = std::make_unique<emu::RecorderEmulator>(config);
        ASSERT_TRUE(emulator->Start());
        ASSERT_TRUE(tmp.isValid());
        for (const char* sub : {"cur", "sys", "home"})
            QDir(tmp.path()).mkpath(sub);
        env.currentFolder = tmp.path() + "/cur";
        env.systemFolder = tmp.path() + "/sys";
        env.homeDir = tmp.path() + "/home";
        env.settingsFile = tmp.path() + "/settings.reg";
        env.portable = 0;
        env.stopPauseMs = 0;
        env.languageId = 1033;
        env.connectDialog = [](ConnectRequest&) { return platform::IDCANCEL; };
        env.localPlayClock = &clock;
        {
            // The Watermark setting on, as the local setup stores it.
            platform::SettingsStore store(env.settingsFile);
            store.SetDword(std::string(kLocalSetupKey) + "Watermark", "Watermark", 1);
            ASSERT_TRUE(store.Flush());
        }
        platform::Mixer::SetFactoryForTests(&NoCard);
        platform::Resources::Instance().Open(platform::Resources::DefaultPath());
        viewer = std::make_unique<CViewerDlg>(nullptr, env);
        viewer->Create(nullptr);
        QCoreApplication::processEvents();
        ASSERT_EQ(viewer->m_settings.Watermark, 1);
    }
    void TearDown() override
    {
        if (viewer) {
            viewer->OnQuit();
            QCoreApplication::processEvents();
            viewer->DestroyWindow();
            viewer.reset();
        }
        emulator->Stop();
        platform::Mixer::SetFactoryForTests(nullptr);
    }
    // 45 pictures a channel by default: every channel's first key picture lies in its first 30.
    localtools::RecordResult Record(const std::string& name, int tamper = -1, int frames = 4 * 45)
    {
        localtools::RecordOptions o;
        o.port = emulator->Port();
        o.frames = frames;
        std::string folder = viewer->LocalDownloadFolder();
        o.location = folder.substr(0, folder.size() - std::string("Download/").size());
        o.baseName = name;
        o.check = 2;
        o.tamperFrame = tamper;
        return localtools::RecordLiveToSet(o);
    }
    CDisplayDlg& Display() { return *viewer->m_pDisplayDlg; }
    bool Paused()
    {
        CLocalPlayThread* e = viewer->m_pLocalPlay;
        return e && e->m_nMode.load() == LOCAL_CMD_PAUSE;
    }

    FastClock clock;
    std::unique_ptr<emu::RecorderEmulator> emulator;
    QTemporaryDir tmp;
    ViewerEnvironment env;
    std::unique_ptr<CViewerDlg> viewer;
};

TEST_F(LocalPlayback, RecordedLiveStreamPlaysVerified)
{
    const auto rec = Record("good");
    ASSERT_TRUE(rec.ok) << rec.error;

    ASSERT_TRUE(viewer->StartLocalPlay(rec.firstTime, 0, false));
    ASSERT_NE(viewer->m_pLocalPlay, nullptr);
    EXPECT_EQ(Display().GetDisplayMode(), DISPLAY_LOCAL_PLAY);
    // It plays to the end of the recording and pauses there.
    ASSERT_TRUE(PumpUntil([&] { return Paused(); }));
    EXPECT_EQ(viewer->m_pLocalPlay->m_nSpeed.load(), CLocalPlayThread::kSpeedPausedForward);
    PumpUntil([&] { return (Display().LayoutSnapshot().DrawnMask() & 0xF) == 0xF; });
    EXPECT_EQ(Display().LayoutSnapshot().DrawnMask() & 0xF, 0xF); // every channel showed pictures
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_EQ(Display().GetWatermarkStatus(ch), WATERMARK_VERIFIED) << ch;
    EXPECT_EQ(viewer->m_pLocalPlay->GetClockTime(), rec.lastTime);

    viewer->OnLocalPlayButton(CLocalPlayThread::IDC_STOP);
    EXPECT_EQ(viewer->m_pLocalPlay, nullptr);
    EXPECT_TRUE(viewer->m_playlist.IsEmpty());
    EXPECT_EQ(Display().GetDisplayMode(), DISPLAY_IDLE);
}

TEST_F(LocalPlayback, ButtonsSliderAndLayoutDriveTheEngine)
{
    // 75 pictures a channel: key pictures 0, 1 and 2 seconds after the first.
    const auto rec = Record("drive", -1, 4 * 75);
    ASSERT_TRUE(rec.ok) << rec.error;
    ASSERT_TRUE(viewer->StartLocalPlay(rec.firstTime, 0, false));
    ASSERT_TRUE(PumpUntil([&] { return Paused(); })); // the end of the recording
    CLocalPlayThread* engine = viewer->m_pLocalPlay;

    viewer->OnLocalPlayButton(CLocalPlayThread::IDC_PAUSE); // already paused: nothing to do
    EXPECT_EQ(engine->m_nSpeed.load(), CLocalPlayThread::kSpeedPausedForward);

    // Step back, twice: each step shows one key picture per channel; the
    // second step's lie a second or more before the end.
    for (int i = 0; i < 2; ++i) {
        viewer->OnLocalPlayButton(CLocalPlayThread::IDC_STEP_BACK);
        ASSERT_TRUE(PumpUntil([&] { return Paused(); }));
    }
    EXPECT_LT(engine->GetClockTime(), rec.lastTime);

    // Releasing the slider at its start while paused steps to the span's
    // first key pictures.
    viewer->OnLocalSeekSlider(WM_IMAGESLIDER_BEGIN, 0);
    EXPECT_EQ(engine->m_nSeekState.load(), LOCAL_SEEK_PRESSED);
    viewer->OnLocalSeekSlider(WM_IMAGESLIDER_CHANGE, 0);
    viewer->OnLocalSeekSlider(WM_IMAGESLIDER_END, 0);
    EXPECT_EQ(engine->m_tSeekTarget.load(), engine->m_tSpanStart.load());
    ASSERT_TRUE(PumpUntil([&] { return Paused() && engine->m_nSeekState.load() == LOCAL_SEEK_NONE; }));
    EXPECT_LE(engine->GetClockTime(), rec.firstTime + 1);

    // Reverse, then pause.
    viewer->OnLocalPlayButton(CLocalPlayThread::IDC_REVERSE);
    EXPECT_EQ(engine->m_nMode.load(), LOCAL_CMD_REVERSE);
    EXPECT_EQ(engine->GetSpeedState(), -1);
    viewer->OnLocalPlayButton(CLocalPlayThread::IDC_PAUSE);
    EXPECT_TRUE(Paused());

    // A layout that shows other channels while paused asks for their pictures again.
    engine->m_bResync = 0;
    viewer->SetLayout(0);
    PumpUntil([&] { return engine->m_bResync.load() != 0; });
    EXPECT_EQ(engine->m_bResync.load(), 1);
}

TEST_F(LocalPlayback, ATamperedFramePausesAndMarksItsChannel)
{
    const auto rec = Record("changed", 4 * 45 - 1);
    ASSERT_TRUE(rec.ok) << rec.error;
    ASSERT_TRUE(viewer->StartLocalPlay(rec.firstTime, 0, false));
    ASSERT_TRUE(PumpUntil([&] { return Display().GetWatermarkStatus(rec.tamperedChannel) == WATERMARK_TAMPERED; }));
    EXPECT_TRUE(Paused());
    EXPECT_EQ(viewer->m_pLocalPlay->GetClockTime(), rec.tamperedTime);
    for (int ch = 0; ch < 4; ++ch) {
        if (ch != rec.tamperedChannel) {
            EXPECT_EQ(Display().GetWatermarkStatus(ch), WATERMARK_VERIFIED) << ch;
        }
    }
}

TEST_F(LocalPlayback, NothingRecordedAfterTheStartTimeStartsNothing)
{
    const auto rec = Record("short", -1, 8);
    ASSERT_TRUE(rec.ok) << rec.error;
    EXPECT_FALSE(viewer->StartLocalPlay(rec.lastTime + 60, 0, false));
    EXPECT_EQ(viewer->m_pLocalPlay, nullptr);
    EXPECT_TRUE(viewer->m_playlist.IsEmpty());
}

} // namespace
