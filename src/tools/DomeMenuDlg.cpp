/*
 * Holds the dome-menu pop-up's three buttons and its placement rule. Sel and Prev send menu
 * commands on the socket given through SetSocket. Close also tells the PTZ panel, found through
 * the owner's connection slot, that the menu is gone, then hides the window and posts WM_CLOSE.
 * Every proposed move passes through SnapDomeMenu, which first pulls the window against the
 * panel's screen rectangle and then applies the display-area step.
 */
#include "tools/DomeMenuDlg.h"

#include "net/NetClient.h"
#include "tools/PtzPanelDlg.h"

#include <climits>

using namespace platform;

namespace {

constexpr unsigned kBtn = BS_OWNERDRAW;
// The horizontal gap, in screen coordinates, within which a window beside the panel is pulled
// against it.
constexpr int kSnapDistance = 20;

const DialogTemplate kDomeTemplate{
    CDomeMenuDlg::IDD, CDomeMenuDlg::kWidth, CDomeMenuDlg::kHeight, WS_POPUP, "",
    {
        {CDomeMenuDlg::IDC_SEL, ControlKind::Button, 9, 34, 39, 39, kBtn, ""},
        {CDomeMenuDlg::IDC_PREV, ControlKind::Button, 9, 78, 39, 39, kBtn, ""},
        {CDomeMenuDlg::IDC_CLOSE, ControlKind::Button, 9, 122, 39, 39, kBtn, ""},
    }};

// Flush against the panel when the proposal overlaps it vertically and ends
// near it (or on it) horizontally; the top then follows the panel's top.
void SnapBesidePanel(WindowPos& pos, const Rect& panel, int areaLeft, int areaRight)
{
    const int x = pos.x, y = pos.y, w = pos.cx, h = pos.cy;
    // Only a proposal that shares some rows with the panel snaps; one wholly above or below it
    // stays where it is.
    if (!(y + h > panel.top && y < panel.bottom))
        return;
    if (x + w < panel.left) {
        // Example: with panel.left 500, w 54 and x 430, the gap is 500 - 54 - 430 = 16, which is
        // under 20. x becomes 446 and the right edge meets the panel.
        if (panel.left - w - x < kSnapDistance) {
            pos.x = panel.left - w;
            pos.y = panel.top;
        }
    } else if (x > panel.right) {
        if (x - panel.right < kSnapDistance) {
            pos.x = panel.right;
            pos.y = panel.top;
        }
    } else if (panel.left < x + w && x < panel.right) {
        // On the panel: to the side its centre is on, unless that leaves the area.
        const int centre = x + w / 2;
        const int panelCentre = panel.left + (panel.right - panel.left) / 2;
        // A tie goes left. Example: panel 500..700 (centre 600), w 54, x 560. The window's centre
        // is 587, so x becomes 446, unless 446 is left of areaLeft, in which case x becomes 700.
        if (centre <= panelCentre)
            pos.x = panel.left - w < areaLeft ? panel.right : panel.left - w;
        else
            pos.x = panel.right + w > areaRight ? panel.left - w : panel.right;
        pos.y = panel.top;
    }
}

} // namespace

void SnapDomeMenu(WindowPos& pos, const Rect& panel, const std::optional<Rect>& area)
{
    // Without a panel there is nothing to stand beside.
    if (!panel.IsEmpty())
        SnapBesidePanel(pos, panel, area ? area->left : INT_MIN, area ? area->right : INT_MAX);
    // The area step runs after the snap, so its result is the final position.
    if (area)
        SnapToDisplayArea(pos, *area);
}

CDomeMenuDlg::CDomeMenuDlg(PtzOwner* owner, unsigned char opacity, QWidget* parent)
    : CPtzWindow(&kDomeTemplate, parent, owner, opacity, SLOT_DOME_MENU, 1737, kWidth, kHeight)
{
}

CImageButton& CDomeMenuDlg::Button(int id)
{
    switch (id) {
    case IDC_SEL: return m_btnSel;
    case IDC_PREV: return m_btnPrev;
    default: return m_btnClose;
    }
}

void CDomeMenuDlg::DoDataExchange()
{
    SubclassDlgItem(IDC_SEL, &m_btnSel);
    SubclassDlgItem(IDC_PREV, &m_btnPrev);
    SubclassDlgItem(IDC_CLOSE, &m_btnClose);
}

bool CDomeMenuDlg::OnInitDialog()
{
    CPtzWindow::OnInitDialog();
    m_btnSel.SetBitmap(1739);
    m_btnSel.MoveWindow(9, 34, 39, 39);
    m_btnPrev.SetBitmap(1740);
    m_btnPrev.MoveWindow(9, 78, 39, 39);
    m_btnClose.SetBitmap(1741);
    m_btnClose.MoveWindow(9, 122, 39, 39);
    ApplyOpacity();

    // The direction buttons drive the menu in pan mode.
    CNetClient* client = m_pOwner ? m_pOwner->PtzConnection() : nullptr;
    auto* panel = client ? dynamic_cast<CPtzPanelDlg*>(client->GetWindowSlot(SLOT_PTZ_PANEL)) : nullptr;
    // The Pan click is sent as WM_COMMAND with BN_CLICKED in the high word, so the owner window
    // handles it like a press of its own button.
    if (panel && panel->GetMode() == PTZ_MODE_ZOOM)
        if (Window* owner = m_pOwner->PtzOwnerWindow())
            owner->SendMessage(WM_COMMAND, MAKELONG(std::uint16_t(IDC_BTN_PAN), std::uint16_t(BN_CLICKED)), 0);
    return false;
}

void CDomeMenuDlg::OnCommand(int id, int code)
{
    // Non-click notifications are dropped without reaching the base class.
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case IDC_SEL: SendPtzMenuCommand(m_socket.get(), PTZ_CMD_MENU_ENTER); break;
    case IDC_PREV: SendPtzMenuCommand(m_socket.get(), PTZ_CMD_MENU_ESC); break;
    case IDC_CLOSE: {
        // The camera is told first; the panel's dome-menu flag is then cleared before the window
        // hides and queues its own close.
        SendPtzMenuCommand(m_socket.get(), PTZ_CMD_DOME_MENU_CLOSE);
        CNetClient* client = m_pOwner ? m_pOwner->PtzConnection() : nullptr;
        if (auto* panel = client ? dynamic_cast<CPtzPanelDlg*>(client->GetWindowSlot(SLOT_PTZ_PANEL)) : nullptr)
            panel->SetDomeMenu(false);
        hide();
        PostMessage(WM_CLOSE);
        break;
    }
    default: break;
    }
}

void CDomeMenuDlg::OnWindowPosChanging(WindowPos& pos)
{
    Rect panelRect;
    CNetClient* client = m_pOwner ? m_pOwner->PtzConnection() : nullptr;
    // A panel that exists but has no window yet counts as absent, so panelRect keeps its default
    // value.
    if (auto* panel = client ? dynamic_cast<CPtzPanelDlg*>(client->GetWindowSlot(SLOT_PTZ_PANEL)) : nullptr)
        if (panel->IsCreated())
            panelRect = panel->GetWindowRect();
    SnapDomeMenu(pos, panelRect, CurrentDisplayArea());
}
