// The remote setup window's pure rules: which menu buttons show where, the
// page table, the pop-ups' geometry and clamps, and the ticked-row rule.
#include "setup/SetupMenuLayout.h"
#include "setup/SetupPage.h"
#include "setup/SetupPageTable.h"
#include "setup/SetupPopupLayout.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

using platform::Rect;

namespace {

// The shown buttons of a menu as id -> slot.
std::map<int, int> Shown(SetupMenuId menu, const SetupProduct& p)
{
    // Buttons with a negative slot are left out, so the map holds only the placed buttons.
    // Comparing whole maps makes an extra, a missing or a moved button fail alike.
    std::map<int, int> out;
    for (const SetupMenuButton& b : SetupMenuButtons(menu, p))
        if (b.slot >= 0)
            out[b.id] = b.slot;
    return out;
}

// Only the five fields the menu rules read are set here; every other SetupProduct field keeps its
// default.
SetupProduct Product(int subMajor, bool sub52, bool sub6, int fwMajor, int fwMinor)
{
    SetupProduct p;
    p.subMajor = subMajor;
    p.sub52 = sub52;
    p.subProduct6 = sub6;
    p.fwMajor = fwMajor;
    p.fwMinor = fwMinor;
    return p;
}

} // namespace

// Going from firmware 4.6 to 4.7 adds 458 at slot 8 and pushes 459 to slot 9. Sub52 puts 460 at
// slot 4 in place of 454 and 455, and 456 onward move up one slot. With major 5 and minor 0, the
// firmware still counts as above 4.6, so the major number is compared first.
TEST(SetupMenuLayout, SystemMenuOrderFollowsSub52AndFirmware)
{
    struct Case {
        const char* what;
        SetupProduct product;
        std::map<int, int> shown;
    };
    // Each expected map lists the slots as they come out, so one missing button moves every later
    // slot down by one.
    const Case cases[] = {
        {"plain, fw 4.6", Product(1, false, false, 4, 6),
         {{450, 0}, {451, 1}, {452, 2}, {453, 3}, {454, 4}, {455, 5}, {456, 6}, {457, 7}, {459, 8}}},
        {"plain, fw 4.7", Product(1, false, false, 4, 7),
         {{450, 0}, {451, 1}, {452, 2}, {453, 3}, {454, 4}, {455, 5}, {456, 6}, {457, 7}, {458, 8}, {459, 9}}},
        {"Sub52, fw 4.7", Product(5, true, false, 4, 7),
         {{450, 0}, {451, 1}, {452, 2}, {453, 3}, {460, 4}, {456, 5}, {457, 6}, {458, 7}, {459, 8}}},
        {"Sub52, fw 4.6", Product(5, true, false, 4, 6),
         {{450, 0}, {451, 1}, {452, 2}, {453, 3}, {460, 4}, {456, 5}, {457, 6}, {459, 7}}},
        {"fw 5.0 is above 4.6", Product(1, false, false, 5, 0),
         {{450, 0}, {451, 1}, {452, 2}, {453, 3}, {454, 4}, {455, 5}, {456, 6}, {457, 7}, {458, 8}, {459, 9}}},
    };
    // The case's text is streamed with a failure, so a bad row names its product.
    for (const Case& c : cases)
        EXPECT_EQ(Shown(SetupMenuId::System, c.product), c.shown) << c.what;

    // The serial button has a caption of its own; 459 changes its text on sub-products 5 and 6.
    for (const SetupMenuButton& b : SetupMenuButtons(SetupMenuId::System, Product(5, true, false, 4, 7))) {
        // The Sub52 product has 460, and its text comes from the literal rather than from a
        // caption id.
        if (b.id == 460) {
            EXPECT_STREQ(b.literal, "Serial Setup");
        }
        // On the Sub52 product, 459 carries a different caption id than on the plain product
        // checked below.
        if (b.id == 459) {
            EXPECT_EQ(b.caption, 6093u);
        }
    }
    // A plain product with the same firmware keeps the other caption id for 459.
    for (const SetupMenuButton& b : SetupMenuButtons(SetupMenuId::System, Product(1, false, false, 4, 7))) {
        if (b.id == 459) {
            EXPECT_EQ(b.caption, 5834u);
        }
    }
}

// On sub-products 3 and 4, the Rec menu stops at five buttons. On 0, 1, 5 and 6 it has seven, with
// 456 and 457 in slots 5 and 6. Which page 454 opens also depends on the sub-product.
TEST(SetupMenuLayout, RecAndDisplayMenusBySubProduct)
{
    for (int sub : {3, 4}) {
        EXPECT_EQ(Shown(SetupMenuId::Rec, Product(sub, false, false, 4, 7)),
                  (std::map<int, int>{{450, 0}, {451, 1}, {452, 2}, {453, 3}, {454, 4}}))
            << sub;
        // On sub-products 3 and 4, 454 leads to the weekly schedule page and 451 uses its own
        // caption id.
        for (const SetupMenuButton& b : SetupMenuButtons(SetupMenuId::Rec, Product(sub, false, false, 4, 7))) {
            if (b.id == 454) {
                EXPECT_EQ(b.page, SetupPageId::WeekSchedule) << "the fifth button opens the weekly schedule";
            }
            if (b.id == 451) {
                EXPECT_EQ(b.caption, 6050u);
            }
        }
    }
    // The sub6 flag is set only when the number is 6, so the product stays consistent with itself.
    for (int sub : {0, 1, 5, 6}) {
        EXPECT_EQ(Shown(SetupMenuId::Rec, Product(sub, false, sub == 6, 4, 7)),
                  (std::map<int, int>{{450, 0}, {451, 1}, {452, 2}, {453, 3}, {454, 4}, {456, 5}, {457, 6}}))
            << sub;
        // Here the page check uses the sub6 flag cleared for every sub value, including 6.
        for (const SetupMenuButton& b : SetupMenuButtons(SetupMenuId::Rec, Product(sub, false, false, 4, 7))) {
            if (b.id == 454) {
                EXPECT_EQ(b.page, SetupPageId::RecSchedule);
            }
        }
    }

    // With the sub-product 6 flag set, the Display menu has six buttons in slots 0 to 5.
    EXPECT_EQ(Shown(SetupMenuId::Display, Product(6, false, true, 4, 7)),
              (std::map<int, int>{{450, 0}, {451, 1}, {452, 2}, {453, 3}, {454, 4}, {455, 5}}));
    // The same number 6 with the flag cleared drops 455, so that button depends on the flag and
    // not on subMajor.
    EXPECT_EQ(Shown(SetupMenuId::Display, Product(6, false, false, 4, 7)).count(455), 0u)
        << "the camera information page follows the frame's flag, not the number";
    // The Event menu keeps four buttons even with every flag set and firmware 9.9.
    EXPECT_EQ(Shown(SetupMenuId::Event, Product(3, true, true, 9, 9)),
              (std::map<int, int>{{450, 0}, {451, 1}, {452, 2}, {453, 3}}));
    // Slot 0 spans 1 to 36 and slot 8 spans 321 to 356. That gives a 40-pixel pitch ((321 - 1) /
    // 8) with each button 35 high.
    EXPECT_EQ(SetupMenuSlotRect(0), Rect(2, 1, 172, 36));
    EXPECT_EQ(SetupMenuSlotRect(8), Rect(2, 321, 172, 356));
}

// Each page id indexes its own row, and the row's slot echoes that index.
TEST(SetupPageTable, OneRowPerPageClassWithItsArguments)
{
    std::set<int> templates;
    std::set<std::string> classes;
    // Thirty-eight distinct template ids and class names over 38 rows means no two pages share
    // either one.
    for (int i = 0; i < kSetupPageCount; ++i) {
        const SetupPageEntry& e = SetupPageInfo(SetupPageId(i));
        EXPECT_EQ(int(e.slot), i);
        templates.insert(e.templateId);
        classes.insert(e.className);
    }
    // The count is fixed, so adding a page must also update these three expectations.
    EXPECT_EQ(kSetupPageCount, 38);
    EXPECT_EQ(templates.size(), 38u);
    EXPECT_EQ(classes.size(), 38u);
    EXPECT_EQ(SetupPageInfo(SetupPageId::Covert).templateId, 156);
    EXPECT_EQ(SetupPageInfo(SetupPageId::Account).args, SetupPageArgKind::KindAndAccount);
    EXPECT_EQ(SetupPageInfo(SetupPageId::LiveChannel).args, SetupPageArgKind::Account);
    EXPECT_EQ(SetupPageInfo(SetupPageId::EmailSchedule).args, SetupPageArgKind::EmailMode);
    // The table's own maker for Covert is present; the swap below relies on it.
    EXPECT_NE(SetupPageMaker(SetupPageId::Covert), nullptr);

    // Every page a menu button opens has a row (the menus never name a slot out of the table).
    for (int m = 0; m < kSetupMenuCount; ++m)
        for (const SetupMenuButton& b : SetupMenuButtons(SetupMenuId(m), Product(3, true, true, 5, 0)))
            EXPECT_LT(int(b.page), kSetupPageCount);

    // A maker put in a slot's place is handed back when replaced again.
    const SetupPageFactory before = ReplaceSetupPageMaker(SetupPageId::Smart, SetupPageMaker(SetupPageId::Covert));
    // After the swap, Smart builds with Covert's maker.
    EXPECT_EQ(SetupPageMaker(SetupPageId::Smart), SetupPageMaker(SetupPageId::Covert));
    // ReplaceSetupPageMaker returns the maker that was in the slot before, so putting back the
    // saved one hands Covert's maker out again.
    EXPECT_EQ(ReplaceSetupPageMaker(SetupPageId::Smart, before), SetupPageMaker(SetupPageId::Covert));
    EXPECT_EQ(SetupPageMaker(SetupPageId::Smart), before);
    // Count lies one past the last page and has no maker.
    EXPECT_EQ(SetupPageMaker(SetupPageId::Count), nullptr);
}

// The window's left edge is the press rectangle's left plus the click x, minus half the width,
// plus one: 500 + 60 - 90 + 1 = 471. Its top is the rectangle's top plus the click y plus one: 300
// + 7 + 1 = 308.
TEST(SetupPopupLayout, ListHangsUnderThePressInOneOrFourColumns)
{
    ListPopupParam p{};
    p.count = 2;
    p.width = 180;
    p.rect[0] = 500;
    p.rect[1] = 300;
    p.rect[2] = 537;
    p.rect[3] = 314;
    p.click[0] = 60;
    p.click[1] = 7;
    // Single column: two items are 21 high each plus a 10-pixel frame, giving 52.
    const ListPopupLayout one = LayoutSetupListPopup(p, false);
    // The right edge is the left plus the requested width, so a window may run past its parent.
    EXPECT_EQ(one.window, Rect(471, 308, 471 + 180, 308 + 52));

    // Four columns take exactly ceil(count / 4) rows: 10 items, three rows, 73 high.
    struct Case {
        int count, height;
    };
    // The height is 21 per row plus 10. For example, 31 items make 8 rows, and 21 * 8 + 10 = 178.
    for (const Case c : {Case{10, 73}, Case{8, 52}, Case{1, 31}, Case{31, 178}}) {
        p.count = c.count;
        const ListPopupLayout grid = LayoutSetupListPopup(p, true);
        EXPECT_EQ(grid.window.Height(), c.height) << c.count;
    }
    p.count = 10;
    const ListPopupLayout grid = LayoutSetupListPopup(p, true);
    ASSERT_EQ(grid.rows.size(), 10u);
    // Four columns share the width minus 13, and integer division drops the remainder: 167 / 4 =
    // 41.
    const int w = (180 - 13) / 4; // 41
    // Item 9 sits in row 9 / 4 = 2 and column 9 % 4 = 1. Its column starts at 42, so the cap spans
    // 47 to 52. The row's top is 5 + 21 * 2 = 47.
    EXPECT_EQ(grid.rows[9].leftCap, Rect((w + 1) + 5, 47, (w + 1) + 10, 68)) << "item 9: column 1 of row 2";
    EXPECT_EQ(grid.rows[9].label, Rect((w + 1) + 13, 51, (w + 1) + 13 + w - 16, 65));
}

// Stored counts are clamped to 0..100 and shown counts to 0..31, including both int32 extremes.
TEST(SetupPopupLayout, ListCountsFromPagesAreClamped)
{
    struct Case {
        std::int32_t count;
        int stored, shown;
    };
    const Case cases[] = {
        {-5, 0, 0}, {0, 0, 0}, {1, 1, 1}, {31, 31, 31}, {32, 32, 31}, {100, 100, 31}, {101, 100, 31},
        {INT32_MIN, 0, 0}, {INT32_MAX, 100, 31},
    };
    // The layout takes the raw count and must clamp it the same way ShownListCount does.
    for (const Case& c : cases) {
        EXPECT_EQ(StoredListCount(c.count), c.stored) << c.count;
        EXPECT_EQ(ShownListCount(c.count), c.shown) << c.count;
        ListPopupParam p{};
        p.count = c.count;
        p.width = 100;
        // No item to show: the frame alone, 10 high.
        const ListPopupLayout l = LayoutSetupListPopup(p, false);
        EXPECT_EQ(int(l.rows.size()), c.shown) << c.count;
        // A count of 0 or less still gives a 10-high window, the frame alone.
        EXPECT_EQ(l.window.Height(), 21 * c.shown + 10) << c.count;
    }
}

// The values are read in this order: position, then minimum, then maximum. The window follows the
// list pop-up's placement rule, centred on the press.
TEST(SetupPopupLayout, SliderRowsInSingleAndTimeMode)
{
    SliderPopupParam p;
    p.count = 1;
    p.values[0] = 5;
    p.values[1] = 1;
    p.values[2] = 999;
    p.width = 330;
    p.rect[0] = 100;
    p.rect[1] = 50;
    p.click[0] = 10;
    p.click[1] = 3;
    // Single mode puts one row under one pair of minus and plus buttons.
    SliderPopupLayout single = LayoutSliderPopup(p, false);
    // 100 + 10 - 330 / 2 + 1 gives -54, so the window starts left of the press rectangle's origin.
    // The top is 50 + 3 + 1 = 54.
    EXPECT_EQ(single.window, Rect(100 + 10 - 165 + 1, 54, 100 + 10 - 165 + 1 + 330, 54 + 31));
    ASSERT_EQ(single.rows.size(), 1u);
    // The slider and the value rectangles are fixed offsets that do not scale with the width.
    EXPECT_EQ(single.rows[0].slider, Rect(40, 10, 230, 19));
    EXPECT_EQ(single.rows[0].value, Rect(278, 9, 315, 23));
    EXPECT_EQ(single.rows[0].minimum, 1);
    EXPECT_EQ(single.rows[0].maximum, 999);
    EXPECT_EQ(single.rows[0].position, 5);
    ASSERT_EQ(single.rows[0].bars.size(), 1u);
    EXPECT_EQ(single.rows[0].bars[0][2], Rect(330 - 11, 5, 330 - 5, 26));
    EXPECT_EQ(single.minus, Rect(20, 9, 40, 23));
    EXPECT_EQ(single.plus, Rect(243, 9, 263, 23));

    // Time mode takes two rows of hours and minutes.
    p.count = 2;
    p.values[0] = 7;
    p.values[1] = 30;
    p.values[2] = 15;
    p.width = 358;
    // In time mode the given values[2] of 15 is not used as the maximum.
    SliderPopupLayout time = LayoutSliderPopup(p, true);
    ASSERT_EQ(time.rows.size(), 2u);
    EXPECT_EQ(time.window.Height(), 52);
    // The hour row ends at 23 and the minute row at 59, whatever the maximum in values says.
    EXPECT_EQ(time.rows[0].maximum, 23);
    EXPECT_EQ(time.rows[1].maximum, 59);
    EXPECT_EQ(time.rows[1].slider, Rect(110, 31, 300, 40));
    EXPECT_EQ(time.rows[1].value, Rect(313, 30, 345, 44));
    EXPECT_EQ(time.rows[1].caption, Rect(18, 30, 62, 44));
    ASSERT_EQ(time.rows[1].bars.size(), 2u);
    EXPECT_EQ(time.rows[1].bars[0][0], Rect(5, 26, 10, 47));
    EXPECT_EQ(time.rows[1].bars[0][2], Rect(65, 26, 71, 47));
    EXPECT_EQ(time.rows[1].bars[1][0], Rect(73, 26, 78, 47));
    EXPECT_EQ(time.rows[1].bars[1][2], Rect(358 - 11, 26, 358 - 5, 47));
    // Time mode has no minus button, so its rectangle is empty.
    EXPECT_TRUE(time.minus.IsEmpty());

    // For the counts tried, a count below 1 becomes 1 and both 4 and 1000 become 3.
    for (std::int32_t count : {-1, 0, 4, 1000})
        EXPECT_EQ(LayoutSliderPopup(SliderPopupParam{count, {}, {}, {}, 100}, true).count, count < 1 ? 1 : 3);
}

// The pressed row comes first. If it is ticked, the other ticked rows below the channel count
// follow in ascending order. An unticked row stands alone, and a row outside 0..channels-1 gives
// nothing.
TEST(SetupChannelRowsRule, TickedRowsFollowATickedRow)
{
    struct Case {
        const char* what;
        int row;
        std::vector<bool> ticked;
        int channels;
        std::vector<int> rows;
    };
    const std::vector<bool> oneAndThree = {true, false, true, false};
    // In the fourth case, row 4 is ticked but lies at the channel count, so it is dropped.
    const Case cases[] = {
        {"unticked row alone", 1, oneAndThree, 4, {1}},
        {"ticked row takes the other ticked", 0, oneAndThree, 4, {0, 2}},
        {"ticked row 3 takes row 1", 2, oneAndThree, 4, {2, 0}},
        {"a ticked row past the channels is left alone", 0, {true, false, true, false, true}, 4, {0, 2}},
        {"a row past the channels takes nothing", 5, std::vector<bool>(16, true), 4, {}},
        {"negative row", -1, oneAndThree, 4, {}},
        {"all sixteen", 15, std::vector<bool>(16, true), 16, {15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
    };
    // Order matters: the result is compared as a vector, not as a set.
    for (const Case& c : cases)
        EXPECT_EQ(TickedRowTargets(c.row, c.ticked, c.channels), c.rows) << c.what;
}
