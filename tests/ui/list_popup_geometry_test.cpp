/*
 * Checks LayoutListPopup, which turns an item count, a width, a one- or four-column flag, an
 * anchor rect, a press point and the number of available labels into an optional layout. The
 * layout holds the window rect, the list height of 21 per row, the nine frame pieces and one row
 * of rects per item (two caps, a middle and a label). A count outside 1 to the label limit yields
 * no layout. The ListPopupParam overload applies the same limit plus its own text capacity, and
 * its SetItem and Item keep texts within fixed, terminated buffers.
 */
#include "ui/ListPopupGeometry.h"

#include <gtest/gtest.h>

using platform::Rect;

TEST(ListPopupGeometry, OneColumnHangsCentredUnderThePress)
{
    struct Case {
        int count, width;
        Rect anchor;
        QPoint press;
        Rect window;
    };
    // Worked numbers for the first case: x = anchor left 400 + press x 20 - half width 50 + 1 =
    // 371; y = anchor top 300 + press y 5 + 1 = 306; height = 21 * 2 + 10 = 52. For the odd width
    // 151 the half is 75, so x = 0 + 0 - 75 + 1 = -74.
    const Case cases[] = {
        // Two items at width 100: 100 x 52; the left edge is centred on the press point.
        {2, 100, Rect(400, 300, 550, 314), QPoint(20, 5), Rect(400 + 20 - 50 + 1, 306, 371 + 100, 306 + 52)},
        // Three at 180: 180 x 73; pressed at the label's right end, not its centre.
        {3, 180, Rect(10, 20, 160, 34), QPoint(149, 13), Rect(10 + 149 - 90 + 1, 34, 70 + 180, 34 + 73)},
        // An odd width: its half is truncated.
        {1, 151, Rect(0, 0, 10, 10), QPoint(0, 0), Rect(-74, 1, -74 + 151, 1 + 31)},
    };
    for (const Case& c : cases) {
        const auto l = LayoutListPopup(c.count, c.width, false, c.anchor, c.press, 31);
        ASSERT_TRUE(l) << c.count;
        EXPECT_EQ(l->window, c.window) << c.count << " at " << c.width;
        EXPECT_EQ(l->height, 21 * c.count);
        ASSERT_EQ(int(l->rows.size()), c.count);
    }

    const auto l = LayoutListPopup(3, 180, false, Rect(), QPoint(), 31);
    ASSERT_TRUE(l);
    // A 5-pixel border surrounds the 180 x 73 window, so the centre piece runs from 5 to 175
    // across and from 5 to 68 down.
    EXPECT_EQ(l->frame[POPUP_TOP_LEFT], Rect(0, 0, 5, 5));
    EXPECT_EQ(l->frame[POPUP_TOP], Rect(5, 0, 175, 5));
    EXPECT_EQ(l->frame[POPUP_CENTRE], Rect(5, 5, 175, 68));
    EXPECT_EQ(l->frame[POPUP_RIGHT], Rect(175, 5, 180, 68));
    EXPECT_EQ(l->frame[POPUP_BOTTOM_RIGHT], Rect(175, 68, 180, 73));
    const ListPopupRow& r2 = l->rows[2];
    // Row 2 starts at 5 + 2 * 21 = 47 and ends at 68, with caps 5 and 6 wide. Its label starts at
    // 180 / 4 = 45 and is 180 * 5 / 8 = 112 wide after truncation, 4 below the row top and 3 above
    // its bottom.
    EXPECT_EQ(r2.leftCap, Rect(5, 47, 10, 68));
    EXPECT_EQ(r2.middle, Rect(10, 47, 169, 68));
    EXPECT_EQ(r2.rightCap, Rect(169, 47, 175, 68));
    EXPECT_EQ(r2.label, Rect(45, 51, 45 + 112, 65)); // x W/4, width 5W/8
}

TEST(ListPopupGeometry, FourColumnsLeaveARowForAMultipleOfFour)
{
    struct Case {
        int count, rows;
    };
    // Four-column rows come out as count / 4 + 1: 3 gives 1, 4 gives 2, 12 gives 4 and 31 gives 8.
    // An exact multiple of four therefore gets one extra, empty row.
    for (const Case c : {Case{1, 1}, Case{3, 1}, Case{4, 2}, Case{12, 4}, Case{31, 8}}) {
        const auto l = LayoutListPopup(c.count, 213, true, Rect(), QPoint(), 31);
        ASSERT_TRUE(l);
        EXPECT_EQ(l->height, 21 * c.rows) << c.count;
        EXPECT_EQ(l->window.Height(), 21 * c.rows + 10) << c.count;
    }
    // Width 213: columns of (213 - 13) / 4 = 50; item 6 is column 2 of row 1.
    const auto l = LayoutListPopup(12, 213, true, Rect(), QPoint(), 31);
    ASSERT_TRUE(l);
    const ListPopupRow& r = l->rows[6];
    // The column pitch is 51 (a width of 50 plus 1), so column 2 begins at 5 + 2 * 51 = 107, and
    // row 1 starts at 5 + 21 = 26; the label sits 8 in from the column's left and is 34 wide.
    const int x0 = 5 + 2 * 51;
    EXPECT_EQ(r.leftCap, Rect(x0, 26, x0 + 5, 47));
    EXPECT_EQ(r.middle, Rect(x0 + 5, 26, x0 + 44, 47));
    EXPECT_EQ(r.rightCap, Rect(x0 + 44, 26, x0 + 50, 47));
    EXPECT_EQ(r.label, Rect(13 + 2 * 51, 30, 13 + 2 * 51 + 34, 44));
}

TEST(ListPopupGeometry, CountsBeyondTheLabelsOpenNothing)
{
    // Zero, negative and any count above the 31 labels are all refused, including 1 << 30.
    for (int count : {0, -1, 32, 100, 1 << 30})
        EXPECT_FALSE(LayoutListPopup(count, 100, false, Rect(), QPoint(), 31)) << count;
    EXPECT_TRUE(LayoutListPopup(31, 100, false, Rect(), QPoint(), 31));
    EXPECT_TRUE(LayoutListPopup(39, 100, false, Rect(), QPoint(), 39)); // the list picker has 39 labels

    // The struct overload refuses a count above the label limit, and also one above kMaxTexts even
    // when the label limit passed is far larger.
    ListPopupParam p{};
    p.count = 32;
    p.width = 100;
    EXPECT_FALSE(LayoutListPopup(p, false, 31));
    p.count = 200; // more than the block has texts, whatever the pop-up allows
    EXPECT_FALSE(LayoutListPopup(p, false, 1000));
}

TEST(ListPopupGeometry, ItemTextsStayTerminatedAndWhole)
{
    ListPopupParam p{};
    p.SetItem(0, QStringLiteral("24 Hour"));
    // U+00E9 takes two UTF-8 bytes, so 300 of them are cut to 129 characters (258 bytes) with the
    // terminator at byte 258 rather than leaving half a character.
    p.SetItem(1, QString(300, QChar(0x00E9))); // two bytes each: cut before a half character
    // Out-of-range indices on either side are ignored by SetItem, and Item returns an empty string
    // for them.
    p.SetItem(ListPopupParam::kMaxTexts, QStringLiteral("ignored"));
    p.SetItem(-1, QStringLiteral("ignored"));
    EXPECT_EQ(p.Item(0), QStringLiteral("24 Hour"));
    EXPECT_EQ(p.Item(1), QString(129, QChar(0x00E9)));
    EXPECT_EQ(p.items[1][258], 0);
    EXPECT_EQ(p.Item(ListPopupParam::kMaxTexts), QString());
}
