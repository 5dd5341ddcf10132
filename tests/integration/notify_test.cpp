// The main window's notices end to end: the running main window, connected to
// the emulator, shows each notice through its message dialog (answered by the
// test), one at a time, with the measured widths, and acts on the answers.
#include "NetFixture.h"

#include "core/NotifyContent.h"
#include "core/ViewerDlg.h"
#include "net/NetClient.h"
#include "platform/Mixer.h"
#include "platform/PostCall.h"
#include "platform/Resources.h"
#include "ui/MessageDlg.h"
#include "ui/PasswordDlg.h"

#include "platform/TestUtil.h"
#include "support/ViewerEnv.h"

#include <QDir>
#include <QFontMetrics>
#include <QTemporaryDir>

#include <atomic>
#include <cstring>
#include <memory>

using namespace nettest;
using namespace std::chrono_literals;

namespace {

std::unique_ptr<platform::MixerBackend> NoCard() { return nullptr; }

// The main window with its commands recorded (the remote search command is
// what reopens a search).
class TestViewer : public CViewerDlg {
public:
    using CViewerDlg::CViewerDlg;
    std::vector<int> commands;

protected:
    void OnCommand(int id, int code) override
    {
        commands.push_back(id);
        CViewerDlg::OnCommand(id, code);
    }
};

struct Shown {
    std::vector<std::string> lines;
    std::vector<int> widths;
    int buttons = 0;
};

// A firmware window that only records whether it ran and when it went.
class FakeFirmwareDlg : public platform::Dialog {
public:
    FakeFirmwareDlg(bool* ran, bool* deleted) : platform::Dialog(&kTemplate, nullptr), m_ran(ran), m_deleted(deleted) {}
    ~FakeFirmwareDlg() override { *m_deleted = true; }

protected:
    bool OnInitDialog() override
    {
        *m_ran = true;
        EndDialog(platform::IDOK);
        return true;
    }

private:
    static inline const platform::DialogTemplate kTemplate{990, 100, 100, platform::WS_POPUP, "", {}};
    bool* m_ran;
    bool* m_deleted;
};

struct RigOptions {
    unsigned language = 1033;
    bool connect = true;
    int loginTimeoutMs = 0;
    // The login answer is handled before the HELLO send returns.
    bool answerBeforeHelloReturns = false;
};

class NotifyRig {
public:
    explicit NotifyRig(emu::EmulatorConfig config = NoMedia(), RigOptions options = RigOptions())
        : emulator(Prepare(config))
    {
        started = emulator.Start();
        env = TestViewerEnvironment(tmp.path());
        env.languageId = options.language;
        env.loginTimeoutMs = options.loginTimeoutMs;
        env.connectDialog =
            LoopbackConnectDialog(emulator.Port(), options.connect ? platform::IDOK : platform::IDCANCEL);
        if (options.answerBeforeHelloReturns)
            env.afterHelloSent = [this] {
                // Live view asked for: the answer was taken and the login
                // timer killed. Then everything the UI thread had queued runs.
                WaitUntil([&] { return emulator.CountReceived(LIVE_REQ) > 0; });
                auto ran = std::make_shared<std::atomic<bool>>(false);
                platform::PostCall(*viewer, [ran] { *ran = true; });
                WaitUntil([&] { return ran->load(); });
            };
        env.messageDialog = [this](CMessageDlg& dlg) {
            Shown s;
            for (int i = 0; i < dlg.m_nLineCount; ++i) {
                s.lines.push_back(dlg.m_szLines[i]);
                s.widths.push_back(dlg.m_nLineWidths[i]);
            }
            s.buttons = dlg.m_nButtonMode;
            shown.push_back(s);
            if (whileShowing)
                std::exchange(whileShowing, nullptr)();
            return answers.empty() ? platform::IDOK : Next(answers);
        };
        env.passwordDialog = [this](CPasswordDlg& dlg) {
            ++prompts;
            dlg.m_strPassword = QString::fromStdString(typedPassword);
            return platform::IDOK;
        };
        platform::Mixer::SetFactoryForTests(&NoCard);
        platform::Resources::Instance().Open(platform::Resources::DefaultPath());
        viewer = std::make_unique<TestViewer>(nullptr, env);
        viewer->Create(nullptr);
    }
    ~NotifyRig()
    {
        viewer->OnQuit();
        QCoreApplication::processEvents();
        viewer->DestroyWindow();
        viewer.reset();
        emulator.Stop();
        platform::Mixer::SetFactoryForTests(nullptr);
    }
    static emu::EmulatorConfig Prepare(emu::EmulatorConfig c)
    {
        c.port = 0;
        return c;
    }
    static int Next(std::vector<int>& v)
    {
        const int a = v.front();
        v.erase(v.begin());
        return a;
    }
    bool LoggedIn()
    {
        return PumpUntil([&] { return viewer->m_pNetClient && viewer->m_pNetClient->m_bLoggedIn.load(); });
    }
    CNetClient& Client() { return *viewer->m_pNetClient; }
    // Posts a notice as any window would and lets the main window handle it.
    void Notify(int category, int code)
    {
        viewer->PostMessage(WM_VIEWER_NOTIFY, 0, MakeNotify(category, code));
        QCoreApplication::processEvents();
    }
    bool WaitShown(std::size_t count) { return PumpUntil([&] { return shown.size() >= count; }); }
    // The line as the dispatcher measures it.
    int Width(const std::string& text, double factor)
    {
        return int(QFontMetrics(viewer->font()).horizontalAdvance(QString::fromStdString(text)) * factor);
    }
    bool Received(int id, int count = 1)
    {
        return PumpUntil([&] { return emulator.CountReceived(id) >= count; });
    }

    emu::RecorderEmulator emulator;
    bool started = false;
    QTemporaryDir tmp;
    ViewerEnvironment env;
    std::unique_ptr<TestViewer> viewer;
    std::vector<Shown> shown;
    std::vector<int> answers; // IDOK when empty
    std::function<void()> whileShowing;
    std::string typedPassword;
    int prompts = 0;
};

std::string Res(unsigned id) { return CViewerDlg::LoadResString(id); }

} // namespace

TEST(Notify, RefusalFromTheRecorderShowsItsDialog)
{
    NotifyRig rig;
    ASSERT_TRUE(rig.started);
    ASSERT_TRUE(rig.LoggedIn());
    rig.emulator.RefuseRequests(REC_ON_REQ, 65);
    rig.Client().RecordOn();
    ASSERT_TRUE(rig.WaitShown(1));
    ASSERT_EQ(rig.shown[0].lines.size(), 1u);
    EXPECT_FALSE(Res(5070).empty());
    EXPECT_EQ(rig.shown[0].lines[0], Res(5070));
    EXPECT_EQ(rig.shown[0].widths[0], rig.Width(Res(5070), 1.2));
    EXPECT_EQ(rig.shown[0].buttons, 1);
    EXPECT_EQ(rig.viewer->m_pMessageDlg, nullptr); // released after the answer
}

TEST(Notify, WidthsFollowTheLanguageExceptFixedLines)
{
    const struct {
        unsigned language;
        double factor;
    } cases[] = {{1041, 0.9}, {1042, 1.0}, {1033, 1.2}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.language);
        NotifyRig rig(NoMedia(), {k.language, false, 0});
        rig.Notify(NOTIFY_BYE, 0);
        rig.Notify(NOTIFY_CONNECT_FAILED, 4);
        rig.Notify(NOTIFY_VERSION, 0);
        ASSERT_TRUE(rig.WaitShown(3));
        EXPECT_EQ(rig.shown[0].widths, (std::vector<int>{rig.Width(Res(5079), k.factor), rig.Width(Res(5084), k.factor)}));
        EXPECT_EQ(rig.shown[1].lines, std::vector<std::string>{"No response to hello!"});
        EXPECT_EQ(rig.shown[1].widths, std::vector<int>{rig.Width("No response to hello!", 1.2)});
        const auto& v = rig.viewer->m_wVersion;
        const std::string version = " " + std::to_string(v[0]) + "." + std::to_string(v[1]) + "." +
                                    std::to_string(v[2]) + "." + std::to_string(v[3]);
        EXPECT_EQ(rig.shown[2].lines, (std::vector<std::string>{Res(5410), version}));
        EXPECT_EQ(rig.shown[2].widths[1], rig.Width(version, 1.2));
    }
}

TEST(Notify, OneDialogAtATimeButADisconnectStillDisconnects)
{
    NotifyRig rig;
    ASSERT_TRUE(rig.LoggedIn());
    rig.whileShowing = [&] {
        // Arriving while the first dialog shows: dropped, except that the lost
        // connection is still cleaned up.
        rig.viewer->DispatchNotify(rig.viewer.get(), NOTIFY_SETUP_SAVED, 0);
        rig.viewer->DispatchNotify(rig.viewer.get(), NOTIFY_DISCONNECTED, 0);
        EXPECT_EQ(rig.viewer->m_pNetClient, nullptr);
    };
    rig.Notify(NOTIFY_NO_DATA, 0);
    ASSERT_TRUE(rig.WaitShown(1));
    EXPECT_TRUE(rig.emulator.WaitForClient(false, 5s)); // the farewell went out, the socket closed
    // Once the first is answered the next notice shows: the connection's own
    // report of its end, then any other.
    ASSERT_TRUE(rig.WaitShown(2));
    EXPECT_EQ(rig.shown[1].lines, std::vector<std::string>{Res(5079)});
    rig.Notify(NOTIFY_SETUP_SAVED, 0);
    ASSERT_TRUE(rig.WaitShown(3));
    EXPECT_EQ(rig.shown[2].lines, std::vector<std::string>{Res(5076)});
}

TEST(Notify, SizeLinesOfARefusedTransfer)
{
    NotifyRig rig;
    ASSERT_TRUE(rig.LoggedIn());
    rig.emulator.RefuseRequests(TRANS_ON_REQ, 87, 1, {3072, 1024});
    rig.Client().SendById(TRANS_ON_REQ, std::vector<std::uint8_t>(24).data(), 24);
    ASSERT_TRUE(rig.WaitShown(1));
    EXPECT_EQ(rig.shown[0].lines,
              (std::vector<std::string>{Res(5052), Res(5840) + " : 3 GByte", Res(5841) + " : 1 GByte"}));
    EXPECT_EQ(rig.Client().m_dwNeededSize.load(), 0u);
    EXPECT_EQ(rig.Client().m_dwAvailableSize.load(), 0u);

    rig.Client().m_dwNeededSize = 3072;
    rig.Client().m_dwAvailableSize = 1024;
    rig.Notify(NOTIFY_DISK_SPACE, 0);
    ASSERT_TRUE(rig.WaitShown(2));
    EXPECT_EQ(rig.shown[1].lines,
              (std::vector<std::string>{Res(5061), Res(5840) + " :    3.0 GByte",
                                        Res(5841) + " :    1.0 GByte " + FillText(Res(40018), {"100"})}));
    EXPECT_EQ(rig.Client().m_dwNeededSize.load(), 0u);
}

TEST(Notify, ActionsOnTheAnswer)
{
    NotifyRig rig;
    ASSERT_TRUE(rig.LoggedIn());
    CNetClient& c = rig.Client();

    // A refused update, confirmed: the record goes again and is saved.
    c.RequestSetupDb();
    ASSERT_TRUE(PumpUntil([&] {
        std::uint8_t first = 0;
        rig.viewer->ReadSetupDb(&first, 1);
        return first == rig.emulator.SetupRecord()[0]; // the record is in the main window
    }));
    rig.emulator.RefuseRequests(DB_UPDATE_REQ, 81);
    c.SendSetupDb();
    ASSERT_TRUE(rig.WaitShown(1));
    EXPECT_EQ(rig.shown[0].lines, (std::vector<std::string>{Res(5075), Res(5051), Res(5078)}));
    EXPECT_EQ(rig.shown[0].buttons, 0);
    ASSERT_TRUE(rig.Received(DB_UPDATE_REQ, 2));
    ASSERT_TRUE(rig.WaitShown(2));
    EXPECT_EQ(rig.shown[1].lines, std::vector<std::string>{Res(5076)});

    // Factory default: Cancel sends nothing, OK sends DB_INIT_REQ.
    rig.answers = {platform::IDCANCEL};
    rig.Notify(NOTIFY_FACTORY_DEFAULT, 0);
    ASSERT_TRUE(rig.WaitShown(3));
    rig.Notify(NOTIFY_FACTORY_DEFAULT, 0);
    ASSERT_TRUE(rig.WaitShown(4));
    ASSERT_TRUE(rig.Received(DB_INIT_REQ));
    EXPECT_EQ(rig.emulator.CountReceived(DB_INIT_REQ), 1);

    // Firmware done: reboot with the right.
    rig.Notify(NOTIFY_FIRMWARE_DONE, 5);
    ASSERT_TRUE(rig.WaitShown(5));
    ASSERT_TRUE(rig.Received(REBOOT_REQ, 1));

    // The reboot command: the password prompt first. A wrong password ends
    // without a word; the login password confirmed reboots.
    rig.typedPassword = "wrong";
    rig.Notify(NOTIFY_REBOOT, 0);
    ASSERT_TRUE(PumpUntil([&] { return rig.prompts == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.shown.size(), 5u);
    EXPECT_EQ(rig.viewer->m_pPasswordDlg, nullptr);
    rig.typedPassword = "admin";
    rig.Notify(NOTIFY_REBOOT, 0);
    ASSERT_TRUE(rig.WaitShown(6));
    EXPECT_EQ(rig.shown[5].lines, std::vector<std::string>{Res(5077)});
    ASSERT_TRUE(rig.Received(REBOOT_REQ, 2));

    // Without the reboot right: no prompt, the missing right is said.
    rig.emulator.SetAccount(0, "admin", "admin", 0x7F);
    ASSERT_TRUE(rig.emulator.SendRecord(RIGHT_CHANGE));
    ASSERT_TRUE(PumpUntil([&] { return !c.HasAccountRight(ACCOUNT_RIGHT_REBOOT); }));
    rig.Notify(NOTIFY_REBOOT, 0);
    ASSERT_TRUE(rig.WaitShown(7));
    EXPECT_EQ(rig.shown[6].lines, std::vector<std::string>{Res(5093)});
    EXPECT_EQ(rig.shown[6].buttons, 2);
    EXPECT_EQ(rig.prompts, 2);
    rig.Notify(NOTIFY_FIRMWARE_DONE, 5);
    ASSERT_TRUE(rig.WaitShown(9)); // the notice, then the missing right
    EXPECT_EQ(rig.shown[8].lines, std::vector<std::string>{Res(5093)});
    EXPECT_EQ(rig.emulator.CountReceived(REBOOT_REQ), 2);
}

TEST(Notify, NothingFoundWithAPendingResume)
{
    NotifyRig rig;
    ASSERT_TRUE(rig.LoggedIn());
    CNetClient& c = rig.Client();
    // The rights come in a record after the login: without them the reopened
    // search would be refused with a notice of its own.
    ASSERT_TRUE(PumpUntil([&] { return c.HasAccountRight(ACCOUNT_RIGHT_SEARCH); }));
    auto pend = [&] {
        std::lock_guard<std::mutex> lock(c.m_answerLock);
        c.m_searchResume.SetFromLogPage(0, 1000, 1);
        c.m_pKeptLogRecords[0] = new LogRecord;
        c.m_nKeptLogRecords = 1;
    };
    pend();
    rig.Notify(NOTIFY_NO_DATA, 0);
    ASSERT_TRUE(rig.WaitShown(1));
    EXPECT_EQ(rig.shown[0].lines, (std::vector<std::string>{Res(5069), Res(5078)}));
    EXPECT_EQ(std::count(rig.viewer->commands.begin(), rig.viewer->commands.end(), int(CViewerDlg::IDC_RSEARCH)), 1);
    EXPECT_TRUE(c.IsSearchResumeValid()); // the search reopens from it

    rig.answers = {platform::IDCANCEL};
    rig.Notify(NOTIFY_NO_DATA, 0);
    ASSERT_TRUE(rig.WaitShown(2));
    EXPECT_FALSE(c.IsSearchResumeValid());
    std::lock_guard<std::mutex> lock(c.m_answerLock);
    EXPECT_EQ(c.m_nKeptLogRecords, 0);
    EXPECT_EQ(c.m_pKeptLogRecords[0], nullptr);
}

TEST(Notify, FirmwareDialogRunsOnOkAndIsReleasedEitherWay)
{
    NotifyRig rig;
    ASSERT_TRUE(rig.LoggedIn());
    CNetClient& c = rig.Client();
    for (int code : {0, 1}) {
        SCOPED_TRACE(code);
        bool ran = false, deleted = false;
        auto* dlg = new FakeFirmwareDlg(&ran, &deleted);
        c.SetWindowSlot(SLOT_FIRMWARE, dlg);
        rig.viewer->PostMessage(WM_VIEWER_NOTIFY, reinterpret_cast<platform::WPARAM>(
                                                      static_cast<platform::MessageTarget*>(dlg)),
                                MakeNotify(NOTIFY_FIRMWARE_FILES, code));
        ASSERT_TRUE(PumpUntil([&] { return deleted; }));
        EXPECT_EQ(ran, code == 0);
        EXPECT_EQ(c.GetWindowSlot(SLOT_FIRMWARE), nullptr);
        EXPECT_EQ(rig.shown.back().buttons, code == 0 ? 0 : 2);
    }
}

TEST(Notify, LostConnectionAndMissingLoginAnswerEndTheConnection)
{
    {
        NotifyRig rig;
        ASSERT_TRUE(rig.LoggedIn());
        rig.emulator.CloseClient();
        ASSERT_TRUE(rig.WaitShown(1));
        EXPECT_EQ(rig.shown[0].lines, std::vector<std::string>{Res(5079)});
        EXPECT_EQ(rig.viewer->m_pNetClient, nullptr);
    }
    {
        emu::EmulatorConfig config = NoMedia();
        config.answerHello = false;
        NotifyRig rig(config, {1033, true, 20});
        ASSERT_TRUE(PumpUntil([&] {
            for (const Shown& s : rig.shown)
                if (s.lines == std::vector<std::string>{"No response to hello!"})
                    return true;
            return false;
        }));
        EXPECT_EQ(rig.viewer->m_pNetClient, nullptr);
    }
}

// The answer to HELLO may be handled before the send of HELLO returns (a busy
// machine): the login timer never outlives the answer, and the session stays
// up well past the login limit.
TEST(Notify, ALoginAnsweredBeforeItsSendReturnedIsNotCutByTheLoginTimer)
{
    RigOptions options;
    options.loginTimeoutMs = 100;
    options.answerBeforeHelloReturns = true;
    NotifyRig rig(NoMedia(), options);
    ASSERT_TRUE(rig.LoggedIn());
    ASSERT_TRUE(rig.Received(LIVE_REQ));
    PumpUntil([] { return false; }, 1000); // ten login limits
    EXPECT_TRUE(rig.shown.empty());
    ASSERT_NE(rig.viewer->m_pNetClient, nullptr);
    EXPECT_TRUE(rig.Client().m_bLoggedIn.load());
    EXPECT_TRUE(rig.Client().IsReceiving());
}

TEST(Notify, DecodersAndTilesReadTheRecordersRecords)
{
    emu::EmulatorConfig config = NoMedia();
    config.channels = 4;
    NotifyRig rig(config);
    ASSERT_TRUE(rig.LoggedIn());
    CViewerDlg& v = *rig.viewer;
    ASSERT_TRUE(PumpUntil([&] { return v.GetCameraPresence(3) == 1 && v.GetCameraPresence(4) == 0; }));
    DecoderSnapshot snap;
    v.GetDecoderSnapshot(1, DISPLAY_LIVE, snap);
    EXPECT_EQ(snap.cameraTitle, "CAMERA2");
    EXPECT_FALSE(snap.covertHidden);

    CNetClient::ResetAppliedCovertFlags();
    rig.emulator.SetCovert(0x0002);
    rig.emulator.SetAccount(0, "admin", "admin", 0xFF & ~(1u << ACCOUNT_RIGHT_COVERT));
    ASSERT_TRUE(rig.emulator.SendRecord(DB_CHANGE));
    ASSERT_TRUE(rig.emulator.SendRecord(RIGHT_CHANGE));
    ASSERT_TRUE(PumpUntil([&] {
        v.GetDecoderSnapshot(1, DISPLAY_LIVE, snap);
        return snap.covertHidden;
    }));
    v.GetDecoderSnapshot(0, DISPLAY_LIVE, snap);
    EXPECT_FALSE(snap.covertHidden);
    v.GetDecoderSnapshot(1, DISPLAY_LOCAL_PLAY, snap); // local playback reads no connection
    EXPECT_FALSE(snap.covertHidden);
    EXPECT_EQ(snap.cameraTitle, "");
    CNetClient::ResetAppliedCovertFlags();
}
