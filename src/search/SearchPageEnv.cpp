/*
 * Helpers through which search pages reach the main window and the connection. Each one fetches
 * mainWnd from the window's environment and falls back to a harmless default when it is null.
 * RecordSearchPlay is the one that changes connection state, and does so under its answer lock.
 */
#include "search/SearchPageEnv.h"

#include "net/NetClient.h"
#include "net/NetNotify.h"
#include "search/RemoteSearchDlg.h"
#include "ui/SkinLabel.h"

#include <mutex>

int SearchDateFormat(const CRemoteSearchDlg& window)
{
    SearchMainWindow* main = window.Env().mainWnd.get();
    return main ? main->GetDateFormat() : 0;
}

bool LocalPlaybackExists(const CRemoteSearchDlg& window)
{
    SearchMainWindow* main = window.Env().mainWnd.get();
    return main && main->IsLocalPlayRunning();
}

void RepaintClockStrip(const CRemoteSearchDlg& window)
{
    if (SearchMainWindow* main = window.Env().mainWnd.get())
        main->InvalidatePlaybackClock();
}

void PostMainWindowNotice(CRemoteSearchDlg& window, int category, int code)
{
    SearchMainWindow* main = window.Env().mainWnd.get();
    // The lParam carries the category above 16 bits and the code below: category 2 with code 5
    // gives 2 * 65536 + 5 = 131077.
    if (platform::MessageTarget* target = main ? main->NoticeTarget() : nullptr)
        target->PostMessage(WM_VIEWER_NOTIFY, window.GetSafeHwnd(), platform::LPARAM(category) * 65536 + code);
}

void RecordSearchPlay(CRemoteSearchDlg& window, std::uint8_t page, std::uint8_t kindButton, std::uint32_t start)
{
    CNetClient* client = window.Client();
    if (!client)
        return;
    {
        // The resume record and the kept answer copies are changed together while m_answerLock is
        // held.
        std::lock_guard<std::mutex> lock(client->m_answerLock);
        client->m_searchResume.SetFromSearchPage(page, kindButton, start, window.m_dwChannelMask);
        // Only the event list and time-bar pages keep copies of the answers they were built from;
        // the date-time page does not.
        if (page == SEARCH_PAGE_EVENTS || page == SEARCH_PAGE_TIMEBAR)
            client->m_answerCopies.KeepResumeCopies();
    }
    // The request flag is set after the lock is released, once the resume record is in place.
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
    // The time picker has a fixed width of 358, while the list picker takes the caller's width.
    param.width = 358;
}
