// A recorder that misbehaves, against the whole program: the real main window
// connects to the emulator, the emulator fails in one way, and the operator
// must be told. Each row checks the notice that reached the main window's
// dispatcher (its message dialog, answered by the test), whether the connection
// was ended (and the Record button with it), and that the tiles went back to
// the idle picture where live view stopped.
#include "RecorderEmulator.h"

#include "core/NotifyContent.h"
#include "core/ViewerDlg.h"
#include "net/NetClient.h"
#include "platform/Mixer.h"
#include "platform/Resources.h"
#include "platform/Socket.h"
#include "platform/TestUtil.h"
#include "support/ViewerEnv.h"
#include "ui/MessageDlg.h"
#include "video/DisplayDlg.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

std::unique_ptr<platform::MixerBackend> NoCard() { return nullptr; }

std::string Res(unsigned id) { return CViewerDlg::LoadResString(id); }

// A port on which nothing listens.
int ClosedPort()
{
    platform::Socket s;
    if (!s.Listen("127.0.0.1", 0))
        return 1;
    const int port = s.LocalPort();
    s.Close();
    return port;
}

struct RigOptions {
    bool noRecorder = false;   // connect to a port where nothing listens
    bool noDecoder = false;    // the decoder library cannot be found
    int readTimeoutMs = 0;     // the connection's read limit (0: its own)
    int quietMs = 0;           // the quiet limit of live pictures (0: its own)
    // The recorder's state before the program connects.
    std::function<void(emu::RecorderEmulator&)> before = nullptr;
    // Runs while a notice shows, before it is answered.
    std::function<void(const Lines&)> whileShown = nullptr;
};

class FaultRig {
public:
    FaultRig(emu::EmulatorConfig config, RigOptions options) : emulator(Prepare(config))
    {
        started = emulator.Start();
        if (options.before)
            options.before(emulator);
        env = TestViewerEnvironment(tmp.path());
        env.readTimeoutMs = options.readTimeoutMs;
        env.quietMs = options.quietMs;
        if (options.noDecoder)
            env.decoderLibrary = "libNoSuchDecoder.so";
        port = options.noRecorder ? ClosedPort() : emulator.Port();
        env.connectDialog = LoopbackConnectDialog(port);
        env.messageDialog = [this, whileShown = options.whileShown](CMessageDlg& dlg) {
            Lines lines;
            for (int i = 0; i < dlg.m_nLineCount; ++i)
                lines.emplace_back(dlg.m_szLines[i]);
            shown.push_back(lines);
            if (whileShown)
                whileShown(lines);
            return platform::IDOK;
        };
        platform::Mixer::SetFactoryForTests(&NoCard);
        platform::Resources::Instance().Open(platform::Resources::DefaultPath());
        viewer = std::make_unique<CViewerDlg>(nullptr, env);
        viewer->Create(nullptr); // connects at once
    }
    ~FaultRig()
    {
        viewer->OnQuit();
        viewer->DestroyWindow();
        viewer.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        emulator.Stop();
        platform::Mixer::SetFactoryForTests(nullptr);
    }
    static emu::EmulatorConfig Prepare(emu::EmulatorConfig c)
    {
        c.port = 0;
        return c;
    }

    CNetClient* Client() const { return viewer->m_pNetClient.Get(); }
    // The lines with "PORT" standing for the port the rig connects to.
    Lines WithPort(Lines lines) const
    {
        for (std::string& l : lines)
            if (const std::size_t at = l.find("PORT"); at != std::string::npos)
                l.replace(at, 4, std::to_string(port));
        return lines;
    }
    CDisplayDlg& Display() const { return *viewer->m_pDisplayDlg; }
    bool Live()
    {
        return PumpUntil([&] { return Client() && Client()->m_bLive.load(); });
    }
    // Live view runs and every channel has drawn a picture.
    bool Streaming(int channels)
    {
        const unsigned all = (1u << channels) - 1;
        return Live() && PumpUntil([&] { return (Display().LayoutSnapshot().DrawnMask() & all) == all; });
    }
    bool Ended()
    {
        return PumpUntil([&] { return Client() == nullptr; });
    }
    bool Shown(std::size_t count)
    {
        return PumpUntil([&] { return shown.size() >= count; });
    }
    // Every tile shows the idle picture.
    bool TilesIdle()
    {
        const CDisplayLayout layout = Display().LayoutSnapshot();
        const DisplayLinkState link = viewer->GetLinkState();
        for (int pos = 0; pos < 16; ++pos)
            if (layout.ChannelAt(pos) >= 0 && layout.DecidePicture(pos, false, link) != TilePicture::Idle)
                return false;
        return Display().GetDisplayMode() == DISPLAY_IDLE;
    }

    emu::RecorderEmulator emulator;
    bool started = false;
    int port = 0; // where the connect dialog connects
    QTemporaryDir tmp;
    ViewerEnvironment env;
    std::unique_ptr<CViewerDlg> viewer;
    std::vector<Lines> shown; // every notice's lines, in order
};

emu::EmulatorConfig Recorder(bool media)
{
    emu::EmulatorConfig c;
    c.channels = 4;
    c.media = media;
    c.fps = 10;
    c.clipFrames = 10;
    return c;
}

} // namespace

// What the operator is told, and what is left, for each way the recorder fails.
TEST(FaultTable, EveryFaultEndsInItsNotice)
{
    struct Row {
        const char* name;
        std::function<void(emu::EmulatorConfig&)> recorder;
        RigOptions options;
        // After live view runs (with pictures when the recorder streams): the fault.
        std::function<void(emu::RecorderEmulator&)> fault;
        Lines notice;      // the first notice
        bool connected;    // the connection is still there afterwards
    };
    const std::string notKelm = "Not KELM1000 !";
    const Row rows[] = {
        {"wrong password", [](auto& c) { c.password = "other"; }, {}, nullptr, {Res(5079), Res(5084)}, false},
        {"refused login", [](auto& c) { c.byeReasonForHello = 33; }, {}, nullptr, {Res(5079), Res(5071)}, false},
        {"no recorder at the address", nullptr, {.noRecorder = true}, nullptr,
         {"No recorder answers at 127.0.0.1:PORT"}, false},
        {"live view refused", [](auto& c) { c.refusals.push_back({16, 1, 0, {}}); }, {}, nullptr, {Res(5083)}, true},
        {"recorder killed", nullptr, {}, [](auto& e) { e.KillClient(); }, {Res(5079)}, false},
        {"goodbye mid-stream", nullptr, {}, [](auto& e) { e.SayGoodbye(3); }, {Res(5079), Res(5066)}, false},
        {"goodbye for lack of permission", nullptr, {}, [](auto& e) { e.SayGoodbye(37); },
         {Res(5079), Res(40104)}, false},
        {"right to stay logged in taken away", nullptr, {},
         [](auto& e) {
             e.SetAccount(0, "admin", "admin", std::uint8_t(~(1u << ACCOUNT_RIGHT_STAY_LOGGED_IN)));
             e.SendRecord(RIGHT_CHANGE);
         },
         {Res(5079), Res(40105)}, false},
        {"ID disabled", nullptr, {},
         [](auto& e) {
             e.SetAccount(0, "admin", "admin", 0xFF, false);
             e.SendRecord(RIGHT_CHANGE);
         },
         {Res(5079), Res(40105)}, false},
        {"closed mid-frame", nullptr, {}, [](auto& e) { e.CloseMidFrame(); }, {Res(5079)}, false},
        {"stalled, connection open", nullptr, {.readTimeoutMs = 1500}, [](auto& e) { e.SetStalled(true); },
         {Res(5079)}, false},
        {"another product", [](auto& c) { c.product = 2; }, {}, nullptr, {notKelm}, false},
        {"refused by its flags", [](auto& c) { c.featureB = 0x04; }, {}, nullptr, {notKelm}, false},
        {"empty login answer", [](auto& c) { c.helloLength = 0; }, {}, nullptr, {notKelm}, false},
        {"60,000-byte login answer", [](auto& c) { c.helloLength = 60000; }, {}, nullptr, {notKelm}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const bool streams = row.fault != nullptr;
        emu::EmulatorConfig config = Recorder(streams);
        if (row.recorder)
            row.recorder(config);
        FaultRig rig(config, row.options);
        ASSERT_TRUE(rig.started);
        CImageButton& record = *rig.viewer->Button(CViewerDlg::IDC_RECORD);
        if (row.fault) {
            ASSERT_TRUE(rig.Streaming(4));
            EXPECT_TRUE(rig.shown.empty());
            ASSERT_TRUE(PumpUntil([&] { return record.GetState() == 1; })); // the recorder records
            row.fault(rig.emulator);
        }
        ASSERT_TRUE(rig.Shown(1));
        EXPECT_EQ(rig.shown[0], rig.WithPort(row.notice));
        EXPECT_FALSE(rig.shown[0][0].empty());
        if (row.connected) {
            QCoreApplication::processEvents();
            ASSERT_NE(rig.Client(), nullptr);
            EXPECT_TRUE(rig.Client()->IsReceiving());
            EXPECT_TRUE(PumpUntil([&] { return rig.viewer->Button(CViewerDlg::IDC_LIVE)->GetState() == 0; }));
        } else {
            ASSERT_TRUE(rig.Ended());
            // What may follow is the connection's own report of its end.
            ASSERT_TRUE(rig.emulator.WaitForClient(false, std::chrono::seconds(30)));
            QCoreApplication::processEvents();
            for (std::size_t i = 1; i < rig.shown.size(); ++i)
                EXPECT_EQ(rig.shown[i], Lines{Res(5079)});
            EXPECT_EQ(record.GetState(), 0) << "nothing says a recorder that is gone records";
        }
        EXPECT_TRUE(PumpUntil([&] { return rig.TilesIdle(); }));
        if (row.notice == Lines{notKelm}) {
            // Refused before live view: nothing asked of the recorder.
            EXPECT_EQ(rig.emulator.CountReceived(LIVE_REQ), 0);
            EXPECT_EQ(rig.emulator.CountReceived(ALIVE_REQ), 0);
        }
    }
}

TEST(FaultTable, MissingDecoderLibraryIsSaidOnce)
{
    FaultRig rig(Recorder(true), {.noDecoder = true});
    ASSERT_TRUE(rig.started);
    // Every decoder has started (and drawn its empty picture) by then.
    ASSERT_TRUE(rig.Streaming(4));
    ASSERT_TRUE(rig.Shown(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.shown, std::vector<Lines>{Lines{"H.264 Decoder Init Error !"}});
    EXPECT_TRUE(rig.Client() && rig.Client()->IsLive()); // the connection goes on
}

TEST(FaultTable, UnknownPictureSizeClassIsSaidOnItsTiles)
{
    // D1 pictures announced with a size class the program does not know, read
    // as CIF: the decoder refuses every picture for its size.
    emu::EmulatorConfig config = Recorder(true);
    config.videoWidth = 704;
    config.videoHeight = 480;
    config.sizeClass = 7;
    FaultRig rig(config, {});
    ASSERT_TRUE(rig.started);
    ASSERT_TRUE(rig.Live());
    ASSERT_TRUE(PumpUntil([&] {
        for (int ch = 0; ch < 4; ++ch)
            if (!rig.Display().IsPictureRefused(ch))
                return false;
        return true;
    }));
    // The tile says so in green over the idle picture, where the title goes.
    const TileRect r = rig.Display().LayoutSnapshot().ChannelRect(0);
    bool said = false;
    ASSERT_TRUE(PumpUntil([&] {
        const QImage shot = rig.Display().grab().toImage();
        said = false;
        for (int y = r.top; y < r.top + 20 && !said; ++y)
            for (int x = r.left; x < r.left + 150 && !said; ++x)
                said = shot.pixel(x, y) == qRgb(0, 255, 0);
        return said;
    }));
    EXPECT_TRUE(rig.shown.empty());

    // Live view stops: the tiles are plain idle again.
    rig.Client()->StopLive();
    EXPECT_TRUE(PumpUntil([&] { return rig.TilesIdle() && !rig.Display().IsPictureRefused(0); }));
}

namespace {

// The lines of the notice that the recorder has gone quiet.
Lines QuietNotice(int quietSeconds, int readSeconds)
{
    return {WithCount(Res(IDS_RECORDER_QUIET), quietSeconds), WithCount(Res(IDS_RECORDER_QUIET_WAIT), readSeconds)};
}

bool AllQuiet(CDisplayDlg& display, std::initializer_list<int> channels, bool quiet)
{
    for (int c : channels)
        if (display.IsChannelQuiet(c) != quiet)
            return false;
    return true;
}

// The tile's notice is painted: its alert text on the band across the middle.
bool TileSaysQuiet(CDisplayDlg& display, int channel)
{
    const TileRect r = display.LayoutSnapshot().ChannelRect(channel);
    const QImage shot = display.grab().toImage();
    int alert = 0;
    for (int y = (r.top + r.bottom) / 2 - 8; y <= (r.top + r.bottom) / 2 + 8; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const QRgb c = shot.pixel(x, y);
            // The text's own colour: no test pattern comes near it.
            alert += qRed(c) > 245 && std::abs(qGreen(c) - 0x6B) < 12 && std::abs(qBlue(c) - 0x73) < 12;
        }
    return alert > 15;
}

} // namespace

// A channel that stops sending says so on its tile; a recorder that stops
// altogether, with the connection open, is told once, and its pictures
// coming back clear it all, so a later spell is told again.
TEST(FaultTable, QuietChannelsAndAQuietRecorderAreSaid)
{
    FaultRig rig(Recorder(true), {.quietMs = 1500});
    ASSERT_TRUE(rig.started);
    ASSERT_TRUE(rig.Streaming(4));

    rig.emulator.SetQuietChannels(0x2);
    ASSERT_TRUE(PumpUntil([&] { return rig.Display().IsChannelQuiet(1); }));
    EXPECT_TRUE(PumpUntil([&] { return TileSaysQuiet(rig.Display(), 1); }));
    EXPECT_TRUE(rig.shown.empty()); // the other channels still send

    // The recorder stops sending anything, keep-alive answers included.
    rig.emulator.SetStalled(true);
    ASSERT_TRUE(rig.Shown(1));
    EXPECT_EQ(rig.shown[0], QuietNotice(2, 180));
    EXPECT_TRUE(AllQuiet(rig.Display(), {0, 1, 2, 3}, true));
    EXPECT_TRUE(PumpUntil([&] { return TileSaysQuiet(rig.Display(), 0); }));

    // It comes back: the tiles are clear, nothing more was said, the
    // connection stayed.
    rig.emulator.SetQuietChannels(0);
    rig.emulator.SetStalled(false);
    ASSERT_TRUE(PumpUntil([&] { return AllQuiet(rig.Display(), {0, 1, 2, 3}, false); }));
    EXPECT_FALSE(TileSaysQuiet(rig.Display(), 0));
    EXPECT_EQ(rig.shown.size(), 1u);
    ASSERT_NE(rig.Client(), nullptr);
    EXPECT_TRUE(rig.Client()->IsReceiving());

    // A recorder that stops sending pictures but answers is a new spell.
    rig.emulator.SetQuietChannels(0xF);
    ASSERT_TRUE(rig.Shown(2));
    EXPECT_EQ(rig.shown[1], QuietNotice(2, 180));
    rig.emulator.SetQuietChannels(0);
    ASSERT_TRUE(PumpUntil([&] { return AllQuiet(rig.Display(), {0, 1, 2, 3}, false); }));

    // Live view stopped by the operator: nothing is quiet.
    rig.Client()->StopLive();
    EXPECT_TRUE(PumpUntil([&] { return rig.TilesIdle(); }));
    EXPECT_TRUE(AllQuiet(rig.Display(), {0, 1, 2, 3}, false));
}

// The read limit still ends a recorder that stays silent; its end is said
// even while the quiet notice is still up.
TEST(FaultTable, TheEndOfAQuietRecorderIsSaidOverTheQuietNotice)
{
    // The read limit well beyond the quiet one: the quiet notice comes first
    // however slowly the machine runs.
    RigOptions options{.readTimeoutMs = 4000, .quietMs = 300};
    FaultRig* self = nullptr;
    options.whileShown = [&](const Lines& lines) {
        // The operator has not answered the quiet notice when the connection ends.
        if (lines == QuietNotice(1, 4)) {
            EXPECT_TRUE(PumpUntil([&] { return self->Client() == nullptr; }));
        }
    };
    FaultRig rig(Recorder(true), options);
    self = &rig;
    ASSERT_TRUE(rig.started);
    ASSERT_TRUE(rig.Streaming(4));
    rig.emulator.SetStalled(true);
    ASSERT_TRUE(rig.Shown(2));
    EXPECT_EQ(rig.shown[0], QuietNotice(1, 4));
    EXPECT_EQ(rig.shown[1], Lines{Res(5079)});
    EXPECT_TRUE(PumpUntil([&] { return rig.TilesIdle(); }));
    EXPECT_TRUE(AllQuiet(rig.Display(), {0, 1, 2, 3}, false));
}

// A channel the ID may not watch live has a face of its own, not the video-loss one.
TEST(FaultTable, ChannelNotPermittedShowsNoPermission)
{
    RigOptions options;
    options.before = [](emu::RecorderEmulator& e) { e.SetLivePermission(0, 0xFFFD); };
    FaultRig rig(Recorder(true), options);
    ASSERT_TRUE(rig.started);
    ASSERT_TRUE(rig.Live());
    ASSERT_TRUE(PumpUntil([&] { return rig.Display().IsChannelHidden(1); }));
    const CDisplayLayout layout = rig.Display().LayoutSnapshot();
    const int pos = layout.PositionOf(1);
    EXPECT_EQ(layout.DecidePicture(pos, true, rig.viewer->GetLinkState()), TilePicture::Hidden);
    // The padlock: light pixels in the upper middle of the tile.
    const TileRect r = layout.PositionRect(pos);
    const QImage shot = rig.Display().grab().toImage();
    int light = 0;
    for (int y = (r.top + r.bottom) / 2 - 25; y < (r.top + r.bottom) / 2 - 5; ++y)
        for (int x = (r.left + r.right) / 2 - 12; x < (r.left + r.right) / 2 + 12; ++x) {
            const QRgb c = shot.pixel(x, y);
            light += qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200;
        }
    EXPECT_GT(light, 60);
    EXPECT_FALSE(rig.Display().IsChannelHidden(0));
    EXPECT_TRUE(rig.shown.empty());
}
