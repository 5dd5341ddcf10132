// Every page of the remote setup window as it opens, and the window's menus:
// each label and text button shown carries its text, and each text is shown
// whole in its place in the program's font (its narrow face allowed), never
// shortened or hidden under a neighbour.
#include "SetupPageRig.h"
#include "support/ShownTexts.h"

#include "setup/SetupMenuDlg.h"
#include "setup/SetupSensorDlg.h"
#include "setup/system/SetupPtzDevicePage.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

using namespace setuptest;
using shown::CheckTexts;
using shown::Describe;
using shown::ShownTexts;


TEST(SetupPageTexts, EveryPageShowsItsTextsWhole)
{
    struct Case {
        SetupPageId slot;
        Recorder rec;
        std::set<int> textless; // captions that may be empty
    };
    // The button of a duration of 0, which shows none.
    const std::map<SetupPageId, std::set<int>> empty = {
        {SetupPageId::EventAction2, {575}},
        {SetupPageId::EventAction3, {575}},
    };
    std::vector<Case> cases;
    for (int i = 0; i < kSetupPageCount; ++i) {
        const SetupPageId slot = SetupPageId(i);
        if (CRemoteSetupDlg::HasPage(slot))
            cases.push_back({slot, Recorder(), empty.count(slot) ? empty.at(slot) : std::set<int>()});
    }
    // The product variants that lay pages out otherwise.
    cases.push_back({SetupPageId::Sensor, Sub6(4), {}});
    cases.push_back({SetupPageId::CamInfo, Sub6(16), {}});
    cases.push_back({SetupPageId::WeekSchedule, Firmware(5, 0, 3), {}});
    for (const Case& c : cases) {
        SCOPED_TRACE(SetupPageInfo(c.slot).className + std::string(c.rec.subMajor ? " on sub-product " : "") +
                     (c.rec.subMajor ? std::to_string(c.rec.subMajor) : std::string()));
        SetupPageRig rig;
        // A record as a recorder sends it, every value in its range (zero).
        std::fill(rig.record.Data(), rig.record.Data() + SetupDbRecord::kSize, std::uint8_t(0));
        CSetupPage& page = rig.Open<CSetupPage>(c.slot, c.rec);
        CheckTexts(page, c.textless);
    }
}

TEST(SetupPageTexts, TheWindowAndItsMenusShowTheirTextsWhole)
{
    for (int m = 0; m < kSetupMenuCount; ++m) {
        SCOPED_TRACE(m);
        SetupPageRig rig;
        rig.Open<CSetupPage>(SetupPageId::CamColor);
        SetupPageRig::Click(*rig.frame, CRemoteSetupDlg::IDC_TAB_DISPLAY + m);
        CSetupMenuDlg* menu = rig.frame->Menu(SetupMenuId(m));
        ASSERT_NE(menu, nullptr);
        CheckTexts(*menu, {});
        for (const shown::Shown& s : ShownTexts(*rig.frame)) {
            EXPECT_TRUE(s.fits) << Describe(s);
        }
    }
}

TEST(SetupPageTexts, EachSensorAndTheKeyboardAreNamed)
{
    SetupPageRig rig;
    auto& sensor = rig.Open<CSetupSensorDlg>(SetupPageId::Sensor);
    // One sensor: its three buttons and its name, without a tick box.
    EXPECT_TRUE(sensor.Rows().ChannelLabel(0).isVisibleTo(&sensor));
    EXPECT_FALSE(sensor.Rows().TickBox(0).isVisibleTo(&sensor));
    EXPECT_EQ(sensor.Rows().ChannelLabel(0).GetWindowText(), Res(5489) + "01");
    EXPECT_LE(sensor.Rows().ChannelLabel(0).geometry().right(), sensor.ValueButton(0, 0).geometry().left());

    auto& keyboard = rig.Open<CSetupPtzControllerDlg>(SetupPageId::PtzController);
    EXPECT_TRUE(keyboard.NameLabel().isVisibleTo(&keyboard));
    EXPECT_EQ(keyboard.NameLabel().GetWindowText(), Res(CSetupPtzControllerDlg::kNameText));
    EXPECT_LE(keyboard.NameLabel().geometry().right(), keyboard.Slider(0).geometry().left());
}
