/*
 * Builds the IPv4 field from four child digit edits placed left to right with dot gaps between
 * them, and passes their edits on to the parent. PreSubclassWindow creates the edits. PlaceFields
 * and OnPaint use the same field width, so the painted dots fall in the gaps. m_bSetting is raised
 * around every text change the control makes itself, so OnCommand passes on only the other
 * changes.
 */
#include "ui/IpAddressCtrl.h"

#include "platform/Dc.h"
#include "platform/Edit.h"

#include <algorithm>

using namespace platform;

namespace {

constexpr int kFieldIdBase = 1;
constexpr int kDotWidth = 8;

} // namespace

CIpAddressCtrl::CIpAddressCtrl(QWidget* parent) : Window(parent) {}

void CIpAddressCtrl::PreSubclassWindow()
{
    Window::PreSubclassWindow();
    // Making a field sets its (empty) text: no change the parent is told of.
    m_bSetting = true;
    for (int i = 0; i < 4; ++i) {
        CDigitEdit& f = m_field[std::size_t(i)];
        f.Create(QString(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, Rect(0, 0, 10, 10), this, kFieldIdBase + i);
        f.SetLimitText(3);
    }
    m_bSetting = false;
    PlaceFields();
}

void CIpAddressCtrl::PlaceFields()
{
    // A 124-pixel control gives 25-pixel fields at x 0, 33, 66 and 99; a control narrower than 24
    // pixels gives fields of no width.
    const int w = std::max(0, (width() - 3 * kDotWidth) / 4);
    for (int i = 0; i < 4; ++i)
        m_field[std::size_t(i)].MoveWindow(i * (w + kDotWidth), 0, w, height());
}

void CIpAddressCtrl::OnSize(int cx, int cy)
{
    Window::OnSize(cx, cy);
    PlaceFields();
}

std::array<std::uint8_t, 4> CIpAddressCtrl::GetAddress() const
{
    std::array<std::uint8_t, 4> a{};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int v = m_field[std::size_t(i)].GetWindowText().toInt(&ok);
        // Text that toInt rejects, a blank field included, becomes 0.
        a[std::size_t(i)] = std::uint8_t(ok ? std::clamp(v, 0, 255) : 0);
    }
    return a;
}

void CIpAddressCtrl::SetAddress(const std::array<std::uint8_t, 4>& address)
{
    m_bSetting = true;
    for (int i = 0; i < 4; ++i)
        m_field[std::size_t(i)].SetWindowText(QString::number(address[std::size_t(i)]));
    m_bSetting = false;
}

void CIpAddressCtrl::SetTextColor(COLORREF color)
{
    for (CDigitEdit& f : m_field)
        f.SetTextColor(color);
}

void CIpAddressCtrl::OnCommand(int id, int code)
{
    if (code != EN_CHANGE || id < kFieldIdBase || id >= kFieldIdBase + 4 || m_bSetting)
        return;
    // The low word is the control's id, the high word IPN_FIELDCHANGED and lParam the control's
    // handle; a parent that is not a platform::Window gets nothing.
    if (auto* parent = dynamic_cast<Window*>(parentWidget()))
        parent->SendMessage(WM_COMMAND, MAKELONG(std::uint16_t(GetDlgCtrlID()), std::uint16_t(IPN_FIELDCHANGED)),
                            LPARAM(GetSafeHwnd()));
}

bool CIpAddressCtrl::OnEraseBkgnd(Dc& dc)
{
    dc.FillSolidRect(GetClientRect(), RGB(255, 255, 255));
    return true;
}

void CIpAddressCtrl::OnPaint(Dc& dc)
{
    const int w = std::max(0, (width() - 3 * kDotWidth) / 4);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(60, 60, 120));
    for (int i = 0; i < 3; ++i) {
        // Each dot is centred in the gap after field i: with 25-pixel fields the first gap runs
        // from x 25 to 33.
        Rect r((i + 1) * w + i * kDotWidth, 0, (i + 1) * (w + kDotWidth), height());
        dc.DrawText(QStringLiteral("."), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}
