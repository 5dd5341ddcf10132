// The motion record page: sensitivity levels, the two rate sets of
// sub-product 4 with Region switching them, the budget exemption of event
// mode 0, and Region opening the motion-area editor.
#include "RecPageRig.h"

#include "platform/Resources.h"
#include "setup/GridEditorPages.h"
#include "setup/RecMotionDlg.h"

using namespace platform;
using rectest::RecPageRig;
using rectest::Recorder;

namespace {

constexpr int kRate2 = 720, kAudio2 = 736, kSens2 = 752, kRes2 = 4076, kRate4 = 2552, kRes4 = 4108;

QString Text(unsigned id)
{
    return Resources::Instance().LoadString(id);
}

} // namespace

TEST(RecMotionPage, SensitivityIsStoredAsThreeLessThePosition)
{
    RecPageRig rig;
    rig.Fill(kSens2, {0, 1, 2, 3});
    auto* page = rig.Open<CRecMotionDlg>(SetupPageId::RecMotion);
    ASSERT_NE(page, nullptr);
    RecPageRig::Click(*page, CRecGridPage::IDC_TAB0 + 3);
    ASSERT_EQ(page->CurrentTab(), CRecGridPage::TAB_FOURTH);
    const int positions[4] = {3, 2, 1, 0};
    const QString texts[4] = {Text(5204), Text(5205), Text(5206), QString()};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(page->Slider(i).GetPos(), positions[i]) << i;
        EXPECT_EQ(page->RateLabel(i).GetWindowText(), texts[i]) << i;
    }
    EXPECT_TRUE(rig.Changes().empty());

    struct Case {
        int dragTo, shown, stored;
    };
    for (const Case c : {Case{0, 1, 2}, Case{1, 2, 1}, Case{2, 3, 0}, Case{3, 3, 0}}) {
        RecPageRig::Drag(*page, page->Slider(3), c.dragTo);
        EXPECT_EQ(page->Slider(3).GetPos(), c.shown) << c.dragTo;
        EXPECT_EQ(rig.Range(kSens2 + 3, 1), std::vector<int>{c.stored}) << c.dragTo;
    }
    // Ticked rows take the level of the row dragged.
    page->Rows().SetTicked(0, true);
    page->Rows().SetTicked(2, true);
    RecPageRig::Drag(*page, page->Slider(0), 0);
    EXPECT_EQ(rig.Range(kSens2, 4), (std::vector<int>{2, 1, 2, 0}));
    EXPECT_EQ(page->RateLabel(2).GetWindowText(), Text(5206));
    // All Check ticks every row here.
    RecPageRig::Click(*page, SetupChannelRows::IDC_ALL_CHECK);
    EXPECT_TRUE(page->Rows().IsTicked(1));
}

TEST(RecMotionPage, SubProduct4CountsTheLargerRateAndRegionSwitchesTheSet)
{
    RecPageRig rig;
    rig.Fill(kRate2, {8, 8, 7, 7});
    rig.Fill(kRate4, {15, 0, 0, 0});
    rig.Fill(kRes4, {2, 2, 2, 2});
    rig.Fill(kAudio2, {1, 1, 1, 1});
    auto* page = rig.Open<CRecMotionDlg>(SetupPageId::RecMotion, Recorder{4, 4});
    ASSERT_TRUE(page->SubProduct4());
    RecPageRig::Click(*page, CRecGridPage::IDC_TAB0 + 1);
    EXPECT_EQ(page->TabButton(1).Caption(), Text(5131) + " " + Text(5683));
    EXPECT_EQ(page->PageButton().Caption(), Text(6050) + " " + Text(5683));
    // Channel 1 counts with its mode-4 rate 15: (120 - 60 - 28 - 28) / 4 = 1.
    RecPageRig::Drag(*page, page->Slider(1), 30);
    EXPECT_EQ(rig.Range(kRate2, 4), (std::vector<int>{8, 1, 7, 7}));

    RecPageRig::Click(*page, CRecGridPage::IDC_PAGE_BUTTON); // to the mode-4 rates
    ASSERT_TRUE(page->ShowsMode4Rates());
    EXPECT_EQ(page->TabButton(1).Caption(), Text(6050) + " " + Text(5683));
    EXPECT_EQ(page->PageButton().Caption(), Text(5131) + " " + Text(5683));
    EXPECT_EQ(page->Slider(0).GetPos(), 15);
    RecPageRig::Drag(*page, page->Slider(2), 0); // a mode-4 rate of 0 silences mode 2
    EXPECT_EQ(rig.Range(kRate4, 4), (std::vector<int>{15, 0, 0, 0}));
    EXPECT_EQ(rig.Range(kAudio2, 4), (std::vector<int>{1, 1, 0, 1}));
    RecPageRig::Click(*page, CRecGridPage::IDC_PAGE_BUTTON);
    EXPECT_FALSE(page->ShowsMode4Rates());
    RecPageRig::Click(*page, CRecGridPage::IDC_PAGE_BUTTON);
    RecPageRig::Click(*page, CRecGridPage::IDC_TAB0 + 2);
    RecPageRig::Click(*page, CRecGridPage::IDC_TAB0 + 1); // back from another tab: mode 2 again
    EXPECT_FALSE(page->ShowsMode4Rates());
    EXPECT_EQ(page->Slider(0).GetPos(), 8);
    EXPECT_EQ(page->TabButton(1).Caption(), Text(5131) + " " + Text(5683));

    // 2CIF on 16 channels PAL: both rate sets get the split; the mode-4 resolution stays.
    rig.record.Set(setupdb::kVideoStandard, 1);
    page = rig.Open<CRecMotionDlg>(SetupPageId::RecMotion, Recorder{16, 4});
    RecPageRig::Click(*page, CRecGridPage::IDC_2CIF0);
    std::vector<int> split(16, 3);
    split[0] = split[1] = 4;
    EXPECT_EQ(rig.Range(kRate2, 16), split);
    EXPECT_EQ(rig.Range(kRate4, 16), split);
    EXPECT_EQ(rig.Range(kRes2, 16), std::vector<int>(16, 1));
    EXPECT_EQ(rig.Range(kRes4, 4), (std::vector<int>{2, 2, 2, 2}));

    // Region on any other tab opens the motion-area editor in this page's place.
    RecPageRig::Click(*page, CRecGridPage::IDC_PAGE_BUTTON);
    EXPECT_NE(rig.frame->Page(SetupPageId::MotionArea), nullptr);
    EXPECT_EQ(rig.frame->Page(SetupPageId::RecMotion), nullptr);
}

TEST(RecMotionPage, EventModeZeroLiftsTheBudgetOnSubProducts5And6Only)
{
    struct Case {
        int major, minor;
        std::uint32_t eventMode;
        bool unlimited;
    };
    const Case cases[] = {
        {5, 1, 0, true},
        {6, 1, 0, true},
        {5, 1, 1, false},
        {5, 0, 0, false}, // minor 0: always limited
        {3, 1, 0, false},
    };
    for (const Case& c : cases) {
        RecPageRig rig;
        rig.Fill(kRes2, std::vector<int>(16, 2)); // CIF
        rig.Fill(kRate2, std::vector<int>(16, 7));
        rig.record.Set(setupdb::kEventMode, 0, c.eventMode);
        // The setup window turns the record to host order on opening.
        rig.record.ToNetworkOrder();
        auto* page = rig.Open<CRecMotionDlg>(SetupPageId::RecMotion, Recorder{16, c.major, c.minor});
        RecPageRig::Click(*page, CRecGridPage::IDC_TAB0 + 1);
        page->Rows().SetTicked(0, true);
        RecPageRig::Drag(*page, page->Slider(0), 30);
        // 15 other rows use 105 of 120; on minor 0 at CIF the group of four shares what the other 12 leave.
        const int limited = c.minor == 0 ? (120 - 12 * 7) / 4 : 120 - 15 * 7;
        EXPECT_EQ(rig.Range(kRate2, 1), std::vector<int>{c.unlimited ? 30 : limited})
            << c.major << "." << c.minor << " mode " << c.eventMode;
    }
}
