// The remote time bar as plain state: the view's zooms, the cursor, and the
// bars of a day's spans by channel and kind.
#include "search/SearchDaySpans.h"
#include "SearchRecordsMaker.h"

#include <gtest/gtest.h>

#include <vector>

using searchrec::At;
using searchrec::Span;

namespace {

// 15 March 2024, the page's day (month 0-11, day 0-30).
constexpr int kY = 2024, kM = 2, kD = 14;

// Lays out `spans` for the page's day (kY, kM, kD). The default mask of 0xFFFF chooses channels 0
// to 15.
std::vector<DayView::Bar> Layout(DayView& v, const std::vector<DaySpanRecord>& spans, std::uint32_t mask = 0xFFFF)
{
    return LayoutDaySpans(v, spans.data(), int(spans.size()), mask, kY, kM, kD);
}

} // namespace

TEST(SearchTimeBar, SpansOfTheDay)
{
    // Each case lays out one span in a fresh whole-day view. It lists the bars expected, in order,
    // as channel, kind, x1, x2.
    struct Case {
        const char* what;
        DaySpanRecord span;
        std::uint32_t windowMask;
        std::vector<DayView::Bar> bars;
    };
    // In the whole-day view x 113 is midnight and each pixel is 300 s. 01:30 is 5400 s, so x 131,
    // and 23:00 is x 389. The last second, 86399 s, truncates to 287, so x 400; a span running
    // past midnight stops there. 06:00 is 21600 / 300 = 72, so x 185, and 06:10 is x 187.
    const int x0130 = 113 + 5400 / 300, x2300 = 113 + 82800 / 300, xEnd = 113 + 86399 / 300;
    // A span's first argument holds channel bits in its low 16 bits and per-channel flag bits
    // above them. The second argument holds kind bits, and a bar takes the lowest set kind bit as
    // its kind, so 0x06 gives kind 1.
    const Case cases[] = {
        {"from the previous day", Span(0x1, 0x01, At(2024, 3, 14, 22), At(2024, 3, 15, 1, 30)), 0xFFFF,
         {{0, 0, 113, x0130}}},
        {"into the next day", Span(0x1, 0x01, At(2024, 3, 15, 23), At(2024, 3, 16, 2)), 0xFFFF,
         {{0, 0, x2300, xEnd}}},
        {"the same day of another month is another day",
         Span(0x1, 0x01, At(2024, 2, 15, 10), At(2024, 3, 15, 1, 30)), 0xFFFF, {{0, 0, 113, x0130}}},
        {"ten minutes from 06:00", Span(0x4, 0x01, At(2024, 3, 15, 6), At(2024, 3, 15, 6, 10)), 0xFFFF,
         {{2, 0, 185, 187}}},
        {"no kind bit: no bar", Span(0x1, 0x00, At(2024, 3, 15, 6), At(2024, 3, 15, 7)), 0xFFFF, {}},
        {"the lowest kind bit", Span(0x1, 0x06, At(2024, 3, 15, 6), At(2024, 3, 15, 6, 10)), 0xFFFF,
         {{0, 1, 185, 187}}},
        {"alarm and motion of a flagged channel draw as kind 0",
         Span(0x3 | (0x2u << 16), 0x04, At(2024, 3, 15, 6), At(2024, 3, 15, 6, 10)), 0xFFFF,
         {{0, 2, 185, 187}, {1, 0, 185, 187}}},
        {"a flagged channel keeps kind 4", Span(0x1 | (0x1u << 16), 0x10, At(2024, 3, 15, 6), At(2024, 3, 15, 6, 10)),
         0xFFFF, {{0, 4, 185, 187}}},
        {"a channel not chosen gets no bar", Span(0x5, 0x01, At(2024, 3, 15, 6), At(2024, 3, 15, 6, 10)), 0x4,
         {{2, 0, 185, 187}}},
        {"bits above the kinds are no kind", Span(0x1, 0xC0, At(2024, 3, 15, 6), At(2024, 3, 15, 7)), 0xFFFF, {}},
    };
    // A new view per case makes each layout start from the whole day. The bar count is asserted
    // first so the indexed checks stay inside both vectors.
    for (const Case& c : cases) {
        DayView v;
        const auto bars = Layout(v, {c.span}, c.windowMask);
        ASSERT_EQ(bars.size(), c.bars.size()) << c.what;
        for (std::size_t i = 0; i < bars.size(); ++i) {
            EXPECT_EQ(bars[i].channel, c.bars[i].channel) << c.what;
            EXPECT_EQ(bars[i].kind, c.bars[i].kind) << c.what;
            EXPECT_EQ(bars[i].x1, c.bars[i].x1) << c.what;
            EXPECT_EQ(bars[i].x2, c.bars[i].x2) << c.what;
        }
    }
}

TEST(SearchTimeBar, ARepaintDrawsTheSameBars)
{
    // Row 0: 10:00-11:00 (x 233..245) is listed before 06:00-09:55 (x 185..232):
    // the first bar must not reach back to where the last one ended.
    const std::vector<DaySpanRecord> spans = {Span(0x1, 0x01, At(2024, 3, 15, 10), At(2024, 3, 15, 11)),
                                              Span(0x1, 0x01, At(2024, 3, 15, 6), At(2024, 3, 15, 9, 55))};
    DayView v;
    const auto first = Layout(v, spans);
    // The spans are laid out twice through one view. Both passes must start the 10:00 bar at x
    // 233, since 36000 s / 300 = 120 and 120 + 113 = 233.
    const auto again = Layout(v, spans);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(first[0].x1, 233);
    EXPECT_EQ(again[0].x1, 233);

    // Touching spans in one layout do join.
    const std::vector<DaySpanRecord> touching = {Span(0x1, 0x01, At(2024, 3, 15, 6), At(2024, 3, 15, 9, 55)),
                                                 Span(0x1, 0x01, At(2024, 3, 15, 10), At(2024, 3, 15, 11))};
    // 09:55 ends at 35700 / 300 = 119, so x 232, and 10:00 begins at x 233. Listed in time order,
    // the second bar must start exactly where the first ends.
    const auto joined = Layout(v, touching);
    ASSERT_EQ(joined.size(), 2u);
    EXPECT_EQ(joined[1].x1, joined[0].x2);
}

TEST(SearchTimeBar, CursorZoomAndPlay)
{
    DayView v;
    // (401 - 113) × 300 = 86400 s, so the right end of the day reads as 24:00:00 rather than
    // wrapping to 0.
    v.ClickAt(401);
    EXPECT_EQ(v.Hour(), 24);
    EXPECT_EQ(v.Minute(), 0);
    EXPECT_EQ(v.Second(), 0);

    // A drag from x 150 to x 200 of the whole day.
    ASSERT_TRUE(v.ZoomIn(150, 200));
    // (150 - 113) × 300 = 11100 s and (200 - 113) × 300 = 26100 s. The 15000 s spread over the
    // day's 288 pixels is 52.08, truncated to 52 s a pixel.
    EXPECT_EQ(v.ViewStart(), 11100);
    EXPECT_EQ(v.ViewEnd(), 26100);
    EXPECT_EQ(v.SecPerPixel(), 52);

    // Ten pixels at two seconds a pixel: 288 seconds at one.
    DayView two;
    // One pixel of the day is 300 s, which over 288 pixels truncates to 1 s a pixel. The view is
    // then 288 pixels of 1 s from 0.
    ASSERT_TRUE(two.ZoomIn(113, 114)); // 0 .. 288 at 1 s/px
    ASSERT_TRUE(two.ZoomOut());        // 0 .. 576 at 2 s/px
    ASSERT_EQ(two.SecPerPixel(), 2);
    // Ten pixels at 2 s are only 20 s, fewer than 288. The view therefore cannot shrink below 288
    // s at the floor of 1 s a pixel.
    ASSERT_TRUE(two.ZoomIn(200, 210));
    EXPECT_EQ(two.ViewEnd() - two.ViewStart(), 288);
    EXPECT_EQ(two.SecPerPixel(), 1);
    const int start = two.ViewStart();
    EXPECT_FALSE(two.ZoomIn(150, 300)) << "at one second a pixel a drag changes nothing";
    EXPECT_EQ(two.ViewStart(), start);

    DayView whole;
    // A new view already shows the whole day, so zooming out reports false.
    EXPECT_FALSE(whole.ZoomOut());
    DayView early;
    ASSERT_TRUE(early.ZoomIn(113, 114));
    ASSERT_TRUE(early.ZoomOut());
    ASSERT_EQ(early.ViewEnd(), 576);
    // Each zoom out doubles the width, keeping start 0: 288 s, then 576 s, then 1152 s at 4 s a
    // pixel.
    ASSERT_TRUE(early.ZoomOut());
    EXPECT_EQ(early.ViewStart(), 0);
    EXPECT_EQ(early.ViewEnd(), 1152);
    EXPECT_EQ(early.SecPerPixel(), 4);

    // Play at 13:05:09 of the page's day: kind bits 0, open end.
    DayView play;
    play.SetTime(13, 5, 9);
    // The request takes the cursor time on the page's day, with mask 0x0003 choosing channels 0
    // and 1. At takes month 3 and day 15 where kM and kD count from 0.
    const TimeRangeRequest r = TimeBarPlayRequest(play, kY, kM, kD, 0x0003);
    EXPECT_EQ(r.channelMask, 0x0003u);
    EXPECT_EQ(r.kindBits, 0);
    EXPECT_EQ(r.start, At(2024, 3, 15, 13, 5, 9));
    EXPECT_EQ(r.end, 0u);
}
