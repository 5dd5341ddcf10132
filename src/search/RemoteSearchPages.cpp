// The remote search window's pages: the slots, the openers the menus and
// pages call, and the handlers of the ready messages the connection posts when
// an answer is complete.
#include "search/RemoteSearchDlg.h"

#include "net/NetClient.h"
#include "search/SearchPage.h"
#include "search/SideMenus.h"

using namespace platform;

// ---------------------------------------------------------------------------
// Slots

CSearchPage* CRemoteSearchDlg::Page(PageSlot slot) const
{
    return IsPageSlot(slot) ? static_cast<CSearchPage*>(m_pSlots[std::size_t(slot)]) : nullptr;
}

void CRemoteSearchDlg::OnChildDestroyed(Window* child)
{
    if (!child)
        return;
    for (Dialog*& slot : m_pSlots)
        if (slot == child)
            slot = nullptr;
}

void CRemoteSearchDlg::CloseOtherPages(Window* keep)
{
    // Pages and pickers clear their slots as their windows go.
    for (int s = int(kFirstPage); s < kPageSlotCount; ++s) {
        Dialog* w = m_pSlots[std::size_t(s)];
        if (w && w != keep)
            w->DestroyWindow();
    }
}

CSearchPage* CRemoteSearchDlg::ShowPage(PageSlot slot, const SearchPageArgs& args)
{
    if (!IsPageSlot(slot))
        return nullptr;
    CloseOtherPages(Page(slot));
    Dialog*& held = m_pSlots[std::size_t(slot)];
    if (!held) {
        CSearchPage* page = MakeSearchPage(slot, args);
        if (!page)
            return nullptr;
        held = page;
        page->Create(this);
    }
    if (held)
        held->ShowWindow(SW_SHOW);
    return Page(slot);
}

// ---------------------------------------------------------------------------
// Openers

void CRemoteSearchDlg::OpenSearchDateTimePage() { ShowPage(PageSlot::SearchDateTime); }
void CRemoteSearchDlg::OpenSearchEventPage() { OpenEventPage(PageSlot::SearchEvent); }
void CRemoteSearchDlg::OpenSearchCalendarPage() { OpenRequestPage(PageSlot::SearchCalendar, PLAY_INFO_MONTH_REQ, true); }
void CRemoteSearchDlg::OpenSearchTimeBarPage(int year, int month, int day)
{
    OpenTimeBarPage(PageSlot::SearchTimeBar, year, month, day);
}
void CRemoteSearchDlg::OpenSearchChannelPage() { ShowPage(PageSlot::SearchChannel); }
void CRemoteSearchDlg::OpenBackupDateTimePage() { ShowPage(PageSlot::BackupDateTime); }
void CRemoteSearchDlg::OpenBackupEventPage() { OpenEventPage(PageSlot::BackupEvent); }
void CRemoteSearchDlg::OpenBackupCalendarPage() { OpenRequestPage(PageSlot::BackupCalendar, TRANS_INFO_MONTH_REQ, true); }
void CRemoteSearchDlg::OpenBackupTimeBarPage(int year, int month, int day)
{
    OpenTimeBarPage(PageSlot::BackupTimeBar, year, month, day);
}
void CRemoteSearchDlg::OpenBackupChannelPage() { ShowPage(PageSlot::BackupChannel); }

void CRemoteSearchDlg::OpenLogAllPage() { OpenLogList(PageSlot::LogAll, 0); }
void CRemoteSearchDlg::OpenLogPowerPage() { OpenLogList(PageSlot::LogPower, 1); }
void CRemoteSearchDlg::OpenLogRecordPage() { OpenLogList(PageSlot::LogRecord, 2); }
void CRemoteSearchDlg::OpenLogOperationPage() { OpenLogList(PageSlot::LogOperation, 3); }
void CRemoteSearchDlg::OpenLogClientPage() { OpenLogList(PageSlot::LogClient, 4); }
void CRemoteSearchDlg::OpenLogEventPage() { OpenLogList(PageSlot::LogEvent, 5); }
void CRemoteSearchDlg::OpenLogArchivePage() { OpenLogList(PageSlot::LogArchive, 6); }

void CRemoteSearchDlg::OpenLogDetailPage(int origin, int record, int subKind)
{
    ShowPage(PageSlot::LogDetail, SearchPageArgs{origin, record, subKind});
}

void CRemoteSearchDlg::OpenLogSchedulePage(int origin, int record)
{
    ShowPage(PageSlot::LogSchedule, SearchPageArgs{origin, record, 0});
}

void CRemoteSearchDlg::OpenLogRegionPage(int origin, int record, int subKind)
{
    ShowPage(PageSlot::LogRegion, SearchPageArgs{origin, record, subKind});
}

void CRemoteSearchDlg::OpenSystemInfoPage() { ShowPage(PageSlot::SystemInfo); }

void CRemoteSearchDlg::OpenStatusInfoPage()
{
    CloseOtherPages(Page(PageSlot::StatusInfo));
    if (CSearchPage* page = Page(PageSlot::StatusInfo)) {
        page->ShowWindow(SW_SHOW);
        return;
    }
    // The status answer lands in the buffer like the others: it waits for
    // the request before it, and the next one waits for it.
    if (m_bBusy.load())
        return;
    SetBusy(true);
    BeginRequest();
    SendRequest(STATUS_INFO_REQ);
}

void CRemoteSearchDlg::OpenRequestPage(PageSlot slot, int requestId, bool clearBusyWhenShown)
{
    CloseOtherPages(Page(slot));
    if (CSearchPage* page = Page(slot)) {
        page->ShowWindow(SW_SHOW);
        if (clearBusyWhenShown)
            SetBusy(false);
        return;
    }
    BeginRequest();
    SendRequest(requestId); // the ready handler makes the page
}

void CRemoteSearchDlg::OpenEventPage(PageSlot slot)
{
    CloseOtherPages(Page(slot));
    if (CSearchPage* page = Page(slot)) {
        page->ShowWindow(SW_SHOW);
        SetBusy(false);
        return;
    }
    if (HasEventFilter()) {
        // Newer recorders are asked for the events of a range the filter page
        // chooses: no request goes from here.
        ClearAnswer();
        SetBusy(false);
        ShowPage(PageSlot::EventFilter);
        return;
    }
    BeginRequest();
    SendRequest(EVENT_INFO_REQ); // busy stays as the button set it
}

void CRemoteSearchDlg::OpenTimeBarPage(PageSlot slot, int year, int month, int day)
{
    SetBusy(false);
    ShowPage(slot, SearchPageArgs{year, month, day});
}

void CRemoteSearchDlg::OpenLogList(PageSlot slot, int kind)
{
    // Another kind of list starts without a selected row.
    if (m_nLogKind != kind)
        m_nLogSelection = -1;
    m_nLogKind = kind;
    if (slot == PageSlot::LogAll)
        OpenRequestPage(slot, LOG_INFO_REQ, true); // only the All page asks for the log
    else
        ShowPage(slot);
}

// ---------------------------------------------------------------------------
// Ready handlers. The page an answer completes replaces whatever page was
// opened while it was awaited (the Log menu's lists and the Info menu do not
// wait), so one page is shown at a time.

void CRemoteSearchDlg::OnPlayMonthReady()
{
    SetBusy(false);
    if (!Page(PageSlot::SearchCalendar))
        ShowPage(PageSlot::SearchCalendar);
}

void CRemoteSearchDlg::OnTransMonthReady()
{
    SetBusy(false);
    if (!Page(PageSlot::BackupCalendar))
        ShowPage(PageSlot::BackupCalendar);
}

void CRemoteSearchDlg::OnEventListReady()
{
    SetBusy(false);
    if (m_pSlots[std::size_t(PageSlot::SearchMenu)])
        ShowPage(PageSlot::SearchEvent);
    else if (m_pSlots[std::size_t(PageSlot::BackupMenu)])
        ShowPage(PageSlot::BackupEvent);
}

void CRemoteSearchDlg::OnPlayDayReady() { OpenDayPageOfCalendar(PageSlot::SearchCalendar, PageSlot::SearchTimeBar); }

void CRemoteSearchDlg::OnTransDayReady() { OpenDayPageOfCalendar(PageSlot::BackupCalendar, PageSlot::BackupTimeBar); }

void CRemoteSearchDlg::OpenDayPageOfCalendar(PageSlot calendar, PageSlot timeBar)
{
    int year = 0, month = 0, day = 0;
    const CSearchPage* page = Page(calendar);
    if (!page || !page->GetSelectedDay(&year, &month, &day)) {
        SetBusy(false); // the calendar went meanwhile: nothing to open, nothing outstanding
        return;
    }
    OpenTimeBarPage(timeBar, year, month, day);
}

void CRemoteSearchDlg::OnLogReady()
{
    SetBusy(false);
    if (!Page(PageSlot::LogAll))
        ShowPage(PageSlot::LogAll);
}

void CRemoteSearchDlg::OnStatusInfoReady()
{
    SetBusy(false);
    if (!Page(PageSlot::StatusInfo))
        ShowPage(PageSlot::StatusInfo);
}

void CRemoteSearchDlg::RouteBackupSize(std::uint32_t sizeKB)
{
    for (PageSlot slot : {PageSlot::BackupDateTime, PageSlot::BackupEvent, PageSlot::BackupTimeBar})
        if (CSearchPage* page = Page(slot))
            if (page->ShowBackupSize(sizeKB))
                return;
}
