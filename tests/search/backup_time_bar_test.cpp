// The backup time bar as plain state: the view's zooms and labels, the two
// cursors with their limits, the bars of a day's spans and the request.
#include "search/SearchDaySpans.h"
#include "search/TimeBarView.h"
#include "SearchRecordsMaker.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using searchrec::At;
using searchrec::Span;

namespace {

// 15 March 2024, the page's day (month 0-11, day 0-30).
constexpr int kY = 2024, kM = 2, kD = 14;

std::array<std::string, 4> Labels(std::initializer_list<const char*> l)
{
    std::array<std::string, 4> out;
    std::size_t i = 0;
    for (const char* s : l)
        out[i++] = s;
    return out;
}

// The view 85800 .. 86400 at 2 s a pixel: a drag, then the wheel to the day's end.
TimeBarView NearTheEnd()
{
    TimeBarView v;
    EXPECT_TRUE(v.ZoomIn(398, 400));
    for (int i = 0; i < 200; ++i)
        v.Scroll(+1);
    return v;
}

} // namespace

TEST(BackupTimeBar, ViewZoomAndLabels)
{
    TimeBarView v;
    EXPECT_TRUE(v.IsWholeDay());
    EXPECT_EQ(v.SecPerPixel(), 300);
    EXPECT_EQ(v.AxisLabels(), Labels({"0", "6", "12", "18"}));
    EXPECT_EQ(TimeBarView::TimeText(v.StartTime()), "00 : 00 : 00");
    EXPECT_EQ(TimeBarView::TimeText(v.EndTime()), "23 : 59 : 59");

    // 113 to 125 of the whole day is the first hour.
    ASSERT_TRUE(v.ZoomIn(113, 125));
    EXPECT_EQ(v.ViewStart(), 0);
    EXPECT_EQ(v.ViewEnd(), 3600);
    EXPECT_EQ(v.SecPerPixel(), 12);
    EXPECT_EQ(v.AxisLabels(), Labels({"0", "0:14:24", "0:28:48", "0:43:12"}));

    // One pixel at one second a pixel zooms no further.
    TimeBarView one;
    ASSERT_TRUE(one.ZoomIn(113, 114));
    ASSERT_EQ(one.SecPerPixel(), 1);
    EXPECT_FALSE(one.ZoomIn(200, 201));

    // Two pixels rightwards at 2 s a pixel near the day's end: 288 s at 1 s
    // a pixel, kept inside the day.
    TimeBarView end = NearTheEnd();
    ASSERT_EQ(end.ViewEnd(), 86400);
    ASSERT_EQ(end.SecPerPixel(), 2);
    ASSERT_TRUE(end.ZoomIn(398, 400));
    EXPECT_EQ(end.ViewStart(), 86112);
    EXPECT_EQ(end.ViewEnd(), 86400);
    EXPECT_EQ(end.SecPerPixel(), 1);

    // The right button on 00:00:00 - 00:04:48.
    ASSERT_TRUE(one.ZoomOut());
    EXPECT_EQ(one.ViewStart(), 0);
    EXPECT_EQ(one.ViewEnd(), 576);
    EXPECT_EQ(one.SecPerPixel(), 2);
}

TEST(BackupTimeBar, Cursors)
{
    struct Step {
        const char* what;
        int active;
        char how;     // 'c' click at a, 'p' pick a:b:c, 'k' arrow a
        int a, b, c;
        bool accepted;
        int start, end; // after the step
    };
    // The whole day at 300 s a pixel.
    const Step steps[] = {
        {"the start to 10:00 by a click", TimeBarView::CURSOR_START, 'c', 233, 0, 0, true, 36000, 86399},
        {"the end to 12:00 by a click", TimeBarView::CURSOR_END, 'c', 257, 0, 0, true, 36000, 43200},
        {"the start past the end", TimeBarView::CURSOR_START, 'c', 258, 0, 0, false, 36000, 43200},
        {"the start onto the end", TimeBarView::CURSOR_START, 'p', 12, 0, 0, true, 43200, 43200},
        {"the same time again", TimeBarView::CURSOR_START, 'p', 12, 0, 0, false, 43200, 43200},
        {"the start back to 10:00:30", TimeBarView::CURSOR_START, 'p', 10, 0, 30, true, 36030, 43200},
        // The end clicked on the start's pixel would lie 30 s before the start.
        {"the end before the start", TimeBarView::CURSOR_END, 'c', 233, 0, 0, false, 36030, 43200},
        {"the end picked before the start", TimeBarView::CURSOR_END, 'p', 10, 0, 0, false, 36030, 43200},
        {"the end a pixel later", TimeBarView::CURSOR_END, 'k', +1, 0, 0, true, 36030, 43500},
        {"the start a pixel earlier", TimeBarView::CURSOR_START, 'k', -1, 0, 0, true, 35730, 43500},
        {"a click outside the area is held inside", TimeBarView::CURSOR_START, 'c', 50, 0, 0, true, 0, 43500},
        {"the start below 0", TimeBarView::CURSOR_START, 'k', -1, 0, 0, false, 0, 43500},
        {"a time the picker cannot give", TimeBarView::CURSOR_END, 'p', 24, 0, 0, false, 0, 43500},
    };
    TimeBarView v;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        v.SetActive(s.active);
        bool ok = false;
        switch (s.how) {
        case 'c': ok = v.ClickCursor(s.a); break;
        case 'p': ok = v.PickCursorTime(s.a, s.b, s.c); break;
        default: ok = v.StepActiveCursor(s.a); break;
        }
        EXPECT_EQ(ok, s.accepted);
        EXPECT_EQ(v.StartTime(), s.start);
        EXPECT_EQ(v.EndTime(), s.end);
    }

    // At 1 s a pixel the right arrow takes 23:59:59 to 24:00:00, no further.
    TimeBarView end = NearTheEnd();
    ASSERT_TRUE(end.ZoomIn(398, 400));
    end.SetActive(TimeBarView::CURSOR_END);
    ASSERT_TRUE(end.StepActiveCursor(+1));
    EXPECT_EQ(TimeBarView::TimeText(end.EndTime()), "24 : 00 : 00");
    EXPECT_FALSE(end.StepActiveCursor(+1));
    EXPECT_EQ(end.EndTime(), 86400);
    EXPECT_EQ(end.EndX(), 401);
    EXPECT_TRUE(TimeBarView::CursorShown(end.EndX()));
    EXPECT_EQ(end.HighlightRight(), 401);
    EXPECT_EQ(end.HighlightLeft(), 113) << "the start lies before the view";
    EXPECT_FALSE(TimeBarView::CursorShown(end.StartX()));

    // The request: the stretch of the page's day, 24:00:00 being the next midnight.
    const TimeRangeRequest r = end.Request(kY, kM, kD, 0x0005);
    EXPECT_EQ(r.channelMask, 0x0005u);
    EXPECT_EQ(r.kindBits, 0x3F);
    EXPECT_EQ(r.start, At(2024, 3, 15));
    EXPECT_EQ(r.end, At(2024, 3, 16));
}

TEST(BackupTimeBar, BarsOfTheDay)
{
    struct Case {
        const char* what;
        std::vector<DaySpanRecord> spans;
        int zoomFrom, zoomTo; // a drag first (0: the whole day)
        std::vector<DayView::Bar> bars;
    };
    const Case cases[] = {
        {"from 23:00 of the day before to 01:00", {Span(0x1, 0x01, At(2024, 3, 14, 23), At(2024, 3, 15, 1))}, 0, 0,
         {{0, 0, 113, 125}}},
        {"the 15th of another month is another day",
         {Span(0x1, 0x01, At(2024, 2, 15, 10), At(2024, 3, 15, 1))}, 0, 0, {{0, 0, 113, 125}}},
        {"kind bits 0x06 on channel 3", {Span(0x4, 0x06, At(2024, 3, 15, 6), At(2024, 3, 15, 6, 10))}, 0, 0,
         {{2, 1, 185, 187}}},
        {"the same with bit 18 of the mask", {Span(0x4 | (1u << 18), 0x06, At(2024, 3, 15, 6), At(2024, 3, 15, 6, 10))},
         0, 0, {{2, 0, 185, 187}}},
        {"adjacent spans join",
         {Span(0x1, 0x01, At(2024, 3, 15, 10), At(2024, 3, 15, 10, 5)),
          Span(0x1, 0x01, At(2024, 3, 15, 10, 10), At(2024, 3, 15, 10, 15))},
         0, 0, {{0, 0, 233, 234}, {0, 0, 234, 236}}},
        {"a span past the view ends at the area's edge",
         {Span(0x2, 0x01, At(2024, 3, 15, 0, 30), At(2024, 3, 15, 2))}, 113, 125, {{1, 0, 263, 401}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimeBarView v;
        if (c.zoomFrom) {
            ASSERT_TRUE(v.ZoomIn(c.zoomFrom, c.zoomTo));
        }
        const auto bars = LayoutDaySpans(v, c.spans.data(), int(c.spans.size()), 0xFFFF, kY, kM, kD);
        ASSERT_EQ(bars.size(), c.bars.size());
        for (std::size_t i = 0; i < bars.size(); ++i) {
            EXPECT_EQ(bars[i].channel, c.bars[i].channel);
            EXPECT_EQ(bars[i].kind, c.bars[i].kind);
            EXPECT_EQ(bars[i].x1, c.bars[i].x1);
            EXPECT_EQ(bars[i].x2, c.bars[i].x2);
        }
    }
}
