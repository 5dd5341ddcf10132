// The bookmark bar of a local playback: its two forms, its buttons with and
// without a playback engine, and its end, after which it deletes itself.
#include "platform/Resources.h"
#include "platform/TestUtil.h"
#include "ui/BookmarkBarDlg.h"

#include <QPointer>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace platform;

namespace {

// Stands in for the bar's owner. The engine flag decides whether a command is accepted, accepted
// commands are kept in order, and gone records which bar reported its end.
struct FakeHost : BookmarkBarHost {
    bool engine = false;
    std::vector<int> commands;
    CBookmarkBarDlg* gone = nullptr;
    bool RunLocalPlaybackCommand(int command) override
    {
        // Without an engine nothing is recorded, so the engine-off cases expect an empty list.
        if (!engine)
            return false;
        commands.push_back(command);
        return true;
    }
    // Every expected bar position in the first test is an offset from this origin.
    QPoint BookmarkBarOrigin() override { return QPoint(100, 50); }
    void OnBookmarkBarGone(CBookmarkBarDlg* bar) override { gone = bar; }
};

class BookmarkBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Resources::Instance().Open(Resources::DefaultPath());
        SetDisplayAreaProvider(nullptr);
    }
    // m_bActive is set before Create, so the form, and with it which buttons are shown, is fixed
    // at creation. 180 is the alpha the first test expects back.
    CBookmarkBarDlg* Make(bool active)
    {
        auto* bar = new CBookmarkBarDlg(&host, 180);
        bar->m_bActive = active ? 1 : 0;
        bar->Create(nullptr);
        return bar;
    }
    // Closes the bar as its owner would and lets it delete itself.
    void Close(CBookmarkBarDlg* bar)
    {
        // QPointer turns null once the bar deletes itself, which is what PumpUntil waits for; bar
        // must not be touched after Close.
        QPointer<CBookmarkBarDlg> alive(bar);
        bar->PostMessage(WM_CLOSE);
        EXPECT_TRUE(PumpUntil([&] { return alive.isNull(); }));
        EXPECT_EQ(host.gone, bar);
    }

    FakeHost host;
};

} // namespace

TEST_F(BookmarkBarTest, TheTwoFormsAndWhereTheyStand)
{
    struct Case {
        bool active;
        QRect place;
        std::vector<int> shown;
    };
    // Worked: the inactive bar is 55 wide at x 100 + 384 and the active one is 162 wide at x 100 +
    // 295. Both are 54 high at y 50 + 606.
    const Case cases[] = {
        {false, QRect(100 + 384, 50 + 606, 55, 54), {CBookmarkBarDlg::IDC_BOOKMARK}},
        {true, QRect(100 + 295, 50 + 606, 162, 54), {CBookmarkBarDlg::IDC_HALF_REVERSE, CBookmarkBarDlg::IDC_HALF_FORWARD}},
    };
    for (const Case& c : cases) {
        CBookmarkBarDlg* bar = Make(c.active);
        EXPECT_EQ(bar->geometry(), c.place) << c.active;
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->GetLayeredAlpha(), 180);
        EXPECT_TRUE(bar->HasKeyFilter());
        EXPECT_EQ(bar->GetDragRect(), Rect(0, 0, c.place.width(), 54));
        for (int id : {1011, 1012, 1013, 1014, 1015}) {
            const bool shown = std::find(c.shown.begin(), c.shown.end(), id) != c.shown.end();
            EXPECT_EQ(bar->Button(id).isVisible(), shown) << id << " active " << c.active;
        }
        Close(bar);
    }
    // The first two buttons sit side by side: 1012 starts where 1011 ends, at 17 + 67 = 84.
    CBookmarkBarDlg* bar = Make(true);
    EXPECT_EQ(bar->Button(1011).geometry(), QRect(17, 12, 67, 32));
    EXPECT_EQ(bar->Button(1012).geometry(), QRect(84, 12, 67, 32));
    Close(bar);
}

TEST_F(BookmarkBarTest, HalfSpeedButtonsRunTheirCommandsOnlyInAPlayback)
{
    struct Case {
        bool active, engine;
        std::vector<int> commands;
    };
    // Each case clicks three ids. Only an active bar with an engine yields commands, 10 and 11.
    const Case cases[] = {
        {true, true, {10, 11}},
        {true, false, {}},  // no local playback runs
        {false, true, {}},  // the inactive bar has no half-speed buttons to press
    };
    for (const Case& c : cases) {
        // host is shared across cases, so the engine flag and the recorded commands are reset
        // before each bar is made.
        host.engine = c.engine;
        host.commands.clear();
        CBookmarkBarDlg* bar = Make(c.active);
        for (int id : {1011, 1012, 1013})
            bar->SendMessage(WM_COMMAND, MAKELONG(std::uint16_t(id), std::uint16_t(BN_CLICKED)), 0);
        EXPECT_EQ(host.commands, c.commands) << "active " << c.active << " engine " << c.engine;
        Close(bar);
    }
}
