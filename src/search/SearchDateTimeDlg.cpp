/*
 * Builds the date-and-time search page: a Play button plus the date-range fields that
 * CDateRangePage supplies and handles. SetupPage checks once whether the connection reports
 * m_bVer11. That one answer picks the background, decides whether end-time fields appear, and sets
 * up the fields. OnPlay builds a PLAY_ON_REQ for every kind from the window's channel mask and the
 * picked start, plus the end when there is one. It records the Play on the connection before
 * sending, then repaints the main window's clock strip and posts WM_CLOSE to the search window.
 */
#include "search/SearchDateTimeDlg.h"

#include "net/NetClient.h"
#include "net/Protocol.h"
#include "search/RemoteSearchDlg.h"
#include "search/SearchPageEnv.h"

using namespace platform;

namespace {

// The constructor always gives kBackground; SetupPage loads kBackgroundWithEnd over it only when
// end-time fields are shown.
constexpr unsigned kBackground = 1747, kBackgroundWithEnd = 1748;
constexpr unsigned kButtonBitmap = 2258, kPlayText = 5563;

DialogTemplate MakeTemplate()
{
    DialogTemplate t{CSearchDateTimeDlg::IDD, CSearchPage::kWidth, CSearchPage::kHeight, WS_CHILD, "", {}};
    t.controls.push_back(
        {CSearchDateTimeDlg::IDC_PLAY, ControlKind::Button, 304, 396, 97, 22, BS_OWNERDRAW | WS_TABSTOP, "Play"});
    // The shared field controls are appended after Play, so Play is the template's first control.
    CDateRangePage::AddFieldControls(t);
    return t;
}

// Built once at static initialization and shared by every instance, which hands its address to the
// base constructor.
const DialogTemplate kTemplate = MakeTemplate();

} // namespace

CSearchDateTimeDlg::CSearchDateTimeDlg(const SearchPageArgs&)
    : CDateRangePage(&kTemplate, PageSlot::SearchDateTime, kBackground)
{
}

void CSearchDateTimeDlg::DoDataExchange()
{
    SubclassDlgItem(IDC_PLAY, &m_btnPlay);
    CDateRangePage::DoDataExchange();
}

void CSearchDateTimeDlg::SetupPage()
{
    // Whether the recorder takes an end time is decided once, as the page opens.
    CNetClient* client = m_pWindow ? m_pWindow->Client() : nullptr;
    // Without a window or connection hasEnd is false, so only the start fields appear.
    const bool hasEnd = client && client->m_bVer11.load();
    // Date format 0 is used when there is no search window.
    m_fields = DateRangeFields(hasEnd, m_pWindow ? SearchDateFormat(*m_pWindow) : 0);
    if (hasEnd)
        m_bmpBack.LoadBitmap(kBackgroundWithEnd);
    SetupFrameTextButton(m_btnPlay, kButtonBitmap, kPlayText);
    m_btnPlay.MoveWindow(304, 396, 97, 22);
    // Play starts disabled while a local playback engine exists, and nothing on this page enables
    // it again.
    if (m_pWindow && LocalPlaybackExists(*m_pWindow))
        m_btnPlay.Enable(false);
    SetupFields(hasEnd, hasEnd);
}

void CSearchDateTimeDlg::OnPlay()
{
    if (!m_pWindow)
        return;
    m_pWindow->ClosePickers();
    TimeRangeRequest request;
    request.channelMask = m_pWindow->m_dwChannelMask;
    request.kindBits = SPAN_KIND_ALL;
    request.start = m_fields.StartTime();
    // Without end fields the request goes with end 0.
    request.end = m_fields.HasEnd() ? m_fields.EndTime() : 0;
    const auto payload = request.Build();
    // Marked as asked for before it goes: the recorder's answer may come
    // back before the next line runs, and it clears the mark.
    RecordSearchPlay(*m_pWindow, SEARCH_PAGE_DATETIME, 0, request.start);
    m_pWindow->SendRequest(PLAY_ON_REQ, payload.data(), int(payload.size()));
    RepaintClockStrip(*m_pWindow);
    // The close is posted, not sent, so it runs after this handler has returned.
    m_pWindow->PostMessage(WM_CLOSE);
}

void CSearchDateTimeDlg::OnCommand(int id, int code)
{
    if (id == IDC_PLAY && code == BN_CLICKED)
        OnPlay();
    else
        CDateRangePage::OnCommand(id, code);
}
