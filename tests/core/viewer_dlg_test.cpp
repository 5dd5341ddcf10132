// The main window started and stopped offscreen against temporary folders, a
// fake sound card and a private settings file.
#include "media/EventLog.h"
#include "core/ViewerApp.h"
#include "core/ViewerDlg.h"
#include "net/NetClient.h"
#include "platform/AudioOut.h"
#include "platform/Resources.h"
#include "platform/ScreenSaver.h"
#include "platform/SettingsStore.h"
#include "ui/MessageDlg.h"
#include "video/DisplayDlg.h"

#include "platform/TestUtil.h"
#include "support/ClockStrips.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// The card the main window finds at start: volume 12345, muted.
struct CardState {
    // SetUp assigns a fresh CardState to g_card before every test, so each test starts with the
    // card at volume 12345 and muted, whatever the previous test changed.
    long volume = 12345;
    bool mute = true;
    bool volumeUnknown = false; // the card cannot report its volume
};
// Every FakeCard the factory makes reads and writes this one global, so a test can look at the
// card after the window has made and dropped its own backends.
CardState g_card;

// A card that is always open and whose setters always succeed by storing straight into g_card, so
// the test sees exactly what the window asked for.
struct FakeCard : platform::MixerBackend {
    bool IsOpen() const override { return true; }
    // -1 is how this backend reports a volume it cannot read;
    // UnknownStartVolumeIsNotRestoredAsSilence turns this on.
    long GetVolume() override { return g_card.volumeUnknown ? -1 : g_card.volume; }
    bool SetVolume(unsigned v) override
    {
        g_card.volume = long(v);
        return true;
    }
    bool GetMute() override { return g_card.mute; }
    bool SetMute(bool m) override
    {
        g_card.mute = m;
        return true;
    }
};
// Mixer factories for SetFactoryForTests: MakeFakeCard hands out a FakeCard, and MakeNoCard
// returns null, the factory's way of saying there is no sound card.
std::unique_ptr<platform::MixerBackend> MakeFakeCard() { return std::make_unique<FakeCard>(); }
std::unique_ptr<platform::MixerBackend> MakeNoCard() { return nullptr; }

// Each test gets its own temporary tree with cur, sys and home folders and a private settings
// file; Start creates the window, and TearDown destroys it before the test-wide factories are
// reset.
class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before any window is made if the temporary folder
        // could not be created.
        ASSERT_TRUE(tmp.isValid());
        QDir(tmp.path()).mkpath("cur");
        QDir(tmp.path()).mkpath("sys");
        QDir(tmp.path()).mkpath("home");
        // Every folder and the settings file live under the temporary folder, so a run never reads
        // or writes the user's real folders or settings.
        env.currentFolder = tmp.path() + "/cur";
        env.systemFolder = tmp.path() + "/sys";
        env.homeDir = tmp.path() + "/home";
        env.settingsFile = tmp.path() + "/settings.reg";
        env.portable = 0;
        env.stopPauseMs = 0;
        env.languageId = 1033;
        // The connect dialog only counts its calls and answers Cancel, so no connection is made
        // unless a test replaces it.
        env.connectDialog = [this](ConnectRequest&) {
            ++connectCalls;
            return platform::IDCANCEL;
        };
        // The local search window is only counted; returning null means no dialog is created.
        env.windows.localSearch = [this](CViewerDlg&, unsigned char) -> std::unique_ptr<platform::Dialog> {
            ++localSearchCalls;
            return nullptr;
        };
        // The fake card is reset and installed before any window starts, because the window reads
        // the card while it is being created.
        g_card = CardState();
        platform::Mixer::SetFactoryForTests(&MakeFakeCard);
    }
    // The window goes first, while the factories and resources it may still use are in place;
    // Resources is one object for the whole process, so overrides added by a test and a resource
    // file pointed elsewhere would otherwise carry into later tests.
    void TearDown() override
    {
        dlg.reset();
        platform::Mixer::SetFactoryForTests(nullptr);
        platform::Resources::Instance().RemoveOverrides();
        platform::Resources::Instance().Open(platform::Resources::DefaultPath());
    }

    // dlg owns the window so TearDown can end it; processEvents lets the work the window queues
    // for itself at start run before the test looks at any state.
    CViewerDlg& Start()
    {
        dlg = std::make_unique<CViewerDlg>(nullptr, env);
        dlg->Create(nullptr);
        QCoreApplication::processEvents(); // WM_STARTUP_DONE
        return *dlg;
    }
    // The save location a start uses when neither the settings file nor a customisation file names
    // another: the home folder plus H264.
    QString Location() const { return tmp.path() + "/home/H264"; }
    // An ASSERT inside a void helper only returns from the helper, so a failed open leaves the
    // test running with the file unwritten.
    void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Reads the event log at the default location: decodes the header, then h.next fixed-size
    // records; record i starts at kEventLogHeaderSize + i * kEventLogRecordSize, so record 1 sits
    // one record size after the header. A missing file, or one shorter than the header, gives an
    // empty list.
    std::vector<EventLogRecord> LogRecords()
    {
        std::vector<EventLogRecord> out;
        QFile f(QString::fromStdString(EventLogPath(Location().toStdString())));
        if (!f.open(QIODevice::ReadOnly))
            return out;
        const QByteArray all = f.readAll();
        if (all.size() < qsizetype(kEventLogHeaderSize))
            return out;
        const EventLogHeader h = DecodeEventLogHeader(reinterpret_cast<const std::uint8_t*>(all.constData()));
        for (std::uint32_t i = 0; i < h.next; ++i) {
            const qsizetype at = qsizetype(kEventLogHeaderSize + i * kEventLogRecordSize);
            // A record that would run past the end of the file stops the loop, so a short file
            // yields only its whole records.
            if (at + qsizetype(kEventLogRecordSize) > all.size())
                break;
            out.push_back(DecodeEventLogRecord(reinterpret_cast<const std::uint8_t*>(all.constData() + at)));
        }
        return out;
    }

    QTemporaryDir tmp;
    ViewerEnvironment env;
    std::unique_ptr<CViewerDlg> dlg;
    int connectCalls = 0;
    int localSearchCalls = 0;
};

// One start-to-stop run: what a normal start loads and sets up, what the mixer controls do, and
// what shutdown gives back.
TEST_F(ViewerTest, StartsWithLibrariesAndStopsRestoringMixerAndScreenSaver)
{
    CViewerDlg& d = Start();
    EXPECT_TRUE(d.m_hH264Dll.IsLoaded());
    EXPECT_NE(d.GetDecoderLibrary(), nullptr);
    EXPECT_TRUE(d.m_hResDll);
    EXPECT_TRUE(d.m_btnChannel[0].HasBitmap());
    // Size, title and display placement are fixed by the skin layout, not by the screen.
    EXPECT_EQ(d.size(), QSize(928, 698));
    EXPECT_EQ(d.GetWindowText(), "H264");
    EXPECT_NE(d.m_pDisplayDlg, nullptr);
    EXPECT_EQ(d.m_pDisplayDlg->geometry(), QRect(53, 72, 815, 548));
    EXPECT_EQ(d.m_nAudioChannel, -1);
    EXPECT_EQ(d.m_bPassSave, 1);

    // Mixer: saved, unmuted, set to 40000.
    EXPECT_EQ(d.m_nSavedVolume, 12345);
    // The card's values from before the start are kept so that shutdown can put them back: 12345
    // and muted.
    EXPECT_EQ(d.m_bSavedMute, 1);
    EXPECT_FALSE(g_card.mute);
    EXPECT_EQ(g_card.volume, 40000);
    EXPECT_EQ(d.m_nVolume, 40000);
    // The screen saver stays inhibited for as long as the window runs and is released by
    // DestroyWindow.
    EXPECT_TRUE(platform::ScreenSaver::IsInhibited());

    // Not portable: start record, Upgrade folder, the connect dialog once.
    EXPECT_TRUE(QDir(Location() + "/Upgrade").exists());
    EXPECT_EQ(connectCalls, 1);
    EXPECT_EQ(localSearchCalls, 0);
    // The start writes one PROGRAM record with code 1; the end record, code 2, is checked after
    // DestroyWindow.
    auto records = LogRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].category, EVENTLOG_PROGRAM);
    EXPECT_EQ(records[0].code, 1u);

    // Moving the volume slider drives the mixer; Sound mutes and unmutes.
    d.SendMessage(WM_IMAGESLIDER_END, CViewerDlg::IDC_SLIDER_VOLUME, 20000);
    EXPECT_EQ(g_card.volume, 20000);
    d.OnSound();
    EXPECT_TRUE(g_card.mute);
    // The Sound button's state follows the mute: 4 while muted.
    EXPECT_EQ(d.m_btnSound.GetState(), 4);
    d.OnSound();
    EXPECT_FALSE(g_card.mute);

    // OnQuit already drops the display window; DestroyWindow then shuts the rest down and gives
    // the card back its saved 12345 and mute.
    d.OnQuit();
    EXPECT_EQ(d.m_pDisplayDlg, nullptr);
    d.DestroyWindow();
    EXPECT_TRUE(d.IsShutDown());
    EXPECT_EQ(g_card.volume, 12345);
    EXPECT_TRUE(g_card.mute);
    EXPECT_FALSE(platform::ScreenSaver::IsInhibited());
    EXPECT_FALSE(d.m_hH264Dll.IsLoaded());
    records = LogRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].category, EVENTLOG_PROGRAM);
    EXPECT_EQ(records[1].code, 2u);
}

// A decoder library that cannot be loaded, a resource file that does not exist and no sound card:
// the window still starts and stops.
TEST_F(ViewerTest, StartsWithoutLibrariesOrSoundCard)
{
    env.decoderLibrary = "libNoSuchDecoder.so";
    env.resourceFile = tmp.path() + "/missing.rcc";
    platform::Mixer::SetFactoryForTests(&MakeNoCard);
    CViewerDlg& d = Start();
    EXPECT_FALSE(d.m_hH264Dll.IsLoaded());
    EXPECT_EQ(d.GetDecoderLibrary(), nullptr);
    EXPECT_FALSE(d.m_hResDll);
    EXPECT_FALSE(d.m_btnQuit.HasBitmap());
    EXPECT_TRUE(d.m_bmpSkin[0].IsNull());
    // Controls are still in place, and the window keeps its size and shape.
    EXPECT_EQ(d.m_btnQuit.geometry(), QRect(386, 25, 37, 32));
    EXPECT_EQ(d.size(), QSize(928, 698));
    (void)d.grab();
    EXPECT_TRUE(d.mask().isEmpty());
    EXPECT_EQ(d.m_bRegionPending, 1);
    d.OnQuit();
    d.DestroyWindow();
    EXPECT_TRUE(d.IsShutDown());
}

// When the card reports -1 at start, shutdown leaves the volume at 40000 instead of writing the
// unknown value back, while the known mute state is still restored.
TEST_F(ViewerTest, UnknownStartVolumeIsNotRestoredAsSilence)
{
    g_card.volumeUnknown = true;
    CViewerDlg& d = Start();
    EXPECT_EQ(g_card.volume, 40000);
    d.OnQuit();
    d.DestroyWindow();
    EXPECT_EQ(g_card.volume, 40000);
    EXPECT_TRUE(g_card.mute); // the mute state was known and comes back
}

// In portable mode the start opens local search in place of the connect dialog, Connect does not
// open the dialog either, and nothing is written under the save location: no Upgrade folder and no
// event log.
TEST_F(ViewerTest, PortableModeWritesNothingAndOpensLocalSearch)
{
    env.portable = 1;
    CViewerDlg& d = Start();
    EXPECT_EQ(d.m_bPortable, 1);
    EXPECT_EQ(connectCalls, 0);
    EXPECT_EQ(localSearchCalls, 1);
    EXPECT_EQ(d.m_btnLSearch.GetState(), 0);
    d.OnConnect();
    EXPECT_EQ(connectCalls, 0);
    d.OnQuit();
    d.DestroyWindow();
    EXPECT_FALSE(QDir(Location() + "/Upgrade").exists());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(EventLogPath(Location().toStdString()))));
}

// Each case writes MavrinD1.bin into one folder and checks what a start takes from it: title,
// folder name, drawing mode and the pass_save line. The second case shows the system folder being
// read when the current folder has none, and that pass_save matches in any case; the third shows a
// file with bare line feeds read as one title with the line feeds dropped.
TEST_F(ViewerTest, CustomisationFileFromCurrentThenSystemFolder)
{
    struct Case {
        bool inCurrent;
        QByteArray bytes;
        std::string title;
        std::string folder;
        int drawMode;
        int passSave;
    };
    const Case cases[] = {
        {true, "My DVR\r\nVideos\r\nx\r\nRGB\r\npass_save=no", "My DVR", "Videos", 1, 0},
        {false, "Sys\r\n\r\n\r\n\r\nPASS_SAVE=NO", "Sys", "H264", 0, 1},
        {true, "Only\nline feeds\n", "Onlyline feeds", "H264", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Both customisation files and the settings file are removed first, so each start reads
        // only its own case and not what the previous case stored.
        QFile::remove(env.currentFolder + "/MavrinD1.bin");
        QFile::remove(env.systemFolder + "/MavrinD1.bin");
        QFile::remove(env.settingsFile);
        WriteFile((c.inCurrent ? env.currentFolder : env.systemFolder) + "/MavrinD1.bin", c.bytes);
        CViewerDlg& d = Start();
        EXPECT_EQ(d.m_strTitle, c.title);
        EXPECT_EQ(d.GetWindowText().toStdString(), c.title);
        EXPECT_EQ(d.m_strFolderName, c.folder);
        EXPECT_EQ(d.m_settings.DrawMode, c.drawMode);
        EXPECT_EQ(d.m_bPassSave, c.passSave);
        EXPECT_EQ(d.m_settings.Location, (tmp.path() + "/home/").toStdString() + c.folder);
        dlg.reset();
    }
    // Line 3 with text: the date format follows the language.
    WriteFile(env.currentFolder + "/MavrinD1.bin", "\r\n\r\nyes\r\n");
    env.languageId = 1031; // German
    EXPECT_EQ(Start().m_strDateFormat, "DD-MM-YYYY");
}

// Each row gives a button id, its place on the skin, whether it is enabled and visible, and its
// start state; every one must be an image button with a bitmap that Button() also returns.
TEST_F(ViewerTest, ControlsInPlaceWithStartStates)
{
    CViewerDlg& d = Start();
    struct Row {
        int id;
        QRect place;
        bool enabled;
        bool visible;
        int state;
    };
    const Row rows[] = {
        {300, {22, 73, 30, 34}, true, true, 0},     {315, {22, 583, 30, 34}, true, true, 0},
        {320, {872, 73, 34, 34}, true, true, 0},    {328, {872, 345, 34, 34}, true, true, 1},
        {329, {872, 379, 34, 34}, true, true, 0},   {340, {264, 649, 76, 32}, false, true, 3},
        {343, {440, 649, 50, 32}, false, true, 3},  {344, {490, 649, 50, 32}, true, true, 0},
        {346, {590, 649, 73, 32}, false, true, 3},  {355, {238, 25, 37, 32}, true, true, 0},
        {360, {53, 25, 37, 32}, true, true, 0},     {361, {90, 25, 37, 32}, true, true, 0},
        {365, {386, 25, 37, 32}, true, true, 0},    {367, {662, 24, 32, 32}, true, true, 0},
        {377, {870, 34, 18, 17}, true, true, 0},    {369, {872, 413, 34, 34}, false, true, 3},
        {378, {872, 583, 34, 34}, true, true, 0},   {366, {712, 638, 28, 29}, true, true, 0},
        {368, {822, 637, 28, 29}, true, false, 0},  {376, {857, 637, 28, 29}, true, false, 0},
        {1072, {349, 25, 37, 32}, true, true, 0},   {374, {312, 25, 37, 32}, true, true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        auto* b = dynamic_cast<CImageButton*>(d.GetDlgItem(r.id));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b, d.Button(r.id));
        EXPECT_EQ(b->geometry(), r.place);
        EXPECT_TRUE(b->HasBitmap());
        EXPECT_EQ(b->IsButtonEnabled(), r.enabled);
        EXPECT_EQ(b->isVisibleTo(&d), r.visible);
        EXPECT_EQ(b->GetState(), r.state);
    }
    // The first 16 entries of m_pButtons are controls 300 to 315 in order; past them the table is
    // not id minus 300, as entry 24 is 328 and entry 31 is 346.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(d.m_pButtons[i], d.GetDlgItem(300 + i));
    EXPECT_EQ(d.m_pButtons[24], d.GetDlgItem(328));
    EXPECT_EQ(d.m_pButtons[31], d.GetDlgItem(346));

    // Seek slider 420 runs 0 to 100 and starts in the middle at 50; volume slider 421 runs to
    // 65535 and starts at 40000, the volume the card was set to.
    auto* seek = dynamic_cast<CImageSlider*>(d.GetDlgItem(420));
    auto* volume = dynamic_cast<CImageSlider*>(d.GetDlgItem(421));
    ASSERT_TRUE(seek && volume);
    EXPECT_EQ(seek->geometry(), QRect(260, 632, 252, 8));
    EXPECT_EQ(seek->GetRangeMax(), 100);
    EXPECT_EQ(seek->GetPos(), 50);
    EXPECT_EQ(volume->geometry(), QRect(747, 647, 69, 16));
    EXPECT_EQ(volume->GetRangeMax(), 65535);
    EXPECT_EQ(volume->GetPos(), 40000);

    // Tooltips: resource texts, literals, numbered channels, none for the seek slider.
    EXPECT_EQ(d.TipText(300), "Channel 1");
    EXPECT_EQ(d.TipText(315), "Channel 16");
    EXPECT_EQ(d.TipText(322), "6");
    EXPECT_EQ(d.TipText(360), "Connect");
    EXPECT_EQ(d.TipText(344), ""); // no connection
    EXPECT_EQ(d.TipText(420), "");
    EXPECT_EQ(d.m_tip.TipTextFor(&d.m_btnQuit), "Quit");

    // Dragged by its whole background; keys never end it.
    EXPECT_EQ(d.GetDragRect(), platform::Rect(0, 0, 928, 698));
    EXPECT_TRUE(d.HasKeyFilter());
}

// The first paint cuts the four corner pixels out of the window shape and clears the pending flag,
// while points along the edges and in the middle stay in.
TEST_F(ViewerTest, CornersCutWhereTheSkinMarksThem)
{
    CViewerDlg& d = Start();
    (void)d.grab();
    const QRegion shape = d.mask();
    ASSERT_FALSE(shape.isEmpty());
    EXPECT_EQ(d.m_bRegionPending, 0);
    for (QPoint p : {QPoint(0, 0), QPoint(927, 0), QPoint(0, 697), QPoint(927, 697)})
        EXPECT_FALSE(shape.contains(p)) << p.x() << "," << p.y();
    for (QPoint p : {QPoint(10, 10), QPoint(464, 0), QPoint(0, 349), QPoint(917, 687), QPoint(464, 349)})
        EXPECT_TRUE(shape.contains(p)) << p.x() << "," << p.y();

    // The colour outside the corner areas does not cut.
    QImage face(86, 58, QImage::Format_RGB32);
    face.fill(qRgb(50, 100, 170));
    // Bitmap overrides are read when a window starts, so the first window is dropped and a second
    // one started to see them.
    platform::Resources::Instance().AddBitmap(1501, QImage(755, 58, QImage::Format_RGB32));
    platform::Resources::Instance().AddBitmap(1500, face);
    dlg.reset();
    CViewerDlg& e = Start();
    (void)e.grab();
    EXPECT_FALSE(e.mask().contains(QPoint(53, 50)));  // corner area: cut
    EXPECT_TRUE(e.mask().contains(QPoint(60, 20)));   // bitmap 1501's area
}

// Return, Escape and Alt+F4 sent to the shown window, and close() itself, all leave it visible and
// not shut down; only Quit and DestroyWindow end it.
TEST_F(ViewerTest, EnterEscapeAndAltF4DoNotCloseIt)
{
    CViewerDlg& d = Start();
    d.show();
    const std::pair<int, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Escape, Qt::NoModifier}, {Qt::Key_F4, Qt::AltModifier}};
    for (auto [key, mods] : keys) {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(&d, &press);
        EXPECT_TRUE(d.isVisible()) << key;
    }
    d.close();
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.IsShutDown());
}

// A loopback peer that takes connections into its backlog and never answers.
struct SilentPeer {
    // port stays 0 when any step fails, which the tests catch with ASSERT_GT before connecting.
    int fd = -1;
    int port = 0;
    SilentPeer()
    {
        // Binding to loopback with port 0, left by the zeroed sockaddr_in, lets the system choose
        // a free port, which getsockname reads back; listen with a backlog of 4 lets connections
        // complete without accept, and none is ever answered.
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 4) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port = ntohs(addr.sin_port);
    }
    // Closing the listening socket on destruction ends the peer once the test is over.
    ~SilentPeer()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

TEST_F(ViewerTest, QuitEndsTheConnectionBeforeTheDisplay)
{
    // A peer that takes the connection into its backlog and never answers, so
    // the connection is still there, waiting for HELLO's answer, when Quit runs.
    // (A refused connect would be cleaned up by its queued notice at any moment.)
    SilentPeer peer;
    ASSERT_GT(peer.port, 0);
    const int port = peer.port;

    // The dialog fills in the peer's address and answers OK, so Start opens a real connection to
    // the silent peer.
    env.connectDialog = [&](ConnectRequest& r) {
        r.host = "127.0.0.1";
        r.port = port;
        r.user = "admin";
        r.password = "secret";
        return platform::IDOK;
    };
    CViewerDlg& d = Start();
    ASSERT_NE(d.m_pNetClient, nullptr);
    EXPECT_STREQ(d.m_pNetClient->m_szHost, "127.0.0.1");
    EXPECT_STREQ(d.m_pNetClient->m_szPassword, "secret");
    // OnQuit must clear the connection as well as the display, and the processEvents afterwards
    // runs anything the connection queued against a window that has neither left.
    d.OnQuit();
    EXPECT_EQ(d.m_pNetClient, nullptr);
    EXPECT_EQ(d.m_pDisplayDlg, nullptr);
    QCoreApplication::processEvents(); // a queued disconnect finds nothing left
    d.DestroyWindow();
}

// DestroyWindow without an OnQuit first must still end the connection, the display and the decoder
// library, and leave the window shut down.
TEST_F(ViewerTest, DestroyWithoutQuitEndsTheConnectionBeforeShutdown)
{
    // A peer that never answers keeps the connection waiting (see above).
    SilentPeer peer;
    ASSERT_GT(peer.port, 0);
    const int port = peer.port;

    env.connectDialog = [&](ConnectRequest& r) {
        r.host = "127.0.0.1";
        r.port = port;
        r.user = "admin";
        return platform::IDOK;
    };
    CViewerDlg& d = Start();
    ASSERT_NE(d.m_pNetClient, nullptr);
    d.DestroyWindow(); // no Quit first
    EXPECT_TRUE(d.IsShutDown());
    EXPECT_FALSE(d.m_hH264Dll.IsLoaded());
    EXPECT_EQ(d.m_pNetClient, nullptr);
    EXPECT_EQ(d.m_pDisplayDlg, nullptr);
    QCoreApplication::processEvents();
}

TEST_F(ViewerTest, SettingsSurviveStartAndStop)
{
    {
        // The store is written and flushed in its own scope so that the file is complete before
        // the window opens it.
        platform::SettingsStore store(env.settingsFile);
        store.CreateKey(std::string(kLocalSetupKey) + "Location");
        store.SetString(std::string(kLocalSetupKey) + "Location", "Location", (tmp.path() + "/saved").toStdString());
        ASSERT_TRUE(store.Flush());
    }
    CViewerDlg& d = Start();
    EXPECT_EQ(d.m_settings.Location, (tmp.path() + "/saved").toStdString());
    EXPECT_EQ(d.m_setupCopy.Location, d.m_settings.Location);
    // The stored location is used at start, including the Upgrade folder created under it.
    EXPECT_TRUE(QDir(tmp.path() + "/saved/Upgrade").exists());
    d.OnQuit();
    dlg.reset();
    platform::SettingsStore again(env.settingsFile);
    // value_or("") turns a missing value into a failed comparison instead of an empty optional
    // being read.
    EXPECT_EQ(again.QueryString(std::string(kLocalSetupKey) + "Location", "Location", 1024).value_or(""),
              (tmp.path() + "/saved").toStdString());
}

// A save location without room: the first event-log write that fails is told
// in the message dialog, once a run, whichever thread meets it; each later
// write tries again, and the first one with room is kept.
TEST_F(ViewerTest, AnEventLogThatCannotBeWrittenIsToldOnceAndTriedAgain)
{
    // While failWith holds a nonzero error number the seam fails with it and writes nothing; at 0
    // the real AppendEventLog runs. tries counts every attempt, failed or not.
    std::atomic<int> failWith{ENOSPC};
    std::atomic<int> tries{0};
    env.eventLogAppend = [&](const std::string& location, std::uint32_t category, std::uint32_t code,
                             const char* user, const char* address, std::uint32_t time, int* sysError) {
        ++tries;
        if (const int e = failWith.load()) {
            *sysError = e;
            return false;
        }
        return AppendEventLog(location, category, code, user, address, time, sysError);
    };
    std::vector<std::string> told;
    // The message lines are joined with single spaces into one sentence to compare against the
    // whole expected text.
    env.messageDialog = [&told](CMessageDlg& m) {
        std::string sentence;
        for (int i = 0; i < m.m_nLineCount; ++i)
            sentence += (i ? " " : "") + std::string(m.m_szLines[i]);
        told.push_back(sentence);
        return platform::IDOK;
    };
    CViewerDlg& d = Start(); // the start record finds no room
    EXPECT_EQ(tries, 1);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "The event log cannot be written to " + EventLogPath(Location().toStdString()) + ": "
                           + std::strerror(ENOSPC) + ". Events go unrecorded until there is room.");

    // A connection's thread meets the same failure: nothing more is said.
    std::thread([&d] { d.WriteEventLog(EVENTLOG_CONNECTION, 1, "admin", "127.0.0.1"); }).join();
    // Lets anything the worker thread posted to the window run before checking that no second
    // message was shown.
    QCoreApplication::processEvents();
    EXPECT_EQ(tries, 2);
    EXPECT_EQ(told.size(), 1u);
    // Every write so far failed, so the log has no records at all.
    EXPECT_TRUE(LogRecords().empty());

    // Room again: the next record is kept.
    failWith = 0;
    std::thread([&d] { d.WriteEventLog(EVENTLOG_CONNECTION, 2, "admin", "127.0.0.1"); }).join();
    QCoreApplication::processEvents();
    const std::vector<EventLogRecord> records = LogRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].category, std::uint32_t(EVENTLOG_CONNECTION));
    EXPECT_EQ(records[0].code, 2u);
    EXPECT_STREQ(records[0].user, "admin");
    // A write that succeeds after failures shows no new message.
    EXPECT_EQ(told.size(), 1u);
    dlg.reset(); // its end record goes through this test's seam too
}

// What the tap device has written; the mutex is needed because the player writes from its own
// thread while the test reads.
struct Tap {
    std::mutex m;
    std::vector<std::int16_t> pcm;
};

class TapDevice : public platform::PcmDevice {
public:
    explicit TapDevice(std::shared_ptr<Tap> tap) : m_tap(std::move(tap)) {}
    bool Configure(const platform::WaveFormat&, unsigned) override { return true; }
    // Reads each frame as one little-endian 16-bit sample, e.g. the bytes 0x34, 0x12 give 0x1234,
    // and reports every frame as written.
    long Write(const std::uint8_t* data, std::size_t frames) override
    {
        std::lock_guard<std::mutex> l(m_tap->m);
        for (std::size_t i = 0; i < frames; ++i)
            m_tap->pcm.push_back(std::int16_t(data[2 * i] | (data[2 * i + 1] << 8)));
        return long(frames);
    }
    // No delay to report and nothing to drop, so the player sees every write as played at once.
    long Delay() override { return 0; }
    void Drop() override {}

private:
    std::shared_ptr<Tap> m_tap;
};

// What the "tap" sound device was handed, as samples; installed for one test.
struct TapOutput {
    // The factory captures its own copy of the shared pointer so every device it makes feeds the
    // same Tap; only the name "tap" gets a device, any other name gets null. The destructor
    // removes the factory, so it lives for one test only.
    std::shared_ptr<Tap> tap = std::make_shared<Tap>();
    TapOutput()
    {
        auto t = tap;
        platform::AudioOut::SetFactoryForTests([t](const std::string& name) -> std::unique_ptr<platform::PcmDevice> {
            if (name != "tap")
                return nullptr;
            return std::make_unique<TapDevice>(t);
        });
    }
    ~TapOutput() { platform::AudioOut::SetFactoryForTests(nullptr); }
};

// Stores the device name and the one-byte AudioBuf values under 01 (live) and 02 (remote) before
// Start reads them; the ASSERT only returns from this helper.
void SetAudioSettings(const QString& file, const char* device, std::uint8_t live, std::uint8_t remote)
{
    platform::SettingsStore store(file);
    const std::string root = kLocalSetupKey;
    store.SetString(root + "AudioDevice", "AudioDevice", device);
    store.SetBinary(root + "AudioBuf\\01", "01", &live, 1);
    store.SetBinary(root + "AudioBuf\\02", "02", &remote, 1);
    ASSERT_TRUE(store.Flush());
}

TEST_F(ViewerTest, PlayersUseTheDeviceAndChunkSizeOfTheSettings)
{
    TapOutput out;
    auto& tap = out.tap;
    // Live gets AudioBuf 3 and remote 4, so the chunks are 6 and 7 blocks.
    SetAudioSettings(env.settingsFile, "tap", 3, 4);
    CViewerDlg& d = Start();
    EXPECT_EQ(d.m_bAudioDevice, 1);
    EXPECT_EQ(d.GetAudioDevice(), "tap");

    struct Case {
        bool live;
        std::size_t blocks; // AudioBuf + 3
    } cases[] = {{true, 6}, {false, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.live);
        {
            std::lock_guard<std::mutex> l(tap->m);
            tap->pcm.clear();
        }
        // The argument picks the live or the remote chunk size.
        std::shared_ptr<MediaConsumer> player = d.CreateAudioPlayer(c.live);
        ASSERT_TRUE(player);
        // One block more than a chunk: only the chunk is heard, then what the
        // fresh buffer holds (silence).
        for (std::size_t i = 0; i <= c.blocks; ++i) {
            auto r = std::make_unique<MediaRecord>();
            r->data.assign(512, 0x80);
            ASSERT_TRUE(player->Feed(std::move(r)));
        }
        // Something past the chunk always reaches the device: either the
        // buffer plays on (silence), or the end of the chunk is found played
        // past, a period later at the earliest, and playing stops there. How
        // much silence comes first depends on which thread runs first.
        const std::size_t chunkSamples = c.blocks * 512;
        ASSERT_TRUE(PumpUntil([&] {
            std::lock_guard<std::mutex> l(tap->m);
            return tap->pcm.size() > chunkSamples;
        }));
        // The player is stopped before the samples are read, so nothing more arrives while they
        // are checked.
        player->StopAndWait();
        std::lock_guard<std::mutex> l(tap->m);
        // Every fed byte comes out as the same sample value; the first sample that differs must
        // sit exactly at the chunk's end, which shows the extra block was not played.
        const auto loud = std::find_if(tap->pcm.begin(), tap->pcm.end(), [](std::int16_t s) { return s != 32124; });
        EXPECT_EQ(std::size_t(loud - tap->pcm.begin()), chunkSamples);
    }
}

TEST_F(ViewerTest, NoSoundDeviceMeansNoAudio)
{
    SetAudioSettings(env.settingsFile, "no-such-device", 2, 2);
    CViewerDlg& d = Start();
    EXPECT_EQ(d.m_bAudioDevice, 0);
    EXPECT_FALSE(d.HasAudioDevice());
}

TEST_F(ViewerTest, LiveClockRunsFromStartToShutdownShowingThePicturesTime)
{
    // Installs clock strips as resource overrides; they are removed at the end of the test.
    InstallFrameCodedClockStrips();
    CViewerDlg& d = Start();
    ASSERT_NE(d.m_pClock, nullptr);
    EXPECT_EQ(d.m_pClock->m_nMode, CLOCK_LIVE);

    // Live view: the decoders write each picture's time.
    d.m_pDisplayDlg->SetDisplayMode(1);
    d.SetClockTime(2214135900u); // 2040-02-29 13:45:00
    // The expected glyphs are worked out from the same seconds, hour system and date format the
    // window uses; the test waits until the clock shows exactly these.
    const auto glyphs = ClockGlyphs(CLOCK_LIVE, ClockFieldsFromSeconds(2214135900LL), d.m_settings.HourSystem,
                                    d.m_settings.DateFormat);
    ASSERT_TRUE(PumpUntil([&] { return d.m_pClock->GetGlyphs() == glyphs; }));
    const QImage face = d.grab().toImage();
    for (const ClockGlyph& g : glyphs) {
        // The pixel at the centre of each glyph's rectangle must have that strip frame's colour;
        // masking with 0xFFFFFF leaves alpha out of the comparison.
        const QRgb px = face.pixel((g.rc.left + g.rc.right) / 2, (g.rc.top + g.rc.bottom) / 2);
        EXPECT_EQ(px & 0xFFFFFF, ClockGlyphColour(g.strip, g.frame) & 0xFFFFFF) << g.strip << " frame " << g.frame;
    }

    d.OnQuit();
    d.Shutdown();
    EXPECT_EQ(d.m_pClock, nullptr);
    platform::Resources::Instance().RemoveOverrides();
}

// An application with a recorded message box and a RunMainWindow that only counts, so InitInstance
// can be checked without any window.
class FakeApp : public CViewerApp {
public:
    using CViewerApp::CViewerApp;
    QStringList boxes;
    int runs = 0;

protected:
    void MessageBox(const QString& text) override { boxes << text; }
    int RunMainWindow() override
    {
        ++runs;
        return platform::IDOK;
    }
};

// OS version classes 3 and 4 are refused with exactly one message box and no main window; class 0
// runs the main window once. A new FakeApp in each pass starts with empty counts, and -1 at the
// end puts the version class back.
TEST(ViewerAppTest, RefusesOldSystemsBeforeAnyWindow)
{
    for (int cls : {3, 4, 0}) {
        platform::SetOSVersionClassForTests(cls);
        FakeApp app;
        EXPECT_FALSE(app.InitInstance());
        if (cls >= 3) {
            EXPECT_EQ(app.boxes, QStringList{"Unsupported OS version !"});
            EXPECT_EQ(app.runs, 0);
        } else {
            EXPECT_TRUE(app.boxes.isEmpty());
            EXPECT_EQ(app.runs, 1);
        }
    }
    platform::SetOSVersionClassForTests(-1);
}

} // namespace
