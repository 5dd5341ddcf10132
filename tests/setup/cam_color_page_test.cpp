// The camera colour page: one attribute at a time, sliders that write their
// row and the other ticked rows, Reset of the ticked rows, received values
// beyond the range.
#include "SetupPageRig.h"

#include "setup/SetupCamColorDlg.h"

using namespace setuptest;

TEST(CamColorPage, ASliderWritesItsRowAndTheOtherTickedRows)
{
    struct Case {
        const char* what;
        int attribute;
        std::vector<int> ticked; // rows, 0-based
        int moved;               // the row whose slider moves (-1: Reset)
        int value;
        std::vector<int> changed;
    };
    // Attribute a's bytes start at 8 + 16 × a, one byte per row. So saturation row 2 is 24 + 2 =
    // 26, brightness rows 1 and 3 are 57 and 59, and hue row 15 is 23.
    const Case cases[] = {
        {"saturation, row 3 among ticked 1, 3, 5", 1, {0, 2, 4}, 2, 70, {24, 26, 28}},
        {"an unticked row alone", 1, {0, 4}, 2, 70, {26}},
        {"hue, the last of 16", 0, {}, 15, 0, {23}},
        {"Reset, no row ticked", 3, {}, -1, 50, {}},
        {"Reset on brightness, rows 2 and 4", 3, {1, 3}, -1, 50, {57, 59}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetupPageRig rig;
        CSetupCamColorDlg& page = rig.Open<CSetupCamColorDlg>(SetupPageId::CamColor);
        // The tab is clicked before the ticks are set, because switching tab unticks every row.
        SetupPageRig::Click(page, CSetupCamColorDlg::IDC_TAB0 + c.attribute);
        EXPECT_EQ(page.Tab(c.attribute).GetState(), 1);
        for (int row : c.ticked)
            page.Rows().SetTicked(row, true);
        // A slider drag writes `value`. A moved row of -1 picks Reset instead, which writes 50 to
        // the ticked rows only.
        if (c.moved >= 0)
            SetupPageRig::Drag(page, page.Slider(c.moved), c.value);
        else
            SetupPageRig::Click(page, CSetupCamColorDlg::IDC_RESET);
        // Changed() scans the record upward, so `changed` must list offsets in ascending order.
        EXPECT_EQ(rig.Changed(), c.changed);
        for (int offset : c.changed) {
            EXPECT_EQ(rig.At(offset), c.value) << offset;
            // This turns an offset back into its row: 26 - 8 = 18, and 18 % 16 = 2.
            const int row = (offset - 8) % 16;
            EXPECT_EQ(page.Slider(row).GetPos(), c.value);
            EXPECT_EQ(page.ReadOut(row).GetWindowText(), QString::number(c.value));
        }
    }
}

TEST(CamColorPage, ValuesBeyondTheRangeShowAtTheEndAndStay)
{
    SetupPageRig rig;
    // Byte 25 is saturation row 1, and 120 lies past the slider's top of 100.
    rig.Put(24 + 1, 120); // saturation of channel 2
    Recorder rec;
    rec.channels = 8;
    CSetupCamColorDlg& page = rig.Open<CSetupCamColorDlg>(SetupPageId::CamColor, rec);
    EXPECT_EQ(page.Attribute(), 0) << "opens on hue";
    page.Rows().SetTicked(1, true);
    SetupPageRig::Click(page, CSetupCamColorDlg::IDC_TAB0 + 1);
    EXPECT_FALSE(page.Rows().IsTicked(1)) << "a tab unticks every row";
    EXPECT_EQ(page.Slider(1).GetPos(), 100);
    EXPECT_EQ(page.ReadOut(1).GetWindowText(), "100");
    // Showing 120 as 100 writes nothing back to the record.
    EXPECT_TRUE(rig.Changed().empty());

    // Rows 9-16 are not the recorder's: hidden and never written.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(page.Slider(i).isVisibleTo(&page), i < 8) << i;
    // With 8 channels, All Check ticks rows 0-7 only. Reset then writes 50 to bytes 24 to 31, the
    // 120 at 25 included, and never to rows 8-15.
    SetupPageRig::Click(page, SetupChannelRows::IDC_ALL_CHECK);
    SetupPageRig::Click(page, CSetupCamColorDlg::IDC_RESET);
    std::vector<int> expected;
    for (int i = 0; i < 8; ++i)
        expected.push_back(24 + i);
    EXPECT_EQ(rig.Changed(), expected);
    EXPECT_EQ(rig.At(25), 50);
}
