/*
 * Draws and edits schedule cells on the grid base. The state-0 picture is the background, and each
 * cell copies its own rectangle out of the picture for its state, so each state picture spans the
 * whole grid. Clicks and bands change states through SetState.
 */
#include "ui/ScheduleGridCtrl.h"

using platform::Dc;
using platform::Rect;

CScheduleGridCtrl::CScheduleGridCtrl(QWidget* parent) : CCellGridCtrl(parent) {}

void CScheduleGridCtrl::LoadBitmaps(platform::Resources& module, int mode)
{
    m_nMode = mode;
    // All four are cleared first, so in the two-value modes entries 2 and 3 stay empty.
    for (platform::Bitmap& b : m_bmpState)
        b.DeleteObject();
    if (IsFourValue()) {
        for (int i = 0; i < 4; ++i)
            m_bmpState[i] = module.LoadBitmap(kFourValueIds[i]);
    } else {
        m_bmpState[0] = module.LoadBitmap(kOffId);
        m_bmpState[1] = module.LoadBitmap(kOnId);
    }
    Invalidate(false);
}

long CScheduleGridCtrl::StateIndex(const Rect& r) const
{
    if (r.left < 0 || r.top < 0)
        return -1;
    // Example: a cell at (120, 45) is day 2, hour 3, index 2 * 24 + 3 = 51; positions past the
    // grid give -1.
    const int day = r.left / kCellWidth, hour = r.top / kCellHeight;
    if (day >= kDays || hour >= kHours)
        return -1;
    return long(day) * kHours + hour;
}

void CScheduleGridCtrl::SetCellState(const CGridCell& record)
{
    for (auto& cell : m_cells) {
        if (cell->m_rect == record.m_rect)
            SetState(*cell, record.m_nState);
    }
    Invalidate(false);
}

void CScheduleGridCtrl::OnBand(const Rect& band)
{
    const QRect b = band.ToQRect();
    const int state = IsFourValue() ? m_nValue : 1;
    for (auto& cell : m_cells) {
        if (cell->m_rect.ToQRect().intersects(b))
            SetState(*cell, state);
    }
}

void CScheduleGridCtrl::OnClick(CGridCell& cell)
{
    const int top = IsFourValue() ? 3 : 1;
    // A state at or above the top, even one out of range, wraps to 0.
    SetState(cell, cell.m_nState >= top ? 0 : cell.m_nState + 1);
}

void CScheduleGridCtrl::DrawBackground(Dc& dc)
{
    const platform::Bitmap& b = m_bmpState[0];
    if (!b.IsNull())
        m_skin.DrawSkinBitmap(&dc, &b, 0, 0, b.Width(), b.Height(), false, 0);
}

void CScheduleGridCtrl::DrawCell(Dc& dc, const CGridCell& cell)
{
    if (cell.m_nState < 0 || cell.m_nState > 3)
        return; // a state the schedule does not know draws nothing
    const platform::Bitmap& b = m_bmpState[cell.m_nState];
    const Rect& r = cell.m_rect;
    // Source and destination coordinates are the same, so the cell's own part of the state picture
    // is copied.
    dc.BitBlt(r.left, r.top, r.Width(), r.Height(), b, r.left, r.top, platform::SRCCOPY);
}
