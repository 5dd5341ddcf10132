/*
 * Shows the detail rows of one log record in a list and lets the user go back to the list page it
 * came from, or on to the region view. The page takes origin, record index and sub-kind from its
 * arguments and looks the record up in the search window's table. It gathers connection facts into
 * a LogDetailContext, hands record and context to BuildLogDetail, then adds each row's five texts
 * to the list. Prev and Region both pass the same values on, so the page reached can lead back
 * here.
 */
#include "search/LogDetailDlg.h"

#include "net/NetClient.h"
#include "platform/Resources.h"
#include "search/LogPageHost.h"
#include "search/RemoteSearchDlg.h"

using namespace platform;

namespace {

constexpr unsigned kBackground = 1751;
constexpr unsigned kButtonBitmap = 2258;
constexpr unsigned kRegionText = 5685, kPrevText = 5583;
constexpr COLORREF kListText = RGB(60, 60, 120);

const DialogTemplate kTemplate{
    CRemoteLogDetailDlg::IDD, CSearchPage::kWidth, CSearchPage::kHeight, WS_CHILD, "",
    {
        {CRemoteLogDetailDlg::IDC_LIST, ControlKind::ListView, 2, 2, 399, 389,
         LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | WS_TABSTOP, ""},
        {CRemoteLogDetailDlg::IDC_REGION, ControlKind::Button, 205, 396, 97, 22, BS_OWNERDRAW, "Region"},
        {CRemoteLogDetailDlg::IDC_PREV, ControlKind::Button, 304, 396, 97, 22, BS_OWNERDRAW, "Prev"},
    }};

// Loads a resource text as a std::string, the form that BuildLogDetail's text lookup returns.
std::string ResText(unsigned id) { return Resources::Instance().LoadString(id).toStdString(); }

} // namespace

const LogRecord* WindowLogRecord(const CRemoteSearchDlg* window, int index)
{
    // An index is valid only below both the window's record count and kMaxLogRecords, so a count
    // above the table size still cannot reach past the table.
    if (!window || index < 0 || index >= std::min(window->m_nLogRecords, kMaxLogRecords))
        return nullptr;
    return window->m_pLogRecords[index];
}

void OpenLogOrigin(CRemoteSearchDlg* window, int origin)
{
    if (!window)
        return;
    if (origin == LOG_ORIGIN_OPERATION)
        window->OpenLogOperationPage();
    else if (origin == LOG_ORIGIN_ARCHIVE)
        window->OpenLogArchivePage();
    else
        window->OpenLogAllPage(); // asks the recorder for the log again
}

CRemoteLogDetailDlg::CRemoteLogDetailDlg(const SearchPageArgs& args)
    : CSearchPage(&kTemplate, PageSlot::LogDetail, kBackground), m_nOrigin(args.a), m_nRecord(args.b), m_nSubKind(args.c)
{
}

void CRemoteLogDetailDlg::DoDataExchange()
{
    SubclassDlgItem(IDC_LIST, &m_list);
    SubclassDlgItem(IDC_REGION, &m_btnRegion);
    SubclassDlgItem(IDC_PREV, &m_btnPrev);
}

void CRemoteLogDetailDlg::SetupPage()
{
    m_list.SetStyle(5, kListText, true, 9, "Arial Bold");
    m_list.MoveWindow(2, 2, 399, 389);
    SetupFrameTextButton(m_btnRegion, kButtonBitmap, kRegionText);
    m_btnRegion.MoveWindow(205, 396, 97, 22);
    // The Region button stays hidden unless the built detail asks for it at the end of setup.
    m_btnRegion.Show(false);
    SetupFrameTextButton(m_btnPrev, kButtonBitmap, kPrevText);
    m_btnPrev.MoveWindow(304, 396, 97, 22);
    if (!m_pWindow)
        return;
    m_pWindow->SetupLogListView(this, 5, 50, 150, 200, 70, 336);
    const LogRecord* r = WindowLogRecord(m_pWindow, m_nRecord);
    if (!r)
        return;
    LogDetailContext c;
    // Without a connection the context keeps its defaults: no client, sub-product 0, and both
    // flags false.
    if (CNetClient* client = m_pWindow->Client()) {
        c.hasClient = true;
        c.subProductMajor = client->m_hello.sub_product_num_major;
        c.featureB0 = client->m_bFeatureB0.load();
        c.subProduct6 = client->m_bSubProduct6.load();
    }
    c.dateFormat = LogHostOf(m_pWindow).DateFormat();
    const LogDetail detail = BuildLogDetail(*r, m_nSubKind, c, ResText);
    // Each row adds its five items one by one, column 0 first.
    for (const LogDetailRow& row : detail.rows)
        for (int col = 0; col < 5; ++col)
            m_pWindow->AddLogListItem(this, col, row[std::size_t(col)].c_str());
    m_btnRegion.Show(detail.showRegion);
}

void CRemoteLogDetailDlg::OnPrev()
{
    if (!m_pWindow)
        return;
    CRemoteSearchDlg* w = m_pWindow;
    const LogRecord* r = WindowLogRecord(w, m_nRecord);
    // Gives the reopened list page the record number to select again, or -1 when the index no
    // longer finds a record.
    w->m_nLogSelection = r ? int(r->number) : -1;
    OpenLogOrigin(w, m_nOrigin);
}

void CRemoteLogDetailDlg::OnRegion()
{
    if (m_pWindow)
        m_pWindow->OpenLogRegionPage(m_nOrigin, m_nRecord, m_nSubKind);
}

void CRemoteLogDetailDlg::OnCommand(int id, int code)
{
    // Only button clicks act on this page; every other notification is dropped.
    if (code != BN_CLICKED)
        return;
    if (id == IDC_PREV)
        OnPrev();
    else if (id == IDC_REGION)
        OnRegion();
}
