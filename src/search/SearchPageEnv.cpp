#include "search/SearchPageEnv.h"

#include "core/ViewerDlg.h"
#include "net/NetClient.h"
#include "net/NetNotify.h"
#include "search/RemoteSearchDlg.h"
#include "ui/SkinLabel.h"

#include <mutex>

namespace {

// The playback clock's strip below the video area.
const platform::Rect kClockStrip{250, 630, 677, 644};

} // namespace

int SearchDateFormat(const CRemoteSearchDlg& window)
{
    const CViewerDlg* main = window.Env().mainWnd;
    return main ? main->m_settings.DateFormat : 0;
}

bool LocalPlaybackExists(const CRemoteSearchDlg& window)
{
    const CViewerDlg* main = window.Env().mainWnd;
    return main && main->m_pLocalPlay != nullptr;
}

void RepaintClockStrip(const CRemoteSearchDlg& window)
{
    if (CViewerDlg* main = window.Env().mainWnd)
        main->update(kClockStrip.ToQRect());
}

void PostMainWindowNotice(CRemoteSearchDlg& window, int category, int code)
{
    if (CViewerDlg* main = window.Env().mainWnd)
        main->PostMessage(WM_VIEWER_NOTIFY, window.GetSafeHwnd(), platform::LPARAM(category) * 65536 + code);
}

void RecordSearchPlay(CRemoteSearchDlg& window, std::uint8_t page, std::uint8_t kindButton, std::uint32_t start)
{
    CNetClient* client = window.Client();
    if (!client)
        return;
    {
        std::lock_guard<std::mutex> lock(client->m_answerLock);
        client->m_searchResume.SetFromSearchPage(page, kindButton, start, window.m_dwChannelMask);
        if (page == SEARCH_PAGE_EVENTS || page == SEARCH_PAGE_TIMEBAR)
            client->m_answerCopies.KeepResumeCopies();
    }
    client->m_bPlayRequested = true;
}

void FillPickerAnchor(ListPopupParam& param, const CSkinLabel& label, int width)
{
    label.GetPopupAnchor(param.rect, param.click);
    param.width = width;
}

void FillPickerAnchor(TimePickerParam& param, const CSkinLabel& label)
{
    label.GetPopupAnchor(param.rect, param.click);
    param.width = 358;
}
