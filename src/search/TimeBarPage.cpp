/*
 * Turns the operator's mouse, wheel and key input over a time-bar page's bar area into clicks,
 * rubber bands and view changes, and paints the day's bars from the search window's span records.
 * A left press inside the bars stores its clamped x in m_nDragX. Moves with the button held
 * stretch the band from that x to the pointer and repaint. The release either counts as a click,
 * when it is at the press x, or zooms into the band. Every zoom and scroll ends in ViewChanged,
 * which refreshes the axis labels, forgets the band and repaints.
 */
#include "search/TimeBarPage.h"

#include "search/RemoteSearchDlg.h"
#include "ui/DayView.h"

#include <algorithm>

using namespace platform;

namespace {

// Both pages' bar areas lie inside this one (a cursor may stand on its last column).
const Rect kBarArea{DayView::kBarLeft, DayView::kBarTop, DayView::kBarRight, DayView::kBarBottom};

} // namespace

CTimeBarPage::CTimeBarPage(const DialogTemplate* tpl, PageSlot slot, unsigned background, const SearchPageArgs& args)
    : CSearchPage(tpl, slot, background), m_nYear(args.a), m_nMonth(args.b), m_nDay(args.c)
{
}

// The area is grown by one pixel right and down, so the last column, where a cursor may stand, is
// repainted too.
void CTimeBarPage::RepaintBars() { update(kBarArea.ToQRect().adjusted(0, 0, 1, 1)); }

void CTimeBarPage::ViewChanged()
{
    m_face.ShowAxis(Bars());
    // Band pixels belong to the old scale, so the band is dropped before the repaint.
    m_nBandLeft = m_nBandRight = -1;
    RepaintBars();
}

void CTimeBarPage::PaintBarsAndBand(Dc& dc)
{
    // Without a window, the bars are painted from an empty list with channel mask 0.
    const std::vector<DaySpanRecord> spans = m_pWindow ? m_pWindow->SpanRecords() : std::vector<DaySpanRecord>();
    m_face.PaintBars(dc, Bars(), spans, m_pWindow ? m_pWindow->m_dwChannelMask : 0, m_nYear, m_nMonth, m_nDay);
    // The band is XOR-drawn last, over the bars.
    if (m_nBandLeft >= 0)
        TimeBarFace::PaintBand(dc, m_nBandLeft, m_nBandRight);
}

// The two x are put in order, so a band dragged leftwards still reports left <= right: a drag from
// 300 to 150 gives 150, 300.
bool CTimeBarPage::RubberBand(int* left, int* right) const
{
    if (m_nBandLeft < 0)
        return false;
    *left = std::min(m_nBandLeft, m_nBandRight);
    *right = std::max(m_nBandLeft, m_nBandRight);
    return true;
}

void CTimeBarPage::OnLButtonDown(unsigned flags, const QPoint& pt)
{
    CSearchPage::OnLButtonDown(flags, pt); // closes the pickers
    SetFocus(); // the arrow keys move the cursor from now on
    // A press outside the bar area stores -1, so the following moves and the release are not
    // treated as a drag.
    m_nDragX = InBars(pt.x(), pt.y()) ? ClampBarX(pt.x()) : -1;
}

void CTimeBarPage::OnMouseMove(unsigned flags, const QPoint& pt)
{
    if (InBars(pt.x(), pt.y()))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    // A band is drawn only while the press began in the bars and the left button is still held. A
    // plain move closes the window's pickers instead.
    if (m_nDragX >= 0 && (flags & MK_LBUTTON)) {
        m_nBandLeft = m_nDragX;
        m_nBandRight = ClampBarX(pt.x());
        RepaintBars();
    } else if (m_pWindow) {
        m_pWindow->ClosePickers();
    }
}

void CTimeBarPage::OnLButtonUp(unsigned, const QPoint& pt)
{
    if (m_nDragX < 0)
        return;
    const int start = m_nDragX;
    const int x = ClampBarX(pt.x());
    m_nDragX = -1;
    // A release at the press x is a click, not a zoom, and ClickBars lets the concrete page place
    // its cursor.
    if (x == start) {
        m_nBandLeft = m_nBandRight = -1;
        ClickBars(x);
        return;
    }
    if (m_nBandLeft < 0)
        return; // no band was drawn: nothing to zoom into
    // start may lie right of x when the drag went leftwards.
    Bars().ZoomIn(start, x);
    ViewChanged();
}

void CTimeBarPage::OnRButtonUp(unsigned, const QPoint&)
{
    // The view is redrawn only when ZoomOut reports a change, so a right click at the widest view
    // keeps the band.
    if (Bars().ZoomOut())
        ViewChanged();
}

void CTimeBarPage::OnMouseWheel(unsigned, int delta, const QPoint&)
{
    if (delta == 0)
        return;
    // Only the sign of delta counts: each wheel event scrolls one step, whatever its size.
    Bars().Scroll(delta > 0 ? +1 : -1);
    ViewChanged();
}

bool CTimeBarPage::OnKeyDown(unsigned vk, bool sysKey)
{
    // Also while a request is outstanding.
    if (vk == VK_LEFT)
        StepCursor(-1);
    else if (vk == VK_RIGHT)
        StepCursor(+1);
    // The arrow keys still go on to the base handler after the cursor has stepped.
    return CSearchPage::OnKeyDown(vk, sysKey);
}

LRESULT CTimeBarPage::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    // Tooltip questions from the swatches are answered here; any other WM_NOTIFY falls through to
    // the base.
    if (msg == WM_NOTIFY && m_face.AnswerTip(w, l))
        return 0;
    return CSearchPage::OnMessage(msg, w, l);
}
