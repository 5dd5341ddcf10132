// The day page's time bar as plain state: zoom, scroll, the chosen time, the
// axis texts, the cursor and highlight, and where the bars go.
#include "local/LocalDayView.h"
#include "support/LocalSearchSets.h"

#include <gtest/gtest.h>

#include <functional>

using searchsets::At;

namespace {

// Maps a second of the day to its column the way the view draws it: kBarLeft plus the seconds
// since the view start, divided by the seconds per pixel and truncated. On the whole day at 300
// s/px, 22:00 (79200 s) gives kBarLeft + 264.
int X(const LocalDayView& v, int t) { return LocalDayView::kBarLeft + (t - v.ViewStart()) / v.SecPerPixel(); }

// A view reached by drags from the whole day.
LocalDayView Zoomed(std::initializer_list<std::pair<int, int>> drags)
{
    LocalDayView v;
    // Each drag is applied to the view the previous one left, so later pixel pairs are read at the
    // zoom the earlier ones set. The result of ZoomIn is dropped, so a drag that does not zoom
    // passes unnoticed here.
    for (auto [a, b] : drags)
        v.ZoomIn(a, b);
    return v;
}

} // namespace

// The whole day spans 288 columns at 300 s/px, from 113 to 401. A click on 401 therefore reads 288
// × 300 = 86400, and a click left of 113 is taken as the first column.
TEST(DayView, ClicksArrowsAndTheEndsOfTheDay)
{
    LocalDayView v;
    v.ClickAt(401); // the last column of the whole day
    EXPECT_EQ(v.TimeOfDay(), 86400);
    EXPECT_EQ(v.Hour(), 24);
    v.StepTime(+1);
    EXPECT_EQ(v.TimeOfDay(), 86400) << "the right arrow stops at 24:00:00";
    v.ClickAt(50); // left of the bar area: its first column
    EXPECT_EQ(v.TimeOfDay(), 0);
    v.StepTime(-1);
    EXPECT_EQ(v.TimeOfDay(), 0);
    v.StepTime(+1);
    v.StepTime(+1);
    EXPECT_EQ(v.TimeOfDay(), 600) << "300 seconds a pixel: five minutes a press";
    EXPECT_EQ(v.ViewStart(), 0) << "the view does not follow the time";
}

// Each case builds a fresh view, applies one drag, and checks both whether ZoomIn reports a change
// and the view it leaves. In the first case the drag 113 to 149 covers 36 columns × 300 s = 10800
// s. Spread over 288 columns that is 37.5 s/px, expected as 37 while the end stays at 10800.
TEST(DayView, ZoomTable)
{
    struct Case {
        const char* what;
        std::function<LocalDayView()> make;
        std::pair<int, int> drag;
        bool changes;
        int start, end, spp;
    };
    // The starting view {250, 252} begins at (250 − 113) × 300 = 41100 at 2 s/px. The reversed
    // drag 338 to 113 is then 225 columns × 2 = 450 s, ending at 41550. Being shorter than 288 × 2
    // = 576 s, it widens to the left and keeps that end. The last two cases show that 288 s at 1
    // s/px is the narrowest view.
    const Case cases[] = {
        {"3 hours from the whole day", [] { return LocalDayView(); }, {113, 149}, true, 0, 10800, 37},
        {"450 seconds at 2 s/px widens to 576 to the right", [] { return Zoomed({{113, 115}}); }, {113, 338}, true,
         0, 576, 2},
        {"450 seconds dragged to the left keeps its right end", [] { return Zoomed({{250, 252}}); }, {338, 113},
         true, 41550 - 576, 41550, 2},
        {"a short drag near the end of the day stays inside it", [] { return Zoomed({{393, 401}}); }, {400, 401},
         true, 86112, 86400, 1},
        {"a short drag to the left near midnight starts at 0", [] { return Zoomed({{113, 121}}); }, {114, 113}, true,
         0, 288, 1},
        {"a view of 288 seconds does not zoom", [] { return Zoomed({{113, 114}}); }, {120, 200}, false, 0, 288, 1},
    };
    for (const Case& c : cases) {
        LocalDayView v = c.make();
        EXPECT_EQ(v.ZoomIn(c.drag.first, c.drag.second), c.changes) << c.what;
        EXPECT_EQ(v.ViewStart(), c.start) << c.what;
        EXPECT_EQ(v.ViewEnd(), c.end) << c.what;
        EXPECT_EQ(v.SecPerPixel(), c.spp) << c.what;
    }
}

TEST(DayView, ZoomOutAndScrollKeepInsideTheDay)
{
    LocalDayView whole;
    EXPECT_FALSE(whole.ZoomOut());

    // 12:00:00 to 12:04:48 at one second a pixel.
    LocalDayView v = Zoomed({{257, 258}});
    // {257, 258} starts at (257 − 113) × 300 = 43200. That one column of 300 s yields 1 s/px, so
    // the view holds 288 s.
    ASSERT_EQ(v.ViewStart(), 43200);
    ASSERT_EQ(v.ViewEnd(), 43488);
    // Zooming out doubles the span around its centre: 43344 ± 288 gives 43056 to 43632 at 2 s/px.
    EXPECT_TRUE(v.ZoomOut());
    EXPECT_EQ(v.ViewStart(), 43056); // 11:57:36
    EXPECT_EQ(v.ViewEnd(), 43632);   // 12:07:12
    EXPECT_EQ(v.SecPerPixel(), 2);

    LocalDayView early = Zoomed({{113, 121}, {114, 113}}); // 0 .. 288
    // The same doubling around 144 would start at −144, so the view is pushed right to 0 .. 576
    // instead.
    EXPECT_TRUE(early.ZoomOut());
    EXPECT_EQ(early.ViewStart(), 0);
    EXPECT_EQ(early.ViewEnd(), 576);
    early.Scroll(-1);
    EXPECT_EQ(early.ViewStart(), 0) << "the wheel stops at 0";
    // One wheel step moves the view by one column, which is 2 s here.
    early.Scroll(+1);
    EXPECT_EQ(early.ViewStart(), 2);
    EXPECT_EQ(early.ViewEnd(), 578);

    LocalDayView late = Zoomed({{393, 401}, {400, 401}}); // 86112 .. 86400
    // This view already ends at 86400, so the step is refused instead of shortening the view.
    late.Scroll(+1);
    EXPECT_EQ(late.ViewEnd(), 86400) << "the wheel stops at the end of the day";
    EXPECT_EQ(late.ViewStart(), 86112);
}

TEST(DayView, AxisLabels)
{
    LocalDayView whole;
    // Four labels are placed at quarters of the span: 86400 / 4 puts them 6 hours apart, and a
    // whole hour is written as the hour alone.
    EXPECT_EQ(whole.AxisLabels(), (std::array<std::string, 4>{"0", "6", "12", "18"}));
    LocalDayView noon = Zoomed({{257, 258}});
    // Quarters of 288 s are 72 s apart, giving 12:01:12, 12:02:24 and 12:03:36, with minutes and
    // seconds not zero-padded.
    EXPECT_EQ(noon.AxisLabels(), (std::array<std::string, 4>{"12", "12:1:12", "12:2:24", "12:3:36"}));
}

TEST(DayView, CursorAndHighlight)
{
    LocalDayView v = Zoomed({{257, 258}}); // 12:00:00 .. 12:04:48
    // 11:00 lies before the 12:00 view start, so no cursor is drawn and the highlight begins at
    // the bar's left edge.
    v.SetTime(11, 0, 0);
    EXPECT_FALSE(v.CursorVisible());
    EXPECT_EQ(v.HighlightLeft(), LocalDayView::kBarLeft) << "earlier than the view: all highlighted";
    v.SetTime(13, 0, 0);
    EXPECT_FALSE(v.CursorVisible());
    EXPECT_EQ(v.HighlightLeft(), LocalDayView::kBarRight) << "later than the view: nothing";
    v.SetTime(12, 1, 0);
    EXPECT_TRUE(v.CursorVisible());
    // At 1 s/px, a time 60 s after the view start sits 60 columns to the right of 113.
    EXPECT_EQ(v.CursorX(), 113 + 60);
    EXPECT_EQ(v.HighlightLeft(), 113 + 60);
}

TEST(DayView, BarsOfADay)
{
    // Month and day are passed counting from 0, so 2 and 14 name 15 March, and d + 1 below names
    // the 16th.
    const int y = 2024, m = 2, d = 14; // 15 March 2024
    LocalDayNode late{0x1, 0, At(2024, 3, 15, 22), At(2024, 3, 16, 2), nullptr};
    LocalDayView v;
    auto bars = v.LayoutBars(&late, y, m, d);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].x1, X(v, 22 * 3600));
    // With integer division, 86399 / 300 is 287, so the bar ends at column 400, one short of the
    // 24:00 column at 401.
    EXPECT_EQ(bars[0].x2, X(v, 86399)) << "a segment into the next day ends at 23:59:59";

    LocalDayView next;
    bars = next.LayoutBars(&late, y, m, d + 1);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].x1, 113);
    EXPECT_EQ(bars[0].x2, X(next, 2 * 3600));

    // A month-long segment shown on the same day of the next month covers the whole day.
    LocalDayNode month{0x1, 0, At(2024, 3, 15, 10), At(2024, 4, 15, 11), nullptr};
    LocalDayView other;
    // (2024, 3, 14) is 15 April, the segment's last day, so its bar runs from the day's first
    // column to 11:00.
    bars = other.LayoutBars(&month, 2024, 3, 14);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].x1, 113);
    EXPECT_EQ(bars[0].x2, X(other, 11 * 3600));

    // Shorter than a pixel: one pixel. A one-pixel gap in the row: touching.
    LocalDayNode b{0x2, 1, At(2024, 3, 15, 1, 0, 0) + 600, At(2024, 3, 15, 1, 0, 0) + 600, nullptr};
    // a starts at 01:00 (column 113 + 12 = 125) and lasts 10 s, so it gets the single column up to
    // 126. b starts 600 s later, at column 127. That leaves one empty column, which the layout
    // closes by starting b at 126.
    LocalDayNode a{0x2, 1, At(2024, 3, 15, 1, 0, 0), At(2024, 3, 15, 1, 0, 0) + 10, &b};
    LocalDayView gaps;
    bars = gaps.LayoutBars(&a, y, m, d);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].channel, 1);
    EXPECT_EQ(bars[0].x2 - bars[0].x1, 1);
    EXPECT_EQ(bars[1].x1, bars[0].x2) << "the second bar reaches back to the first";
}

TEST(DayView, BarKinds)
{
    struct Case {
        const char* what;
        LocalDayNode node;
        int channel;
        int kind;
    };
    // Each node's first word holds a value shifted above bit 16 next to 0x3. BarKind receives the
    // node and a channel number, and the table records which pairs draw as kind 0.
    LocalDayNode motionAlt{0x3 | (0x2u << 16), 1, 0, 0, nullptr};
    LocalDayNode alarmAlt{0x3 | (0x1u << 16), 2, 0, 0, nullptr};
    LocalDayNode audioAlt{0x3 | (0x2u << 16), 4, 0, 0, nullptr};
    LocalDayNode fiveAlt{0x3 | (0x2u << 16), 5, 0, 0, nullptr};
    LocalDayNode big{0x1, 9, 0, 0, nullptr};
    const Case cases[] = {
        {"motion, plain channel", motionAlt, 0, 1},
        {"motion, alternate channel drawn as kind 0", motionAlt, 1, 0},
        {"alarm, alternate channel drawn as kind 0", alarmAlt, 0, 0},
        {"alarm, plain channel", alarmAlt, 1, 2},
        {"audio keeps its colour on an alternate channel", audioAlt, 1, 4},
        {"kind 5 keeps its colour on an alternate channel", fiveAlt, 1, 5},
        {"kind above 5", big, 0, 0},
    };
    // BarKind is static, so no view state enters its result.
    for (const Case& c : cases)
        EXPECT_EQ(LocalDayView::BarKind(c.node, c.channel), c.kind) << c.what;
}
