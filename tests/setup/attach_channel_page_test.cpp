// The attached-image channel page: the covert page's rows over bytes
// 6760-6775.
#include "SetupPageRig.h"

#include "setup/SetupAttachChannelDlg.h"

using namespace setuptest;

TEST(AttachChannelPage, RowsOverTheAttachBytes)
{
    SetupPageRig rig;
    // Channel 5's byte, 6765, holds 2. With a 4-channel recorder that row is hidden, and its byte
    // must survive the writes below.
    rig.Put(6765, 2);
    Recorder rec;
    rec.channels = 4;
    CSetupAttachChannelDlg& page = rig.Open<CSetupAttachChannelDlg>(SetupPageId::AttachChannel, rec);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(page.OnButton(i).isVisibleTo(&page), i < 4) << i;
    EXPECT_EQ(page.PrevButton().Caption(), Res(5583));

    // All Check ticks the recorder's four rows. On in row 2 then writes 1 to every ticked row,
    // bytes 6760 to 6763, and lights their On buttons.
    SetupPageRig::Click(page, SetupChannelRows::IDC_ALL_CHECK);
    SetupPageRig::Click(page, CSetupCovertDlg::IDC_ON0 + 1);
    EXPECT_EQ(rig.Changed(), (std::vector<int>{6760, 6761, 6762, 6763}));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rig.At(6760 + i), 1);
        EXPECT_EQ(page.OnButton(i).GetState(), 1);
    }

    // Off in an unticked row: that row alone.
    rig.Mark();
    page.Rows().SetTicked(3, false);
    SetupPageRig::Click(page, CSetupCovertDlg::IDC_OFF0 + 3);
    EXPECT_EQ(rig.Changed(), std::vector<int>{6763});
    EXPECT_EQ(rig.At(6763), 0);
    EXPECT_EQ(rig.At(6765), 2) << "a channel the recorder lacks keeps its byte";
}
