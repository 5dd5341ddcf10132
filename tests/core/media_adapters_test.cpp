// The connection's views of what the main window creates for it: the display
// window as its NetDisplay.
#include "core/MediaAdapters.h"
#include "video/DisplayDlg.h"

#include <gtest/gtest.h>

TEST(DisplayNetView, ForwardsToTheDisplayWindow)
{
    CDisplayDlg dlg(nullptr);
    dlg.Create(nullptr);
    dlg.InitRendering(16);
    ASSERT_TRUE(dlg.SetDirectDrawMode(true));
    dlg.SetLayoutRects(0, 0, 815, 548, 1, platform::RGB(150, 150, 150));
    dlg.SelectLayout(14);
    CDisplayNetView view(dlg);
    NetDisplay* net = &view;

    const int four[15] = {4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    net->SetPageCounts(four);
    EXPECT_EQ(dlg.GetPageCounts(), CDisplayLayout::PageCountsFor(4));
    EXPECT_TRUE(net->SetActiveChannels(0x1000F, false)); // only the low half is channels
    EXPECT_EQ(net->GetActiveMask(), 0x000Fu);
    net->SelectLayout(1);
    int mode = -1;
    dlg.GetLayout(&mode, nullptr);
    EXPECT_EQ(mode, 1);
    net->SetDisplayMode(DISPLAY_LIVE);
    EXPECT_EQ(dlg.GetDisplayMode(), DISPLAY_LIVE);
    EXPECT_EQ(net->GetPositionChannel(3), 3);
    dlg.SetChannelHidden(2, true);
    EXPECT_TRUE(net->IsChannelHidden(2));
    net->ResetChannelState();
    EXPECT_FALSE(net->IsChannelHidden(2));
    EXPECT_EQ(net->GetSingleViewChannel(0xFFFF, nullptr), -1);
}
