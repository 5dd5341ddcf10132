// CViewerDlg and a remote playback: what the connection asks of the main
// window as a playback starts and ends. The receive thread calls these too,
// so whatever touches a widget is queued to the UI thread; the playback
// clock itself comes with WM_PLAYBACK_STARTED (ViewerCommands.cpp).
#include "core/ViewerDlg.h"

#include "ui/BookmarkBarDlg.h"

namespace {

// Where the playback clock is drawn, below the video area.
const platform::Rect kPlaybackClockArea{250, 630, 677, 644};

} // namespace

void CViewerDlg::RepaintPlaybackClockArea()
{
    RunOnUiThread([this] { update(kPlaybackClockArea.ToQRect()); });
}

void CViewerDlg::EndPlaybackWindows()
{
    // Queued after WM_PLAYBACK_STARTED of the playback that ends, and before
    // that of any playback after it: the clock that goes is this playback's.
    RunOnUiThread([this] {
        if (m_pBookmarkBar)
            m_pBookmarkBar->DestroyWindow();
        DestroyPlaybackClock();
    });
}
