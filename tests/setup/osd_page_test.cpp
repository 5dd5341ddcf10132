// The on-screen display page: four rows up to firmware 4.3 and seven above
// it, the two switches under the ticked-row rule, list choices, and list
// bytes beyond their lists.
#include "SetupPageRig.h"

#include "setup/SetupOsdDlg.h"
#include "setup/SetupValues.h"

using namespace setuptest;
using O = CSetupOsdDlg;

// Up to 4.3 only value lists 0 and 1 show, and list 1 sits at top 77. From 4.4 all kLists lists
// show and list 1 moves down to 146. List 1's caption always sits one pixel below its value. Row 1
// shows a tick box and row 2 does not.
TEST(OsdPage, LayoutByFirmware)
{
    struct Case {
        int major, minor;
        bool more;
        int list1Top;
    };
    for (const Case& c : {Case{4, 3, false, 77}, Case{4, 4, true, 146}, Case{5, 0, true, 146}}) {
        SCOPED_TRACE(c.major * 10 + c.minor);
        SetupPageRig rig;
        O& page = rig.Open<O>(SetupPageId::Osd, Firmware(c.major, c.minor));
        EXPECT_EQ(page.HasMoreRows(), c.more);
        for (int r = 0; r < O::kLists; ++r)
            EXPECT_EQ(page.ValueLabel(r).isVisibleTo(&page), r < 2 || c.more) << r;
        EXPECT_EQ(page.ValueLabel(1).geometry().top(), c.list1Top);
        EXPECT_EQ(page.Label(O::IDC_CAPTION_LIST1).geometry().top(), c.list1Top + 1);
        EXPECT_TRUE(page.Rows().TickBox(1).isVisibleTo(&page));
        EXPECT_FALSE(page.Rows().TickBox(2).isVisibleTo(&page));
        EXPECT_TRUE(page.Rows().AllCheckButton().isVisibleTo(&page));
        if (!c.more) {
            // Bytes 6536-6538 are neither shown nor written.
            page.ApplyListChoice(2, 1);
            page.ApplyListChoice(4, 0);
            EXPECT_TRUE(rig.Changed().empty());
        }
    }
}

// The two switch rows hold bytes 637 and 638. A click on a ticked row is applied to every ticked
// row. A click on an unticked row is applied to that row alone.
TEST(OsdPage, SwitchesFollowTheTickedRow)
{
    struct Case {
        const char* what;
        std::vector<int> ticked;
        int id;
        std::vector<int> changed;
        int value;
    };
    const Case cases[] = {
        {"both ticked, On of row 2", {0, 1}, O::IDC_ON0 + 1, {637, 638}, 1},
        {"only row 2 ticked", {1}, O::IDC_ON0 + 1, {638}, 1},
        {"row 1 unticked, Off", {1}, O::IDC_OFF0, {637}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetupPageRig rig;
        // 2 is neither On (1) nor Off (0), yet the page opens without writing it.
        rig.Put(637, 2);
        O& page = rig.Open<O>(SetupPageId::Osd);
        EXPECT_EQ(page.OffButton(0).GetState(), 1) << "2 shows as Off";
        EXPECT_EQ(page.OnButton(0).GetState(), 0);
        for (int r : c.ticked)
            page.Rows().SetTicked(r, true);
        SetupPageRig::Click(page, c.id);
        EXPECT_EQ(rig.Changed(), c.changed);
        for (int offset : c.changed) {
            EXPECT_EQ(rig.At(offset), c.value);
            // offset - 637 turns a byte back into its switch row.
            EXPECT_EQ(page.OnButton(offset - 637).GetState(), c.value);
        }
    }
}

// Each list byte is set to 9, past every list. The label then shows kUnknown, and the byte stays
// unchanged until a choice is made. The choice's index is stored as the byte, so row 0 choosing
// item 2 stores 2 and shows "10 " followed by the unit. Count and width describe the pop-up each
// row opens.
TEST(OsdPage, ListsAndBytesBeyondThem)
{
    struct Case {
        int row, offset, count, width, item;
        QString text;
    };
    const Case cases[] = {
        {0, 636, 4, 160, 2, "10 " + Res(5341)},
        {1, 639, 7, 60, 6, "6"},
        {2, 6536, 4, 160, 1, "5" + Res(5341)},
        {3, 6537, 2, 100, 1, "5" + Res(5351)},
        {4, 6538, 2, 100, 0, "1" + Res(5351)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        SetupPageRig rig;
        rig.Put(c.offset, 9); // beyond every list
        O& page = rig.Open<O>(SetupPageId::Osd);
        EXPECT_EQ(page.ValueLabel(c.row).GetWindowText(), setupvalue::kUnknown);
        // Clicking the value label's own control id opens that row's list.
        SetupPageRig::Click(page, page.ValueLabel(c.row).GetDlgCtrlID());
        ASSERT_NE(rig.frame->ListPopup(), nullptr);
        EXPECT_EQ(rig.frame->ListPopup()->Count(), c.count);
        EXPECT_EQ(rig.frame->ListPopup()->width(), c.width);
        EXPECT_TRUE(rig.Changed().empty()) << "kept until a choice is made";
        ASSERT_TRUE(rig.Choose(c.item));
        EXPECT_EQ(rig.Changed(), std::vector<int>{c.offset});
        EXPECT_EQ(rig.At(c.offset), c.item);
        EXPECT_EQ(page.ValueLabel(c.row).GetWindowText(), c.text);
    }
}
