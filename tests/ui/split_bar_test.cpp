// The full-screen layout bar: its placement at the bottom of a rectangle, its
// show and hide timers on a virtual clock, and the commands of its buttons.
#include "platform/Resources.h"
#include "platform/TestUtil.h"
#include "ui/SplitBarDlg.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace platform;

namespace {

// The bar's owner: records the commands the bar posts.
class Owner : public Window {
public:
    std::vector<int> commands;

protected:
    LRESULT OnMessage(unsigned msg, WPARAM w, LPARAM) override
    {
        if (msg == WM_SPLITBAR_COMMAND)
            commands.push_back(int(w));
        return 0;
    }
};

// A clock the test moves by hand; due timers fire in order of their deadlines.
struct VirtualClock {
    unsigned now = 0;
    std::map<unsigned, unsigned> due; // timer id -> deadline
    CSplitBarDlg* bar = nullptr;

    CSplitBarDlg::TimerSource Source()
    {
        return {[this](unsigned id, unsigned ms) { due[id] = now + ms; }, [this](unsigned id) { due.erase(id); }};
    }
    void AdvanceTo(unsigned t)
    {
        for (;;) {
            auto next = due.end();
            for (auto it = due.begin(); it != due.end(); ++it)
                if (it->second <= t && (next == due.end() || it->second < next->second))
                    next = it;
            if (next == due.end())
                break;
            now = next->second;
            bar->OnTimer(next->first); // the bar kills the timer itself
        }
        now = t;
    }
};

class SplitBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Resources::Instance().Open(Resources::DefaultPath());
        owner.resize(800, 600);
        bar = new CSplitBarDlg(&owner);
        clock.bar = bar;
        bar->SetTimerSource(clock.Source());
        bar->Create(&owner);
    }
    void TearDown() override { delete bar; }

    Owner owner;
    VirtualClock clock;
    CSplitBarDlg* bar = nullptr;
};

} // namespace

TEST_F(SplitBarTest, PlacedCentredOnTheBottomEdgeAsATopLevelWindow)
{
    bar->resize(400, 42);
    bar->PlaceAtBottom(0, 0, 1280, 1024, 150);
    EXPECT_EQ(bar->pos(), QPoint(440, 982));
    EXPECT_TRUE(bar->isWindow());
    EXPECT_TRUE(bar->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(bar->GetLayeredAlpha(), 150);
    EXPECT_TRUE(bar->GetStyle() & WS_POPUP);
    EXPECT_FALSE(bar->GetStyle() & WS_CHILD);

    // A rectangle off the origin: x from its left, `top` unused.
    bar->resize(CSplitBarDlg::kWidth, CSplitBarDlg::kHeight);
    bar->PlaceAtBottom(1280, 500, 2304, 1268, 150);
    EXPECT_EQ(bar->pos(), QPoint(1280 + (1024 - 350) / 2, 1268 - 44));
}

TEST_F(SplitBarTest, ShowsAfter100MsAndHidesFourSecondsAfterEachShow)
{
    bar->PlaceAtBottom(0, 0, 1280, 1024, 150);
    clock.AdvanceTo(99);
    EXPECT_FALSE(bar->isVisible());
    clock.AdvanceTo(100);
    EXPECT_TRUE(bar->isVisible());

    // Shown again 3 s later: up until 4 s after that request.
    clock.AdvanceTo(3100);
    bar->ShowBar(true);
    clock.AdvanceTo(7099);
    EXPECT_TRUE(bar->isVisible());
    clock.AdvanceTo(7100);
    EXPECT_FALSE(bar->isVisible());

    // Shown while hidden: 4 s again, then nothing runs any more.
    clock.AdvanceTo(9000);
    bar->ShowBar(true);
    EXPECT_TRUE(bar->isVisible());
    clock.AdvanceTo(12999);
    EXPECT_TRUE(bar->isVisible());
    clock.AdvanceTo(13000);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(clock.due.empty());
}

TEST_F(SplitBarTest, ButtonsReportTheirIdsToTheOwner)
{
    bar->PlaceAtBottom(0, 0, 1280, 1024, 150);
    bar->ShowBar(true);
    for (int i = 0; i < CSplitBarDlg::kButtons; ++i) {
        CImageButton& b = bar->Button(i);
        EXPECT_EQ(b.geometry(), QRect(4 + 34 * i, 4, 34, 34)) << i;
        EXPECT_TRUE(b.HasBitmap()) << i;
        SendClick(&b, QPoint(17, 17));
    }
    PumpUntil([&] { return owner.commands.size() == 10; });
    const std::vector<int> want{400, 401, 402, 403, 404, 405, 406, 407, 408, 409};
    EXPECT_EQ(owner.commands, want);
}
