/*
 * Outline drawing, and a rubber band driven step by step by the editor's press, move and release
 * handlers.
 */
#include "ui/GridCell.h"

#include <algorithm>

using platform::Rect;

void CCellTracker::SetStyle(const Rect& rect, int style)
{
    m_rect = rect;
    m_nStyle = style;
}

void CCellTracker::Draw(platform::Dc& dc) const
{
    // Nothing is drawn for kNoOutline or for an empty rectangle.
    if (m_nStyle != kSolidLine || m_rect.IsEmpty())
        return;
    dc.FrameRect(m_rect, 0x000000);
}

void CCellTracker::BeginRubberBand(const QPoint& pt)
{
    m_bTracking = true;
    m_ptStart = m_ptEnd = pt;
}

bool CCellTracker::TrackRubberBand(const QPoint& pt)
{
    // A move to the point already recorded reports no change, so the caller can skip the repaint.
    if (!m_bTracking || pt == m_ptEnd)
        return false;
    m_ptEnd = pt;
    return true;
}

Rect CCellTracker::GetBand() const
{
    // Normalised corners: a press at (40, 30) with the pointer at (10, 50) gives the band (10, 30,
    // 40, 50).
    return Rect(std::min(m_ptStart.x(), m_ptEnd.x()), std::min(m_ptStart.y(), m_ptEnd.y()),
                std::max(m_ptStart.x(), m_ptEnd.x()), std::max(m_ptStart.y(), m_ptEnd.y()));
}

bool CCellTracker::EndRubberBand(Rect* band)
{
    // Tracking ends on every release, even one that reports no band.
    const bool wasTracking = m_bTracking;
    m_bTracking = false;
    const Rect r = GetBand();
    if (!wasTracking || r.IsEmpty())
        return false;
    if (band)
        *band = r;
    return true;
}

void CCellTracker::DrawBand(platform::Dc& dc) const
{
    if (m_bTracking)
        dc.DrawFocusRect(GetBand());
}
