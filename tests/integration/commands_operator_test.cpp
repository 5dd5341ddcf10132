// The main window's commands as an operator uses them, against the recorder
// emulator: log in, switch the recorder's recording off (the prompt takes the
// login password; a wrong one changes nothing), change the layout and the
// channel, take a snapshot, find its file and open it in the picture viewer
// from the Load command's preview dialog.
#include "ViewerRig.h"

#include "ui/FileNameDlg.h"
#include "ui/ImageViewDlg.h"
#include "ui/PasswordDlg.h"
#include "ui/PreviewFileDlg.h"
#include "video/DisplayDlg.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QTimer>

#include <functional>

using namespace viewertest;

namespace {

void Click(platform::Window& w, int id)
{
    w.SendMessage(platform::WM_COMMAND, platform::MAKELONG(std::uint16_t(id), std::uint16_t(platform::BN_CLICKED)));
}

// Once the modal window of type W that is about to open runs, `act` gets it.
// Any other window is closed, so a wrong turn fails the test instead of
// leaving it waiting.
template <class W>
void WhenOpen(std::function<void(W&)> act)
{
    QTimer::singleShot(0, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* w = qobject_cast<W*>(modal)) {
            act(*w);
            return;
        }
        ADD_FAILURE() << "another window is open: " << (modal ? modal->metaObject()->className() : "none");
        if (modal)
            modal->close();
    });
}

std::uint32_t LastMask(const ViewerRig& rig, int id)
{
    const auto all = rig.Payloads(id);
    if (all.empty() || all.back().size() < 4)
        return 0xFFFFFFFFu;
    const auto& p = all.back();
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

} // namespace

TEST(CommandsOperator, RecordingOffLayoutChannelSnapshotAndViewer)
{
    emu::EmulatorConfig config = ViewerRig::Quiet();
    config.media = true;
    config.recordingState = 0; // the recorder records
    ViewerRig rig(config);
    ASSERT_TRUE(rig.StartLive());
    CViewerDlg& main = *rig.viewer;
    CNetClient& client = *rig.Client();
    CDisplayDlg& display = *main.m_pDisplayDlg;
    ASSERT_TRUE(PumpUntil([&] { return client.m_bRecording.load(); }));

    // Recording off: the wrong password is ignored without a word, the
    // login password switches it off.
    for (const char* typed : {"admim", "admin"}) {
        WhenOpen<CPasswordDlg>([typed](CPasswordDlg& prompt) {
            prompt.PasswordEdit().SetWindowText(QString::fromLatin1(typed));
            Click(prompt, platform::IDOK);
        });
        Click(main, CViewerDlg::IDC_RECORD);
        EXPECT_EQ(main.m_pPasswordDlg, nullptr);
    }
    ASSERT_TRUE(PumpUntil([&] { return !client.m_bRecording.load(); }));
    EXPECT_EQ(rig.emulator.CountReceived(REC_OFF_REQ), 1);
    EXPECT_FALSE(rig.emulator.IsRecording());
    EXPECT_TRUE(PumpUntil([&] { return main.m_btnPlay[4].GetState() == 0; }));

    // One tile, four tiles, channel 3 alone, four tiles again: each time the
    // recorder hears which channels are shown (and sends only those), and
    // every channel stays within reach of the layouts and channel buttons.
    auto active = [&] {
        std::uint16_t mask = 0;
        display.GetActiveMask(&mask);
        return mask;
    };
    struct Step {
        int button;
        std::uint32_t shown;
    } steps[] = {{CViewerDlg::IDC_LAYOUT1, 0x0001}, {CViewerDlg::IDC_LAYOUT1 + 1, 0x000F},
                 {CViewerDlg::IDC_CH1 + 2, 0x0004}, {CViewerDlg::IDC_LAYOUT1 + 1, 0x000F}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.button);
        const int sent = rig.emulator.CountReceived(LIVE_REQ);
        const int answered = client.m_nLiveCounter.load();
        Click(main, step.button);
        ASSERT_TRUE(rig.WaitReceived(LIVE_REQ, sent + 1));
        EXPECT_EQ(LastMask(rig, LIVE_REQ), step.shown);
        ASSERT_TRUE(PumpUntil([&] { return client.m_nLiveCounter.load() > answered; }));
        EXPECT_EQ(rig.emulator.StreamMask(), step.shown);
        EXPECT_EQ(active(), 0x000F);
        if (step.button == CViewerDlg::IDC_CH1 + 2) {
            EXPECT_EQ(main.m_btnChannel[2].GetState(), 1);
            EXPECT_EQ(main.m_btnLayout[0].GetState(), 1);
        }
    }
    EXPECT_EQ(main.m_btnLayout[1].GetState(), 1);
    EXPECT_EQ(main.m_btnChannel[2].GetState(), 0);
    ASSERT_TRUE(PumpUntil([&] { return display.LayoutSnapshot().DrawnMask() == 0x000F; }));

    // The snapshot of the four tiles, named by the operator.
    WhenOpen<CFileNameDlg>([](CFileNameDlg& prompt) {
        prompt.FileNameEdit().SetWindowText(QStringLiteral("round"));
        Click(prompt, platform::IDOK);
    });
    Click(main, CViewerDlg::IDC_SAVE);
    ASSERT_TRUE(PumpUntil([&] { return main.m_btnSave.IsButtonEnabled(); }, 20000));
    const QString saved = rig.tmp.path() + "/home/H264/Saved/";
    const QString first = saved + "round_01.jpg";
    ASSERT_TRUE(QFileInfo::exists(first));
    EXPECT_EQ(QImage(first).size(), QSize(800, 600));

    // Load: the preview dialog opens on the Saved folder and shows the file's
    // size; the viewer opens on it at the picture's size and Escape ends it.
    QSize viewerSize;
    QString preview;
    WhenOpen<CPreviewFileDlg>([&](CPreviewFileDlg& open) {
        EXPECT_EQ(open.directory().canonicalPath(), QDir(saved).canonicalPath());
        open.OnFileNameChange(first);
        preview = open.SizeText();
        open.selectFile(first);
        WhenOpen<CImageViewDlg>([&](CImageViewDlg& viewer) {
            viewerSize = viewer.size();
            EXPECT_EQ(main.m_pImageViewDlg, &viewer);
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&viewer, &escape);
        });
        static_cast<QDialog&>(open).accept(); // Open
    });
    Click(main, CViewerDlg::IDC_LOAD);
    EXPECT_EQ(preview, "(800 x 600)");
    EXPECT_EQ(viewerSize, QSize(800 + CImageViewDlg::kExtraWidth, 600 + CImageViewDlg::kExtraHeight));
    EXPECT_EQ(main.m_pImageViewDlg, nullptr);
    EXPECT_EQ(main.m_pOpenDlg, nullptr);
}

TEST(CommandsOperator, RecordButtonIdleWithoutAConnectionAndBackAtTheNextLogin)
{
    ViewerRig rig; // the recorder records
    ASSERT_TRUE(rig.StartLive());
    CViewerDlg& main = *rig.viewer;
    CImageButton& record = main.m_btnPlay[CViewerDlg::IDC_RECORD - CViewerDlg::IDC_PLAY_FIRST];
    ASSERT_TRUE(PumpUntil([&] { return record.GetState() == 1; }));

    // The recorder says goodbye: the button is idle, and its REC_STATUS at
    // the next login shows it recording again.
    rig.emulator.SayGoodbye(3);
    ASSERT_TRUE(PumpUntil([&] { return rig.Client() == nullptr; }));
    EXPECT_EQ(record.GetState(), 0);
    Click(main, CViewerDlg::IDC_CONNECT);
    ASSERT_TRUE(PumpUntil([&] { return rig.Client() && record.GetState() == 1; }));
    EXPECT_EQ(rig.emulator.CountReceived(HELLO), 2);

    // The operator disconnects.
    Click(main, CViewerDlg::IDC_CONNECT);
    ASSERT_EQ(rig.Client(), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return record.GetState() == 0; }));
}
