/*
 * Lists the index files of the Download folder with their earliest and latest times, the newest
 * earliest start at the top, and plays the chosen set from its earliest start. m_checks runs
 * parallel to m_files. Unreadable indexes are marked while the list is built. A LocalSetChecker
 * then checks every set fully, and its results, posted back to the page, rename the rows of
 * damaged sets. Row r shows file index size - 1 - r.
 */
#include "local/LocalFileListDlg.h"

#include "local/LocalSearchDlg.h"
#include "local/LocalSetChecker.h"
#include "net/NetNotify.h"
#include "platform/ListView.h"
#include "platform/PostCall.h"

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
constexpr unsigned kDamagedMark = 40036;    // "%1 (damaged)"
constexpr unsigned kUnreadableMark = 40048; // "%1 (cannot be read)"

} // namespace

CLocalFileListDlg::CLocalFileListDlg() : CLocalListPage(&kTemplate, kBackground) {}

CLocalFileListDlg::~CLocalFileListDlg()
{
    // The checker's thread is gone before the page it posts to.
    m_checker.reset();
}

void CLocalFileListDlg::SetupControls()
{
    LocalSearchHost* host = Host();
    m_files = ScanIndexFiles(host ? host->LocalDownloadFolder() : std::string(), kLocalMaxIndexFiles,
                             IndexScan::WithUnreadable);
    SortByEarliestStart(m_files);
    // An index that cannot be read is marked at once; its set's check tells
    // the rest.
    m_checks.assign(m_files.size(), SetCheck());
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        // A positive value is a system error number, recorded as an unreadable index; a negative
        // one marks a bad index; zero means the index was read.
        const int why = m_files[i].unreadable;
        if (why > 0) {
            m_checks[i].damage = SetDamage::Unreadable;
            m_checks[i].file = DownloadSet::IDX;
            m_checks[i].sysError = why;
        } else if (why < 0) {
            m_checks[i].damage = SetDamage::BadIndex;
        }
    }
    if (m_files.empty() && host && host->NoticeTarget())
        host->NoticeTarget()->PostMessage(WM_VIEWER_NOTIFY, m_pFrame ? m_pFrame->GetSafeHwnd() : 0,
                                          MakeNotify(NOTIFY_NO_LOCAL_DATA, 0));
    const bool resumed = host && host->GetLocalResumeState().bValid;
    const int row = resumed ? host->GetLocalResumeState().nRow : -1;
    SetupListAndPlay(2, 390);
    FillList();
    if (resumed)
        ShowResumedRow(row);

    // The whole check of every set, newest (topmost) first, beside the list.
    m_checker = std::make_unique<LocalSetChecker>(
        [this](std::size_t index, const std::string&, const SetCheck& check) {
            // The check is captured by value and applied through PostCall, rather than inside the
            // checker's callback.
            platform::PostCall(*this, [this, index, check] { OnSetChecked(index, check); });
        },
        SetCheckDepth::Full);
    // Each added set raises m_pendingResults, which OnSetChecked lowers, so ChecksDone turns true
    // once every set has answered.
    for (std::size_t i = m_files.size(); i-- > 0;) {
        ++m_pendingResults;
        m_checker->Add(i, m_files[i].path);
    }
}

void CLocalFileListDlg::OnDestroy()
{
    // The checker is stopped before the base class tears the page down.
    if (m_checker)
        m_checker->Stop();
    CLocalListPage::OnDestroy();
}

bool CLocalFileListDlg::ChecksDone() const
{
    return m_pendingResults == 0;
}

void CLocalFileListDlg::OnSetChecked(std::size_t index, const SetCheck& check)
{
    if (m_pendingResults > 0)
        --m_pendingResults;
    // A sound result keeps any mark that SetupControls gave an unreadable index.
    if (index >= m_files.size() || !check.Damaged())
        return;
    m_checks[index] = check;
    // For example, with three files, index 0 sits on row 2; only its name column is rewritten.
    const int row = int(m_files.size() - 1 - index);
    m_list.SetItemText(row, 0, FitLocalListText(RowName(index)));
}

QString CLocalFileListDlg::RowName(std::size_t index) const
{
    const QString name = QString::fromStdString(m_files[index].name);
    const SetCheck& check = m_checks[index];
    if (!check.Damaged())
        return name;
    return Text(check.Unreadable() ? kUnreadableMark : kDamagedMark).arg(name);
}

void CLocalFileListDlg::FillList()
{
    ResetColumns({200, 145, 145});
    // The rows are rebuilt, so an earlier selection no longer applies and Play waits for a new
    // one.
    m_nSelected = -1;
    m_btnPlay.Enable(false);
    const int fmt = Host() ? Host()->GetDateFormat() : 0;
    for (std::size_t i = m_files.size(); i-- > 0;) {
        const LocalIndexFile* it = &m_files[i];
        const int row = m_list.InsertItem(m_list.GetItemCount(), FitLocalListText(RowName(i)));
        // An index that cannot be read tells no times.
        if (it->unreadable == 0) {
            m_list.SetItemText(row, 1, LocalDateTimeText(it->earliest, fmt));
            m_list.SetItemText(row, 2, LocalDateTimeText(it->latest, fmt));
        }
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
    // The playback is asked for this set: what is wrong with it is told
    // rather than anything else played.
    if (m_pFrame)
        m_pFrame->m_chosenSet = chosen ? m_files[std::size_t(m_nSelected)].path : std::string();
    // The last argument turns the file index back into its row.
    PlayAndClose(chosen, start, 0, LOCAL_PAGE_FILES, 0, count - m_nSelected - 1);
}
