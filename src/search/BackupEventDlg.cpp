#include "search/BackupEventDlg.h"

#include "search/RemoteSearchDlg.h"
#include "search/SearchEventDlg.h"
#include "search/SearchPageEnv.h"

#include <thread>

using namespace platform;

namespace {

constexpr unsigned kBackground = 1759;
constexpr unsigned kButtonBitmap = 2258, kPrevText = 5583;

DialogTemplate MakeTemplate()
{
    using D = CBackupEventDlg;
    DialogTemplate t{D::IDD, CSearchPage::kWidth, CSearchPage::kHeight, WS_CHILD, "", {}};
    for (int k = 0; k < 3; ++k)
        t.controls.push_back(
            {D::IDC_ALARM + k, ControlKind::Button, 2 + 133 * k, 0, 133, 24, BS_OWNERDRAW | WS_TABSTOP, ""});
    t.controls.push_back({D::IDC_LIST, ControlKind::ListView, 2, 26, 399, 366,
                          LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER |
                              WS_TABSTOP,
                          ""});
    t.controls.push_back({D::IDC_CALCULATE, ControlKind::Button, 2, 396, 97, 22, BS_OWNERDRAW | WS_TABSTOP, "Calculate"});
    t.controls.push_back({D::IDC_PREV, ControlKind::Button, 205, 396, 97, 22, BS_OWNERDRAW | WS_TABSTOP, "Prev"});
    t.controls.push_back({D::IDC_BACKUP, ControlKind::Button, 304, 396, 97, 22, BS_OWNERDRAW | WS_TABSTOP, "Backup"});
    t.controls.push_back({D::IDC_SIZE, ControlKind::Static, 103, 400, 97, 14, 0, ""});
    return t;
}

const DialogTemplate kTemplate = MakeTemplate();

} // namespace

CBackupEventDlg::CBackupEventDlg(const SearchPageArgs&)
    : CSearchPage(&kTemplate, PageSlot::BackupEvent, kBackground), m_pKindButtons{&m_btnAlarm, &m_btnMotion, &m_btnAudio}
{
}

void CBackupEventDlg::DoDataExchange()
{
    for (int k = 0; k < 3; ++k)
        SubclassDlgItem(IDC_ALARM + k, m_pKindButtons[k]);
    SubclassDlgItem(IDC_LIST, &m_list);
    SubclassDlgItem(IDC_CALCULATE, &m_btnCalculate);
    SubclassDlgItem(IDC_PREV, &m_btnPrev);
    SubclassDlgItem(IDC_BACKUP, &m_btnBackup);
    SubclassDlgItem(IDC_SIZE, &m_lblSize);
}

void CBackupEventDlg::SetupPage()
{
    if (m_pWindow) {
        const std::vector<DaySpanRecord> records = m_pWindow->SpanRecords();
        m_events.Build(records.data(), int(records.size()));
    }
    CSearchEventDlg::SetupKindButtons(m_pKindButtons);
    m_list.MoveWindow(2, 26, 399, 366);
    m_list.SetStyle(3, 0x783C3C, true, 9, "Arial Bold");
    m_sizing.Setup(m_pWindow, false);
    SetupFrameTextButton(m_btnPrev, kButtonBitmap, kPrevText);
    m_btnPrev.MoveWindow(205, 396, 97, 22);
    // The way back to the event-time filter exists where the filter does.
    m_btnPrev.Show(m_pWindow && m_pWindow->HasEventFilter());
    // The first kind that has events (no resume applies on the backup side).
    SelectKind(m_events.InitialKind(nullptr));
}

void CBackupEventDlg::OnKindButton(int kind)
{
    if (!m_pWindow || m_pWindow->IsBusy())
        return;
    SelectKind(kind);
}

void CBackupEventDlg::SelectKind(int kind)
{
    m_nKind = kind;
    for (int k = 0; k < 3; ++k)
        m_pKindButtons[k]->SetState(kEventKinds[k] == kind ? 1 : 0);
    CSearchEventDlg::FillEventRows(m_list, m_events, m_nKind, m_pWindow ? SearchDateFormat(*m_pWindow) : 0);
    m_nSelected = -1;
    m_sizing.Edited(false);
}

void CBackupEventDlg::OnItemChanged(const NMLISTVIEW& nm)
{
    if (m_pWindow && m_pWindow->IsBusy())
        return;
    if ((nm.uChanged & LVIF_STATE) && nm.uNewState == (LVIS_SELECTED | LVIS_FOCUSED)) {
        m_nSelected = nm.iItem;
        m_sizing.Edited(true);
    }
}

const EventListItem* CBackupEventDlg::SelectedItem() const
{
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
    if (const EventListItem* item = SelectedItem())
        m_sizing.StartBackup(BackupEventRequest(*item, window->m_dwChannelMask, true));
    std::this_thread::yield();
    window->PostMessage(WM_CLOSE);
}

void CBackupEventDlg::OnPrev()
{
    CRemoteSearchDlg* window = m_pWindow;
    if (!window || window->IsBusy())
        return;
    // The filter page takes this page's place (the window closes this one).
    const bool existed = window->Page(PageSlot::EventFilter) != nullptr;
    window->ShowPage(PageSlot::EventFilter);
    if (existed)
        window->SetBusy(false);
}

LRESULT CBackupEventDlg::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    if (msg == WM_NOTIFY && int(w) == IDC_LIST && l != 0) {
        const auto* nm = reinterpret_cast<const NMLISTVIEW*>(l);
        if (nm->code == LVN_ITEMCHANGED)
            OnItemChanged(*nm);
        return 0;
    }
    return CSearchPage::OnMessage(msg, w, l);
}

void CBackupEventDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case IDC_ALARM: OnKindButton(EVENT_KIND_ALARM); break;
    case IDC_MOTION: OnKindButton(EVENT_KIND_MOTION); break;
    case IDC_AUDIO: OnKindButton(EVENT_KIND_AUDIO); break;
    case IDC_CALCULATE: OnCalculate(); break;
    case IDC_BACKUP: OnBackup(); break;
    case IDC_PREV: OnPrev(); break;
    default: break;
    }
}
