// The record-mode grid as the mode-0 and schedule pages show it: tabs, the
// budget on a slider drag, the resolution choice with its even split, audio
// by rate and product, absent cameras and the grouped rows.
#include "RecPageRig.h"

#include "platform/Resources.h"
#include "setup/RecGridPage.h"

using namespace platform;
using rectest::RecPageRig;
using rectest::Recorder;

namespace {

constexpr int kRate0 = 656, kAudio0 = 672, kRes0 = 4044;
constexpr int kRate3 = 2352, kAudio3 = 2368, kRes3 = 4092;

bool Visible(Window& w, Window& page)
{
    return w.isVisibleTo(&page);
}

} // namespace

TEST(RecGridPage, DraggingARateIsHeldToTheBudgetAndWritesOnlyThatRow)
{
    RecPageRig rig;
    rig.Fill(kRate0, {8, 8, 7, 7});
    rig.Fill(kAudio0, {1, 1, 1, 1});
    auto* page = rig.Open<CRecMode0Dlg>(SetupPageId::RecMode0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->CurrentTab(), CRecGridPage::TAB_RESOLUTION);
    RecPageRig::Click(*page, CRecGridPage::IDC_TAB0 + 1);
    ASSERT_EQ(page->CurrentTab(), CRecGridPage::TAB_RATE);
    EXPECT_EQ(page->TabButton(1).GetState(), 1);
    EXPECT_EQ(page->TabButton(0).GetState(), 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Visible(page->Slider(i), *page), i < 4) << i;
    EXPECT_TRUE(Visible(page->Rows().AllCheckButton(), *page));

    RecPageRig::Drag(*page, page->Slider(0), 30); // others use 88: (120 - 88) / 4 = 8
    EXPECT_EQ(page->Slider(0).GetPos(), 8);
    EXPECT_EQ(page->RateLabel(0).GetWindowText(), QStringLiteral("8 ") + Resources::Instance().LoadString(5643));
    EXPECT_TRUE(rig.Changes().empty());
    RecPageRig::Drag(*page, page->Slider(1), 0); // the channel's audio goes off with it
    EXPECT_EQ(rig.Changes(), (std::map<int, int>{{kRate0 + 1, 0}, {kAudio0 + 1, 0}}));
    EXPECT_FALSE(page->OnButton(1).IsButtonEnabled());
    RecPageRig::Drag(*page, page->Slider(0), 30); // now (120 - 56) / 4 = 16
    EXPECT_EQ(rig.Range(kRate0, 4), (std::vector<int>{16, 0, 7, 7}));

    // Ticked rows share the rest: (120 - 28 - 28) / (4 x 2) = 8.
    page->Rows().SetTicked(0, true);
    page->Rows().SetTicked(1, true);
    RecPageRig::Drag(*page, page->Slider(0), 25);
    EXPECT_EQ(rig.Range(kRate0, 4), (std::vector<int>{8, 8, 7, 7}));
    EXPECT_EQ(page->Slider(1).GetPos(), 8);
    EXPECT_TRUE(page->OnButton(1).IsButtonEnabled());
    // A tab change unticks every row.
    RecPageRig::Click(*page, CRecGridPage::IDC_TAB0 + 2);
    RecPageRig::Click(*page, CRecGridPage::IDC_TAB0 + 1);
    EXPECT_FALSE(page->Rows().IsTicked(0));
}

TEST(RecGridPage, AResolutionChoiceSplitsTheBudgetAndLeavesAudio)
{
    RecPageRig rig;
    rig.Fill(kAudio3, {1, 0, 1, 0, 1, 0, 1, 0});
    auto* page = rig.Open<CRecScheduleDlg>(SetupPageId::RecSchedule, Recorder{8});
    ASSERT_NE(page, nullptr);
    // Only row 1's three choices show; the page's Set button always.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(Visible(page->Choice(i, 1), *page), i == 0) << i;
        EXPECT_FALSE(Visible(page->Rows().TickBox(i), *page)) << i;
    }
    EXPECT_TRUE(Visible(page->PageButton(), *page));
    EXPECT_EQ(page->Choice(0, 0).GetState(), 1);

    RecPageRig::Click(*page, CRecGridPage::IDC_2CIF0);
    std::map<int, int> want;
    const int split[8] = {8, 8, 8, 8, 7, 7, 7, 7};
    for (int j = 0; j < 8; ++j) {
        want[kRes3 + j] = 1;
        want[kRate3 + j] = split[j];
    }
    EXPECT_EQ(rig.Changes(), want);
    EXPECT_EQ(page->Choice(0, 1).GetState(), 1);
    EXPECT_EQ(page->Choice(0, 0).GetState(), 0);
    EXPECT_TRUE(Visible(page->PageButton(), *page));
}

TEST(RecGridPage, AudioFollowsTheRateAndTheProduct)
{
    RecPageRig rig;
    // One switch for the mode: greyed while channel 1 records nothing.
    rig.Fill(kAudio0, {1});
    auto* page = rig.Open<CRecMode0Dlg>(SetupPageId::RecMode0);
    RecPageRig::Click(*page, CRecGridPage::IDC_TAB0 + 2);
    EXPECT_TRUE(Visible(page->OnButton(0), *page));
    EXPECT_FALSE(Visible(page->OnButton(1), *page));
    EXPECT_FALSE(page->OnButton(0).IsButtonEnabled());
    EXPECT_EQ(rig.Changes(), (std::map<int, int>{{kAudio0, 0}}));
    EXPECT_FALSE(Visible(page->Rows().AllCheckButton(), *page));

    rig.Fill(kRate0, {5, 5, 5, 5});
    page = rig.Open<CRecMode0Dlg>(SetupPageId::RecMode0);
    RecPageRig::Click(*page, CRecGridPage::IDC_TAB0 + 2);
    ASSERT_TRUE(page->OnButton(0).IsButtonEnabled());
    EXPECT_EQ(page->OffButton(0).GetState(), 1);
    RecPageRig::Click(*page, CRecGridPage::IDC_ON0);
    EXPECT_EQ(rig.Changes(), (std::map<int, int>{{kAudio0, 1}}));

    // Sub-product 6: a switch per channel, only where it records, the camera
    // is there and an audio input is mapped to it; absent cameras record at 0.
    rig.Fill(kRate0, {5, 5, 0, 5});
    rig.Fill(kAudio0, {1, 1, 1, 1});
    rig.Fill(6776, {1, 1, 1, 0});
    rig.Fill(6988, {0, 1, 2, 2});
    page = rig.Open<CRecMode0Dlg>(SetupPageId::RecMode0, Recorder{4, 6, 1, false, false, 0, true});
    RecPageRig::Click(*page, CRecGridPage::IDC_TAB0 + 1);
    EXPECT_EQ(rig.Changes(), (std::map<int, int>{{kRate0 + 3, 0}}));
    EXPECT_FALSE(page->Slider(3).IsWindowEnabled());
    EXPECT_FALSE(page->Rows().TickBox(3).IsWindowEnabled());
    RecPageRig::Click(*page, SetupChannelRows::IDC_ALL_CHECK);
    EXPECT_EQ(std::vector<bool>({page->Rows().IsTicked(0), page->Rows().IsTicked(3)}), std::vector<bool>({true, false}));
    RecPageRig::Click(*page, CRecGridPage::IDC_TAB0 + 2);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Visible(page->OnButton(i), *page)) << i;
    EXPECT_TRUE(page->OnButton(0).IsButtonEnabled());
    EXPECT_TRUE(page->OnButton(1).IsButtonEnabled());
    EXPECT_FALSE(page->OnButton(2).IsButtonEnabled()); // rate 0
    EXPECT_FALSE(page->OnButton(3).IsButtonEnabled()); // absent
    EXPECT_FALSE(page->Rows().TickBox(2).IsWindowEnabled());
    EXPECT_EQ(rig.Range(kAudio0, 4), (std::vector<int>{1, 1, 0, 0}));
}

TEST(RecGridPage, AllCheckTicksOnlyTheCamerasMarkedPresent)
{
    // The rate tab of mode 0 and the record tab of mode 5 on a sub-product-6
    // recorder: a cam_present byte of 2 counts as present, but All Check
    // ticks only the rows marked 1.
    for (SetupPageId slot : {SetupPageId::RecMode0, SetupPageId::RecMode5}) {
        RecPageRig rig;
        rig.Fill(kRate0, {5, 5, 5, 5});
        rig.Fill(2616, {1, 1, 1, 1});
        rig.Fill(6776, {1, 0, 2, 255});
        auto* page = rig.Open<CRecGridPage>(slot, Recorder{4, 6, 1, false, false, 0, true});
        ASSERT_NE(page, nullptr);
        RecPageRig::Click(*page, CRecGridPage::IDC_TAB0 + 1);
        RecPageRig::Click(*page, SetupChannelRows::IDC_ALL_CHECK);
        const bool ticked[4] = {true, false, false, false};
        const bool enabled[4] = {true, false, true, true};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(page->Rows().IsTicked(i), ticked[i]) << int(slot) << " row " << i;
            EXPECT_EQ(page->Rows().TickBox(i).IsWindowEnabled(), enabled[i]) << int(slot) << " row " << i;
        }
    }
}

TEST(RecGridPage, MinorZeroCifMovesGroupsOfFourWithoutTickBoxes)
{
    RecPageRig rig;
    rig.Fill(kRes0, std::vector<int>(16, 2));
    rig.Fill(kRate0, std::vector<int>(8, 15));
    auto* page = rig.Open<CRecMode0Dlg>(SetupPageId::RecMode0, Recorder{8, 1, 0});
    RecPageRig::Click(*page, CRecGridPage::IDC_TAB0 + 1);
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(Visible(page->Rows().TickBox(i), *page)) << i;
    EXPECT_FALSE(Visible(page->Rows().AllCheckButton(), *page));
    RecPageRig::Drag(*page, page->Slider(5), 9);
    EXPECT_EQ(rig.Range(kRate0, 8), (std::vector<int>{15, 15, 15, 15, 9, 9, 9, 9}));
    EXPECT_EQ(page->Slider(7).GetPos(), 9);
}
