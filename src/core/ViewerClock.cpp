// The main window's side of its clocks: the live clock's time from the
// decoders, what the clock thread reads, and painting the glyphs.
#include "core/ViewerDlg.h"

#include "platform/PostCall.h"
#include "video/DisplayDlg.h"

void CViewerDlg::SetClockTime(std::uint32_t time)
{
    // The clock exists from start-up until every decoder has stopped.
    if (CClockDisplay* clock = m_pClock)
        clock->m_nTime = std::int64_t(time);
}

int CViewerDlg::GetClockDisplayMode()
{
    std::lock_guard<std::mutex> lock(m_displayLock);
    return m_pDisplayDlg ? m_pDisplayDlg->GetDisplayMode() : 0;
}

void CViewerDlg::InvalidateClock(const platform::Rect& rc)
{
    const QRect r = rc.ToQRect();
    // A repaint queued to a window that is gone is dropped with it.
    platform::PostCall(*this, [this, r] { update(r); });
}

// The live clock; a playback clock, once remote or local playback keeps one,
// is painted here the same way (its own glyph places do not overlap).
void CViewerDlg::PaintClocks(platform::Dc& dc)
{
    if (m_pClock)
        m_pClock->Paint(dc);
    if (CClockDisplay* local = m_pLocalClock)
        local->Paint(dc);
}
