/*
 * Implements the push button and static text controls over Window, and the factory that turns a
 * dialog template entry into a generic control. Both controls report to their parent by a
 * synchronous WM_COMMAND whose wParam packs the control id with a notification code and whose
 * lParam is the control's handle. Owner-drawn buttons skip their own painting but keep this click
 * logic.
 */
#include "platform/Controls.h"
#include "platform/Edit.h"
#include "platform/ListView.h"

namespace platform {

Button::Button(QWidget* parent) : Window(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void Button::OnLButtonDown(unsigned, const QPoint&)
{
    // The press only marks the start of a click; whether it counts is decided on release.
    m_pressed = true;
    SetFocus();
    update();
}

void Button::OnLButtonUp(unsigned, const QPoint& pt)
{
    bool wasPressed = m_pressed;
    m_pressed = false;
    update();
    // A click needs both the press and the release on the button. Dragging out before the release
    // cancels it, and a release that arrives without a press does nothing.
    if (wasPressed && GetClientRect().PtInRect(pt))
        NotifyClicked();
}

bool Button::OnKeyDown(unsigned vk, bool sysKey)
{
    // With Alt held, Space is not taken, and returning false leaves the key to other handling.
    if (vk == VK_SPACE && !sysKey) {
        NotifyClicked();
        return true;
    }
    return false;
}

void Button::NotifyClicked()
{
    // A button without a parent window clicks without telling anyone.
    if (Window* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKELONG(std::uint16_t(GetDlgCtrlID()), BN_CLICKED), LPARAM(GetSafeHwnd()));
}

bool Button::OnEraseBkgnd(Dc& dc)
{
    if ((GetStyle() & BS_TYPEMASK) == BS_OWNERDRAW)
        return true;
    // Fills the whole client area, darker while pressed, then draws a one-pixel frame on its edge.
    dc.FillSolidRect(GetClientRect(), m_pressed ? 0xD0D0D0 : 0xE1E1E1);
    dc.FrameRect(GetClientRect(), 0xADADAD);
    return true;
}

void Button::OnPaint(Dc& dc)
{
    if ((GetStyle() & BS_TYPEMASK) == BS_OWNERDRAW)
        return;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(isEnabled() ? 0x000000 : 0x6D6D6D);
    dc.DrawText(GetWindowText(), GetClientRect(), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

Static::Static(QWidget* parent) : Window(parent) {}

void Static::PreSubclassWindow()
{
    // Without SS_NOTIFY the static lets mouse events through to what lies beneath it, so only
    // notifying statics receive presses.
    setAttribute(Qt::WA_TransparentForMouseEvents, !(GetStyle() & SS_NOTIFY));
}

void Static::OnLButtonDown(unsigned, const QPoint&)
{
    if (!(GetStyle() & SS_NOTIFY))
        return;
    if (Window* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKELONG(std::uint16_t(GetDlgCtrlID()), STN_CLICKED), LPARAM(GetSafeHwnd()));
}

void Static::OnPaint(Dc& dc)
{
    // The low two style bits choose the alignment: SS_CENTER centres, SS_RIGHT right-aligns and
    // any other value aligns left.
    unsigned align = (GetStyle() & 0x3) == SS_CENTER ? DT_CENTER : ((GetStyle() & 0x3) == SS_RIGHT ? DT_RIGHT : DT_LEFT);
    // SS_CENTERIMAGE draws one vertically centred line; without it the text wraps at word breaks
    // from the top.
    unsigned flags = align | ((GetStyle() & SS_CENTERIMAGE) ? (DT_VCENTER | DT_SINGLELINE) : DT_WORDBREAK);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(isEnabled() ? m_color : 0x6D6D6D);
    dc.DrawText(GetWindowText(), GetClientRect(), flags);
}

Window* CreateTemplateControl(const ControlTemplate& ct, Window* parent)
{
    Window* w = nullptr;
    unsigned typeBits = 0;
    switch (ct.kind) {
    case ControlKind::Button: w = new Button(parent); break;
    case ControlKind::CheckBox: w = new Button(parent); typeBits = BS_AUTOCHECKBOX; break;
    case ControlKind::RadioButton: w = new Button(parent); typeBits = BS_AUTORADIOBUTTON; break;
    case ControlKind::Static: w = new Static(parent); break;
    case ControlKind::Edit: w = new Edit(parent); break;
    case ControlKind::ListView: w = new ListView(parent); break;
    // Unlisted kinds get a plain Window, so the dialog still has a placeholder with the entry's id
    // to subclass.
    default: w = new Window(parent); break;
    }
    // The template's flags are merged into the entry's style: a hidden entry gets WS_CHILD without
    // WS_VISIBLE, and a disabled one also gets WS_DISABLED.
    unsigned style = ct.style | WS_CHILD | (ct.hidden ? 0 : WS_VISIBLE) | (ct.disabled ? WS_DISABLED : 0);
    // A check box or radio entry without button type bits is the automatic kind,
    // which is what the program's image check boxes are subclassed from.
    if (typeBits && (style & BS_TYPEMASK) == 0)
        style |= typeBits;
    // The rectangle is given as left, top, right and bottom, built from the entry's origin and
    // size.
    w->Create(QString::fromUtf8(ct.text), style, Rect(ct.x, ct.y, ct.x + ct.cx, ct.y + ct.cy), parent, ct.id);
    return w;
}

} // namespace platform
