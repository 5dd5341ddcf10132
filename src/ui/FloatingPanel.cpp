/*
 * Closing and positioning behaviour shared by the modeless floating panels.
 */
#include "ui/FloatingPanel.h"

using namespace platform;

CFloatingPanel::CFloatingPanel(const DialogTemplate* tpl, QWidget* parent, unsigned char opacity)
    : Dialog(tpl, parent), m_nOpacity(opacity)
{
}

LRESULT CFloatingPanel::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    // The window is destroyed here instead of going to the dialog's own close handling.
    if (msg == WM_CLOSE) {
        DestroyWindow();
        return 0;
    }
    return Dialog::OnMessage(msg, w, l);
}

void CFloatingPanel::OnWindowPosChanging(WindowPos& pos) { SnapToDisplayArea(pos); }
