// The main window's local setup command: the edit copy's way through Cancel,
// Close and OK, what OK stores and writes, and what takes effect at once.
#include "media/EventLog.h"
#include "core/ViewerDlg.h"
#include "support/FailingSettingsFile.h"
#include "net/NetClient.h"
#include "platform/Mixer.h"
#include "platform/Resources.h"
#include "platform/SettingsStore.h"
#include "tools/LocalAudioBufDlg.h"
#include "tools/LocalCameraNameDlg.h"
#include "tools/LocalDeinterlaceDlg.h"
#include "tools/LocalGlobalDlg.h"
#include "tools/LocalSetupDlg.h"
#include "tools/OpacityDlg.h"
#include "ui/MessageDlg.h"
#include "video/DecoderHost.h"
#include "video/DisplayDlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>

namespace {

using platform::IDCANCEL;
using platform::IDOK;

// No mixer backend, so none of these tests touches a sound card.
std::unique_ptr<platform::MixerBackend> NoCard() { return nullptr; }

// Each test runs one window against its own temporary tree; the current and system folders are the
// same cur folder, and the folder browser returns the folder member, so a test sets folder before
// it clicks the location row.
class ViewerLocalSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        QDir(tmp.path()).mkpath("cur");
        QDir(tmp.path()).mkpath("home");
        env.currentFolder = tmp.path() + "/cur";
        env.systemFolder = tmp.path() + "/cur";
        env.homeDir = tmp.path() + "/home";
        env.settingsFile = tmp.path() + "/settings.reg";
        env.portable = 0;
        env.stopPauseMs = 0;
        env.languageId = 1033;
        env.connectDialog = [](ConnectRequest&) { return IDCANCEL; };
        env.folderBrowser = [this](QWidget*, const QString&, const QString&) { return folder; };
        platform::Mixer::SetFactoryForTests(&NoCard);
    }
    void TearDown() override
    {
        // The window is destroyed if a test left it running, and sendPostedEvents with
        // DeferredDelete then deletes anything that was only scheduled for deletion, before the
        // next test starts.
        if (dlg)
            dlg->DestroyWindow();
        dlg.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::Mixer::SetFactoryForTests(nullptr);
    }

    CViewerDlg& Start()
    {
        dlg = std::make_unique<CViewerDlg>(nullptr, env);
        dlg->Create(nullptr);
        QCoreApplication::processEvents();
        return *dlg;
    }
    // The old window is destroyed before the new one starts, so the new window starts from
    // whatever the old one left in the settings file.
    void Restart()
    {
        dlg->DestroyWindow();
        dlg.reset();
        Start();
    }
    // Runs the local setup command; `act` runs on the open dialog and ends it
    // with the control `endId` (OK, Cancel or Close).
    bool RunLocalSetup(const std::function<void(CLocalSetupDlg&)>& act, int endId)
    {
        // OnLocalSetup only returns once the dialog has ended, so the 0 ms timer fires from inside
        // its loop: when the dialog exists and is modal it runs act once, guarded by opened, and
        // then clicks endId. The result is false when OnLocalSetup returned without opening a
        // dialog; the timer stops when poll goes out of scope.
        bool opened = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* d = dlg->m_pLocalSetupDlg;
            if (!d || !d->IsModal() || opened)
                return;
            opened = true;
            act(*d);
            d->SendMessage(platform::WM_COMMAND, platform::MAKELONG(std::uint16_t(endId), platform::BN_CLICKED));
        });
        poll.start(0);
        dlg->OnLocalSetup();
        return opened;
    }
    QString Location() const { return tmp.path() + "/home/H264"; }
    // Takes the location as an argument, so a test can read the log at a save location that OK has
    // moved; records that would run past the end of the file are skipped.
    std::vector<EventLogRecord> LogRecords(const QString& location)
    {
        std::vector<EventLogRecord> out;
        QFile f(QString::fromStdString(EventLogPath(location.toStdString())));
        if (!f.open(QIODevice::ReadOnly))
            return out;
        const QByteArray all = f.readAll();
        if (all.size() < qsizetype(kEventLogHeaderSize))
            return out;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(all.constData());
        const EventLogHeader h = DecodeEventLogHeader(bytes);
        for (std::uint32_t i = 0; i < h.next; ++i) {
            const qsizetype at = qsizetype(kEventLogHeaderSize + i * kEventLogRecordSize);
            if (at + qsizetype(kEventLogRecordSize) <= all.size())
                out.push_back(DecodeEventLogRecord(bytes + at));
        }
        return out;
    }
    // Each matching record adds 1, because the bool converts to 0 or 1.
    static int CountRecords(const std::vector<EventLogRecord>& records, std::uint32_t category, std::uint32_t code)
    {
        int n = 0;
        for (const EventLogRecord& r : records)
            n += r.category == category && r.code == code;
        return n;
    }
    // The name page is shown before its edit is reached; channel is the 0-based index, so 15 names
    // the sixteenth camera.
    static void Rename(CLocalSetupDlg& d, int channel, const char* name)
    {
        d.ShowCameraNamePage();
        d.CameraNameDlg()->NameEdit(channel).SetWindowText(QString::fromUtf8(name));
    }

    QTemporaryDir tmp;
    ViewerEnvironment env;
    std::unique_ptr<CViewerDlg> dlg;
    QString folder;
};

} // namespace

TEST_F(ViewerLocalSetupTest, OnlyOkKeepsTheEditsAndStoresThem)
{
    struct Case {
        const char* name;
        int endId;
        bool portable;
        bool kept;   // the edits reach the live settings
        bool stored; // and the store, the Upgrade folder and the event log
    };
    const Case cases[] = {
        {"cancel", IDCANCEL, false, false, false},
        {"close", CLocalSetupDlg::IDC_CLOSE, false, false, false},
        {"ok", IDOK, false, true, true},
        {"ok portable", IDOK, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole tree is wiped and cur made again, so each case starts with no settings file,
        // save folder or log left by the case before.
        QDir(tmp.path()).removeRecursively();
        QDir().mkpath(tmp.path() + "/cur");
        env.portable = c.portable ? 1 : 0;
        CViewerDlg& d = Start();
        // In portable mode the edit copy starts with no save location at all.
        EXPECT_EQ(d.m_setupCopy.Location, c.portable ? "" : Location().toStdString());
        // The Upgrade folder made at start is removed, so finding it again shows that OK stored
        // the settings.
        QDir(Location() + "/Upgrade").removeRecursively();
        const std::size_t logBefore = LogRecords(Location()).size();

        // Set before the location row is clicked, since the browser returns folder.
        folder = tmp.path() + "/elsewhere";
        ASSERT_TRUE(RunLocalSetup(
            [&](CLocalSetupDlg& s) {
                Rename(s, 0, "Gate");
                s.ShowGlobalPage();
                s.OnValueListSelect(s.GlobalDlg(), CLocalGlobalDlg::ROW_HOUR_SYSTEM, 0);
                s.GlobalDlg()->OnValueClicked(CLocalGlobalDlg::ROW_LOCATION);
            },
            c.endId));
        EXPECT_EQ(d.m_btnLSetup.GetState(), 0);
        EXPECT_EQ(d.m_pLocalSetupDlg, nullptr);
        EXPECT_EQ(d.m_settings.CameraName[0], c.kept ? "Gate" : "");
        EXPECT_EQ(d.GetCameraName(0), c.kept ? "Gate" : "");
        // The hour system starts at 1, so 0 shows the edit was kept.
        EXPECT_EQ(d.m_settings.HourSystem, c.kept ? 0 : 1);
        // The copy ends as the live settings: an edit thrown away is not shown again.
        EXPECT_EQ(d.m_setupCopy.CameraName[0], d.m_settings.CameraName[0]);
        EXPECT_EQ(d.m_setupCopy.HourSystem, d.m_settings.HourSystem);
        // The save location only changes outside portable mode.
        const bool moved = c.kept && !c.portable;
        const QString location = moved ? folder : Location();
        EXPECT_EQ(d.m_settings.Location, location.toStdString());
        EXPECT_EQ(d.m_setupCopy.Location, c.portable ? "" : location.toStdString());

        platform::SettingsStore store(env.settingsFile);
        const auto hour = store.QueryDword(std::string(kLocalSetupKey) + "HourSystem", "HourSystem");
        // The store holds HourSystem 0 only after a storing OK.
        EXPECT_EQ(hour.has_value() && *hour == 0, c.stored);
        EXPECT_EQ(QDir(location + "/Upgrade").exists(), c.stored);
        EXPECT_EQ(CountRecords(LogRecords(location), EVENTLOG_SETTINGS, 1), c.stored ? 1 : 0);
        if (!c.stored) {
            // Without a store the log at the start location gains no record at all.
            EXPECT_EQ(LogRecords(Location()).size(), logBefore);
        }
        dlg->DestroyWindow();
        dlg.reset();
    }
}

// The decoders read the camera names from their own threads while live view
// runs; Local Setup's OK rewrites them on the user-interface thread. Each
// snapshot sees a whole name, old or new, and the reads are ordered with the
// rewrites by the settings lock (the thread sanitizer suite reports the pair
// otherwise).
TEST_F(ViewerLocalSetupTest, ARenameDuringLiveViewReachesTheDecodersWhole)
{
    // The decoder thread reads channel 0's name over and over; any name not in the list counts as
    // torn, and seeing the last name shows it read after every rewrite.
    CViewerDlg& d = Start();
    const std::vector<std::string> names = {"", "Gate", "A much longer name for the loading bay", "Yard"};
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<bool> sawLast{false};
    std::thread decoder([&] {
        DecoderSnapshot snap;
        while (!stop.load()) {
            d.GetDecoderSnapshot(0, DISPLAY_LIVE, snap);
            if (std::find(names.begin(), names.end(), snap.cameraName) == names.end())
                ++torn;
            if (snap.cameraName == names.back())
                sawLast = true;
        }
    });
    // The && stops further renames after one fails, and the failure also keeps the wait for the
    // last name from running forever.
    bool renamed = true;
    for (std::size_t i = 1; i < names.size(); ++i)
        renamed = renamed && RunLocalSetup([&](CLocalSetupDlg& s) { Rename(s, 0, names[i].c_str()); }, IDOK);
    renamed = renamed && d.GetCameraName(0) == names.back();
    // The decoder has read the last name: it read after every rewrite.
    while (renamed && !sawLast.load())
        std::this_thread::yield();
    stop = true;
    decoder.join();
    EXPECT_TRUE(renamed);
    EXPECT_EQ(torn.load(), 0);
}

// An OK with no change still writes the settings, recreates the Upgrade folder and logs one
// settings record.
TEST_F(ViewerLocalSetupTest, OkWithoutAChangeStillStoresAndLogs)
{
    CViewerDlg& d = Start();
    QDir(Location() + "/Upgrade").removeRecursively();
    ASSERT_TRUE(RunLocalSetup([](CLocalSetupDlg&) {}, IDOK));
    EXPECT_TRUE(QDir(Location() + "/Upgrade").exists());
    EXPECT_EQ(CountRecords(LogRecords(Location()), EVENTLOG_SETTINGS, 1), 1);
    platform::SettingsStore store(env.settingsFile);
    EXPECT_TRUE(store.QueryDword(std::string(kLocalSetupKey) + "MaxAlarm", "MaxAlarm").has_value());
    (void)d;
}

// A full disk: OK says so in the message dialog, once, while the setting
// holds in the running program (and in the dialog when it opens again); the
// file keeps its old bytes and the event log does not claim the settings
// stored. The next OK tries again.
TEST_F(ViewerLocalSetupTest, ASaveThatFailsIsToldAndTheSettingHoldsUntilTheEnd)
{
    // The settings pass through FailingSettingsFile, which counts saves and fails them with
    // failWith while it is nonzero.
    auto file = std::make_shared<FailingSettingsFile>(env.settingsFile);
    env.settingsStorage = file;
    std::vector<std::vector<std::string>> told;
    env.messageDialog = [&told](CMessageDlg& m) {
        std::vector<std::string> lines;
        for (int i = 0; i < m.m_nLineCount; ++i)
            lines.push_back(m.m_szLines[i]);
        told.push_back(lines);
        return IDOK;
    };
    CViewerDlg& d = Start();
    // The file's bytes from start are kept to show that the failing OK leaves them untouched.
    QFile stored(env.settingsFile);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly)); // written at start, as every start does
    const QByteArray before = stored.readAll();
    stored.close();
    ASSERT_EQ(d.m_settings.Watermark, 0);

    file->failWith = ENOSPC;
    const int savesBefore = file->saves;
    auto watermarkOn = [](CLocalSetupDlg& s) {
        s.ShowGlobalPage();
        s.OnValueListSelect(s.GlobalDlg(), CLocalGlobalDlg::ROW_WATERMARK, 1);
    };
    ASSERT_TRUE(RunLocalSetup(watermarkOn, IDOK));
    EXPECT_EQ(file->saves, savesBefore + 1); // every setting in one save
    ASSERT_EQ(told.size(), 1u);
    std::string sentence;
    for (const std::string& line : told[0])
        sentence += (sentence.empty() ? "" : " ") + line;
    EXPECT_EQ(sentence, "The settings could not be saved to " + env.settingsFile.toStdString() + ": "
                            + std::strerror(ENOSPC) + ". They hold until the program ends.");
    // The change holds in the running program even though the save failed.
    EXPECT_EQ(d.m_settings.Watermark, 1);
    // No settings record is logged for a save that did not happen.
    EXPECT_EQ(CountRecords(LogRecords(Location()), EVENTLOG_SETTINGS, 1), 0);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), before);
    stored.close();

    // Opened again, the dialog shows what holds; the next OK stores it.
    file->failWith = 0;
    bool shownOn = false;
    ASSERT_TRUE(RunLocalSetup(
        [&](CLocalSetupDlg& s) {
            s.ShowGlobalPage();
            // The watermark row must show resource string 5344, the text for a setting that is on.
            shownOn = s.GlobalDlg()->ValueLabel(CLocalGlobalDlg::ROW_WATERMARK)->GetWindowText()
                      == platform::Resources::Instance().LoadString(5344); // "On"
        },
        IDOK));
    EXPECT_TRUE(shownOn);
    // The successful retry shows no second message, then logs the record and stores the value.
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(CountRecords(LogRecords(Location()), EVENTLOG_SETTINGS, 1), 1);
    EXPECT_EQ(platform::SettingsStore(env.settingsFile).QueryDword(std::string(kLocalSetupKey) + "Watermark", "Watermark"),
              1u);
}

// With a busy net client the local setup dialog never opens, so RunLocalSetup returns false and
// nothing is logged.
TEST_F(ViewerLocalSetupTest, NothingOpensWhileTheConfigurationRecordIsAwaited)
{
    CViewerDlg& d = Start();
    // The client is made by the test and owned by it; the window's pointer is cleared before the
    // client is destroyed and deleted, so the window's own teardown never reaches it.
    d.m_pNetClient = new CNetClient(&d, static_cast<NetClientHost*>(&d));
    d.m_pNetClient->m_bDbBusy = true;
    EXPECT_FALSE(RunLocalSetup([](CLocalSetupDlg&) {}, IDOK));
    EXPECT_EQ(d.m_btnLSetup.GetState(), 0);
    EXPECT_EQ(CountRecords(LogRecords(Location()), EVENTLOG_SETTINGS, 1), 0);
    CNetClient* client = d.m_pNetClient;
    d.m_pNetClient = nullptr;
    client->DestroyWindow();
    delete client;
}

TEST_F(ViewerLocalSetupTest, EveryPageRoundTripsThroughTheStore)
{
    CViewerDlg& d = Start();
    // A QPointer becomes null when its widget is deleted, which shows whether the display window
    // was replaced.
    QPointer<CDisplayDlg> oldDisplay = d.m_pDisplayDlg;
    EXPECT_TRUE(d.m_pDisplayDlg->IsDirectDrawOn()); // YUV pictures to start with
    // Layout 1 with its button lit is set first, so the new display's reset to its first layout
    // can be seen.
    d.m_pDisplayDlg->SelectLayout(1);
    for (int i = 0; i < 9; ++i)
        d.m_btnLayout[i].SetState(i == 1 ? 1 : 0);
    folder = tmp.path() + "/saved here";
    ASSERT_TRUE(RunLocalSetup(
        [&](CLocalSetupDlg& s) {
            s.ShowGlobalPage();
            CLocalGlobalDlg& g = *s.GlobalDlg();
            g.ApplyListChoice(CLocalGlobalDlg::ROW_DRAW_MODE, 1);
            g.ApplyListChoice(CLocalGlobalDlg::ROW_DATE_FORMAT, 2);
            g.ApplyListChoice(CLocalGlobalDlg::ROW_SAVE_FORMAT, 1);
            g.ApplyListChoice(CLocalGlobalDlg::ROW_HOUR_SYSTEM, 0);
            g.ApplyListChoice(CLocalGlobalDlg::ROW_WATERMARK, 1);
            g.ApplyListChoice(CLocalGlobalDlg::ROW_MAX_ALARM, 1);
            g.OnValueClicked(CLocalGlobalDlg::ROW_LOCATION);

            // Setting the position alone does not tell the page; the change message makes it
            // record the value.
            auto slide = [](CLocalSliderPage& page, int row, int pos) {
                page.Slider(row).SetPos(pos);
                page.SendMessage(WM_IMAGESLIDER_CHANGE, platform::WPARAM(CLocalSliderPage::IDC_SLIDER0 + row), pos);
            };
            s.ShowOpacityPage();
            slide(*s.OpacityDlg(), 4, 180);
            slide(*s.OpacityDlg(), 8, 100);
            s.ShowAudioBufPage();
            slide(*s.AudioBufDlg(), 0, 40);
            slide(*s.AudioBufDlg(), 2, 0);
            s.ShowDeinterlacePage();
            s.DeinterlaceDlg()->SetRow(2, false);
            s.DeinterlaceDlg()->SetRow(15, false);
            Rename(s, 0, "Gate");
            Rename(s, 15, "Loading Bay");
        },
        IDOK));

    // The new drawing mode came with a new display window, in its first layout.
    EXPECT_TRUE(oldDisplay.isNull());
    ASSERT_NE(d.m_pDisplayDlg, nullptr);
    int layout = -1;
    std::uint16_t pages = 0;
    d.m_pDisplayDlg->GetLayout(&layout, &pages);
    // The new display window reports layout 14, and only layout button 8 is lit.
    EXPECT_EQ(layout, 14);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(d.m_btnLayout[i].GetState(), i == 8 ? 1 : 0) << i;
    EXPECT_EQ(d.m_settings.DrawModeInUse, 1);
    EXPECT_FALSE(d.m_pDisplayDlg->IsDirectDrawOn());
    EXPECT_EQ(d.m_pDisplayDlg->geometry(), QRect(53, 72, 815, 548));
    EXPECT_EQ(d.GetDeinterlace(2), 1);
    // The clocks follow the new hour system and date format at once.
    EXPECT_EQ(d.GetClockHourSystem(), 0);
    EXPECT_EQ(d.GetClockDateFormat(), 2);

    platform::SettingsStore store(env.settingsFile);
    LocalSettings loaded;
    // A fresh store loaded over the defaults shows what OK actually wrote to the file.
    LoadLocalSettings(store, LocalSettingsDefaults(), loaded);
    EXPECT_EQ(loaded.DrawMode, 1);
    EXPECT_EQ(loaded.DateFormat, 2);
    EXPECT_EQ(loaded.SaveFormat, 1);
    EXPECT_EQ(loaded.HourSystem, 0);
    EXPECT_EQ(loaded.Watermark, 1);
    EXPECT_EQ(loaded.MaxAlarm, 1);
    EXPECT_EQ(loaded.Location, folder.toStdString());
    const std::uint8_t opacity[9] = {255, 255, 255, 255, 180, 255, 255, 255, 100};
    const std::uint8_t audio[3] = {40, 2, 2};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(loaded.Opacity[i], opacity[i]) << i;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(loaded.AudioBuf[i], audio[i]) << i;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(loaded.Deinterlace[i], (i == 2 || i == 15) ? 1 : 0) << i;
    EXPECT_EQ(loaded.CameraName[0], "Gate");
    EXPECT_EQ(loaded.CameraName[15], "Loading Bay");
    EXPECT_EQ(loaded.CameraName[1], "");
    EXPECT_TRUE(QDir(folder + "/Upgrade").exists());

    // A restart finds them all, the copy included.
    Restart();
    // After a restart the live settings, the edit copy and the camera names all come from the
    // store.
    EXPECT_EQ(dlg->m_settings.DateFormat, 2);
    EXPECT_EQ(dlg->m_settings.Opacity[OPACITY_MESSAGE], 100);
    EXPECT_EQ(dlg->m_setupCopy.CameraName[15], "Loading Bay");
    EXPECT_EQ(dlg->GetCameraName(0), "Gate");
}

// While a net client exists the new drawing mode is stored but not used, and the display window
// stays; the restart then starts with the stored mode in use.
TEST_F(ViewerLocalSetupTest, NewDrawingModeWaitsWhileAConnectionMayStartVideo)
{
    CViewerDlg& d = Start();
    QPointer<CDisplayDlg> display = d.m_pDisplayDlg;
    // A connection still logging in starts live view by itself once accepted.
    d.m_pNetClient = new CNetClient(&d, static_cast<NetClientHost*>(&d));
    ASSERT_TRUE(RunLocalSetup(
        [](CLocalSetupDlg& s) { s.GlobalDlg()->ApplyListChoice(CLocalGlobalDlg::ROW_DRAW_MODE, 1); }, IDOK));
    EXPECT_FALSE(display.isNull());
    EXPECT_EQ(d.m_settings.DrawMode, 1);
    EXPECT_EQ(d.m_settings.DrawModeInUse, 0);
    // The window's pointer is cleared before the test destroys and deletes its own client.
    CNetClient* client = d.m_pNetClient;
    d.m_pNetClient = nullptr;
    client->DestroyWindow();
    delete client;

    Restart(); // the stored mode is the one in use from the next start
    EXPECT_EQ(dlg->m_settings.DrawModeInUse, 1);
    EXPECT_FALSE(dlg->m_pDisplayDlg->IsDirectDrawOn());
}
