#include "local/LocalFileListDlg.h"

#include "local/LocalSearchDlg.h"
#include "net/NetNotify.h"
#include "platform/ListView.h"

using namespace platform;

namespace {

const DialogTemplate kTemplate{
    CLocalFileListDlg::IDD, CLocalSearchPage::kWidth, CLocalSearchPage::kHeight, WS_CHILD, "",
    {
        {CLocalListPage::IDC_PLAY, ControlKind::Button, 304, 396, 97, 22, BS_OWNERDRAW, "Play"},
        {CLocalListPage::IDC_LIST, ControlKind::ListView, 2, 2, 399, 390,
         LVS_REPORT | LVS_SINGLESEL | LVS_NOCOLUMNHEADER | WS_TABSTOP, ""},
    }};

constexpr unsigned kBackground = 1751;
constexpr unsigned kDamagedMark = 40036; // "%1 (damaged)"

} // namespace

CLocalFileListDlg::CLocalFileListDlg() : CLocalListPage(&kTemplate, kBackground) {}

void CLocalFileListDlg::SetupControls()
{
    LocalSearchHost* host = Host();
    m_files = ScanIndexFiles(host ? host->LocalDownloadFolder() : std::string());
    SortByEarliestStart(m_files);
    // A set whose files disagree with its index is marked (the quick check:
    // the list may hold many sets; playing one checks it whole).
    m_damaged.clear();
    for (const LocalIndexFile& f : m_files)
        m_damaged.push_back(CheckDownloadSet(f.path, false) != SetDamage::None);
    if (m_files.empty() && host && host->NoticeTarget())
        host->NoticeTarget()->PostMessage(WM_VIEWER_NOTIFY, m_pFrame ? m_pFrame->GetSafeHwnd() : 0,
                                          MakeNotify(NOTIFY_NO_LOCAL_DATA, 0));
    const bool resumed = host && host->GetLocalResumeState().bValid;
    const int row = resumed ? host->GetLocalResumeState().nRow : -1;
    SetupListAndPlay(2, 390);
    FillList();
    if (resumed)
        ShowResumedRow(row);
}

void CLocalFileListDlg::FillList()
{
    ResetColumns({200, 145, 145});
    m_nSelected = -1;
    m_btnPlay.Enable(false);
    const int fmt = Host() ? Host()->GetDateFormat() : 0;
    for (std::size_t i = m_files.size(); i-- > 0;) {
        const LocalIndexFile* it = &m_files[i];
        QString name = QString::fromStdString(it->name);
        if (i < m_damaged.size() && m_damaged[i])
            name = Text(kDamagedMark).arg(name);
        const int row = m_list.InsertItem(m_list.GetItemCount(), FitLocalListText(name));
        m_list.SetItemText(row, 1, LocalDateTimeText(it->earliest, fmt));
        m_list.SetItemText(row, 2, LocalDateTimeText(it->latest, fmt));
    }
}

void CLocalFileListDlg::OnRowSelected(int row)
{
    if (row < 0) {
        m_nSelected = -1;
        m_btnPlay.Enable(false);
        return;
    }
    m_nSelected = int(m_files.size()) - 1 - row;
    EnablePlay();
}

void CLocalFileListDlg::OnPlay()
{
    const int count = int(m_files.size());
    const bool chosen = m_nSelected >= 0 && m_nSelected < count;
    const std::uint32_t start = chosen ? m_files[std::size_t(m_nSelected)].earliest : 0;
    PlayAndClose(chosen, start, 0, LOCAL_PAGE_FILES, 0, count - m_nSelected - 1);
}
