// PTZ from the operator's side: the main window's Pan command opens the
// panel, held direction buttons steer the camera, the keypad calls and learns
// presets and opens the dome camera's menu; every request reaches the
// emulated recorder as the bytes the recorder expects.
#include "ViewerRig.h"

#include "tools/DomeMenuDlg.h"
#include "tools/PtzKeypadDlg.h"
#include "tools/PtzPanelDlg.h"
#include "video/DisplayDlg.h"

#include <QPointer>

using namespace viewertest;
using Bytes = std::vector<std::uint8_t>;

namespace {

// SendMessage is synchronous, so the command handler has run before Click returns. The id goes in
// the low word and BN_CLICKED in the high word, as a button's own click would send them.
void Click(platform::Window& w, int id)
{
    w.SendMessage(platform::WM_COMMAND, platform::MAKELONG(std::uint16_t(id), std::uint16_t(platform::BN_CLICKED)));
}

// Image buttons act on press and release separately: a press alone starts a held action, such as a
// move, and the release ends it. The point (8, 8) lies inside the button.
void Hold(CImageButton& b) { SendMouse(&b, QEvent::MouseButtonPress, QPoint(8, 8)); }
void Release(CImageButton& b) { SendMouse(&b, QEvent::MouseButtonRelease, QPoint(8, 8)); }

// Each test starts with live view running. The accessors read the client's window slots, so they
// return null once a window has closed and released its slot.
class PtzOperator : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(rig.StartLive()); }

    CPtzPanelDlg* Panel() { return dynamic_cast<CPtzPanelDlg*>(rig.Client()->GetWindowSlot(SLOT_PTZ_PANEL)); }
    CPtzKeypadDlg* Keypad() { return dynamic_cast<CPtzKeypadDlg*>(rig.Client()->GetWindowSlot(SLOT_PTZ_KEYPAD)); }
    CDomeMenuDlg* DomeMenu() { return dynamic_cast<CDomeMenuDlg*>(rig.Client()->GetWindowSlot(SLOT_DOME_MENU)); }

    // Pan: the panel opens and the recorder's PTZ_CHANNEL_ACK enables its buttons.
    CPtzPanelDlg& OpenPanel()
    {
        // Clicking Pan sends PTZ_CHANNEL_REQ. The panel's buttons work only once the recorder's
        // acknowledgement sets m_nPtzState to 2. The final processEvents lets the panel finish
        // showing before it is returned.
        Click(*rig.viewer, CViewerDlg::IDC_PAN);
        EXPECT_TRUE(rig.WaitReceived(PTZ_CHANNEL_REQ, 1));
        EXPECT_TRUE(PumpUntil([&] { return rig.Client()->m_nPtzState.load() == 2; }));
        QCoreApplication::processEvents();
        return *Panel();
    }
    CPtzKeypadDlg& OpenKeypad(CPtzPanelDlg& panel)
    {
        // With no learn pending, a press and release of the centre preset button opens the keypad.
        Hold(panel.Button(CPtzPanelDlg::IDC_PRESET_PAN));
        Release(panel.Button(CPtzPanelDlg::IDC_PRESET_PAN));
        EXPECT_NE(Keypad(), nullptr);
        return *Keypad();
    }
    void Type(CPtzKeypadDlg& k, std::initializer_list<int> digits)
    {
        // The digit ids 1 to 9 are consecutive from IDC_DIGIT1, and 0 has its own id. For example,
        // 3 maps to IDC_DIGIT1 + 2.
        for (int d : digits)
            Click(k, d == 0 ? CPtzKeypadDlg::IDC_DIGIT0 : CPtzKeypadDlg::IDC_DIGIT1 + d - 1);
    }

    // gtest builds a new fixture for each test, so every test gets its own emulator and main
    // window.
    ViewerRig rig;
};

TEST_F(PtzOperator, PanOpensThePanelAndHeldDirectionsSteer)
{
    CPtzPanelDlg& panel = OpenPanel();
    ASSERT_NE(Panel(), nullptr);
    EXPECT_TRUE(panel.isVisible());
    // State 1 is shown on both the main window's Pan button and the panel's own pan button.
    EXPECT_EQ(rig.viewer->m_btnPan.GetState(), 1);
    EXPECT_EQ(panel.Button(CPtzPanelDlg::IDC_PAN).GetState(), 1);
    EXPECT_TRUE(panel.Button(CPtzPanelDlg::IDC_LEFT).IsButtonEnabled());
    // Inside the video area, however it was placed.
    const platform::Rect area = rig.viewer->m_pDisplayDlg->GetWindowRect();
    const platform::Rect at = panel.GetWindowRect();
    EXPECT_GE(at.left, area.left);
    EXPECT_LE(at.right, area.right);
    EXPECT_LE(at.bottom, area.bottom);

    Hold(panel.Button(CPtzPanelDlg::IDC_LEFT));
    ASSERT_TRUE(rig.WaitReceived(PTZ_MOVE_REQ, 1));
    EXPECT_EQ(rig.emulator.CountReceived(PTZ_MOVE_STOP), 0) << "moves while held";
    Release(panel.Button(CPtzPanelDlg::IDC_LEFT));
    ASSERT_TRUE(rig.WaitReceived(PTZ_MOVE_STOP, 1));
    // In pan mode, Left sends command 1. Only the release sends PTZ_MOVE_STOP.
    EXPECT_EQ(rig.Payloads(PTZ_MOVE_REQ)[0], (Bytes{1, 0, 0, 0}));

    // The panel's Zoom switches the mode: the same button now zooms.
    Click(panel, CPtzPanelDlg::IDC_ZOOM);
    EXPECT_EQ(panel.GetMode(), PTZ_MODE_ZOOM);
    EXPECT_EQ(rig.viewer->m_btnZoom.GetState(), 1);
    Hold(panel.Button(CPtzPanelDlg::IDC_LEFT));
    Release(panel.Button(CPtzPanelDlg::IDC_LEFT));
    ASSERT_TRUE(rig.WaitReceived(PTZ_MOVE_STOP, 2));
    // In zoom mode, the same Left button sends command 7.
    EXPECT_EQ(rig.Payloads(PTZ_MOVE_REQ)[1], (Bytes{7, 0, 0, 0}));

    // Zoom again toggles the PTZ windows off.
    QPointer<CPtzPanelDlg> gone = &panel;
    Click(*rig.viewer, CViewerDlg::IDC_ZOOM);
    EXPECT_TRUE(PumpUntil([&] { return gone.isNull(); }));
    EXPECT_EQ(rig.Client()->GetWindowSlot(SLOT_PTZ_PANEL), nullptr);
    EXPECT_EQ(rig.viewer->m_btnZoom.GetState(), 0);
}

TEST_F(PtzOperator, KeypadCallsAndLearnsPresets)
{
    CPtzPanelDlg& panel = OpenPanel();
    CPtzKeypadDlg& keypad = OpenKeypad(panel);

    Type(keypad, {3, 0, 0});
    Click(keypad, CPtzKeypadDlg::IDC_OK);
    ASSERT_TRUE(rig.WaitReceived(PTZ_MOVE_REQ, 1));
    // Preset 300 is 0x012C: its low byte 0x2C goes second and its high byte 0x01 last, after
    // command 9.
    EXPECT_EQ(rig.Payloads(PTZ_MOVE_REQ)[0], (Bytes{0x09, 0x2C, 0x00, 0x01}));
    EXPECT_EQ(Keypad(), &keypad) << "a call keeps the keypad open";

    // Learn Set 5: command 10, the preset buttons show the learning picture.
    Click(keypad, CPtzKeypadDlg::IDC_LEARN);
    Click(keypad, CPtzKeypadDlg::IDC_SET);
    Type(keypad, {5});
    Click(keypad, CPtzKeypadDlg::IDC_OK);
    ASSERT_TRUE(rig.WaitReceived(PTZ_MOVE_REQ, 2));
    // Learn Set sends command 10 with the preset number. The centre button then shows state 4 and
    // the keypad closes.
    EXPECT_EQ(rig.Payloads(PTZ_MOVE_REQ)[1], (Bytes{10, 5, 0, 0}));
    EXPECT_TRUE(PumpUntil([&] { return panel.Button(CPtzPanelDlg::IDC_PRESET_PAN).GetState() == 4; }));
    EXPECT_TRUE(PumpUntil([&] { return Keypad() == nullptr; }));

    // The centre button ends the learn with the stored number instead of opening the keypad.
    Hold(panel.Button(CPtzPanelDlg::IDC_PRESET_PAN));
    Release(panel.Button(CPtzPanelDlg::IDC_PRESET_PAN));
    ASSERT_TRUE(rig.WaitReceived(PTZ_MOVE_REQ, 3));
    // While the learn is pending, the centre button sends command 11 with the stored 5. This
    // clears m_bLearn and returns the button to state 0.
    EXPECT_EQ(rig.Payloads(PTZ_MOVE_REQ)[2], (Bytes{11, 5, 0, 0}));
    EXPECT_EQ(Keypad(), nullptr);
    EXPECT_FALSE(rig.Client()->m_bLearn.load());
    EXPECT_TRUE(PumpUntil([&] { return panel.Button(CPtzPanelDlg::IDC_PRESET_PAN).GetState() == 0; }));
}

TEST_F(PtzOperator, DomeMenuOpensBesideThePanelAndSendsItsKeys)
{
    CPtzPanelDlg& panel = OpenPanel();
    // Zoom mode is set first, so the check below shows that opening the menu brings the panel back
    // to pan mode.
    Click(panel, CPtzPanelDlg::IDC_ZOOM); // the menu brings the panel back to pan mode
    CPtzKeypadDlg& keypad = OpenKeypad(panel);
    Click(keypad, CPtzKeypadDlg::IDC_DOME);
    ASSERT_TRUE(rig.WaitReceived(PTZ_MOVE_REQ, 1));
    // The dome key sends command 13. The menu's Select, Previous and Close keys then send 14, 15
    // and 16 in the order pressed.
    EXPECT_EQ(rig.Payloads(PTZ_MOVE_REQ)[0], (Bytes{13, 0, 0, 0}));
    ASSERT_NE(DomeMenu(), nullptr);
    CDomeMenuDlg& menu = *DomeMenu();
    EXPECT_TRUE(panel.IsDomeMenu());
    EXPECT_TRUE(rig.viewer->IsPtzDomeMenuOpen());
    EXPECT_EQ(panel.GetMode(), PTZ_MODE_PAN);
    EXPECT_TRUE(PumpUntil([&] { return Keypad() == nullptr; }));
    // Flush against the panel, tops level.
    const platform::Rect p = panel.GetWindowRect(), m = menu.GetWindowRect();
    // The menu may sit on either side of the panel, depending on the room available.
    EXPECT_TRUE(m.right == p.left || m.left == p.right) << m.left << ".." << m.right << " panel " << p.left;
    EXPECT_EQ(m.top, p.top);

    Click(menu, CDomeMenuDlg::IDC_SEL);
    Click(menu, CDomeMenuDlg::IDC_PREV);
    Click(menu, CDomeMenuDlg::IDC_CLOSE);
    ASSERT_TRUE(rig.WaitReceived(PTZ_MOVE_REQ, 4));
    const auto moves = rig.Payloads(PTZ_MOVE_REQ);
    EXPECT_EQ(moves[1], (Bytes{14, 0, 0, 0}));
    EXPECT_EQ(moves[2], (Bytes{15, 0, 0, 0}));
    EXPECT_EQ(moves[3], (Bytes{16, 0, 0, 0}));
    // Close clears the panel's dome-menu flag and releases the menu's slot.
    EXPECT_FALSE(panel.IsDomeMenu());
    EXPECT_TRUE(PumpUntil([&] { return DomeMenu() == nullptr; }));
}

TEST_F(PtzOperator, LiveStopClosesEveryPtzWindow)
{
    CPtzPanelDlg& panel = OpenPanel();
    OpenKeypad(panel);
    // Stopping live view alone closes both the panel and the keypad and resets the main window's
    // Pan button.
    rig.Client()->StopLive();
    EXPECT_TRUE(PumpUntil([&] { return !Panel() && !Keypad(); }));
    EXPECT_EQ(rig.viewer->m_btnPan.GetState(), 0);
}

} // namespace

namespace {

TEST_F(PtzOperator, WithoutThePtzRightTheWindowsCloseAndStayClosed)
{
    CPtzPanelDlg& panel = OpenPanel();
    QPointer<CPtzPanelDlg> gone = &panel;
    // Only the PTZ bit is cleared, so every other right of the account stays.
    rig.emulator.SetAccount(0, "admin", "admin", std::uint8_t(0xFF & ~(1u << ACCOUNT_RIGHT_PTZ)));
    ASSERT_TRUE(rig.emulator.SendRecord(RIGHT_CHANGE));
    EXPECT_TRUE(PumpUntil([&] { return gone.isNull(); }));
    EXPECT_EQ(Panel(), nullptr);
    // The operator is told why.
    EXPECT_TRUE(PumpUntil([&] { return rig.notices.size() == 1; }));
    // Resource string 5093 is shown once.
    EXPECT_EQ(rig.notices[0], CViewerDlg::LoadResString(5093u));

    Click(*rig.viewer, CViewerDlg::IDC_PAN);
    QCoreApplication::processEvents();
    EXPECT_EQ(Panel(), nullptr);
    // A second Pan click opens nothing and sends no further channel request: the count stays at
    // the single one from OpenPanel.
    EXPECT_EQ(rig.emulator.CountReceived(PTZ_CHANNEL_REQ), 1);
}

} // namespace
