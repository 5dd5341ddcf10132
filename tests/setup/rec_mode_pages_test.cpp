// The alarm and mode-5 record pages and the weekly schedule: profiles in the
// place of the mode-1 arrays, sensor links, days rounding, record switches
// by group, and the schedule's bytes in both of its forms.
#include "RecPageRig.h"

#include "platform/Resources.h"
#include "platform/TestUtil.h"
#include "setup/RecModePages.h"
#include "setup/WeekScheduleDlg.h"

using namespace platform;
using rectest::RecPageRig;
using rectest::Recorder;

namespace {

constexpr int kRate1 = 688, kRes1 = 4060, kSensor1 = 6208, kProfileOn = 6792, kProfileRes = 6796,
              kProfileRate = 6860;
constexpr int kSwitch5 = 2616, kAudio5 = 2632, kDays5 = 2648, kRes5 = 4124, kWeek = 2384;

void Drag(QWidget* w, QPoint from, QPoint to)
{
    SendMouse(w, QEvent::MouseButtonPress, from);
    SendMouse(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    SendMouse(w, QEvent::MouseButtonRelease, to);
}

} // namespace

TEST(RecModePages, AlarmProfilesReplaceTheModeOneArraysOnSubProduct6)
{
    RecPageRig rig;
    rig.record.Set(setupdb::kVersionMajor, 4);
    rig.record.Set(setupdb::kVersionMinor, 1);
    const Recorder sub6{4, 6, 1, false, false, 0, true};
    auto* page = rig.Open<CRecAlarmDlg>(SetupPageId::RecAlarm, sub6);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->CurrentTab(), CRecGridPage::TAB_FOURTH); // the profile tab first
    EXPECT_EQ(page->TabButton(3).geometry().x(), 2);
    EXPECT_TRUE(page->PageButton().isVisibleTo(page)); // Preset above firmware 4.0
    RecPageRig::Click(*page, CRecGridPage::IDC_PREV_PROFILE);
    EXPECT_EQ(page->Profile(), 3);
    RecPageRig::Click(*page, CRecGridPage::IDC_NEXT_PROFILE);
    RecPageRig::Click(*page, CRecGridPage::IDC_NEXT_PROFILE); // profile 2
    EXPECT_TRUE(page->ProfileLabel().GetWindowText().endsWith(QStringLiteral(": 2 profile")));
    RecPageRig::Click(*page, CRecGridPage::IDC_ON0);
    RecPageRig::Click(*page, CRecGridPage::IDC_TAB0);
    RecPageRig::Click(*page, CRecGridPage::IDC_2CIF0);
    std::map<int, int> want{{kProfileOn + 1, 1}};
    for (int j = 0; j < 4; ++j) {
        want[kProfileRes + 16 + j] = 1;
        want[kProfileRate + 16 + j] = 15;
    }
    EXPECT_EQ(rig.Changes(), want); // the mode-1 arrays stay as received
    RecPageRig::Click(*page, CRecGridPage::IDC_TAB0 + 1);
    EXPECT_FALSE(page->Rows().AllCheckButton().isVisibleTo(page));
    EXPECT_TRUE(page->Rows().TickBox(0).isVisibleTo(page));

    // Feature A2 without sub-product 6: the sensor tab writes sensor 1's links.
    rig.Fill(kSensor1, {1, 0, 0, 0});
    page = rig.Open<CRecAlarmDlg>(SetupPageId::RecAlarm, Recorder{4, 1, 1, false, false, 1});
    EXPECT_EQ(page->CurrentTab(), CRecGridPage::TAB_RESOLUTION);
    RecPageRig::Click(*page, CRecGridPage::IDC_TAB0 + 3);
    EXPECT_EQ(page->OnButton(0).GetState(), 1);
    page->Rows().SetTicked(1, true);
    page->Rows().SetTicked(3, true);
    RecPageRig::Click(*page, CRecGridPage::IDC_ON0 + 1);
    EXPECT_EQ(rig.Changes(), (std::map<int, int>{{kSensor1 + 1, 1}, {kSensor1 + 3, 1}}));
    RecPageRig::Click(*page, CRecGridPage::IDC_TAB0 + 1);
    RecPageRig::Drag(*page, page->Slider(0), 2);
    EXPECT_EQ(rig.Range(kRate1, 1), std::vector<int>{2});

    // Neither: three tabs, and no Preset on firmware 4.0.
    rig.record.Set(setupdb::kVersionMinor, 0);
    page = rig.Open<CRecAlarmDlg>(SetupPageId::RecAlarm, Recorder{4});
    EXPECT_FALSE(page->TabButton(3).isVisibleTo(page));
    EXPECT_FALSE(page->PageButton().isVisibleTo(page));
    EXPECT_EQ(rig.Range(kRes1, 1), std::vector<int>{0});
}

TEST(RecModePages, ModeFiveDaysSwitchesAndGroups)
{
    for (const auto& [drag, stored] : std::vector<std::pair<int, int>>{{3, 5}, {7, 10}, {14, 10}, {15, 20}, {88, 90}, {90, 90}})
        EXPECT_EQ(CRecMode5Dlg::RoundDays(drag), stored) << drag;

    RecPageRig rig;
    rig.Fill(kAudio5, {1, 1, 1, 1});
    auto* page = rig.Open<CRecMode5Dlg>(SetupPageId::RecMode5, Recorder{8, 1, 1});
    ASSERT_NE(page, nullptr);
    RecPageRig::Click(*page, CRecGridPage::IDC_TAB0 + 3);
    EXPECT_EQ(page->Slider(0).GetPos(), 0); // a received 0 shows as it is
    EXPECT_TRUE(rig.Changes().empty());
    RecPageRig::Drag(*page, page->Slider(0), 14);
    EXPECT_EQ(rig.Changes(), (std::map<int, int>{{kDays5, 10}}));
    EXPECT_EQ(page->Slider(0).GetPos(), 10);
    EXPECT_FALSE(page->Slider(1).isVisibleTo(page));

    // The single audio switch greys while channel 1 does not record.
    RecPageRig::Click(*page, CRecGridPage::IDC_TAB0 + 2);
    EXPECT_FALSE(page->OnButton(0).IsButtonEnabled());
    RecPageRig::Click(*page, CRecGridPage::IDC_TAB0 + 1);
    RecPageRig::Click(*page, CRecGridPage::IDC_ON0);
    RecPageRig::Click(*page, CRecGridPage::IDC_TAB0 + 2);
    EXPECT_TRUE(page->OnButton(0).IsButtonEnabled());
    EXPECT_EQ(rig.Range(kSwitch5, 2), (std::vector<int>{1, 0}));

    // Minor 0 at CIF: one switch moves its group of four, and choosing CIF evens the groups.
    rig.Fill(kSwitch5, {0, 0, 0, 0, 0, 0, 0, 0});
    rig.Fill(kRes5, std::vector<int>(8, 2));
    page = rig.Open<CRecMode5Dlg>(SetupPageId::RecMode5, Recorder{8, 1, 0});
    RecPageRig::Click(*page, CRecGridPage::IDC_TAB0 + 1);
    EXPECT_FALSE(page->Rows().TickBox(0).isVisibleTo(page));
    RecPageRig::Click(*page, CRecGridPage::IDC_ON0 + 1);
    EXPECT_EQ(rig.Range(kSwitch5, 8), (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 0}));
    rig.Fill(kSwitch5, {0, 0, 1, 0});
    rig.Fill(kRes5, {0, 0, 0, 0});
    page = rig.Open<CRecMode5Dlg>(SetupPageId::RecMode5, Recorder{4, 1, 0});
    RecPageRig::Click(*page, CRecGridPage::IDC_CIF0);
    EXPECT_EQ(rig.Range(kSwitch5, 4), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(rig.Range(kRes5, 4), (std::vector<int>{2, 2, 2, 2}));
}

TEST(RecModePages, WeeklyScheduleInBothForms)
{
    RecPageRig rig;
    rig.Fill(kWeek + 24 * 2 + 5, {2}); // day 3, 05:00 holds a value the two-value form does not know
    auto* page = rig.Open<CWeekScheduleDlg>(SetupPageId::WeekSchedule, Recorder{4, 1});
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->IsFourValue());
    EXPECT_EQ(rig.Changes(), (std::map<int, int>{{kWeek + 24 * 2 + 5, 1}})); // cut on opening
    EXPECT_FALSE(page->Button(2).isVisibleTo(page));
    // A click on day 5, hour 7 toggles byte 2384 + 24 x 4 + 7; a drag sets what it touches.
    Drag(&page->Grid(), QPoint(50 * 4 + 10, 15 * 7 + 5), QPoint(50 * 4 + 10, 15 * 7 + 5));
    EXPECT_EQ(rig.Range(kWeek + 24 * 4 + 7, 1), std::vector<int>{1});
    Drag(&page->Grid(), QPoint(50 * 6 + 10, 15 * 22 + 5), QPoint(50 * 6 + 20, 15 * 23 + 5));
    EXPECT_EQ(rig.Range(kWeek + 24 * 6 + 22, 2), (std::vector<int>{1, 1}));
    RecPageRig::Click(*page, CWeekScheduleDlg::IDC_BUTTON0 + 1); // Return All
    EXPECT_EQ(rig.Range(kWeek, 168), std::vector<int>(168, 0));
    RecPageRig::Click(*page, CWeekScheduleDlg::IDC_BUTTON0); // All Check
    EXPECT_EQ(rig.Range(kWeek, 168), std::vector<int>(168, 1));
    RecPageRig::Click(*page, CWeekScheduleDlg::IDC_BUTTON0 + 3); // Prev
    EXPECT_NE(rig.frame->Page(SetupPageId::RecSchedule), nullptr);

    // Four values on sub-product 4: paint with the chosen value, a click steps 0-3.
    rig.Fill(kWeek, std::vector<int>(168, 0));
    rig.Fill(kWeek + 24 * 1 + 3, {9});
    page = rig.Open<CWeekScheduleDlg>(SetupPageId::WeekSchedule, Recorder{4, 4});
    EXPECT_TRUE(page->IsFourValue());
    EXPECT_EQ(rig.Changes(), (std::map<int, int>{{kWeek + 24 * 1 + 3, 3}}));
    const QString last = Resources::Instance().LoadString(5131) + "+" + Resources::Instance().LoadString(6050);
    EXPECT_EQ(page->Button(3).Caption(), last);
    EXPECT_EQ(page->Button(0).GetState(), 1);
    RecPageRig::Click(*page, CWeekScheduleDlg::IDC_BUTTON0 + 2);
    Drag(&page->Grid(), QPoint(10, 5), QPoint(60, 20)); // days 1-2, hours 0-1
    EXPECT_EQ(rig.Range(kWeek, 2), (std::vector<int>{2, 2}));
    EXPECT_EQ(rig.Range(kWeek + 24, 2), (std::vector<int>{2, 2}));
    for (int click = 0; click < 4; ++click)
        Drag(&page->Grid(), QPoint(50 * 6 + 10, 15 * 10 + 5), QPoint(50 * 6 + 10, 15 * 10 + 5));
    EXPECT_EQ(rig.Range(kWeek + 24 * 6 + 10, 1), std::vector<int>{0});

    // Without a connection object: no grid, the record untouched.
    rig.Fill(kWeek, {7});
    page = rig.Open<CWeekScheduleDlg>(SetupPageId::WeekSchedule, Recorder{0});
    EXPECT_EQ(page->Grid().GetCellCount(), 0);
    RecPageRig::Click(*page, CWeekScheduleDlg::IDC_BUTTON0);
    EXPECT_TRUE(rig.Changes().empty());
}
