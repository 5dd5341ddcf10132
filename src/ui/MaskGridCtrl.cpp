#include "ui/MaskGridCtrl.h"

#include <QRegion>

using platform::Dc;
using platform::Rect;

CMaskGridCtrl::CMaskGridCtrl(QWidget* parent) : CPictureGridCtrl(parent) {}

void CMaskGridCtrl::LoadBitmaps(platform::Resources& module, platform::Window* owner)
{
    if (m_bTall == 1)
        LoadPair(module, kTallBackgroundId, kTallOverlayId);
    else
        LoadPair(module, kShortBackgroundId, kShortOverlayId);
    m_pOwner = owner;
}

bool CMaskGridCtrl::SetImage(const unsigned char* pixels, int, int width, int height)
{
    // The marked cells show black over the picture: no second buffer is needed for that.
    return m_picture.Copy(pixels, width, height);
}

void CMaskGridCtrl::SelectCellsInRect(const Rect& rect)
{
    const QRect area = rect.ToQRect();
    for (auto& cell : m_cells) {
        if (!cell->m_rect.IsEmpty() && area.contains(cell->m_rect.ToQRect()))
            SetState(*cell, 1);
    }
    Invalidate(false);
}

void CMaskGridCtrl::OnBand(const Rect& band)
{
    const QRect b = band.ToQRect();
    for (auto& cell : m_cells) {
        if (cell->m_rect.ToQRect().intersects(b))
            SetState(*cell, 1);
    }
}

void CMaskGridCtrl::OnClick(CGridCell& cell)
{
    // The press cleared everything, so the toggle marks the cell.
    SetState(cell, cell.m_nState == 1 ? 0 : 1);
}

void CMaskGridCtrl::WriteBox(int left, int right, int top, int bottom)
{
    if (!m_pBox || m_nChannel < 0 || m_nChannel >= kChannels)
        return;
    m_pBox[m_nChannel] = static_cast<unsigned char>(left);
    m_pBox[16 + m_nChannel] = static_cast<unsigned char>(right);
    m_pBox[32 + m_nChannel] = static_cast<unsigned char>(top);
    m_pBox[48 + m_nChannel] = static_cast<unsigned char>(bottom);
}

void CMaskGridCtrl::UpdateBox()
{
    if (!m_pStates || m_nChannel < 0 || m_nChannel >= kChannels)
        return;
    const int rows = Rows();
    const unsigned char* part = m_pStates + long(m_nChannel) * rows * kColumns;
    // First marked byte from the top-left, and from the bottom-right.
    int left = -1, top = -1, right = -1, bottom = -1;
    for (int i = 0; i < rows * kColumns && left < 0; ++i) {
        if (part[i] == 1) {
            top = i / kColumns;
            left = i % kColumns;
        }
    }
    for (int i = rows * kColumns - 1; i >= 0 && right < 0; --i) {
        if (part[i] == 1) {
            bottom = i / kColumns;
            right = i % kColumns;
        }
    }
    // A box needs two cells each way; nothing marked gives no box either.
    if (left < 0 || left == right || top == bottom) {
        if (left >= 0)
            ClearAll();
        WriteBox(0, 0, 0, 0);
        return;
    }
    WriteBox(left, right, top, bottom);
}

Rect CMaskGridCtrl::OwnerStrip() const { return m_bTall == 1 ? Rect(0, 370, 407, 390) : Rect(0, 350, 407, 370); }

void CMaskGridCtrl::DrawMarked(Dc& dc, const Rect& cell) { dc.FillSolidRect(cell, 0x000000); }

void CMaskGridCtrl::AfterPaint()
{
    if (!m_pOwner)
        return;
    QRegion strip(OwnerStrip().ToQRect());
    // The grid's own place is left out, so the owner's repaint cannot paint the grid again.
    if (m_pOwner == parentWidget())
        strip -= geometry();
    m_pOwner->update(strip);
}
