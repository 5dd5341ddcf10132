/*
 * Shared base of the PTZ windows. The constructor keeps the owner, the slot, the skin id and a
 * width by height rectangle at the origin. OnInitDialog loads the skin and fits the window to that
 * rectangle where it stands, OnEraseBkgnd paints the skin as the face, and PostNcDestroy releases
 * the owner's slot.
 */
#include "tools/PtzWindow.h"

using namespace platform;

CPtzWindow::CPtzWindow(const DialogTemplate* tpl, QWidget* parent, PtzOwner* owner, unsigned char opacity, int slot,
                       unsigned skin, int width, int height)
    : CFloatingPanel(tpl, parent, opacity), m_pOwner(owner), m_rcWindow(0, 0, width, height), m_nSlot(slot),
      m_nSkin(skin)
{
}

bool CPtzWindow::OnInitDialog()
{
    Dialog::OnInitDialog();
    m_bmpSkin.LoadBitmap(m_nSkin);
    MoveWindow(x(), y(), m_rcWindow.Width(), m_rcWindow.Height());
    SetDragRect(m_rcWindow);
    SetKeyFilter(true);
    return false;
}

bool CPtzWindow::OnEraseBkgnd(Dc& dc)
{
    m_skin.DrawSkinBitmap(&dc, &m_bmpSkin, m_rcWindow.left, m_rcWindow.top, m_rcWindow.right, m_rcWindow.bottom,
                          false, 0);
    return true;
}

void CPtzWindow::PostNcDestroy()
{
    ReleasePtzSlot(m_pOwner, m_nSlot, this);
    Dialog::PostNcDestroy();
}
