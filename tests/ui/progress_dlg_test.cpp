// The backup progress window: its face as the transfer starts, and Stop, which
// ends the transfer only while a connection exists.
#include "platform/Resources.h"
#include "platform/TestUtil.h"
#include "ui/ProgressDlg.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct FakeHost : ProgressHost {
    bool connected = false;
    int stops = 0;
    bool HasConnection() override { return connected; }
    void StopTransfer() override { ++stops; }
};

class ProgressDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Resources::Instance().Open(Resources::DefaultPath());
        SetDisplayAreaProvider(nullptr);
        parent.resize(928, 698);
        dlg = new CProgressDlg(&host, &parent);
        dlg->Create(&parent);
        dlg->ShowWindow(SW_SHOW);
    }
    void TearDown() override { delete dlg; }

    FakeHost host;
    Window parent;
    CProgressDlg* dlg = nullptr;
};

} // namespace

TEST_F(ProgressDlgTest, FaceBarAndStopWhereTheyBelong)
{
    EXPECT_EQ(dlg->size(), QSize(354, 40));
    EXPECT_EQ(dlg->m_progress.geometry(), QRect(20, 11, 280, 18)); // as high as the trough bitmap
    EXPECT_EQ(dlg->StopButton().geometry(), QRect(320, 6, 28, 28));
    EXPECT_EQ(dlg->GetLayeredAlpha(), 200);
    EXPECT_TRUE(dlg->HasKeyFilter());
    EXPECT_EQ(dlg->GetDragRect(), Rect(0, 0, 354, 40));

    // The main window drives the bar: kilobytes of a 2000-KB transfer.
    dlg->m_progress.SetRange(0, 2000);
    dlg->m_progress.SetPos(500);
    EXPECT_EQ(dlg->m_progress.GetPercentText(), QStringLiteral("25.0 %"));

    // Enter and Escape leave it standing.
    SendKey(dlg, Qt::Key_Return);
    SendKey(dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(ProgressDlgTest, StopEndsTheTransferOnlyWithAConnection)
{
    struct Case {
        bool connected;
        int stops;
    };
    for (const Case c : {Case{false, 0}, Case{true, 1}}) {
        host.connected = c.connected;
        host.stops = 0;
        SendClick(&dlg->StopButton(), QPoint(14, 14));
        EXPECT_EQ(host.stops, c.stops) << "connected " << c.connected;
    }
}
