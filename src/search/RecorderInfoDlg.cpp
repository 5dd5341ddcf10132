/*
 * Builds the two Info pages of the search window. Each page subclasses its single list control and
 * styles it. On SetupPage it asks the window for three list columns and adds InfoRow texts from
 * RecorderInfo.cpp, one cell per column. The system page reads only the connection. The status
 * page parses the window's answer buffer and then clears it, so the answer is read once.
 */
#include "search/RecorderInfoDlg.h"

#include "net/NetClient.h"
#include "platform/Resources.h"
#include "search/RemoteSearchDlg.h"

#include <algorithm>

using namespace platform;

namespace {

constexpr unsigned kBackground = 1751;
constexpr COLORREF kListText = RGB(60, 60, 120);

DialogTemplate MakeTemplate(int id)
{
    // Both pages use the same layout: one report list with id 915, no headers and single
    // selection. It fills the page at the same rectangle that StyleList moves it to.
    return DialogTemplate{id, CSearchPage::kWidth, CSearchPage::kHeight, WS_CHILD, "",
                          {{915, ControlKind::ListView, 2, 2, 399, 413,
                            LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | WS_TABSTOP, ""}}};
}

const DialogTemplate kSystemTemplate = MakeTemplate(CRemoteSystemInfoDlg::IDD);
const DialogTemplate kStatusTemplate = MakeTemplate(CRemoteStatusInfoDlg::IDD);

std::string ResText(unsigned id) { return Resources::Instance().LoadString(id).toStdString(); }

void StyleList(CSkinListCtrl& list)
{
    list.SetStyle(3, kListText, true, 9, "Arial Bold");
    list.MoveWindow(2, 2, 399, 413);
}

// Cells go in column order 0, 1, 2 for each row, matching the three columns set up before the
// call.
void AddRows(CRemoteSearchDlg& w, Window* page, const std::vector<InfoRow>& rows)
{
    for (const InfoRow& row : rows)
        for (int c = 0; c < 3; ++c)
            w.AddInfoListItem(page, c, row[std::size_t(c)].c_str());
}

} // namespace

// ---------------------------------------------------------------------------
// CRemoteSystemInfoDlg

CRemoteSystemInfoDlg::CRemoteSystemInfoDlg(const SearchPageArgs&)
    : CSearchPage(&kSystemTemplate, PageSlot::SystemInfo, kBackground)
{
}

void CRemoteSystemInfoDlg::DoDataExchange() { SubclassDlgItem(IDC_LIST, &m_list); }

void CRemoteSystemInfoDlg::SetupPage()
{
    StyleList(m_list);
    // A page without a window is only styled and shows an empty list.
    if (!m_pWindow)
        return;
    m_pWindow->SetupInfoListView(this, 3, 130, 140, 120, 0, 0);
    CNetClient* client = m_pWindow->Client();
    if (!client)
        return; // an empty list
    SystemInfoSource s;
    s.host = BoundedText(client->m_szHost, sizeof client->m_szHost);
    s.port = client->m_nPort;
    s.description = BoundedText(client->m_szDescription, sizeof client->m_szDescription);
    s.hello = client->m_hello;
    AddRows(*m_pWindow, this, SystemInfoRows(s, ResText));
}

// ---------------------------------------------------------------------------
// CRemoteStatusInfoDlg

CRemoteStatusInfoDlg::CRemoteStatusInfoDlg(const SearchPageArgs&)
    : CSearchPage(&kStatusTemplate, PageSlot::StatusInfo, kBackground)
{
}

void CRemoteStatusInfoDlg::DoDataExchange() { SubclassDlgItem(IDC_LIST, &m_list); }

void CRemoteStatusInfoDlg::SetupPage()
{
    StyleList(m_list);
    if (!m_pWindow)
        return;
    CRemoteSearchDlg& w = *m_pWindow;
    // The answer is cleared right after parsing, so the status held by the page is all that
    // remains of it.
    m_status = w.ReadAnswer(ParseStatusInfo);
    w.ClearAnswer(); // the answer is consumed
    w.SetupInfoListView(this, 3, 130, 170, 100, 0, 0);
    CNetClient* client = w.Client();
    // Without a connection, all 16 channel rows are listed.
    const int channels = client ? int(client->m_hello.channel_num) : 16;
    AddRows(w, this, StatusInfoRows(m_status, channels, ResText));
}
