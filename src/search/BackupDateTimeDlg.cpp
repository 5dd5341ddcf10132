/*
 * The Backup menu's date-and-time page puts Calculate, Backup and a size field around the shared
 * date-range fields, and opens on today's whole day. Every pick or time edit resets the shared
 * sizing line. Calculate asks for the size of the picked stretch. Backup starts the download and
 * closes the search window through a one-shot timer rather than at once.
 */
#include "search/BackupDateTimeDlg.h"

#include "search/RemoteSearchDlg.h"
#include "search/SearchPageEnv.h"

#include <ctime>

using namespace platform;

namespace {

constexpr unsigned kBackground = 1758;

DialogTemplate MakeTemplate()
{
    using D = CBackupDateTimeDlg;
    // Template order is tab order: Calculate, Backup, the date fields, then the size field.
    DialogTemplate t{D::IDD, CSearchPage::kWidth, CSearchPage::kHeight, WS_CHILD, "", {}};
    t.controls.push_back({D::IDC_CALCULATE, ControlKind::Button, 2, 396, 97, 22, BS_OWNERDRAW | WS_TABSTOP, "Calculate"});
    t.controls.push_back({D::IDC_BACKUP, ControlKind::Button, 304, 396, 97, 22, BS_OWNERDRAW | WS_TABSTOP, "Backup"});
    CDateRangePage::AddFieldControls(t);
    t.controls.push_back({D::IDC_SIZE, ControlKind::Static, 103, 400, 97, 14, SS_NOTIFY, ""});
    return t;
}

const DialogTemplate kTemplate = MakeTemplate();

} // namespace

CBackupDateTimeDlg::CBackupDateTimeDlg(const SearchPageArgs&)
    : CDateRangePage(&kTemplate, PageSlot::BackupDateTime, kBackground)
{
}

void CBackupDateTimeDlg::DoDataExchange()
{
    // The members are bound to their template controls before the base page binds its date fields.
    SubclassDlgItem(IDC_CALCULATE, &m_btnCalculate);
    SubclassDlgItem(IDC_BACKUP, &m_btnBackup);
    SubclassDlgItem(IDC_SIZE, &m_lblSize);
    CDateRangePage::DoDataExchange();
}

void CBackupDateTimeDlg::SetupPage()
{
    // Today from its first to its last second.
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    m_fields = DateRangeFields(true, m_pWindow ? SearchDateFormat(*m_pWindow) : 0, today);
    // The end keeps the start's date at its last second, giving 00:00:00 to 23:59:59 today.
    DvrDateTime end = m_fields.Start();
    end.hour = 23;
    end.minute = 59;
    end.second = 59;
    m_fields.SetRange(m_fields.Start(), end);
    // true: Calculate is usable at once, since a stretch is already picked.
    m_sizing.Setup(m_pWindow, true);
    SetupFields(true, true);
}

TimeRangeRequest CBackupDateTimeDlg::Request() const
{
    TimeRangeRequest r;
    // No window gives an empty channel mask; every kind bit is set.
    r.channelMask = m_pWindow ? m_pWindow->m_dwChannelMask : 0;
    r.kindBits = SPAN_KIND_ALL;
    r.start = m_fields.StartTime();
    r.end = m_fields.EndTime();
    return r;
}

// Every pick, taken or dropped, leaves a stretch to be sized anew.
void CBackupDateTimeDlg::SetPickedItem(int field, int index)
{
    CDateRangePage::SetPickedItem(field, index);
    m_sizing.Edited();
}

void CBackupDateTimeDlg::SetPickedTime(int field, int hour, int minute, int second)
{
    CDateRangePage::SetPickedTime(field, hour, minute, second);
    m_sizing.Edited();
}

bool CBackupDateTimeDlg::ShowBackupSize(std::uint32_t sizeKB)
{
    m_sizing.ShowBackupSize(sizeKB);
    return true;
}

void CBackupDateTimeDlg::OnCalculate() { m_sizing.Calculate(Request()); }

void CBackupDateTimeDlg::OnBackup()
{
    if (!m_pWindow)
        return;
    // A backup the operator called off stays where it was chosen.
    if (!m_sizing.StartBackup(Request()) && m_sizing.CalledOff())
        return;
    // Any outcome but a call-off closes the window, after kCloseDelayMs.
    SetTimer(TIMER_CLOSE_WINDOW, BackupSizing::kCloseDelayMs);
}

void CBackupDateTimeDlg::OnTimer(unsigned id)
{
    if (id != TIMER_CLOSE_WINDOW) {
        CDateRangePage::OnTimer(id);
        return;
    }
    // Killed first so it fires once; WM_CLOSE is posted, so the window closes after this handler
    // returns.
    KillTimer(TIMER_CLOSE_WINDOW);
    if (m_pWindow)
        m_pWindow->PostMessage(WM_CLOSE);
}

void CBackupDateTimeDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED) {
        CDateRangePage::OnCommand(id, code);
        return;
    }
    switch (id) {
    case IDC_CALCULATE: OnCalculate(); break;
    case IDC_BACKUP: OnBackup(); break;
    case IDC_SIZE:
        // A click on the size field closes open pickers, except while the window is busy.
        if (m_pWindow && !m_pWindow->IsBusy())
            m_pWindow->ClosePickers();
        break;
    default: CDateRangePage::OnCommand(id, code); break;
    }
}
