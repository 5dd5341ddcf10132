// The PTZ windows offscreen: the keypad's number rule and operations, the
// panel's press reports and commands, and the dome menu's place beside the
// panel. The owner is a recording window and an unconnected connection.
#include "tools/DomeMenuDlg.h"
#include "tools/PtzKeypadDlg.h"
#include "tools/PtzPanelDlg.h"

#include "net/NetClient.h"
#include "platform/Resources.h"
#include "platform/TestUtil.h"

#include <QPointer>
#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

// One message the owner received, with its parameters, kept in arrival order.
struct Seen {
    unsigned msg;
    WPARAM w;
    LPARAM l;
};

// The main window as the PTZ windows see it.
class OwnerWindow : public Window, public PtzOwner {
public:
    // The connection is built over a sink that drops posts and answers every send with 0, so it
    // never reaches a recorder.
    OwnerWindow() : client(&sink, &host) {}
    Window* PtzOwnerWindow() override { return this; }
    // Returns null once a test clears hasClient, which is how KeypadWithoutConnectionOnlyCloses
    // removes the connection.
    CNetClient* PtzConnection() override { return hasClient ? &client : nullptr; }

    std::vector<Seen> seen;
    std::vector<int> commands;
    bool hasClient = true;

    struct Sink : MessageTarget {
        void PostMessage(unsigned, WPARAM, LPARAM) override {}
        LRESULT SendMessage(unsigned, WPARAM, LPARAM) override { return 0; }
    } sink;
    NetClientHost host;
    CNetClient client;

protected:
    LRESULT OnMessage(unsigned msg, WPARAM w, LPARAM l) override
    {
        // Records every message. Reports filters these by message number.
        seen.push_back({msg, w, l});
        return 0;
    }
    void OnCommand(int id, int code) override
    {
        // Keeps only button clicks, so commands lists the forwarded command ids in order.
        if (code == BN_CLICKED)
            commands.push_back(id);
    }
};

// Sends the same WM_COMMAND a clicked button would send to its parent.
void Click(Window& dlg, int id) { dlg.SendMessage(WM_COMMAND, MAKELONG(std::uint16_t(id), BN_CLICKED)); }

// ---------------------------------------------------------------- the number rule

TEST(PtzKeypadRule, NumberAfterDigits)
{
    struct Case {
        const char* what;
        int mode, action;
        std::vector<int> digits;
        int number;
    };
    // Traced: presets give 1, 12, 123, 234; learn gives 3 then 5; tour gives 2 then 4. For tour, 3
    // then 5 gives 3 then 0, because 5 is outside 1 to 4.
    const Case cases[] = {
        {"presets keep the last three digits", KEYPAD_PRESET, KEYPAD_CALL, {1, 2, 3, 4}, 234},
        {"a leading 0 gives nothing", KEYPAD_PRESET, KEYPAD_CALL, {0}, 0},
        {"a 0 after a digit counts", KEYPAD_PRESET, KEYPAD_SET, {1, 0}, 10},
        {"0, then digits", KEYPAD_PRESET, KEYPAD_CALL, {0, 0, 7}, 7},
        {"learn keeps one digit", KEYPAD_LEARN, KEYPAD_CALL, {3, 5}, 5},
        {"learn: 0 clears", KEYPAD_LEARN, KEYPAD_SET, {3, 0}, 0},
        {"tour takes 1 to 4", KEYPAD_PRESET, KEYPAD_TOUR, {2, 4}, 4},
        {"tour: another digit clears", KEYPAD_PRESET, KEYPAD_TOUR, {3, 5}, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from 0 and feeds its digits one at a time, the way the keypad does.
        int n = 0;
        for (int d : c.digits)
            n = KeypadNumberAfterDigit(n, c.mode, c.action, d);
        EXPECT_EQ(n, c.number) << c.what;
    }
    // 10 is not a digit, so the number 12 comes back unchanged.
    EXPECT_EQ(KeypadNumberAfterDigit(12, KEYPAD_PRESET, KEYPAD_CALL, 10), 12) << "not a digit";
}

TEST(PtzKeypadRule, ActionCodes)
{
    EXPECT_EQ(KeypadActionCode(KEYPAD_PRESET, KEYPAD_SET), 0);
    EXPECT_EQ(KeypadActionCode(KEYPAD_PRESET, KEYPAD_CALL), 1);
    EXPECT_EQ(KeypadActionCode(KEYPAD_PRESET, KEYPAD_TOUR), 9);
    EXPECT_EQ(KeypadActionCode(KEYPAD_LEARN, KEYPAD_SET), 2);
    EXPECT_EQ(KeypadActionCode(KEYPAD_LEARN, KEYPAD_CALL), 4);
    // Learn with Tour has no code and gives -1.
    EXPECT_EQ(KeypadActionCode(KEYPAD_LEARN, KEYPAD_TOUR), -1);
}

// ---------------------------------------------------------------- dome menu place

TEST(DomeMenuSnap, BesideThePanelThenInsideTheArea)
{
    // The panel is 147 by 171, the panel window's size. Traced with the 54-wide menu: left flush
    // is 500 - 54 = 446. At 431 the menu's right edge is 485, 15 from the panel, so it snaps; at
    // 426 it is 480, 20 away, and stays.
    const Rect panel(500, 300, 647, 471);
    const Rect area(100, 100, 900, 700);
    struct Case {
        const char* what;
        WindowPos proposed;
        Rect panel;
        int x, y;
    };
    // Over the panel, the menu's centre decides the side: 520 + 27 = 547 is left of 573.5, and 627
    // is right of it. Beside the panel at 120, the left side would start at 66, outside the area,
    // so the right side is used. Clamping gives x 100 and y 700 - 171 = 529, and x 115 lies within
    // 20 of the area's edge.
    const Case cases[] = {
        {"left, within 20: flush, top on the panel's", {431, 350, 54, 171}, panel, 446, 300},
        {"left, 20 away: stays", {426, 350, 54, 171}, panel, 426, 350},
        {"right, within 20: flush", {660, 320, 54, 171}, panel, 647, 300},
        {"right, 20 away: stays", {667, 320, 54, 171}, panel, 667, 320},
        {"over it, centre left of the panel's: left side", {520, 330, 54, 171}, panel, 446, 300},
        {"over it, centre right of the panel's: right side", {600, 330, 54, 171}, panel, 647, 300},
        {"left side would leave the area: right side", {150, 330, 54, 171}, Rect(120, 300, 267, 471), 267, 300},
        {"right side would leave the area: left side", {800, 330, 54, 171}, Rect(780, 300, 860, 471), 726, 300},
        {"no vertical overlap: only the area rule", {431, 480, 54, 171}, panel, 431, 480},
        {"clamped into the area afterwards", {60, 650, 54, 171}, Rect(), 100, 529},
        {"near the area's left edge sticks", {115, 200, 54, 171}, Rect(), 100, 200},
    };
    for (const Case& c : cases) {
        WindowPos p = c.proposed;
        SnapDomeMenu(p, c.panel, area);
        EXPECT_EQ(p.x, c.x) << c.what;
        EXPECT_EQ(p.y, c.y) << c.what;
    }
    // Without a display window only the panel counts.
    WindowPos p{431, 350, 54, 171};
    // Without an area, only the panel rule applies, giving the same left-flush result.
    SnapDomeMenu(p, panel, std::nullopt);
    EXPECT_EQ(p.x, 446);
    EXPECT_EQ(p.y, 300);
}

// ---------------------------------------------------------------- keypad window

class PtzWindows : public ::testing::Test {
protected:
    void SetUp() override { owner.resize(928, 698); }
    // Keeps only the owner's messages with this number, in the order they arrived.
    std::vector<Seen> Reports(unsigned msg) const
    {
        std::vector<Seen> out;
        for (const Seen& s : owner.seen)
            if (s.msg == msg)
                out.push_back(s);
        return out;
    }
    CPtzKeypadDlg* OpenKeypad()
    {
        // The keypad deletes itself when closed. Tests hold it in a QPointer to see that happen.
        auto* k = new CPtzKeypadDlg(&owner, 255, &owner);
        k->SetAutoDelete(true);
        k->Create(&owner);
        k->ShowWindow(SW_SHOW);
        return k;
    }
    // The panel shown in pan mode, deleting itself when closed.
    CPtzPanelDlg* OpenPanel()
    {
        auto* panel = new CPtzPanelDlg(&owner, 255, &owner);
        panel->SetAutoDelete(true);
        panel->Create(&owner);
        panel->SetMode(PTZ_MODE_PAN);
        panel->ShowWindow(SW_SHOW);
        return panel;
    }
    void Type(CPtzKeypadDlg& k, std::initializer_list<int> digits)
    {
        for (int d : digits)
            Click(k, d == 0 ? CPtzKeypadDlg::IDC_DIGIT0 : CPtzKeypadDlg::IDC_DIGIT1 + d - 1);
    }

    OwnerWindow owner;
};

TEST_F(PtzWindows, KeypadCallStaysOpenOtherOperationsClose)
{
    QPointer<CPtzKeypadDlg> k = OpenKeypad();
    EXPECT_EQ(k->GetMode(), KEYPAD_PRESET);
    EXPECT_EQ(k->GetAction(), KEYPAD_CALL);
    EXPECT_EQ(k->Button(CPtzKeypadDlg::IDC_PRESET).GetState(), 1);
    EXPECT_EQ(k->Button(CPtzKeypadDlg::IDC_CALL).GetState(), 1);

    Click(*k, CPtzKeypadDlg::IDC_OK); // no number: nothing
    EXPECT_TRUE(Reports(WM_PTZ_KEYPAD).empty());

    Type(*k, {3, 0, 0});
    // 3, 0, 0 gives 300 under the preset rule.
    EXPECT_EQ(k->GetNumber(), 300);
    Click(*k, CPtzKeypadDlg::IDC_OK);
    ASSERT_EQ(Reports(WM_PTZ_KEYPAD).size(), 1u);
    // wParam carries the key code and lParam carries the number.
    EXPECT_EQ(Reports(WM_PTZ_KEYPAD)[0].w, WPARAM(KEYCODE_PRESET_CALL));
    EXPECT_EQ(Reports(WM_PTZ_KEYPAD)[0].l, 300);
    // Anything the keypad posted itself has run.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A preset call leaves the keypad open and clears the number back to 0.
    ASSERT_TRUE(k);
    EXPECT_TRUE(k->isVisible());
    EXPECT_EQ(k->GetNumber(), 0);

    // Tour: only 1 to 4, then the keypad closes.
    Click(*k, CPtzKeypadDlg::IDC_TOUR);
    EXPECT_EQ(k->GetAction(), KEYPAD_TOUR);
    EXPECT_EQ(k->Button(CPtzKeypadDlg::IDC_TOUR).GetState(), 1);
    Type(*k, {5});
    // 5 is outside 1 to 4 for a tour and leaves nothing.
    EXPECT_EQ(k->GetNumber(), 0);
    Type(*k, {2});
    Click(*k, CPtzKeypadDlg::IDC_OK);
    ASSERT_EQ(Reports(WM_PTZ_KEYPAD).size(), 2u);
    EXPECT_EQ(Reports(WM_PTZ_KEYPAD)[1].w, WPARAM(KEYCODE_TOUR));
    EXPECT_EQ(Reports(WM_PTZ_KEYPAD)[1].l, 2);
    // After a tour, the keypad hides at once and deletes itself once events are pumped.
    EXPECT_FALSE(k->isVisible());
    EXPECT_TRUE(PumpUntil([&] { return k.isNull(); }));
}

TEST_F(PtzWindows, KeypadLearnSetStartsTheLearnInTheConnection)
{
    QPointer<CPtzKeypadDlg> k = OpenKeypad();
    Click(*k, CPtzKeypadDlg::IDC_LEARN);
    // Learn hides the Tour and 0 buttons.
    EXPECT_FALSE(k->Button(CPtzKeypadDlg::IDC_TOUR).isVisible());
    EXPECT_FALSE(k->Button(CPtzKeypadDlg::IDC_DIGIT0).isVisible());
    Click(*k, CPtzKeypadDlg::IDC_SET);
    EXPECT_EQ(k->GetAction(), KEYPAD_SET);
    Type(*k, {4, 5});
    EXPECT_EQ(k->GetNumber(), 5);
    Click(*k, CPtzKeypadDlg::IDC_OK);
    // OK with Learn and Set marks the connection as learning number 5 and reports
    // KEYCODE_LEARN_SET. The keypad then closes.
    EXPECT_TRUE(owner.client.m_bLearn.load());
    EXPECT_EQ(owner.client.m_nLearnNumber.load(), 5);
    ASSERT_EQ(Reports(WM_PTZ_KEYPAD).size(), 1u);
    EXPECT_EQ(Reports(WM_PTZ_KEYPAD)[0].w, WPARAM(KEYCODE_LEARN_SET));
    EXPECT_TRUE(PumpUntil([&] { return k.isNull(); }));
}

TEST_F(PtzWindows, KeypadSetIsDeadForOtherAccounts)
{
    owner.client.m_hello.account = 2;
    QPointer<CPtzKeypadDlg> k = OpenKeypad();
    // With account 2, the Set button is disabled and a click on it is ignored entirely.
    EXPECT_FALSE(k->Button(CPtzKeypadDlg::IDC_SET).IsButtonEnabled());
    Type(*k, {4});
    Click(*k, CPtzKeypadDlg::IDC_SET);
    EXPECT_EQ(k->GetAction(), KEYPAD_CALL);
    EXPECT_EQ(k->GetNumber(), 4) << "the handler did nothing at all";
    // The keypad stays open here, so it is destroyed by hand.
    k->DestroyWindow();
}

TEST_F(PtzWindows, KeypadWithoutConnectionOnlyCloses)
{
    QPointer<CPtzKeypadDlg> k = OpenKeypad();
    // The connection is removed only after opening. OK then reports nothing, but the keypad still
    // closes.
    owner.hasClient = false;
    Type(*k, {8});
    Click(*k, CPtzKeypadDlg::IDC_OK);
    EXPECT_TRUE(Reports(WM_PTZ_KEYPAD).empty());
    EXPECT_TRUE(PumpUntil([&] { return k.isNull(); }));
}

TEST_F(PtzWindows, KeypadShowsTheNumberInItsReadOut)
{
    QPointer<CPtzKeypadDlg> k = OpenKeypad();
    const QRect area = CPtzKeypadDlg::kNumberRect.ToQRect();
    auto darkPixels = [&] {
        // Counts the pixels darker than grey 120 in the read-out. Typing 7 must add more than 10
        // of them.
        const QImage img = k->grab(area).toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += qGray(img.pixel(x, y)) < 120;
        return n;
    };
    const int empty = darkPixels();
    Type(*k, {7});
    EXPECT_GT(darkPixels(), empty + 10) << "the digit is drawn in dark grey on the read-out";
    k->DestroyWindow();
}

// ---------------------------------------------------------------- panel window

TEST_F(PtzWindows, PanelReportsPressAndReleaseAndRunsTheMainCommands)
{
    auto* panel = OpenPanel();
    QPointer<CPtzPanelDlg> guard = panel;
    EXPECT_EQ(panel->size(), QSize(147, 171));
    EXPECT_EQ(panel->Button(CPtzPanelDlg::IDC_PAN).GetState(), 1);
    EXPECT_TRUE(panel->Button(CPtzPanelDlg::IDC_PRESET_PAN).isVisible());
    EXPECT_FALSE(panel->Button(CPtzPanelDlg::IDC_PRESET_ZOOM).isVisible());

    // Disabled at first: a press reports nothing.
    SendClick(&panel->Button(CPtzPanelDlg::IDC_LEFT), QPoint(10, 10));
    EXPECT_TRUE(Reports(WM_PTZ_DIRECTION).empty());

    panel->EnablePtzButtons(true);
    SendMouse(&panel->Button(CPtzPanelDlg::IDC_LEFT), QEvent::MouseButtonPress, QPoint(10, 10));
    SendMouse(&panel->Button(CPtzPanelDlg::IDC_LEFT), QEvent::MouseButtonRelease, QPoint(10, 10));
    SendMouse(&panel->Button(CPtzPanelDlg::IDC_PRESET_PAN), QEvent::MouseButtonPress, QPoint(20, 20));
    const auto reports = Reports(WM_PTZ_DIRECTION);
    ASSERT_EQ(reports.size(), 3u);
    // wParam 0 marks a press and 1 a release, and lParam carries the direction. The preset button
    // reports on press, too.
    EXPECT_EQ(reports[0].w, 0u);
    EXPECT_EQ(reports[0].l, PTZ_DIR_LEFT);
    EXPECT_EQ(reports[1].w, 1u);
    EXPECT_EQ(reports[1].l, PTZ_DIR_LEFT);
    EXPECT_EQ(reports[2].w, 0u);
    EXPECT_EQ(reports[2].l, PTZ_DIR_PRESET);

    // Zoom in pan mode runs the main window's Zoom; X runs the command of the mode shown.
    Click(*panel, CPtzPanelDlg::IDC_ZOOM);
    // In pan mode, Zoom forwards IDC_BTN_ZOOM and Pan forwards nothing. In zoom mode, X forwards
    // IDC_BTN_ZOOM again, giving two entries.
    Click(*panel, CPtzPanelDlg::IDC_PAN); // still pan mode: no command
    panel->SetMode(PTZ_MODE_ZOOM);
    EXPECT_TRUE(panel->Button(CPtzPanelDlg::IDC_PRESET_ZOOM).isVisible());
    Click(*panel, CPtzPanelDlg::IDC_CLOSE);
    EXPECT_EQ(owner.commands, (std::vector<int>{IDC_BTN_ZOOM, IDC_BTN_ZOOM}));

    panel->SetPresetState(4);
    EXPECT_EQ(panel->Button(CPtzPanelDlg::IDC_PRESET_ZOOM).GetState(), 4);

    // The panel is closed by a posted message and deletes itself, which the guard observes.
    panel->PostMessage(WM_CLOSE);
    EXPECT_TRUE(PumpUntil([&] { return guard.isNull(); }));
}

TEST_F(PtzWindows, PanelSaysSoWhileTheCameraHasNoPtz)
{
    ASSERT_TRUE(Resources::Instance().Open(Resources::DefaultPath()));
    auto* panel = OpenPanel();
    QPointer<CPtzPanelDlg> guard = panel;
    CSkinLabel& line = panel->NoPtzLine();
    const QRect inside(0, 0, CPtzPanelDlg::kWidth, CPtzPanelDlg::kHeight);
    EXPECT_FALSE(line.isVisible()) << "nothing is said before the recorder answers for the camera";

    // The recorder's answer for one camera after another: no PTZ, PTZ, no PTZ.
    for (const bool has : {false, true, false}) {
        SCOPED_TRACE(has);
        panel->SetCameraHasPtz(has);
        EXPECT_EQ(line.isVisible(), !has);
        for (int id : {CPtzPanelDlg::IDC_UP, CPtzPanelDlg::IDC_DOWN, CPtzPanelDlg::IDC_LEFT, CPtzPanelDlg::IDC_RIGHT,
                       CPtzPanelDlg::IDC_PRESET_PAN})
            EXPECT_EQ(panel->Button(id).IsButtonEnabled(), has) << id;
    }
    EXPECT_EQ(line.GetWindowText(), QStringLiteral("This camera has no PTZ."));
    // Whole, on the panel and clear of every button.
    EXPECT_TRUE(line.TextFits());
    EXPECT_TRUE(inside.contains(line.geometry()));
    // Walks every id from IDC_UP to IDC_PRESET_ZOOM; the line must overlap none of those buttons.
    for (int id = CPtzPanelDlg::IDC_UP; id <= CPtzPanelDlg::IDC_PRESET_ZOOM; ++id)
        EXPECT_FALSE(line.geometry().intersects(panel->Button(id).geometry())) << id;
    // Drawn: light text over the panel's dark face.
    const QImage drawn = panel->grab().toImage();
    int light = 0;
    // Counts the pixels lighter than grey 160 inside the line's rectangle, expecting more than 40.
    for (int y = line.y(); y < line.y() + line.height(); ++y)
        for (int x = line.x(); x < line.x() + line.width(); ++x)
            light += qGray(drawn.pixel(x, y)) > 160 ? 1 : 0;
    EXPECT_GT(light, 40);

    panel->PostMessage(WM_CLOSE);
    EXPECT_TRUE(PumpUntil([&] { return guard.isNull(); }));
}

TEST_F(PtzWindows, WindowsGoingEmptyOnlyTheirOwnSlot)
{
    auto* panel = new CPtzPanelDlg(&owner, 255, &owner);
    QPointer<CPtzPanelDlg> guard = panel;
    panel->SetAutoDelete(true);
    panel->Create(&owner);
    // The panel owns its slot, while the keypad slot holds an unrelated window.
    owner.client.SetWindowSlot(SLOT_PTZ_PANEL, panel);
    OwnerWindow other;
    owner.client.SetWindowSlot(SLOT_PTZ_KEYPAD, &other); // someone else's window
    panel->PostMessage(WM_CLOSE);
    EXPECT_TRUE(PumpUntil([&] { return guard.isNull(); }));
    // Closing the panel empties only its own slot and leaves the other window in place.
    EXPECT_EQ(owner.client.GetWindowSlot(SLOT_PTZ_PANEL), nullptr);
    EXPECT_EQ(owner.client.GetWindowSlot(SLOT_PTZ_KEYPAD), &other);
    // Cleared before other leaves scope, so the connection holds no pointer to a destroyed window.
    owner.client.SetWindowSlot(SLOT_PTZ_KEYPAD, nullptr);
}

} // namespace
