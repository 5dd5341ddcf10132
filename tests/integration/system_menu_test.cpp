// The System menu as an operator uses it against the recorder emulator,
// through the main window's Remote Setup command: the PTZ camera, speed,
// controller and smart pages' edits reach the recorder on OK and nothing else
// changes; a Sub52 recorder offers Serial Setup in place of the two PTZ
// buttons and its PTZ pages are reached from there; the daylight-saving page
// asks for and takes the recorder's clock; Initialize re-initialises the
// recorder and ends the window without sending the edited record.
#include "SetupRig.h"

#include "EmuWire.h"
#include "media/TimeHelpers.h"
#include "ui/PasswordDlg.h"
#include "setup/SetupListPopupDlg.h"
#include "setup/system/SetupBasicDlg.h"
#include "setup/system/SetupCalendar.h"
#include "setup/system/SetupDstDlg.h"
#include "setup/system/SetupPtzDevicePage.h"
#include "setup/system/SetupPtzSpeedDlg.h"
#include "setup/system/SetupSerialDlg.h"
#include "setup/system/SetupSmartDlg.h"

using namespace viewertest;
using namespace platform;

namespace {

// A recorder without its own protocol names: camera protocols 0 ("Pelco-P",
// 2 rates), a gap, 2 ("Vitek", 4 rates).
emu::EmulatorConfig PtzConfig(bool sub52)
{
    emu::EmulatorConfig c = SetupRig::Config(false);
    c.etcInfoEx = false;
    c.cameraProtocols = {{1, 2, ""}, {0, 0, ""}, {6, 4, ""}};
    c.keyboardProtocols = {{2, 3, ""}};
    if (sub52) {
        c.subMajor = 5;
        c.subMinor = 2;
    }
    return c;
}

// Sets the record the recorder holds so the fields the test edits start known.
std::vector<std::uint8_t> StartRecord(SetupRig& rig, std::initializer_list<std::pair<int, int>> bytes)
{
    std::vector<std::uint8_t> r = rig.emulator.SetupRecord();
    for (auto [offset, value] : bytes)
        r[std::size_t(offset)] = std::uint8_t(value);
    rig.emulator.SetSetupRecord(r);
    return r;
}

template <class Page>
Page* ShowSystemPage(SetupRig& rig, CRemoteSetupDlg& w, int button, SetupPageId slot)
{
    rig.Click(w, CRemoteSetupDlg::IDC_TAB_SYSTEM);
    CSetupMenuDlg* menu = w.Menu(SetupMenuId::System);
    if (!menu)
        return nullptr;
    rig.Click(*menu, button);
    return dynamic_cast<Page*>(w.Page(slot));
}

// Opens the list of a value label and picks entry `index`; false when no list opened.
bool Pick(SetupRig& rig, CRemoteSetupDlg& w, CSetupPage& page, int labelId, int row, int index)
{
    rig.Click(page, labelId);
    if (!w.ListPopup())
        return false;
    w.OnListPopupSelect(&page, row, index);
    return true;
}

void Drag(CSetupPage& page, CImageSlider& slider, int id, int pos)
{
    slider.SetPos(pos);
    page.SendMessage(WM_IMAGESLIDER_CHANGE, WPARAM(id), LPARAM(slider.GetPos()));
}

void ExpectRecord(const std::vector<std::uint8_t>& stored, const std::vector<std::uint8_t>& expected)
{
    ASSERT_EQ(stored.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(int(stored[i]), int(expected[i])) << "byte " << i;
}

// The operator's steps inside the window; a step that fails ends the window
// with Cancel, so the test goes on instead of waiting for a window left open.
void Operate(SetupRig& rig, std::function<void(CRemoteSetupDlg&)> steps)
{
    rig.operate = [&rig, steps](CRemoteSetupDlg& w) {
        steps(w);
        if (::testing::Test::HasFatalFailure())
            rig.Click(w, IDCANCEL);
    };
}

bool MenuShows(CRemoteSetupDlg& w, int id)
{
    CSetupMenuDlg* menu = w.Menu(SetupMenuId::System);
    CTextImageButton* button = menu ? menu->Button(id) : nullptr;
    return button && button->isVisibleTo(menu);
}

} // namespace

TEST(SystemMenu, PtzSpeedControllerAndSmartEditsReachTheRecorder)
{
    SetupRig rig(PtzConfig(false));
    ASSERT_TRUE(rig.StartLive());
    std::vector<std::uint8_t> expected = StartRecord(rig, {{3108, 0}, {3109, 1}, {3110, 200}, {3111, 40},
                                                           {3124, 1}, {3127, 0}, {3140, 5}, {3143, 5},
                                                           {3156, 7}, {6528, 0}});

    bool ok = false;
    Operate(rig, [&](CRemoteSetupDlg& w) {
        rig.Click(w, CRemoteSetupDlg::IDC_TAB_SYSTEM);
        EXPECT_FALSE(MenuShows(w, 460));
        EXPECT_TRUE(MenuShows(w, 458)); // firmware 4.7 has the smart options
        auto* camera = ShowSystemPage<CSetupPtzCameraDlg>(rig, w, 454, SetupPageId::PtzCamera);
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->ChannelCount(), 4);
        EXPECT_FALSE(camera->UpButton().isVisibleTo(camera));

        // Row 1's id from the list; rows 2 and 3 ticked, row 2's slider takes both to 9.
        ASSERT_TRUE(Pick(rig, w, *camera, CSetupPtzCameraDlg::IDC_VALUE0, 0, 3));
        camera->ChannelRows().SetTicked(1, true);
        camera->ChannelRows().SetTicked(2, true);
        Drag(*camera, camera->Slider(1), CSetupPtzDevicePage::IDC_SLIDER0 + 1, 9);

        // Protocols: the list skips the gap, so its second entry is code 2.
        rig.Click(*camera, CSetupPtzDevicePage::IDC_TAB0 + ptzsetup::kTabProtocol);
        EXPECT_EQ(camera->ValueLabel(0).GetWindowText(), ""); // code 1 is the gap
        rig.Click(*camera, CSetupPtzCameraDlg::IDC_VALUE0 + 3);
        ASSERT_NE(w.ListPopup(), nullptr);
        ASSERT_EQ(w.ListPopup()->Count(), 2);
        EXPECT_EQ(w.ListPopup()->Item(1).GetWindowText(), "Vitek");
        w.OnListPopupSelect(camera, 3, 1);
        EXPECT_EQ(camera->ValueLabel(3).GetWindowText(), "Vitek");
        ASSERT_TRUE(Pick(rig, w, *camera, CSetupPtzCameraDlg::IDC_VALUE0, 0, 0));
        // Rates: row 1's protocol offers two.
        rig.Click(*camera, CSetupPtzDevicePage::IDC_TAB0 + ptzsetup::kTabBaud);
        EXPECT_EQ(camera->ValueLabel(0).GetWindowText(), "4800 bps");
        rig.Click(*camera, CSetupPtzCameraDlg::IDC_VALUE0);
        ASSERT_NE(w.ListPopup(), nullptr);
        EXPECT_EQ(w.ListPopup()->Count(), 2);
        w.OnListPopupSelect(camera, 0, 0);

        // Next: the speeds; pan low of channel 1 to 5, tilt high of channel 4 to 10.
        rig.Click(*camera, CSetupPtzDevicePage::IDC_NEXT);
        auto* speed = dynamic_cast<CSetupPtzSpeedDlg*>(w.Page(SetupPageId::PtzSpeed));
        ASSERT_NE(speed, nullptr);
        Drag(*speed, speed->Slider(0), CSetupPtzSpeedDlg::IDC_SLIDER0, 5);
        rig.Click(*speed, CSetupPtzSpeedDlg::IDC_TAB0 + 3);
        Drag(*speed, speed->Slider(3), CSetupPtzSpeedDlg::IDC_SLIDER0 + 3, 10);
        // Prev: the camera page again, as the record now says.
        rig.Click(*speed, CSetupPtzSpeedDlg::IDC_PREV);
        camera = dynamic_cast<CSetupPtzCameraDlg*>(w.Page(SetupPageId::PtzCamera));
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->ValueLabel(0).GetWindowText(), "3");

        // The controller: "+1" from 7; the smart page's first option on.
        auto* controller = ShowSystemPage<CSetupPtzControllerDlg>(rig, w, 455, SetupPageId::PtzController);
        ASSERT_NE(controller, nullptr);
        ASSERT_TRUE(Pick(rig, w, *controller, CSetupPtzControllerDlg::IDC_VALUE, 0, 7));
        auto* smart = ShowSystemPage<CSetupSmartDlg>(rig, w, 458, SetupPageId::Smart);
        ASSERT_NE(smart, nullptr);
        rig.Click(*smart, CSetupSmartDlg::IDC_ON_FIRST);
        ok = true;
        rig.Click(w, IDOK);
    });
    ASSERT_TRUE(rig.OpenSetup());
    ASSERT_TRUE(ok);
    ASSERT_TRUE(rig.WaitReceived(DB_UPDATE_REQ, 1));

    for (auto [offset, value] : {std::pair{3108, 3}, {3109, 9}, {3110, 9}, {3127, 2}, {3143, 3}, {3124, 0},
                                 {3140, 0}, {3156, 8}, {6528, 1}})
        expected[std::size_t(offset)] = std::uint8_t(value);
    // Speed words big-endian on the wire: pan low of channel 1, tilt high of channel 4.
    expected[4320] = 0;
    expected[4321] = 4;
    expected[4320 + 96 + 6] = 0;
    expected[4320 + 96 + 7] = 9;
    ASSERT_TRUE(PumpUntil([&] { return rig.emulator.SetupRecord()[3156] == 8; }));
    ExpectRecord(rig.emulator.SetupRecord(), expected);
}

TEST(SystemMenu, ASub52RecorderOffersTheSerialPageAndItsLinks)
{
    SetupRig rig(PtzConfig(true));
    // Sub-product 5 asks for the login password before the setup.
    rig.env.passwordDialog = [](CPasswordDlg& prompt) {
        prompt.m_strPassword = QStringLiteral("admin");
        return IDOK;
    };
    ASSERT_TRUE(rig.StartLive());
    std::vector<std::uint8_t> expected = StartRecord(rig, {{6613, 0}, {3108, 0}, {3156, 0}});

    bool ok = false;
    Operate(rig, [&](CRemoteSetupDlg& w) {
        rig.Click(w, CRemoteSetupDlg::IDC_TAB_SYSTEM);
        EXPECT_TRUE(MenuShows(w, 460));
        EXPECT_FALSE(MenuShows(w, 454));
        EXPECT_FALSE(MenuShows(w, 455));
        auto* serial = ShowSystemPage<CSetupSerialDlg>(rig, w, 460, SetupPageId::Serial);
        ASSERT_NE(serial, nullptr);
        EXPECT_EQ(serial->ValueLabel().GetWindowText(), "Keyboard Input");
        ASSERT_TRUE(Pick(rig, w, *serial, CSetupSerialDlg::IDC_VALUE, 0, 1));
        EXPECT_EQ(serial->ValueLabel().GetWindowText(), "Telemetry Output");

        // Telemetry Output: the camera page, with Up back to this page.
        rig.Click(*serial, CSetupSerialDlg::IDC_TELEMETRY);
        auto* camera = dynamic_cast<CSetupPtzCameraDlg*>(w.Page(SetupPageId::PtzCamera));
        ASSERT_NE(camera, nullptr);
        EXPECT_TRUE(camera->UpButton().isVisibleTo(camera));
        ASSERT_TRUE(Pick(rig, w, *camera, CSetupPtzCameraDlg::IDC_VALUE0, 0, 2));
        rig.Click(*camera, CSetupPtzDevicePage::IDC_UP);
        serial = dynamic_cast<CSetupSerialDlg*>(w.Page(SetupPageId::Serial));
        ASSERT_NE(serial, nullptr);

        // Keyboard Input: the controller page, whatever the role.
        rig.Click(*serial, CSetupSerialDlg::IDC_KEYBOARD);
        auto* controller = dynamic_cast<CSetupPtzControllerDlg*>(w.Page(SetupPageId::PtzController));
        ASSERT_NE(controller, nullptr);
        EXPECT_TRUE(controller->UpButton().isVisibleTo(controller));
        ASSERT_TRUE(Pick(rig, w, *controller, CSetupPtzControllerDlg::IDC_VALUE, 0, 4));
        ok = true;
        rig.Click(w, IDOK);
    });
    ASSERT_TRUE(rig.OpenSetup());
    ASSERT_TRUE(ok);
    ASSERT_TRUE(rig.WaitReceived(DB_UPDATE_REQ, 1));
    expected[6613] = 1;
    expected[3108] = 2;
    expected[3156] = 4;
    ASSERT_TRUE(PumpUntil([&] { return rig.emulator.SetupRecord()[6613] == 1; }));
    ExpectRecord(rig.emulator.SetupRecord(), expected);
}

TEST(SystemMenu, TheDaylightSavingPageTakesTheRecordersClock)
{
    constexpr std::uint32_t kRecorderClock = 1750000000; // 2025-06-15 15:06:40 on the recorder's wall clock
    emu::EmulatorConfig config = SetupRig::Config(false);
    config.dvrTime = kRecorderClock;
    SetupRig rig(config);
    // The PC's clock stands still at another day.
    CSetupDstDlg::SetClockForTests([] {
        DstPageModel::Clock c;
        c.now = [] { return std::time_t(1600000000); };
        c.tickMs = [] { return std::uint32_t(5000); };
        return c;
    });
    ASSERT_TRUE(rig.StartLive());
    DvrDateTime fields;
    GetTime_tToUsertime(std::int32_t(kRecorderClock), &fields);
    const std::time_t shown =
        setupcal::LocalToTime(fields.year, fields.month, fields.day + 1, fields.hour, fields.minute, fields.second);

    bool took = false;
    Operate(rig, [&](CRemoteSetupDlg& w) {
        auto* dst = ShowSystemPage<CSetupDstDlg>(rig, w, 456, SetupPageId::Dst);
        ASSERT_NE(dst, nullptr);
        // The request is a bare header; the answer reaches the page through the window.
        EXPECT_TRUE(rig.WaitReceived(DVR_TIME_REQ, 1));
        const auto requests = rig.Payloads(DVR_TIME_REQ);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_TRUE(requests[0].empty());
        took = PumpUntil([&] {
            auto* page = dynamic_cast<CSetupDstDlg*>(w.Page(SetupPageId::Dst));
            return page && page->Model().RecorderNow() == shown;
        });
        rig.Click(w, IDCANCEL);
    });
    ASSERT_TRUE(rig.OpenSetup());
    CSetupDstDlg::SetClockForTests(nullptr);
    EXPECT_TRUE(took);
    EXPECT_EQ(rig.emulator.CountReceived(DB_UPDATE_REQ), 0);
}

TEST(SystemMenu, InitializeResetsTheRecorderAndSendsNoRecord)
{
    SetupRig rig(PtzConfig(false));
    ASSERT_TRUE(rig.StartLive());
    const std::vector<std::uint8_t> factory = emu::RecorderEmulator::SeedSetupRecord(PtzConfig(false));
    StartRecord(rig, {{3108, 50}, {6528, 1}}); // settings the operator made earlier
    ASSERT_NE(rig.emulator.SetupRecord(), factory);

    Operate(rig, [&](CRemoteSetupDlg& w) {
        // An edit that Initialize throws away.
        auto* camera = ShowSystemPage<CSetupPtzCameraDlg>(rig, w, 454, SetupPageId::PtzCamera);
        ASSERT_NE(camera, nullptr);
        ASSERT_TRUE(Pick(rig, w, *camera, CSetupPtzCameraDlg::IDC_VALUE0, 0, 5));
        auto* basic = ShowSystemPage<CSetupBasicDlg>(rig, w, 450, SetupPageId::Basic);
        ASSERT_NE(basic, nullptr);
        // The main window asks (the rig answers OK), the recorder re-initialises
        // and the window closes as by Cancel.
        rig.Click(*basic, CSetupBasicDlg::IDC_INITIALIZE);
    });
    ASSERT_TRUE(rig.OpenSetup());
    ASSERT_TRUE(rig.WaitReceived(DB_INIT_REQ, 1));
    ASSERT_EQ(rig.notices.size(), 1u);
    EXPECT_TRUE(rig.Payloads(DB_INIT_REQ)[0].empty());
    ASSERT_TRUE(PumpUntil([&] { return rig.emulator.SetupRecord() == factory; }));
    EXPECT_EQ(rig.emulator.CountReceived(DB_UPDATE_REQ), 0);
    EXPECT_EQ(rig.viewer->m_setupDb.NetworkBytes(), SetupDbRecord().NetworkBytes());
}
