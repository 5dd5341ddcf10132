// The display window from the operator's side, in the real main window logged
// in to the emulated recorder: the double click into single view and back
// tells the recorder which channels to send, full screen comes from the Full
// button and ends with Escape, the layout bar or the connection, Save writes
// one snapshot per shown tile and asks before it writes over the pictures of
// a name used again, and the bookmark bar replaces itself cleanly.
#include "ViewerRig.h"

#include "ui/BookmarkBarDlg.h"
#include "ui/FileNameDlg.h"
#include "ui/SplitBarDlg.h"
#include "video/DisplayDlg.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QTimer>

#include <sys/stat.h>

using namespace viewertest;

namespace {

void Click(platform::Window& w, int id)
{
    w.SendMessage(platform::WM_COMMAND, platform::MAKELONG(std::uint16_t(id), std::uint16_t(platform::BN_CLICKED)));
}

std::uint32_t Be32(const std::vector<std::uint8_t>& p)
{
    return p.size() < 4 ? 0xFFFFFFFFu : std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

QPoint TileCentre(CDisplayDlg& d, int position)
{
    const TileRect r = d.LayoutSnapshot().PositionRect(position);
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void DoubleClick(QWidget* w, QPoint at)
{
    SendMouse(w, QEvent::MouseButtonPress, at);
    SendMouse(w, QEvent::MouseButtonRelease, at);
    SendMouse(w, QEvent::MouseButtonDblClick, at);
    SendMouse(w, QEvent::MouseButtonRelease, at);
}

class DisplayOperator : public ::testing::Test {
protected:
    CDisplayDlg& Display() { return *rig.viewer->m_pDisplayDlg; }
    std::uint32_t LastLiveMask() { return Be32(rig.Payloads(LIVE_REQ).back()); }

    ViewerRig rig;
};

} // namespace

TEST_F(DisplayOperator, DoubleClickShowsOneChannelAndTellsTheRecorder)
{
    ASSERT_TRUE(rig.StartLive());
    ASSERT_TRUE(PumpUntil([&] {
        std::uint16_t active = 0;
        Display().GetActiveMask(&active);
        return active == 0x000F;
    }));
    int mode = -1;
    Display().GetLayout(&mode, nullptr);
    ASSERT_EQ(mode, 1); // four channels: four tiles
    const std::size_t before = std::size_t(rig.emulator.CountReceived(LIVE_REQ));
    const int answered = rig.Client()->m_nLiveCounter.load(); // LIVE_CHANNEL_INFOs so far

    // Into single view: the channel command and the double click each say so.
    DoubleClick(&Display(), TileCentre(Display(), 2));
    Display().GetLayout(&mode, nullptr);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(rig.viewer->m_btnChannel[2].GetState(), 1);
    EXPECT_EQ(rig.viewer->m_btnLayout[0].GetState(), 1);
    // And back to the four tiles.
    DoubleClick(&Display(), TileCentre(Display(), 2));
    Display().GetLayout(&mode, nullptr);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(rig.viewer->m_btnChannel[2].GetState(), 0);
    EXPECT_EQ(rig.viewer->m_btnLayout[1].GetState(), 1);

    ASSERT_TRUE(rig.WaitReceived(LIVE_REQ, int(before) + 3));
    const auto sent = rig.Payloads(LIVE_REQ);
    ASSERT_EQ(sent.size(), before + 3);
    EXPECT_EQ(Be32(sent[before]), 0x0004u);
    EXPECT_EQ(Be32(sent[before + 1]), 0x0004u);
    EXPECT_EQ(Be32(sent[before + 2]), 0x000Fu);

    // During a remote playback the same goes as PLAY_VIEW_CH, of the channels played.
    // The recorder's answers to the three LIVE_REQs are in first, so none can
    // turn live view back on behind the pretended playback.
    CNetClient& client = *rig.Client();
    ASSERT_TRUE(PumpUntil([&] { return client.m_nLiveCounter.load() >= answered + 3; }));
    client.m_bLive = false;
    client.m_bRemotePlay = true;
    client.m_dwPlayChannelMask = 0x0006;
    DoubleClick(&Display(), TileCentre(Display(), 1));
    DoubleClick(&Display(), TileCentre(Display(), 1));
    ASSERT_TRUE(rig.WaitReceived(PLAY_VIEW_CH, 3));
    const auto play = rig.Payloads(PLAY_VIEW_CH);
    ASSERT_EQ(play.size(), 3u);
    EXPECT_EQ(Be32(play[0]), 0x0002u);
    EXPECT_EQ(Be32(play[1]), 0x0002u);
    EXPECT_EQ(Be32(play[2]), 0x0006u);
    client.m_bRemotePlay = false;
    client.m_bLive = true;
}

TEST_F(DisplayOperator, FullScreenFromTheMainWindowAndBack)
{
    ASSERT_TRUE(rig.StartLive());
    CDisplayDlg& display = Display();
    const QRect embedded = display.geometry();

    Click(*rig.viewer, CViewerDlg::IDC_FULL);
    ASSERT_TRUE(display.IsFullScreen());
    EXPECT_TRUE(display.isWindow());
    ASSERT_NE(display.SplitBar(), nullptr);

    // The bar's first button: the one-tile layout, sent to the recorder.
    const int before = rig.emulator.CountReceived(LIVE_REQ);
    display.SendMessage(WM_SPLITBAR_COMMAND, 400, 0);
    int mode = -1;
    display.GetLayout(&mode, nullptr);
    EXPECT_EQ(mode, 0);
    ASSERT_TRUE(rig.WaitReceived(LIVE_REQ, before + 1));
    EXPECT_EQ(LastLiveMask(), 0x0001u);
    EXPECT_TRUE(display.IsFullScreen());

    SendKey(&display, Qt::Key_Escape);
    EXPECT_FALSE(display.IsFullScreen());
    EXPECT_EQ(display.parentWidget(), rig.viewer.get());
    EXPECT_EQ(display.geometry(), embedded);

    // Full screen ends with the connection, too.
    Click(*rig.viewer, CViewerDlg::IDC_FULL);
    ASSERT_TRUE(display.IsFullScreen());
    Click(*rig.viewer, CViewerDlg::IDC_CONNECT); // disconnects
    EXPECT_FALSE(display.IsFullScreen());
    EXPECT_EQ(display.geometry(), embedded);
}

TEST(DisplayOperatorSave, SaveWritesOneSnapshotPerShownTile)
{
    emu::EmulatorConfig config = ViewerRig::Quiet();
    config.media = true;
    ViewerRig live(config);
    ASSERT_TRUE(live.StartLive());
    CDisplayDlg& display = *live.viewer->m_pDisplayDlg;
    ASSERT_TRUE(PumpUntil([&] { return display.LayoutSnapshot().DrawnMask() == 0x000F; }));

    // The operator names the snapshots in the prompt.
    QTimer::singleShot(0, [] {
        auto* prompt = qobject_cast<CFileNameDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(prompt, nullptr);
        prompt->FileNameEdit().SetWindowText(QStringLiteral("gate"));
        prompt->SendMessage(platform::WM_COMMAND, platform::MAKELONG(platform::IDOK, platform::BN_CLICKED));
    });
    Click(*live.viewer, CViewerDlg::IDC_SAVE);
    EXPECT_FALSE(live.viewer->m_btnSave.IsButtonEnabled());
    // The sweep re-enables Save once every saver has finished.
    ASSERT_TRUE(PumpUntil([&] { return live.viewer->m_btnSave.IsButtonEnabled(); }, 20000));

    const QString saved = live.tmp.path() + "/home/H264/Saved/";
    for (int c = 1; c <= 4; ++c) {
        const QString file = saved + QStringLiteral("gate_%1.jpg").arg(c, 2, 10, QLatin1Char('0'));
        QImage img(file);
        EXPECT_EQ(img.size(), QSize(800, 600)) << file.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(saved + "gate_05.jpg"));
}

TEST(DisplayOperatorSave, ANameUsedAgainIsReplacedOnlyAfterYes)
{
    emu::EmulatorConfig config = ViewerRig::Quiet();
    config.media = true;
    ViewerRig live(config);
    ASSERT_TRUE(live.StartLive());
    CViewerDlg& main = *live.viewer;
    CDisplayDlg& display = *main.m_pDisplayDlg;
    ASSERT_TRUE(PumpUntil([&] { return display.LayoutSnapshot().DrawnMask() == 0x000F; }));
    const QString saved = live.tmp.path() + "/home/H264/Saved/";
    const auto pictures = [&] {
        std::vector<QByteArray> all;
        for (int c = 1; c <= 4; ++c) {
            QFile f(saved + QStringLiteral("snap_%1.jpg").arg(c, 2, 10, QLatin1Char('0')));
            all.push_back(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
        }
        return all;
    };
    const auto save = [&](std::vector<QString> names, std::vector<int> answers) {
        PromptAnswers prompts(std::move(names));
        live.answers.assign(answers.begin(), answers.end());
        Click(main, CViewerDlg::IDC_SAVE);
        EXPECT_TRUE(PumpUntil([&] { return main.m_btnSave.IsButtonEnabled(); }, 20000));
        return prompts.Offered();
    };
    const std::vector<std::string> question = {"The snapshot snap already exists.", "Replace it?"};

    // Sixteen, here four, pictures under "snap".
    EXPECT_EQ(save({QStringLiteral("snap")}, {}), std::vector<QString>{QString()});
    const auto first = pictures();
    for (const QByteArray& p : first)
        ASSERT_FALSE(p.isEmpty());
    ASSERT_TRUE(live.messages.empty());
    // A picture written anew is a new file (written beside, renamed over).
    const auto inodes = [&] {
        std::vector<ino_t> all;
        for (int c = 1; c <= 4; ++c) {
            struct stat st {};
            const QString path = saved + QStringLiteral("snap_%1.jpg").arg(c, 2, 10, QLatin1Char('0'));
            all.push_back(::stat(path.toStdString().c_str(), &st) == 0 ? st.st_ino : 0);
        }
        return all;
    };
    const auto firstInodes = inodes();

    // "snap" again: the question; No brings the prompt back with the name,
    // and another name leaves every picture of snap as it was.
    EXPECT_EQ(save({QStringLiteral("snap"), QStringLiteral("snap2")}, {platform::IDCANCEL}),
              (std::vector<QString>{QString(), QStringLiteral("snap")}));
    EXPECT_EQ(live.messages, (std::vector<std::vector<std::string>>{question}));
    EXPECT_EQ(pictures(), first);
    EXPECT_EQ(inodes(), firstInodes);
    EXPECT_TRUE(QFileInfo::exists(saved + "snap2_04.jpg"));

    // No, and Escape in the prompt that comes back: no picture at all, not
    // pictures named by the time.
    const QStringList before = QDir(saved).entryList(QDir::Files);
    EXPECT_EQ(save({QStringLiteral("snap"), PromptAnswers::Escape()}, {platform::IDCANCEL}),
              (std::vector<QString>{QString(), QStringLiteral("snap")}));
    EXPECT_EQ(live.messages, (std::vector<std::vector<std::string>>{question, question}));
    EXPECT_EQ(QDir(saved).entryList(QDir::Files), before);
    EXPECT_EQ(inodes(), firstInodes);

    // Once more, and Yes: the pictures of snap are written anew.
    EXPECT_EQ(save({QStringLiteral("snap")}, {platform::IDOK}), std::vector<QString>{QString()});
    EXPECT_EQ(live.messages, (std::vector<std::vector<std::string>>{question, question, question}));
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NE(inodes()[i], firstInodes[i]) << "snap_0" << i + 1;
    for (const QByteArray& p : pictures())
        EXPECT_FALSE(p.isEmpty());
}

// The recorder drops while the snapshot's Replace question shows: a
// snapshot needs no connection, so the question stays and the pictures the
// Save took are written as it is answered; the lost connection's notice
// follows.
TEST(DisplayOperatorSave, AConnectionLostWhileTheQuestionShowsLeavesItToTheAnswer)
{
    struct Case {
        int answer;
        std::vector<QString> names; // typed into the prompts in turn
        QStringList files;          // in the Saved folder afterwards
    };
    const Case cases[] = {
        {platform::IDOK, {QStringLiteral("snap")}, {"snap_01.jpg", "snap_02.jpg", "snap_03.jpg", "snap_04.jpg"}},
        {platform::IDCANCEL, {QStringLiteral("snap"), QStringLiteral("snap2")},
         {"snap2_01.jpg", "snap2_02.jpg", "snap2_03.jpg", "snap2_04.jpg", "snap_01.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer == platform::IDOK ? "Yes" : "No");
        emu::EmulatorConfig config = ViewerRig::Quiet();
        config.media = true;
        ViewerRig live(config);
        live.CloseConnectionAtQuestion(c.answer);
        ASSERT_TRUE(live.StartLive());
        CViewerDlg& main = *live.viewer;
        ASSERT_TRUE(PumpUntil([&] { return main.m_pDisplayDlg->LayoutSnapshot().DrawnMask() == 0x000F; }));
        const QString saved = live.tmp.path() + "/home/H264/Saved/";
        ASSERT_TRUE(QDir().mkpath(saved));
        QFile kept(saved + "snap_01.jpg");
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
        kept.close();

        {
            PromptAnswers prompts(c.names);
            Click(main, CViewerDlg::IDC_SAVE);
            ASSERT_TRUE(PumpUntil([&] { return live.messages.size() >= 2 && main.m_btnSave.IsButtonEnabled(); }));
            EXPECT_EQ(prompts.Offered().size(), c.names.size());
        }
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(live.Client(), nullptr);
        const std::vector<std::string> question = {"The snapshot snap already exists.", "Replace it?"};
        EXPECT_EQ(live.messages,
                  (std::vector<std::vector<std::string>>{question, {CViewerDlg::LoadResString(5079u)}}));
        EXPECT_EQ(QDir(saved).entryList(QDir::Files, QDir::Name), c.files);
        for (const QString& file : c.files)
            EXPECT_EQ(QFileInfo(saved + file).size() > 0, file != "snap_01.jpg" || c.answer == platform::IDOK)
                << file.toStdString();
    }
}

TEST_F(DisplayOperator, ANewBookmarkBarReplacesTheOldOne)
{
    rig.env.connectDialog = [](ConnectRequest&) { return platform::IDCANCEL; };
    rig.viewer = std::make_unique<CViewerDlg>(nullptr, rig.env);
    rig.viewer->Create(nullptr);
    CViewerDlg& main = *rig.viewer;

    main.PostMessage(WM_BOOKMARK_BAR, 1, 0);
    ASSERT_TRUE(PumpUntil([&] { return main.m_pBookmarkBar != nullptr; }));
    QPointer<CBookmarkBarDlg> first = main.m_pBookmarkBar;
    main.PostMessage(WM_BOOKMARK_BAR, 1, 0);
    ASSERT_TRUE(PumpUntil([&] { return first.isNull(); }));
    ASSERT_NE(main.m_pBookmarkBar, nullptr);
    EXPECT_TRUE(main.m_pBookmarkBar->isVisible());
    EXPECT_EQ(main.m_pBookmarkBar->m_bActive, 1);

    main.SetBookmarkButtons(1, 0);
    EXPECT_EQ(main.m_pBookmarkBar->Button(CBookmarkBarDlg::IDC_HALF_REVERSE).GetState(), 1);

    // The playback ends: the bar goes and the main window forgets it.
    QPointer<CBookmarkBarDlg> second = main.m_pBookmarkBar;
    main.CloseBookmarkBar();
    EXPECT_EQ(main.m_pBookmarkBar, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return second.isNull(); }));
}
