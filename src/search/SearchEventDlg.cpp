/*
 * Event-list search page: CEventListPage supplies the list, kind buttons and Prev, and this page
 * adds Play and tracks the selected row. SetupPage sets up the list and stores m_bVer11 in
 * m_bOpenEnd. Only with a connection does it select the kind that the window's resume state gives.
 * Every refill or deselection clears m_nSelected and disables Play. OnPlay turns the selected
 * event into a PLAY_ON_REQ, records it, sends it and closes the window.
 */
#include "search/SearchEventDlg.h"

#include "net/NetClient.h"
#include "net/Protocol.h"
#include "search/RemoteSearchDlg.h"
#include "search/SearchPageEnv.h"

#include <thread>

using namespace platform;

namespace {

constexpr unsigned kBackground = 1751;
constexpr unsigned kButtonBitmap = 2258, kPlayText = 5563;

DialogTemplate MakeTemplate()
{
    using D = CSearchEventDlg;
    DialogTemplate t{D::IDD, CSearchPage::kWidth, CSearchPage::kHeight, WS_CHILD, "", {}};
    CEventListPage::AddEventListControls(t);
    // Play and Prev are appended after the list's own controls.
    t.controls.push_back({D::IDC_PLAY, ControlKind::Button, 304, 396, 97, 22, BS_OWNERDRAW | WS_TABSTOP, "Play"});
    t.controls.push_back({D::IDC_PREV, ControlKind::Button, 2, 396, 97, 22, BS_OWNERDRAW | WS_TABSTOP, "Prev"});
    return t;
}

const DialogTemplate kTemplate = MakeTemplate();

} // namespace

CSearchEventDlg::CSearchEventDlg(const SearchPageArgs&)
    : CEventListPage(&kTemplate, PageSlot::SearchEvent, kBackground, 0)
{
}

void CSearchEventDlg::DoDataExchange()
{
    CEventListPage::DoDataExchange();
    SubclassDlgItem(IDC_PLAY, &m_btnPlay);
}

void CSearchEventDlg::SetupPage()
{
    SetupEventList(2);
    CNetClient* client = m_pWindow ? m_pWindow->Client() : nullptr;
    // m_bOpenEnd is fixed here and later passed to EventPlayRequest for every Play from this page.
    m_bOpenEnd = client && client->m_bVer11.load();

    SetupFrameTextButton(m_btnPlay, kButtonBitmap, kPlayText);
    m_btnPlay.MoveWindow(304, 396, 97, 22);
    // Play starts disabled; only OnItemChanged enables it.
    m_btnPlay.Enable(false);

    if (!client)
        return; // no kind is chosen; the list stays empty
    const SearchResumeState resume = m_pWindow->ResumeState();
    SelectKind(m_events.InitialKind(&resume));
}

void CSearchEventDlg::FillList()
{
    m_nSelected = -1;
    m_btnPlay.Enable(false);
    FillEventRows();
}

void CSearchEventDlg::OnItemChanged(const NMLISTVIEW& nm)
{
    // Only a state change to exactly selected plus focused counts. Any other notification, such as
    // a row losing selection, clears the choice and disables Play.
    if ((nm.uChanged & LVIF_STATE) && nm.uNewState == (LVIS_SELECTED | LVIS_FOCUSED)) {
        m_nSelected = nm.iItem;
        // Even a selected row leaves Play disabled while a local playback engine exists.
        m_btnPlay.Enable(!(m_pWindow && LocalPlaybackExists(*m_pWindow)));
        return;
    }
    m_nSelected = -1;
    m_btnPlay.Enable(false);
}

void CSearchEventDlg::OnPlay()
{
    if (!m_pWindow)
        return;
    CNetClient* client = m_pWindow->Client();
    if (client && client->m_bLoggedIn.load()) {
        // With m_nSelected at -1, or no event found at that index for the current kind, nothing is
        // sent, yet the window still closes.
        if (const EventListItem* item = m_events.Find(m_nKind, m_nSelected)) {
            const TimeRangeRequest request = EventPlayRequest(*item, m_pWindow->m_dwChannelMask, m_bOpenEnd);
            const auto payload = request.Build();
            // Marked as asked for before it goes: the recorder's answer may
            // come back before the next line runs, and it clears the mark.
            RecordSearchPlay(*m_pWindow, SEARCH_PAGE_EVENTS, std::uint8_t(EventKindButton(m_nKind)), request.start);
            m_pWindow->SendRequest(PLAY_ON_REQ, payload.data(), int(payload.size()));
        }
        // The thread yields once before the clock strip is repainted.
        std::this_thread::yield();
        RepaintClockStrip(*m_pWindow);
    }
    // WM_CLOSE is posted even without a connection or login.
    m_pWindow->PostMessage(WM_CLOSE);
}

void CSearchEventDlg::OnCommand(int id, int code)
{
    // Non-click codes return at once, as do ids that OnEventListCommand handles; Play is the only
    // id left for this page.
    if (code != BN_CLICKED || OnEventListCommand(id))
        return;
    if (id == IDC_PLAY)
        OnPlay();
}
