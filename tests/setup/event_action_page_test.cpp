// The event action pages: the rows each member shows by firmware and
// product, the Yes / No bytes of every kind, and the duration as a list up to
// firmware 4.6 or as a Yes / No pair with a slider above it.
#include "SetupPageRig.h"

#include "setup/SetupEventActionDlg.h"

using namespace setuptest;
using D = CSetupEventActionDlg;

namespace {

// Action 1 and action 2 get their own slots, and any other number, 3 included, opens EventAction3.
SetupPageId SlotOf(int action)
{
    return action == 1 ? SetupPageId::EventAction1 : action == 2 ? SetupPageId::EventAction2 : SetupPageId::EventAction3;
}

} // namespace

// Each case opens one page for one recorder and checks which rows show. Rows 0-3 show in every
// case, and opening must leave the record untouched.
TEST(EventActionPages, RowsByFirmwareAndProduct)
{
    struct Case {
        const char* what;
        int action;
        Recorder rec;
        // kind5 is the Yes button of kKind5Row, durationRow is the No button of kDurationRow,
        // kind6 covers both its Yes button and its caption, and durationLabel covers the value and
        // unit captions used when the duration has no row.
        bool kind5, durationRow, kind6, durationLabel, attach;
    };
    // On the third page, sub-product 6 shows kind 6 already at 4.2, while sub-product 5 needs 5.0.
    const Case cases[] = {
        {"third, 4.6: four kinds, the duration as a label", 3, Firmware(4, 6), false, false, false, true, false},
        {"third, 4.7: five kinds, the duration as row 5", 3, Firmware(4, 7), true, true, false, false, false},
        {"third, sub-product 5 at 4.9: no kind 6", 3, Firmware(4, 9, 5), true, true, false, false, false},
        {"third, sub-product 5 at 5.0: kind 6", 3, Firmware(5, 0, 5), true, true, true, false, false},
        {"third, sub-product 6 at 4.2: kind 6", 3, Firmware(4, 2, 6), false, false, true, true, false},
        {"second never has kind 6", 2, Firmware(5, 0, 6), true, true, false, false, false},
        {"first, 4.9: no duration, no Attach Image", 1, Firmware(4, 9), true, false, false, false, false},
        {"first, 5.0: Attach Image", 1, Firmware(5, 0), true, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetupPageRig rig;
        D& page = rig.Open<D>(SlotOf(c.action), c.rec);
        for (int r = 0; r < 4; ++r)
            EXPECT_TRUE(page.YesButton(r).isVisibleTo(&page)) << r;
        EXPECT_EQ(page.YesButton(D::kKind5Row).isVisibleTo(&page), c.kind5);
        EXPECT_EQ(page.NoButton(D::kDurationRow).isVisibleTo(&page), c.durationRow);
        EXPECT_EQ(page.YesButton(D::kKind6Row).isVisibleTo(&page), c.kind6);
        EXPECT_EQ(page.Caption(D::IDC_KIND6_CAPTION).isVisibleTo(&page), c.kind6);
        EXPECT_EQ(page.Caption(D::IDC_DURATION_VALUE).isVisibleTo(&page), c.durationLabel);
        EXPECT_EQ(page.Caption(D::IDC_DURATION_UNIT).isVisibleTo(&page), c.durationLabel);
        EXPECT_EQ(page.AttachButton().isVisibleTo(&page), c.attach);
        // On the first page the duration caption's visibility follows kind 5, not the duration
        // row.
        if (c.action == 1) {
            // The first page's kind-5 caption is 794.
            EXPECT_EQ(page.Caption(D::IDC_DURATION_CAPTION).isVisibleTo(&page), c.kind5);
            if (c.kind5) {
                EXPECT_EQ(page.Caption(D::IDC_DURATION_CAPTION).GetWindowText(), Res(5837));
            }
        } else {
            // On the second and third pages the duration caption moves down to top 124 when the
            // duration row is shown, and stays at 101 otherwise.
            EXPECT_EQ(page.Caption(D::IDC_DURATION_CAPTION).geometry().top(), c.durationRow ? 124 : 101);
            EXPECT_EQ(page.Caption(D::IDC_KIND5_CAPTION).isVisibleTo(&page), c.kind5);
        }
        EXPECT_TRUE(rig.Changed().empty()) << "opening writes nothing";
    }
}

// Each case clicks Yes or No of one row and expects exactly one byte written. Kinds 1-4 are
// consecutive bytes, so the first page's kind 4 is 4028 + 3 = 4031. The third page's kinds start
// at 4036, which puts kind 3 at 4038. Kind 5 lives apart, at 6532 on the second page and 6533 on
// the third.
TEST(EventActionPages, YesAndNoWriteTheirKindsByte)
{
    struct Case {
        const char* what;
        int action;
        Recorder rec;
        int row;
        bool yes;
        int offset;
    };
    const Case cases[] = {
        {"first, kind 1", 1, Firmware(5, 0), 0, true, 4028},
        {"first, kind 4, No", 1, Firmware(5, 0), 3, false, 4031},
        {"second, kind 1", 2, Firmware(5, 0), 0, true, 4032},
        {"second, kind 5", 2, Firmware(5, 0), 4, true, 6532},
        {"third, kind 3", 3, Firmware(5, 0), 2, true, 4038},
        {"third, kind 5, No", 3, Firmware(5, 0), 4, false, 6533},
        {"third, kind 6", 3, Firmware(5, 0, 6), 6, true, 6612},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetupPageRig rig;
        D& page = rig.Open<D>(SlotOf(c.action), c.rec);
        // Every fixture byte is above 1: each row shows No and keeps its byte.
        EXPECT_EQ(page.YesButton(c.row).GetState(), 0);
        EXPECT_EQ(page.NoButton(c.row).GetState(), 1);
        // Button ids are consecutive per row, so IDC_YES0 + row and IDC_NO0 + row address any
        // row's pair.
        SetupPageRig::Click(page, (c.yes ? D::IDC_YES0 : D::IDC_NO0) + c.row);
        EXPECT_EQ(rig.Changed(), std::vector<int>{c.offset});
        // Yes stores 1 and No stores 0, and the two buttons of a row are never both set.
        EXPECT_EQ(rig.At(c.offset), c.yes ? 1 : 0);
        EXPECT_EQ(page.YesButton(c.row).GetState(), c.yes ? 1 : 0);
        EXPECT_EQ(page.NoButton(c.row).GetState(), c.yes ? 0 : 1);
    }
}

// Up to 4.6 the third page shows its duration as a value label and a unit label. Clicking the
// value opens a ten-entry list, and a choice stores the list's duration and closes the list.
TEST(EventActionPages, DurationFromTheListUpToFirmware46)
{
    SetupPageRig rig;
    rig.record.Set(setupdb::kEventAction3Duration, 0, 45);
    D& page = rig.Open<D>(SetupPageId::EventAction3, Firmware(4, 6));
    CSkinLabel& value = page.Caption(D::IDC_DURATION_VALUE);
    EXPECT_EQ(value.GetWindowText(), "45");
    EXPECT_EQ(page.Caption(D::IDC_DURATION_UNIT).GetWindowText(), Res(5341));

    SetupPageRig::Click(page, D::IDC_DURATION_VALUE);
    ASSERT_NE(rig.frame->ListPopup(), nullptr);
    // Entry 5 of the ten stands for 120.
    EXPECT_EQ(rig.frame->ListPopup()->Count(), 10);
    ASSERT_TRUE(rig.Choose(5));
    EXPECT_EQ(rig.record.Get(setupdb::kEventAction3Duration), 120u);
    EXPECT_EQ(value.GetWindowText(), "120");
    // All written bytes fall in 4464-4467, the duration's four bytes on the third page.
    for (int offset : rig.Changed())
        EXPECT_TRUE(offset >= 4464 && offset < 4468) << offset;
    EXPECT_EQ(rig.frame->ListPopup(), nullptr);

    // A choice the list has no entry for stands for its first duration.
    page.ApplyListChoice(0, 40);
    EXPECT_EQ(rig.record.Get(setupdb::kEventAction3Duration), 5u);
}

// Above 4.6 the duration is row kDurationRow. Yes, captioned Res(6050), stands for a duration of
// 0. No shows the stored value with its unit and opens a slider. The slider's value reaches the
// record only when the pop-up closes.
TEST(EventActionPages, DurationRowAboveFirmware46)
{
    SetupPageRig rig;
    rig.record.Set(setupdb::kEventAction2Duration, 0, 0);
    D& page = rig.Open<D>(SetupPageId::EventAction2, Firmware(4, 7));
    const int row = D::kDurationRow;
    EXPECT_EQ(page.YesButton(row).Caption(), Res(6050));
    EXPECT_EQ(page.YesButton(row).GetState(), 1) << "0 is the first button";
    // A duration of 0 leaves No without a caption.
    EXPECT_EQ(page.NoButton(row).Caption(), QString());

    // No opens the slider; closed as it stands, 0 becomes the least duration, 1.
    SetupPageRig::Click(page, D::IDC_NO0 + row);
    ASSERT_NE(rig.frame->SliderPopup(), nullptr);
    EXPECT_EQ(rig.record.Get(setupdb::kEventAction2Duration), 0u) << "nothing stored while it is open";
    // Closing hands over the slider's value, and 0 is raised to the least duration.
    rig.frame->ClosePopups();
    EXPECT_EQ(rig.record.Get(setupdb::kEventAction2Duration), 1u);
    EXPECT_EQ(page.NoButton(row).Caption(), "1 " + Res(5341));
    EXPECT_EQ(page.YesButton(row).GetState(), 0);
    EXPECT_EQ(page.NoButton(row).GetState(), 1);

    // Dragged to 300: stored when the pop-up goes.
    SetupPageRig::Click(page, D::IDC_NO0 + row);
    ASSERT_TRUE(rig.Drag(0, 300));
    rig.frame->ClosePopups();
    EXPECT_EQ(rig.record.Get(setupdb::kEventAction2Duration), 300u);
    EXPECT_EQ(page.NoButton(row).Caption(), "300 " + Res(5341));

    // Yes while the slider is still open: the slider's value does not win over it.
    SetupPageRig::Click(page, D::IDC_NO0 + row);
    ASSERT_TRUE(rig.Drag(0, 700));
    // Yes closes the open slider without storing its 700 and writes 0.
    SetupPageRig::Click(page, D::IDC_YES0 + row);
    EXPECT_EQ(rig.frame->SliderPopup(), nullptr);
    EXPECT_EQ(rig.record.Get(setupdb::kEventAction2Duration), 0u);
    EXPECT_EQ(page.NoButton(row).Caption(), QString());
    EXPECT_EQ(page.YesButton(row).GetState(), 1);
    EXPECT_EQ(page.NoButton(row).GetState(), 0);
    // The second page's duration takes the four bytes 4460-4463, just below the third page's.
    for (int offset : rig.Changed())
        EXPECT_TRUE(offset >= 4460 && offset < 4464) << offset;
}

// Attach Image replaces the first event action page with the AttachChannel page. Clicking control
// 482 there replaces it back.
TEST(EventActionPages, AttachImageOpensTheChannelPageAndItsPrevReturns)
{
    SetupPageRig rig;
    D& page = rig.Open<D>(SetupPageId::EventAction1, Firmware(5, 0));
    SetupPageRig::Click(page, D::IDC_ATTACH);
    EXPECT_EQ(rig.frame->Page(SetupPageId::EventAction1), nullptr);
    CSetupPage* attach = rig.frame->Page(SetupPageId::AttachChannel);
    ASSERT_NE(attach, nullptr);
    SetupPageRig::Click(*attach, 482);
    EXPECT_EQ(rig.frame->Page(SetupPageId::AttachChannel), nullptr);
    EXPECT_NE(rig.frame->Page(SetupPageId::EventAction1), nullptr);
}
