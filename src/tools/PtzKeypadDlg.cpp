/*
 * Drives the PTZ keypad window from a template built once. The template's ids map to button
 * members through Button. OnCommand dispatches the clicks to mode and action handlers, which keep
 * m_nLearn and m_nAction and reset the typed number m_nNumber. Digits pass through
 * KeypadNumberAfterDigit, and Submit converts mode and action with KeypadActionCode before
 * reporting WM_PTZ_KEYPAD to the owner window. Leave hides the keypad and posts WM_CLOSE, and
 * OnEraseBkgnd paints the number over the skin.
 */
#include "tools/PtzKeypadDlg.h"

#include "net/NetClient.h"
#include "platform/Resources.h"
#include "tools/PtzPanelDlg.h"

using namespace platform;

namespace {

constexpr unsigned kBtn = BS_OWNERDRAW;

struct Place {
    int id;
    unsigned bitmap;
    int x, y, cx, cy;
};

// Digit keys in the order of their ids: 1 to 9, then 0.
constexpr Place kDigitPlaces[10] = {
    {570, 1830, 110, 95, 30, 26}, {571, 1831, 145, 95, 30, 26}, {572, 1832, 180, 95, 30, 26},
    {573, 1833, 215, 95, 30, 26}, {574, 1834, 75, 124, 30, 26}, {575, 1835, 110, 124, 30, 26},
    {576, 1836, 145, 124, 30, 26}, {577, 1837, 180, 124, 30, 26}, {578, 1838, 215, 124, 30, 26},
    {579, 1839, 75, 95, 30, 26},
};

struct TextPlace {
    int id;
    unsigned caption;
    int x, y;
};

// All six caption buttons share kTextWidth × kTextHeight and one bitmap. Their ids must name
// CTextImageButton members, because OnInitDialog casts to that type.
constexpr TextPlace kTextPlaces[6] = {
    {CPtzKeypadDlg::IDC_PRESET, 5760, 6, 25}, {CPtzKeypadDlg::IDC_LEARN, 5761, 110, 25},
    {CPtzKeypadDlg::IDC_DOME, 5831, 215, 26}, {CPtzKeypadDlg::IDC_SET, 5686, 162, 60},
    {CPtzKeypadDlg::IDC_CALL, 5762, 58, 60},  {CPtzKeypadDlg::IDC_OK, 5541, 210, 170},
};
constexpr int kTextWidth = 100;
constexpr int kTextHeight = 26;
constexpr unsigned kTextBitmap = 2232;

// Control order is the six caption buttons, Close, the ten digits, then Tour. DoDataExchange walks
// this list, so each id here must be one that Button maps.
DialogTemplate MakeTemplate()
{
    DialogTemplate t{CPtzKeypadDlg::IDD, CPtzKeypadDlg::kWidth, CPtzKeypadDlg::kHeight, WS_POPUP, "", {}};
    for (const TextPlace& p : kTextPlaces)
        t.controls.push_back({p.id, ControlKind::Button, p.x, p.y, kTextWidth, kTextHeight, kBtn, ""});
    t.controls.push_back({CPtzKeypadDlg::IDC_CLOSE, ControlKind::Button, 296, 2, 22, 22, kBtn, ""});
    for (const Place& p : kDigitPlaces)
        t.controls.push_back({p.id, ControlKind::Button, p.x, p.y, p.cx, p.cy, kBtn, ""});
    t.controls.push_back({CPtzKeypadDlg::IDC_TOUR, ControlKind::Button, 250, 124, 30, 26, kBtn, ""});
    return t;
}

// The function-local static is built on first use and then shared by the constructor and
// DoDataExchange.
const DialogTemplate& KeypadTemplate()
{
    static const DialogTemplate t = MakeTemplate();
    return t;
}

} // namespace

// Learn mode is tested before the tour action. Traces: preset digits 1, 2, 3, 4 give 1, 12, 123,
// 234 (1234 % 1000). A 0 typed first stays 0. In learn mode, 5 then 7 gives 7. In a tour, 5 gives
// 0 and 3 gives 3. A digit outside 0–9 leaves the number as it was.
int KeypadNumberAfterDigit(int number, int mode, int action, int digit)
{
    if (digit < 0 || digit > 9)
        return number;
    if (mode == KEYPAD_LEARN)
        return digit;
    if (action == KEYPAD_TOUR)
        return digit >= 1 && digit <= 4 ? digit : 0;
    if (number <= 0)
        return digit;
    return (number * 10 + digit) % 1000;
}

// Preset mode gives Set 0, Call 1 and Tour 9. Learn mode gives Set 2 and Call 4. Any other pair
// gives −1, which Submit ignores.
int KeypadActionCode(int mode, int action)
{
    if (mode == KEYPAD_LEARN) {
        if (action == KEYPAD_SET)
            return KEYCODE_LEARN_SET;
        if (action == KEYPAD_CALL)
            return KEYCODE_LEARN_CALL;
        return -1; // no tour while learning
    }
    switch (action) {
    case KEYPAD_SET: return KEYCODE_PRESET_SET;
    case KEYPAD_CALL: return KEYCODE_PRESET_CALL;
    case KEYPAD_TOUR: return KEYCODE_TOUR;
    default: return -1;
    }
}

CPtzKeypadDlg::CPtzKeypadDlg(PtzOwner* owner, unsigned char opacity, QWidget* parent)
    : CPtzWindow(&KeypadTemplate(), parent, owner, opacity, SLOT_PTZ_KEYPAD, 1821, kWidth, kHeight)
{
}

// Ids 570–578 index m_btnDigit[0..8]. Any id not listed, including an unknown one, falls through
// to the Tour button.
CImageButton& CPtzKeypadDlg::Button(int id)
{
    if (id >= IDC_DIGIT1 && id < IDC_DIGIT1 + 9)
        return m_btnDigit[id - IDC_DIGIT1];
    switch (id) {
    case IDC_PRESET: return m_btnPreset;
    case IDC_LEARN: return m_btnLearn;
    case IDC_DOME: return m_btnDome;
    case IDC_SET: return m_btnSet;
    case IDC_CALL: return m_btnCall;
    case IDC_OK: return m_btnOK;
    case IDC_CLOSE: return m_btnClose;
    case IDC_DIGIT0: return m_btnDigit0;
    default: return m_btnTour;
    }
}

void CPtzKeypadDlg::DoDataExchange()
{
    for (const ControlTemplate& c : KeypadTemplate().controls)
        SubclassDlgItem(c.id, &Button(c.id));
}

// The base init runs first. Set is disabled when MaySet fails, but Dome is always enabled.
// OnPreset sets the starting state of preset mode, Call selected and the number cleared. Returning
// false leaves focus where it is.
bool CPtzKeypadDlg::OnInitDialog()
{
    CPtzWindow::OnInitDialog();

    for (const TextPlace& p : kTextPlaces) {
        auto& b = static_cast<CTextImageButton&>(Button(p.id));
        b.SetBitmap(kTextBitmap);
        b.SetFont(9, 0, FW_BOLD, "Arial Bold");
        b.m_crText[0] = RGB(255, 255, 255);
        b.m_crText[1] = RGB(98, 234, 241);
        b.m_crText[2] = RGB(98, 234, 241);
        b.m_crText[3] = RGB(179, 185, 190);
        b.SetText(0, Resources::Instance().LoadString(p.caption), 1);
        b.MoveWindow(p.x, p.y, kTextWidth, kTextHeight);
    }
    m_btnClose.SetBitmap(1822);
    m_btnClose.MoveWindow(296, 2, 22, 22);
    for (const Place& p : kDigitPlaces) {
        CImageButton& b = Button(p.id);
        b.SetBitmap(p.bitmap);
        b.MoveWindow(p.x, p.y, p.cx, p.cy);
    }
    m_btnTour.SetBitmap(1840);
    m_btnTour.MoveWindow(250, 124, 30, 26);

    m_btnDome.Enable(true);
    if (!MaySet())
        m_btnSet.Enable(false);
    OnPreset();

    LogFont lf;
    // The negative height asks for a character height of 20 rather than a cell height.
    lf.lfHeight = -20;
    lf.lfWidth = 0;
    lf.lfWeight = FW_BOLD;
    lf.lfQuality = ANTIALIASED_QUALITY;
    lf.lfFaceName = QStringLiteral("Arial");
    m_fontNumber.CreateFontIndirect(lf);

    ApplyOpacity();
    return false;
}

bool CPtzKeypadDlg::MaySet() const
{
    // Only the first account may store presets; the recorder gives no finer right.
    CNetClient* client = m_pOwner ? m_pOwner->PtzConnection() : nullptr;
    // With no owner or no connection, presets cannot be set.
    return client && client->m_hello.account == 0;
}

// Repaints only the number's rectangle, because the number is drawn in OnEraseBkgnd.
void CPtzKeypadDlg::ClearNumber()
{
    m_nNumber = 0;
    update(kNumberRect.ToQRect());
}

// Any mode other than learn is treated as preset. The window is then raised and focused so the
// operator can type straight away.
void CPtzKeypadDlg::SetMode(int mode)
{
    if (mode == KEYPAD_LEARN)
        OnLearn();
    else
        OnPreset();
    raise();
    activateWindow();
    SetFocus();
    Invalidate(true);
}

void CPtzKeypadDlg::OnPreset()
{
    m_nLearn = KEYPAD_PRESET;
    m_nAction = KEYPAD_CALL;
    m_btnPreset.SetState(1);
    m_btnLearn.SetState(0);
    m_btnSet.SetState(0);
    m_btnCall.SetState(1);
    m_btnTour.SetState(0);
    m_btnDigit0.Show(true);
    m_btnTour.Show(true);
    ClearNumber();
}

// Learn mode hides 0 and Tour because neither is used there.
void CPtzKeypadDlg::OnLearn()
{
    m_nLearn = KEYPAD_LEARN;
    m_nAction = KEYPAD_CALL;
    m_btnPreset.SetState(0);
    m_btnLearn.SetState(1);
    m_btnSet.SetState(0);
    m_btnCall.SetState(1);
    m_btnDigit0.Show(false);
    m_btnTour.Show(false);
    ClearNumber();
}

// A refused Set leaves the action and the number untouched.
void CPtzKeypadDlg::OnSet()
{
    if (!MaySet())
        return;
    m_nAction = KEYPAD_SET;
    m_btnSet.SetState(1);
    m_btnCall.SetState(0);
    m_btnTour.Show(false);
    ClearNumber();
}

// Tour is shown only in preset mode, since learn mode has no tour.
void CPtzKeypadDlg::OnCall()
{
    m_nAction = KEYPAD_CALL;
    m_btnSet.SetState(0);
    m_btnCall.SetState(1);
    m_btnTour.SetState(0);
    m_btnTour.Show(m_nLearn == KEYPAD_PRESET);
    ClearNumber();
}

// Pressing Tour again returns to Call. Either way the number restarts.
void CPtzKeypadDlg::OnTour()
{
    if (m_nAction == KEYPAD_TOUR) {
        m_nAction = KEYPAD_CALL;
        m_btnTour.SetState(0);
    } else {
        m_nAction = KEYPAD_TOUR;
        m_btnTour.SetState(1);
    }
    ClearNumber();
}

void CPtzKeypadDlg::AddDigit(int digit)
{
    m_nNumber = KeypadNumberAfterDigit(m_nNumber, m_nLearn, m_nAction, digit);
    update(kNumberRect.ToQRect());
}

// Hiding first makes the keypad vanish at once. The posted WM_CLOSE destroys it only after the
// current handler returns, so code after Leave still runs on a live object.
void CPtzKeypadDlg::Leave()
{
    hide();
    PostMessage(WM_CLOSE);
}

// Without a connection the keypad just closes. Learn with Tour gives −1 and nothing happens. If
// the owner has no window, no report goes out, but the keypad still clears or closes.
void CPtzKeypadDlg::Submit()
{
    CNetClient* client = m_pOwner ? m_pOwner->PtzConnection() : nullptr;
    if (!client) {
        Leave();
        return;
    }
    const int code = KeypadActionCode(m_nLearn, m_nAction);
    if (code < 0)
        return;
    if (code == KEYCODE_LEARN_SET) {
        // The panel's centre button later ends the learn with this number.
        client->m_nLearnNumber = m_nNumber;
        client->m_bLearn = true;
    }
    if (Window* owner = m_pOwner->PtzOwnerWindow())
        owner->SendMessage(WM_PTZ_KEYPAD, WPARAM(code), m_nNumber);
    if (code == KEYCODE_PRESET_CALL)
        ClearNumber(); // calling presets one after the other keeps the keypad open
    else
        Leave();
}

// The command goes on the stored socket; with none, SendPtzMenuCommand returns false and nothing
// is sent. The panel is switched to its dome menu only when the connection's panel slot holds a
// CPtzPanelDlg.
void CPtzKeypadDlg::OnDome()
{
    SendPtzMenuCommand(m_socket.get(), PTZ_CMD_DOME_MENU_ACCESS);
    Leave();
    CNetClient* client = m_pOwner ? m_pOwner->PtzConnection() : nullptr;
    if (!client)
        return;
    if (auto* panel = dynamic_cast<CPtzPanelDlg*>(client->GetWindowSlot(SLOT_PTZ_PANEL))) {
        panel->SetDomeMenu(true);
        client->ShowDomeMenu();
    }
}

// A number of 0 means nothing typed and is not drawn. The old font is put back before returning.
bool CPtzKeypadDlg::OnEraseBkgnd(Dc& dc)
{
    CPtzWindow::OnEraseBkgnd(dc);
    if (m_nNumber > 0) {
        const Font* old = dc.SelectObject(&m_fontNumber);
        dc.SetTextColor(RGB(80, 80, 80));
        dc.SetBkMode(TRANSPARENT);
        dc.DrawText(QString::number(m_nNumber), kNumberRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        dc.SelectObject(old);
    }
    return true;
}

LRESULT CPtzKeypadDlg::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    // The number's font is freed before the base handling of WM_CLOSE.
    if (msg == WM_CLOSE)
        m_fontNumber.DeleteObject();
    return CPtzWindow::OnMessage(msg, w, l);
}

void CPtzKeypadDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED)
        return;
    // Digit ids map as 570 → 1 through 578 → 9, and 579 → 0.
    if (id >= IDC_DIGIT1 && id < IDC_DIGIT1 + 9) {
        AddDigit(id - IDC_DIGIT1 + 1);
        return;
    }
    switch (id) {
    case IDC_DIGIT0: AddDigit(0); break;
    case IDC_PRESET: OnPreset(); break;
    case IDC_LEARN: OnLearn(); break;
    case IDC_SET: OnSet(); break;
    case IDC_CALL: OnCall(); break;
    case IDC_TOUR: OnTour(); break;
    case IDC_OK:
        // OK is ignored while the number is 0, so preset 0 can never be sent.
        if (m_nNumber > 0)
            Submit();
        break;
    case IDC_CLOSE: Leave(); break;
    case IDC_DOME: OnDome(); break;
    default: break;
    }
}
