// The camera information page: present or absent per channel from a two-item
// list, the ticked-row rule, and the rates and audio an absent channel loses.
#include "SetupPageRig.h"

#include "setup/SetupCamInfoDlg.h"

#include <algorithm>

using namespace setuptest;

namespace {

// The frame-rate and audio bytes of channel 0 in record modes 0, 2, 3, 4, 5.
constexpr int kModeBytes[] = {656, 672, 720, 736, 2352, 2368, 2552, 2568, 2616, 2632};
// ... in the four alarm profiles (sub-product 6), or in record mode 1 (the others).
constexpr int kProfileBytes[] = {6860, 6876, 6892, 6908, 6924, 6940, 6956, 6972};
constexpr int kMode1Bytes[] = {688, 704};

std::vector<int> AbsentBytes(const std::vector<int>& channels, bool sub6)
{
    std::vector<int> out;
    for (int ch : channels) {
        out.push_back(6776 + ch);
        for (int b : kModeBytes)
            out.push_back(b + ch);
        if (sub6)
            for (int b : kProfileBytes)
                out.push_back(b + ch);
        else
            for (int b : kMode1Bytes)
                out.push_back(b + ch);
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(CamInfoPage, AbsentClearsTheChannelsRatesAndAudio)
{
    struct Case {
        const char* what;
        bool sub6;
        std::vector<int> ticked;
        int row;
        std::vector<int> channels;
    };
    const Case cases[] = {
        {"sub-product 6, rows 2 and 5 ticked", true, {1, 4}, 1, {1, 4}},
        {"other products: record mode 1 in place of the profiles", false, {}, 0, {0}},
        {"an unticked row alone", true, {2, 3}, 7, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetupPageRig rig;
        Recorder rec = c.sub6 ? Sub6() : Recorder();
        CSetupCamInfoDlg& page = rig.Open<CSetupCamInfoDlg>(SetupPageId::CamInfo, rec);
        // The fixture's bytes are all present (not 0).
        EXPECT_EQ(page.ValueLabel(c.row).GetWindowText(), page.Options()[1]);
        for (int r : c.ticked)
            page.Rows().SetTicked(r, true);
        SetupPageRig::Click(page, CSetupCamInfoDlg::IDC_VALUE0 + c.row);
        ASSERT_NE(rig.frame->ListPopup(), nullptr);
        EXPECT_EQ(rig.frame->ListPopup()->Count(), 2);
        ASSERT_TRUE(rig.Choose(0));
        EXPECT_EQ(rig.frame->ListPopup(), nullptr);
        const std::vector<int> expected = AbsentBytes(c.channels, c.sub6);
        EXPECT_EQ(rig.Changed(), expected);
        for (int offset : expected)
            EXPECT_EQ(rig.At(offset), 0) << offset;
        for (int ch : c.channels)
            EXPECT_EQ(page.ValueLabel(ch).GetWindowText(), page.Options()[0]);
    }
}

TEST(CamInfoPage, PresentRestoresNothingAndOtherValuesStay)
{
    SetupPageRig rig;
    rig.Put(6776 + 2, 2);
    rig.Put(6776 + 3, 0);
    rig.Put(656 + 3, 0);
    CSetupCamInfoDlg& page = rig.Open<CSetupCamInfoDlg>(SetupPageId::CamInfo, Sub6(8));
    EXPECT_EQ(page.ValueLabel(2).GetWindowText(), page.Options()[1]) << "2 shows as present";
    EXPECT_EQ(page.ValueLabel(3).GetWindowText(), page.Options()[0]);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(page.ValueLabel(i).isVisibleTo(&page), i < 8) << i;
    EXPECT_TRUE(rig.Changed().empty());

    page.ApplyListChoice(3, 1);
    EXPECT_EQ(rig.Changed(), std::vector<int>{6779});
    EXPECT_EQ(rig.At(6779), 1);
    EXPECT_EQ(rig.At(659), 0);
    page.ApplyListChoice(3, 7); // not an option
    EXPECT_EQ(rig.Changed(), std::vector<int>{6779});

    // A press on the page's background closes the list without a choice.
    SetupPageRig::Click(page, CSetupCamInfoDlg::IDC_VALUE0 + 2);
    ASSERT_NE(rig.frame->ListPopup(), nullptr);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(380, 300), QPointF(page.mapToGlobal(QPoint(380, 300))),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &press);
    EXPECT_EQ(rig.frame->ListPopup(), nullptr);
    EXPECT_EQ(rig.At(6778), 2);
}
