// The motion-area and region editors in their window, with a picture source
// of the test's own: what a drag writes into the record, the grid's height
// by the recorder, the picture refresh and its end.
#include "RecPageRig.h"

#include "platform/TestUtil.h"
#include "setup/GridEditorPages.h"

#include <QPointer>

using namespace platform;
using rectest::RecPageRig;
using rectest::Recorder;

namespace {

void Drag(QWidget* w, QPoint from, QPoint to)
{
    SendMouse(w, QEvent::MouseButtonPress, from);
    SendMouse(w, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    SendMouse(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    SendMouse(w, QEvent::MouseButtonRelease, to);
}

struct GrabLog {
    std::vector<int> motion, mask;
    int shownChannels = 1; // channels below this have a picture
};

// A bottom-up grey picture for channels the log says are shown.
void Install(RecPageRig& rig, GrabLog& log)
{
    rig.env.grabMotion = [&log](CMotionGridCtrl* grid, int channel) {
        log.motion.push_back(channel);
        static std::vector<unsigned char> pixels(64 * 48 * 3, 128);
        if (channel < log.shownChannels && grid->SetImage(nullptr, pixels.data(), 0, 64, 48))
            grid->m_bHasImage = 1;
    };
    rig.env.grabMask = [&log](CMaskGridCtrl* grid, int channel) {
        log.mask.push_back(channel);
        static std::vector<unsigned char> pixels(64 * 48 * 3, 128);
        if (channel < log.shownChannels && grid->SetImage(pixels.data(), 0, 64, 48))
            grid->m_bHasImage = 1;
    };
}

constexpr int kMotion = 768, kRegion = 4520;

} // namespace

TEST(GridEditorPages, MotionCellsOfTheChannelAndNothingBeyondTheGrid)
{
    RecPageRig rig;
    GrabLog log;
    Install(rig, log);
    // Column 10 and row 8 of channel 2 hold what the recorder sent.
    rig.record.SetMotionCell(1, 0, 10, 1);
    rig.record.SetMotionCell(1, 8, 3, 1);
    rig.record.SetMotionCell(1, 2, 2, 1);
    rig.record.SetMotionCell(1, 3, 3, 5); // not 0 or 1: shows unwatched, kept until edited
    auto* page = rig.Open<CMotionAreaDlg>(SetupPageId::MotionArea, Recorder{4});
    ASSERT_NE(page, nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(page->ChannelButton(i).isVisibleTo(page), i < 4) << i;
    EXPECT_EQ(page->MotionGrid().geometry(), QRect(21, 72, 360, 288));
    EXPECT_EQ(page->MotionGrid().GetCellCount(), 80);
    EXPECT_TRUE(page->MotionGrid().m_bHasImage); // channel 1 is shown
    EXPECT_TRUE(page->IsRefreshing());

    RecPageRig::Click(*page, CGridEditorPage::IDC_CHANNEL0 + 1);
    EXPECT_EQ(page->ChannelButton(1).GetState(), 1);
    EXPECT_EQ(page->ChannelButton(0).GetState(), 0);
    EXPECT_FALSE(page->MotionGrid().m_bHasImage); // not shown: the no-picture background
    EXPECT_EQ(log.motion.back(), 1);
    EXPECT_EQ(page->MotionGrid().GetCellState(CMotionAreaDlg::Cell(2, 2)), 1);

    // A drag over the lower right corner and past the grid's edge: columns 8-9, rows 6-7.
    Drag(&page->MotionGrid(), QPoint(8 * 36 + 5, 6 * 36 + 5), QPoint(400, 320));
    std::map<int, int> want;
    for (int r = 6; r < 8; ++r)
        for (int k = 8; k < 10; ++k)
            want[kMotion + 99 + 11 * r + k] = 1;
    EXPECT_EQ(rig.Changes(), want);

    RecPageRig::Click(*page, CGridEditorPage::IDC_ALL_CHECK);
    int marked = 0;
    for (int r = 0; r < 9; ++r)
        for (int k = 0; k < 11; ++k)
            marked += rig.record.MotionCell(1, r, k);
    EXPECT_EQ(marked, 80 + 2); // the 80 cells, and the two outside kept (the 5 became 1)
    EXPECT_EQ(rig.record.MotionCell(1, 0, 10), 1);
    EXPECT_EQ(rig.record.MotionCell(1, 8, 3), 1);
    EXPECT_EQ(rig.record.MotionCell(0, 0, 0), 0);

    RecPageRig::Click(*page, CGridEditorPage::IDC_RETURN_ALL);
    EXPECT_EQ(rig.Changes(), (std::map<int, int>{{kMotion + 99 + 2 * 11 + 2, 0}, {kMotion + 99 + 3 * 11 + 3, 0}}));

    // The refresh grabs the current channel again; closing ends it.
    const std::size_t grabs = log.motion.size();
    page->OnTimer(TIMER_GRID_FRAME);
    EXPECT_GT(log.motion.size(), grabs);
    EXPECT_EQ(log.motion.back(), 1);
    QPointer<CMotionAreaDlg> closing(page);
    page->SendMessage(WM_CLOSE);
    ASSERT_TRUE(closing); // deleted later, its timer stopped now
    EXPECT_FALSE(closing->IsRefreshing());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(rig.frame->Page(SetupPageId::MotionArea), nullptr);
}

TEST(GridEditorPages, TheTimerStopsWhenAnotherPageTakesOver)
{
    RecPageRig rig;
    GrabLog log;
    Install(rig, log);
    auto* page = rig.Open<CMotionAreaDlg>(SetupPageId::MotionArea, Recorder{4});
    ASSERT_TRUE(page->IsRefreshing());
    bool stopped = false;
    QObject::connect(page, &QObject::destroyed, [&] { stopped = true; });
    RecPageRig::Click(*page, CGridEditorPage::IDC_PREV);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(rig.frame->Page(SetupPageId::MotionArea), nullptr);
}

TEST(GridEditorPages, RegionRectangleByDragAndTheGridHeightByTheRecorder)
{
    // Tall without a connection or with a first DB_CHANGE word that is not 0.
    DbChangeRecord change;
    EXPECT_TRUE(CRegionRectDlg::TallGrid(nullptr));
    EXPECT_FALSE(CRegionRectDlg::TallGrid(&change));
    change.firstWord = 1;
    EXPECT_TRUE(CRegionRectDlg::TallGrid(&change));

    for (const int channels : {0, 4}) {
        const bool tall = channels == 0; // a new connection's word is 0
        RecPageRig rig;
        GrabLog log;
        Install(rig, log);
        rig.Fill(kRegion + 3, {7}); // LEFT of channel 4: kept
        auto* page = rig.Open<CRegionRectDlg>(SetupPageId::RegionRect, Recorder{channels});
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->IsTall(), tall) << channels;
        EXPECT_EQ(page->MaskGrid().geometry(), tall ? QRect(25, 72, 356, 292) : QRect(25, 92, 356, 244));
        EXPECT_EQ(page->MaskGrid().GetCellCount(), 89 * (tall ? 73 : 61));
        EXPECT_EQ(page->StripRect(), tall ? Rect(0, 370, 407, 390) : Rect(0, 350, 407, 370));
        EXPECT_FALSE(page->AllCheckButton().isVisibleTo(page));
        EXPECT_EQ(page->ReturnAllButton().geometry().topLeft(), QPoint(2, 396));
        EXPECT_EQ(log.mask.front(), 0);

        RecPageRig::Click(*page, CGridEditorPage::IDC_CHANNEL0 + 1);
        Drag(&page->MaskGrid(), QPoint(4 * 10 + 1, 4 * 5 + 1), QPoint(4 * 20 + 2, 4 * 30 + 2));
        EXPECT_EQ(rig.Changes(), (std::map<int, int>{{kRegion + 1, 10}, {kRegion + 17, 20}, {kRegion + 33, 5},
                                                     {kRegion + 49, 30}}));
        EXPECT_EQ(page->StripText(), QStringLiteral("LEFT: 10    RIGHT: 20    TOP: 5    BOTTOM: 30"));
        // One row high: no rectangle.
        Drag(&page->MaskGrid(), QPoint(4 * 10 + 1, 4 * 5 + 1), QPoint(4 * 20 + 2, 4 * 5 + 2));
        EXPECT_TRUE(rig.Changes().empty());
        Drag(&page->MaskGrid(), QPoint(4 * 10 + 1, 4 * 5 + 1), QPoint(4 * 20 + 2, 4 * 30 + 2));
        RecPageRig::Click(*page, CGridEditorPage::IDC_RETURN_ALL);
        EXPECT_TRUE(rig.Changes().empty());
        EXPECT_EQ(page->StripText(), QStringLiteral("LEFT: 0    RIGHT: 0    TOP: 0    BOTTOM: 0"));
        EXPECT_EQ(rig.Range(kRegion + 3, 1), std::vector<int>{7});
    }
}
