/*
 * The backup event page adds Calculate, Backup and a size field beneath the shared event list.
 * Selecting a row arms Calculate, and refilling the list clears the selection and disarms both
 * buttons. Backup downloads the selected event's stretch through the shared sizing line, then
 * posts WM_CLOSE to the search window.
 */
#include "search/BackupEventDlg.h"

#include "search/RemoteSearchDlg.h"

#include <thread>

using namespace platform;

namespace {

constexpr unsigned kBackground = 1759;

DialogTemplate MakeTemplate()
{
    using D = CBackupEventDlg;
    DialogTemplate t{D::IDD, CSearchPage::kWidth, CSearchPage::kHeight, WS_CHILD, "", {}};
    // The list's controls come first in the template, and so in tab order.
    CEventListPage::AddEventListControls(t);
    t.controls.push_back({D::IDC_CALCULATE, ControlKind::Button, 2, 396, 97, 22, BS_OWNERDRAW | WS_TABSTOP, "Calculate"});
    t.controls.push_back({D::IDC_PREV, ControlKind::Button, 205, 396, 97, 22, BS_OWNERDRAW | WS_TABSTOP, "Prev"});
    t.controls.push_back({D::IDC_BACKUP, ControlKind::Button, 304, 396, 97, 22, BS_OWNERDRAW | WS_TABSTOP, "Backup"});
    t.controls.push_back({D::IDC_SIZE, ControlKind::Static, 103, 400, 97, 14, 0, ""});
    return t;
}

const DialogTemplate kTemplate = MakeTemplate();

} // namespace

CBackupEventDlg::CBackupEventDlg(const SearchPageArgs&)
    : CEventListPage(&kTemplate, PageSlot::BackupEvent, kBackground, EVENT_KIND_ALARM)
{
}

void CBackupEventDlg::DoDataExchange()
{
    CEventListPage::DoDataExchange();
    SubclassDlgItem(IDC_CALCULATE, &m_btnCalculate);
    SubclassDlgItem(IDC_BACKUP, &m_btnBackup);
    SubclassDlgItem(IDC_SIZE, &m_lblSize);
}

void CBackupEventDlg::SetupPage()
{
    SetupEventList(205);
    // false: Calculate stays off until a row is selected.
    m_sizing.Setup(m_pWindow, false);
    // The first kind that has events (no resume applies on the backup side).
    SelectKind(m_events.InitialKind(nullptr));
}

void CBackupEventDlg::FillList()
{
    FillEventRows();
    // A refill leaves no row chosen, so Calculate and Backup are both off.
    m_nSelected = -1;
    m_sizing.Edited(false);
}

void CBackupEventDlg::OnItemChanged(const NMLISTVIEW& nm)
{
    // While the window is busy a selection change is ignored, so m_nSelected keeps its row.
    if (m_pWindow && m_pWindow->IsBusy())
        return;
    // Only a row that became exactly selected and focused counts; a deselect leaves m_nSelected as
    // it was.
    if ((nm.uChanged & LVIF_STATE) && nm.uNewState == (LVIS_SELECTED | LVIS_FOCUSED)) {
        m_nSelected = nm.iItem;
        m_sizing.Edited(true);
    }
}

const EventListItem* CBackupEventDlg::SelectedItem() const
{
    // An empty list answers null without calling Find.
    return m_events.Count() == 0 ? nullptr : m_events.Find(m_nKind, m_nSelected);
}

bool CBackupEventDlg::ShowBackupSize(std::uint32_t sizeKB)
{
    m_sizing.ShowBackupSize(sizeKB);
    return true;
}

void CBackupEventDlg::OnCalculate()
{
    if (!m_pWindow)
        return;
    if (const EventListItem* item = SelectedItem())
        m_sizing.Calculate(BackupEventRequest(*item, m_pWindow->m_dwChannelMask, false));
}

void CBackupEventDlg::OnBackup()
{
    CRemoteSearchDlg* window = m_pWindow;
    if (!window)
        return;
    // A backup the operator called off stays where it was chosen.
    if (const EventListItem* item = SelectedItem())
        if (!m_sizing.StartBackup(BackupEventRequest(*item, window->m_dwChannelMask, true)) && m_sizing.CalledOff())
            return;
    std::this_thread::yield();
    // Also reached with no selected row, so Backup closes the window then too.
    window->PostMessage(WM_CLOSE);
}

void CBackupEventDlg::OnCommand(int id, int code)
{
    // Non-click notifications are dropped; OnEventListCommand takes the list's own buttons, such
    // as Prev and the kind buttons, first.
    if (code != BN_CLICKED || OnEventListCommand(id))
        return;
    switch (id) {
    case IDC_CALCULATE: OnCalculate(); break;
    case IDC_BACKUP: OnBackup(); break;
    default: break;
    }
}
