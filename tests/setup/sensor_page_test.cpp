// The sensor page: one sensor's three buttons on most recorders, four rows
// with tick boxes on sub-product 6 (where All Check also reaches the hidden
// rows' bytes), and values no button stands for.
#include "SetupPageRig.h"

#include "setup/SetupSensorDlg.h"

using namespace setuptest;
using P = CSetupSensorDlg;

// Each case uses a fresh rig and one button press; changed lists the offsets written, and each one
// must then hold the pressed value.
TEST(SensorPage, LayoutAndWritesByProduct)
{
    // Row is the sensor whose button is pressed and value is the button index; ticked rows are set
    // before the press.
    struct Case {
        const char* what;
        Recorder rec;
        int shownRows;
        bool allCheck; // press All Check first
        std::vector<int> ticked;
        int row, value;
        std::vector<int> changed;
    };
    // On sub-product 6 with rows 0 and 2 ticked, value 2 on row 0 writes 3088 and 3090, which is
    // 3088 plus the row. After All Check, value 0 on row 1 writes all sixteen bytes from 3088 to
    // 3103, though only four rows show.
    const Case cases[] = {
        {"other products: the first sensor's buttons", Recorder(), 1, false, {}, 0, 1, {3088}},
        {"sub-product 6, 4 channels, rows 1 and 3 ticked", Sub6(4), 4, false, {0, 2}, 0, 2, {3088, 3090}},
        {"sub-product 6, 16 channels, All Check reaches hidden rows", Sub6(16), 4, true, {}, 1, 0,
         {3088, 3089, 3090, 3091, 3092, 3093, 3094, 3095, 3096, 3097, 3098, 3099, 3100, 3101, 3102, 3103}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetupPageRig rig;
        P& page = rig.Open<P>(SetupPageId::Sensor, c.rec);
        const bool sub6 = c.rec.subMajor == 6;
        int buttons = 0;
        for (int s = 0; s < 16; ++s) {
            for (int v = 0; v < P::kValues; ++v)
                buttons += page.ValueButton(s, v).isVisibleTo(&page);
            EXPECT_EQ(page.Rows().TickBox(s).isVisibleTo(&page), sub6 && s < c.shownRows) << s;
            // One sensor keeps its name beside its buttons.
            EXPECT_EQ(page.Rows().ChannelLabel(s).isVisibleTo(&page), s < c.shownRows) << s;
        }
        // Three buttons for each shown row.
        EXPECT_EQ(buttons, 3 * c.shownRows);
        EXPECT_EQ(page.Rows().AllCheckButton().isVisibleTo(&page), sub6);
        if (sub6) {
            // Row index 1 is labelled with the two-digit number 02.
            EXPECT_EQ(page.Rows().ChannelLabel(1).GetWindowText(), Res(5489) + "02");
        }

        if (c.allCheck)
            SetupPageRig::Click(page, SetupChannelRows::IDC_ALL_CHECK);
        for (int r : c.ticked)
            page.Rows().SetTicked(r, true);
        const int ids[P::kValues] = {P::IDC_VALUE0, P::IDC_VALUE1, P::IDC_VALUE2};
        // The button ids for one value are consecutive, one per row.
        SetupPageRig::Click(page, ids[c.value] + c.row);
        EXPECT_EQ(rig.Changed(), c.changed);
        for (int offset : c.changed)
            EXPECT_EQ(rig.At(offset), c.value) << offset;
        // Only the pressed button is in state 1.
        for (int v = 0; v < P::kValues; ++v)
            EXPECT_EQ(page.ValueButton(c.row, v).GetState(), v == c.value ? 1 : 0);
    }
}

TEST(SensorPage, AValueWithoutAButtonSelectsNone)
{
    SetupPageRig rig;
    // 3 at 3088 matches none of the three buttons, while 1 at 3089 matches the second button of
    // row 1.
    rig.Put(3088, 3);
    rig.Put(3089, 1);
    Recorder none;
    none.channels = 0;
    P& page = rig.Open<P>(SetupPageId::Sensor, none);
    // With 0 channels the page counts 16.
    EXPECT_EQ(page.ChannelCount(), 16) << "without a connection";
    for (int v = 0; v < P::kValues; ++v)
        EXPECT_EQ(page.ValueButton(0, v).GetState(), 0);
    EXPECT_EQ(page.ValueButton(1, 1).GetState(), 1);
    // Opening the page writes nothing back.
    EXPECT_TRUE(rig.Changed().empty());
}
