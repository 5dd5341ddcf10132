// The operator's way in: the program starts, the connect dialog comes up, the
// recorder's address, port, ID and password are typed, Enter connects, and
// the program logs in to the emulated recorder on loopback. An address that
// cannot be used is named in words before anything is tried; while a
// connection is being tried the top bar says so, and Connect stops it.
#include "RecorderEmulator.h"
#include "ViewerRig.h"

#include "core/ViewerDlg.h"
#include "net/NetClient.h"
#include "net/Protocol.h"
#include "platform/Mixer.h"
#include "platform/Resources.h"
#include "platform/SettingsStore.h"
#include "platform/Socket.h"
#include "support/ViewerEnv.h"
#include "tools/ConnectDlg.h"

#include "support/KeyInput.h"
#include "tools/MessageAnswerer.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

std::unique_ptr<platform::MixerBackend> NoCard() { return nullptr; }

template <class Pred>
bool WaitUntil(Pred pred, std::chrono::seconds limit = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A recorder on loopback (no media) that takes `password`, and what the main
// window needs to start with no sound card; the recorder stops at the end.
struct LoopbackRecorder {
    explicit LoopbackRecorder(const char* password) : emulator(Config(password)), env(TestViewerEnvironment(tmp.path()))
    {
        started = tmp.isValid() && emulator.Start();
        platform::Mixer::SetFactoryForTests(&NoCard);
        platform::Resources::Instance().Open(platform::Resources::DefaultPath());
    }
    ~LoopbackRecorder()
    {
        emulator.Stop();
        platform::Mixer::SetFactoryForTests(nullptr);
    }
    static emu::EmulatorConfig Config(const char* password)
    {
        emu::EmulatorConfig config;
        config.port = 0;
        config.media = false;
        config.password = password;
        return config;
    }
    emu::RecorderEmulator emulator;
    QTemporaryDir tmp;
    ViewerEnvironment env;
    bool started = false;
};

void Click(platform::Window& w, int id)
{
    w.SendMessage(platform::WM_COMMAND, platform::MAKELONG(std::uint16_t(id), std::uint16_t(platform::BN_CLICKED)));
}

} // namespace

TEST(ConnectDialogEndToEnd, TypedRecorderIsConnectedAndLoggedIn)
{
    LoopbackRecorder rig("pw7sec"); // unlike the user name, so a leak of it can be told apart
    ASSERT_TRUE(rig.started);
    emu::RecorderEmulator& emulator = rig.emulator;
    const QTemporaryDir& tmp = rig.tmp;
    const ViewerEnvironment& env = rig.env;

    // The connect dialog opens while the main window starts; fill it like an operator.
    bool filled = false;
    QTimer operatorHands;
    QObject::connect(&operatorHands, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dlg = qobject_cast<CConnectDlg*>(w);
            if (filled || !dlg || !dlg->isVisible())
                continue;
            filled = true;
            keys::TypeStrokes(dlg->AddressEdit().LineEdit(), "127.0.0.1");
            keys::Stroke(&dlg->Button(CConnectDlg::IDC_MODIFY), Qt::Key_Space); // leave the default port
            keys::TypeStrokes(dlg->PortEdit().LineEdit(), QString::number(emulator.Port()));
            keys::TypeStrokes(dlg->IdEdit().LineEdit(), "admin");
            keys::TypeStrokes(dlg->PasswordEdit().LineEdit(), "pw7sec");
            keys::TypeStrokes(dlg->DescriptionEdit().LineEdit(), "Loopback recorder");
            keys::Stroke(dlg->PasswordEdit().LineEdit(), Qt::Key_Return);
        }
    });
    operatorHands.start(1);

    auto viewer = std::make_unique<CViewerDlg>(nullptr, env);
    viewer->Create(nullptr);
    operatorHands.stop();
    ASSERT_TRUE(filled);
    ASSERT_NE(viewer->m_pNetClient, nullptr);
    EXPECT_STREQ(viewer->m_pNetClient->m_szHost, "127.0.0.1");
    EXPECT_EQ(viewer->m_pNetClient->m_nPort, emulator.Port());
    EXPECT_STREQ(viewer->m_pNetClient->m_szUser, "admin");
    EXPECT_STREQ(viewer->m_pNetClient->m_szDescription, "Loopback recorder");
    EXPECT_TRUE(WaitUntil([&] { return viewer->m_pNetClient && viewer->m_pNetClient->m_bLoggedIn.load(); }));

    // The last server and the history were written, without the password.
    platform::SettingsStore store(env.settingsFile);
    EXPECT_EQ(store.QueryString(kServerIPKey, "IP", 260), "127.0.0.1");
    EXPECT_EQ(store.QueryDword(kServerIPKey, "Port"), std::uint32_t(emulator.Port()));
    ConnectHistoryBook book;
    ASSERT_EQ(book.LoadHistory(ConnectHistoryPath(viewer->m_settings.Location)),
              ConnectHistoryBook::LoadResult::Loaded);
    ASSERT_EQ(book.Count(), 1);
    EXPECT_EQ(book.Entry(0).nPort, std::uint32_t(emulator.Port()));
    EXPECT_STREQ(book.Entry(0).szDescription, "Loopback recorder");
    QDirIterator files(tmp.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int filesRead = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        EXPECT_FALSE(file.readAll().contains("pw7sec")) << file.fileName().toStdString();
        ++filesRead;
    }
    EXPECT_GE(filesRead, 2); // the settings and the history at least

    viewer->OnQuit();
    EXPECT_EQ(viewer->m_pNetClient, nullptr);
    QCoreApplication::processEvents();
    viewer->DestroyWindow();
    viewer.reset();
}

TEST(ConnectDialogEndToEnd, AddressesThatCannotBeUsedAreNamedInWordsBeforeAnythingIsTried)
{
    LoopbackRecorder rig("admin");
    ASSERT_TRUE(rig.started);
    emu::RecorderEmulator& emulator = rig.emulator;
    const ViewerEnvironment& env = rig.env;

    MessageAnswerer answers; // the connect dialog's own messages, answered OK
    std::unique_ptr<CViewerDlg> viewer;
    bool typed = false;
    std::vector<bool> connectedMeanwhile;
    QTimer operatorHands;
    QObject::connect(&operatorHands, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dlg = qobject_cast<CConnectDlg*>(w);
            if (typed || !dlg || !dlg->isVisible())
                continue;
            typed = true;
            QLineEdit* address = dlg->AddressEdit().LineEdit();
            // Each OK below is answered by a message and leaves the dialog open.
            for (const QString& text : {QString(), QString("192.168.1"), QString("no-such-recorder.invalid")}) {
                keys::Stroke(address, Qt::Key_A, {}, Qt::ControlModifier);
                keys::Stroke(address, Qt::Key_Backspace);
                keys::TypeStrokes(address, text);
                keys::Stroke(address, Qt::Key_Return);
                connectedMeanwhile.push_back(!dlg->isVisible() || viewer->m_pNetClient != nullptr);
            }
            keys::Stroke(address, Qt::Key_A, {}, Qt::ControlModifier);
            keys::TypeStrokes(address, "127.0.0.1");
            keys::Stroke(&dlg->Button(CConnectDlg::IDC_MODIFY), Qt::Key_Space);
            keys::TypeStrokes(dlg->PortEdit().LineEdit(), QString::number(emulator.Port()));
            keys::TypeStrokes(dlg->IdEdit().LineEdit(), "admin");
            keys::TypeStrokes(dlg->PasswordEdit().LineEdit(), "admin");
            keys::Stroke(dlg->PasswordEdit().LineEdit(), Qt::Key_Return);
        }
    });
    operatorHands.start(1);

    viewer = std::make_unique<CViewerDlg>(nullptr, env);
    viewer->Create(nullptr);
    operatorHands.stop();
    ASSERT_TRUE(typed);
    EXPECT_EQ(connectedMeanwhile, std::vector<bool>(3, false));
    const std::vector<QStringList> told = {
        {"Enter the recorder's address."},
        {"This is not a complete address:", "\"192.168.1\"", "Type four numbers from 0 to 255."},
        {"This name cannot be found:", "\"no-such-recorder.invalid\"", "Check it, or type the numeric address."}};
    EXPECT_EQ(MessageAnswerer::Joined(answers.seen), MessageAnswerer::Joined(told));

    // The address typed last is the one tried, the only one.
    ASSERT_NE(viewer->m_pNetClient, nullptr);
    EXPECT_STREQ(viewer->m_pNetClient->m_szHost, "127.0.0.1");
    EXPECT_TRUE(WaitUntil([&] { return viewer->m_pNetClient && viewer->m_pNetClient->m_bLoggedIn.load(); }));
    EXPECT_EQ(emulator.CountReceived(HELLO), 1);
    ConnectHistoryBook book;
    ASSERT_EQ(book.LoadHistory(ConnectHistoryPath(viewer->m_settings.Location)),
              ConnectHistoryBook::LoadResult::Loaded);
    ASSERT_EQ(book.Count(), 1);
    EXPECT_STREQ(book.Entry(0).szAddress, "127.0.0.1");

    viewer->OnQuit();
    QCoreApplication::processEvents();
    viewer->DestroyWindow();
    viewer.reset();
}

TEST(ConnectDialogEndToEnd, AConnectionBeingTriedShowsItsAddressAndConnectStopsIt)
{
    viewertest::ViewerRig rig; // a recorder that answers
    ASSERT_TRUE(rig.started);
    emu::EmulatorConfig mute = viewertest::ViewerRig::Quiet();
    mute.port = 0;
    mute.answerHello = false; // takes the connection and never answers the login
    emu::RecorderEmulator silent(mute);
    ASSERT_TRUE(silent.Start());
    // An address whose connect is never answered: a listener that accepts
    // nothing, its queue filled by another connection (whether that one gets
    // through or not, nothing answers this address).
    platform::Socket listener;
    ASSERT_TRUE(listener.Listen("127.0.0.1", 0, 0));
    platform::Socket filler;
    ASSERT_TRUE(filler.Create());
    filler.Connect("127.0.0.1", listener.LocalPort(), 2000, nullptr);

    // The connect dialog names the recorder at `port`, or is cancelled.
    int port = 0;
    rig.env.connectDialog = [&port](ConnectRequest& req) {
        req.host = "127.0.0.1";
        req.port = port;
        req.user = "admin";
        req.password = "admin";
        return port ? platform::IDOK : platform::IDCANCEL;
    };
    rig.viewer = std::make_unique<CViewerDlg>(nullptr, rig.env);
    CViewerDlg& main = *rig.viewer;
    main.Create(nullptr); // not connected: the dialog was cancelled
    ASSERT_EQ(main.m_pNetClient, nullptr);
    const QRect statusArea = CViewerDlg::ConnectStatusRect().ToQRect();
    const std::string disconnected = platform::Resources::Instance().LoadString(5079).toStdString();
    const QImage idle = main.grab(statusArea).toImage();
    EXPECT_TRUE(main.ConnectStatusLines().isEmpty());

    const auto connectTo = [&](int to) {
        port = to;
        Click(main, CViewerDlg::IDC_CONNECT);
        return QStringList{"Connecting to the recorder at", QString("127.0.0.1:%1").arg(to)};
    };
    for (int stalled : {listener.LocalPort(), silent.Port()}) {
        const QStringList trying = connectTo(stalled);
        ASSERT_NE(main.m_pNetClient, nullptr);
        if (stalled == silent.Port()) { // connected, the login sent and not answered
            ASSERT_TRUE(PumpUntil([&] { return silent.CountReceived(HELLO) == 1; }));
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(main.ConnectStatusLines().join(" "), trying.join(" "));
        EXPECT_NE(main.grab(statusArea).toImage(), idle); // the top bar shows it
        EXPECT_EQ(main.m_btnConnect.GetState(), 1);       // and the button stays pressed

        // Connect again stops the attempt, without a word of failure: a
        // connection that got as far as the login ends as the operator's
        // disconnect always does.
        Click(main, CViewerDlg::IDC_CONNECT);
        EXPECT_EQ(main.m_pNetClient, nullptr);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(main.ConnectStatusLines().isEmpty());
        EXPECT_EQ(main.grab(statusArea).toImage(), idle);
        EXPECT_EQ(main.m_btnConnect.GetState(), 0);
        for (const std::string& notice : rig.notices)
            EXPECT_EQ(notice, disconnected);
        if (stalled == listener.LocalPort()) { // never connected: nothing to say
            EXPECT_TRUE(rig.notices.empty());
        }
        rig.notices.clear();
    }

    // A recorder that answers: the line goes once the login is answered.
    const QStringList trying = connectTo(rig.emulator.Port());
    EXPECT_EQ(main.ConnectStatusLines().join(" "), trying.join(" "));
    ASSERT_TRUE(PumpUntil([&] { return rig.Client() && rig.Client()->m_bLive.load(); }));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(main.ConnectStatusLines().isEmpty());
    EXPECT_EQ(main.m_btnConnect.GetState(), 1);
    EXPECT_TRUE(rig.notices.empty());
    silent.Stop();
}
