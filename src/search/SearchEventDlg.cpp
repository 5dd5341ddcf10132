#include "search/SearchEventDlg.h"

#include "net/NetClient.h"
#include "net/Protocol.h"
#include "platform/Resources.h"
#include "search/RemoteSearchDlg.h"
#include "search/SearchPageEnv.h"

#include <thread>

using namespace platform;

namespace {

constexpr unsigned kBackground = 1751;
constexpr unsigned kKindBitmaps[3] = {2252, 2253, 2254};
constexpr unsigned kKindTexts[3] = {5130, 5131, 5030};
constexpr unsigned kButtonBitmap = 2258, kPlayText = 5563, kPrevText = 5583;
constexpr COLORREF kListColour = 0x783C3C;
constexpr int kColumnWidths[3] = {180, 180, 334};

DialogTemplate MakeTemplate()
{
    using D = CSearchEventDlg;
    DialogTemplate t{D::IDD, CSearchPage::kWidth, CSearchPage::kHeight, WS_CHILD, "", {}};
    for (int k = 0; k < 3; ++k)
        t.controls.push_back(
            {D::IDC_ALARM + k, ControlKind::Button, 2 + 133 * k, 0, 133, 24, BS_OWNERDRAW | WS_TABSTOP, ""});
    t.controls.push_back({D::IDC_LIST, ControlKind::ListView, 2, 26, 399, 366,
                          LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER |
                              WS_TABSTOP,
                          ""});
    t.controls.push_back({D::IDC_PLAY, ControlKind::Button, 304, 396, 97, 22, BS_OWNERDRAW | WS_TABSTOP, "Play"});
    t.controls.push_back({D::IDC_PREV, ControlKind::Button, 2, 396, 97, 22, BS_OWNERDRAW | WS_TABSTOP, "Prev"});
    return t;
}

const DialogTemplate kTemplate = MakeTemplate();

} // namespace

CSearchEventDlg::CSearchEventDlg(const SearchPageArgs&)
    : CSearchPage(&kTemplate, PageSlot::SearchEvent, kBackground), m_pKindButtons{&m_btnAlarm, &m_btnMotion, &m_btnAudio}
{
}

void CSearchEventDlg::DoDataExchange()
{
    for (int k = 0; k < 3; ++k)
        SubclassDlgItem(IDC_ALARM + k, m_pKindButtons[k]);
    SubclassDlgItem(IDC_LIST, &m_list);
    SubclassDlgItem(IDC_PLAY, &m_btnPlay);
    SubclassDlgItem(IDC_PREV, &m_btnPrev);
}

void CSearchEventDlg::SetupPage()
{
    if (m_pWindow) {
        const std::vector<DaySpanRecord> records = m_pWindow->SpanRecords();
        m_events.Build(records.data(), int(records.size()));
    }
    CNetClient* client = m_pWindow ? m_pWindow->Client() : nullptr;
    m_bOpenEnd = client && client->m_bVer11.load();

    SetupKindButtons(m_pKindButtons);
    m_list.MoveWindow(2, 26, 399, 366);
    m_list.SetStyle(3, kListColour, true, 9, "Arial Bold");
    SetupFrameTextButton(m_btnPlay, kButtonBitmap, kPlayText);
    m_btnPlay.MoveWindow(304, 396, 97, 22);
    SetupFrameTextButton(m_btnPrev, kButtonBitmap, kPrevText);
    m_btnPrev.MoveWindow(2, 396, 97, 22);
    // The way back to the event-time filter exists where the filter does.
    m_btnPrev.Show(m_pWindow && m_pWindow->HasEventFilter());
    m_btnPlay.Enable(false);

    if (!client)
        return; // no kind is chosen; the list stays empty
    const SearchResumeState resume = m_pWindow->ResumeState();
    SelectKind(m_events.InitialKind(&resume));
}

void CSearchEventDlg::OnKindButton(int kind)
{
    if (!m_pWindow || m_pWindow->IsBusy())
        return;
    SelectKind(kind);
}

void CSearchEventDlg::SelectKind(int kind)
{
    m_nKind = kind;
    for (int k = 0; k < 3; ++k)
        m_pKindButtons[k]->SetState(kEventKinds[k] == kind ? 1 : 0);
    FillList();
}

void CSearchEventDlg::SetupKindButtons(CTextImageButton* const (&buttons)[3])
{
    Resources& res = Resources::Instance();
    for (int k = 0; k < 3; ++k) {
        CTextImageButton& b = *buttons[k];
        b.SetBitmap(kKindBitmaps[k]);
        b.MoveWindow(2 + 133 * k, 0, 133, 24);
        b.SetFont(9, 0, FW_BOLD, "Arial Bold");
        b.m_crText[0] = 0xFFFFFF;
        b.m_crText[1] = b.m_crText[2] = 0x0DB861;
        b.m_crText[3] = 0xB2AEAB;
        b.SetText(0, res.LoadString(kKindTexts[k]), 1);
    }
}

void CSearchEventDlg::FillEventRows(CSkinListCtrl& list, const EventList& events, int kind, int dateFormat)
{
    list.DeleteAllItems();
    list.SetTextColor(kListColour);
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FLATSB | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    if (list.GetColumnCount() == 0)
        for (int c = 0; c < 3; ++c)
            list.InsertColumn(c, QString(), LVCFMT_LEFT, kColumnWidths[c]);
    for (const EventListItem* item : events.Rows(kind)) {
        const int row = list.InsertItem(list.GetItemCount(), QString::fromStdString(FormatEventTime(item->start, dateFormat)));
        list.SetItemText(row, 1, QString::fromStdString(FormatEventTime(item->end, dateFormat)));
        list.SetItemText(row, 2, QString::fromStdString(EventChannelText(item->channelMask)));
    }
}

void CSearchEventDlg::FillList()
{
    m_nSelected = -1;
    m_btnPlay.Enable(false);
    FillEventRows(m_list, m_events, m_nKind, m_pWindow ? SearchDateFormat(*m_pWindow) : 0);
}

void CSearchEventDlg::OnItemChanged(const NMLISTVIEW& nm)
{
    if ((nm.uChanged & LVIF_STATE) && nm.uNewState == (LVIS_SELECTED | LVIS_FOCUSED)) {
        m_nSelected = nm.iItem;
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
        if (const EventListItem* item = m_events.Find(m_nKind, m_nSelected)) {
            const TimeRangeRequest request = EventPlayRequest(*item, m_pWindow->m_dwChannelMask, m_bOpenEnd);
            const auto payload = request.Build();
            // Marked as asked for before it goes: the recorder's answer may
            // come back before the next line runs, and it clears the mark.
            RecordSearchPlay(*m_pWindow, SEARCH_PAGE_EVENTS, std::uint8_t(EventKindButton(m_nKind)), request.start);
            m_pWindow->SendRequest(PLAY_ON_REQ, payload.data(), int(payload.size()));
        }
        std::this_thread::yield();
        RepaintClockStrip(*m_pWindow);
    }
    m_pWindow->PostMessage(WM_CLOSE);
}

void CSearchEventDlg::OnPrev()
{
    if (!m_pWindow || m_pWindow->IsBusy())
        return;
    // The filter page takes this page's place (the window closes this one).
    const bool existed = m_pWindow->Page(PageSlot::EventFilter) != nullptr;
    m_pWindow->ShowPage(PageSlot::EventFilter);
    if (existed)
        m_pWindow->SetBusy(false);
}

LRESULT CSearchEventDlg::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    if (msg == WM_NOTIFY && int(w) == IDC_LIST && l != 0) {
        const auto* nm = reinterpret_cast<const NMLISTVIEW*>(l);
        if (nm->code == LVN_ITEMCHANGED)
            OnItemChanged(*nm);
        return 0;
    }
    return CSearchPage::OnMessage(msg, w, l);
}

void CSearchEventDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case IDC_ALARM: OnAlarm(); break;
    case IDC_MOTION: OnMotion(); break;
    case IDC_AUDIO: OnAudio(); break;
    case IDC_PLAY: OnPlay(); break;
    case IDC_PREV: OnPrev(); break;
    default: break;
    }
}
