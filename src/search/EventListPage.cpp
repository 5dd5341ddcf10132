/*
 * Carries the shared part of both event list pages: three kind buttons, a three-column list and a
 * Prev button. SetupEventList must run after the window is known. It rebuilds m_events from the
 * window's span records and styles the controls. SelectKind then records the kind, presses its
 * button and calls the subclass's FillList, which can use FillEventRows. Button clicks reach
 * OnEventListCommand, and list selection changes are forwarded from OnMessage to the subclass's
 * OnItemChanged.
 */
#include "search/EventListPage.h"

#include "platform/Resources.h"
#include "search/RemoteSearchDlg.h"
#include "search/SearchPageEnv.h"

using namespace platform;

namespace {

constexpr unsigned kKindBitmaps[3] = {2252, 2253, 2254};
constexpr unsigned kKindTexts[3] = {5130, 5131, 5030};
constexpr unsigned kButtonBitmap = 2258, kPrevText = 5583;
constexpr COLORREF kListColour = 0x783C3C;
constexpr int kColumnWidths[3] = {180, 180, 334};

} // namespace

// The pointer array puts the buttons in kEventKinds order, so loops can index them by button
// position.
CEventListPage::CEventListPage(const DialogTemplate* tpl, PageSlot slot, unsigned background, int kind)
    : CSearchPage(tpl, slot, background), m_pKindButtons{&m_btnAlarm, &m_btnMotion, &m_btnAudio}, m_nKind(kind)
{
}

void CEventListPage::AddEventListControls(DialogTemplate& t)
{
    // Buttons are 133 wide at x 2, 135 and 268, matching the positions SetupEventList moves them
    // to.
    for (int k = 0; k < 3; ++k)
        t.controls.push_back(
            {IDC_ALARM + k, ControlKind::Button, 2 + 133 * k, 0, 133, 24, BS_OWNERDRAW | WS_TABSTOP, ""});
    t.controls.push_back({IDC_LIST, ControlKind::ListView, 2, 26, 399, 366,
                          LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER |
                              WS_TABSTOP,
                          ""});
}

void CEventListPage::DoDataExchange()
{
    for (int k = 0; k < 3; ++k)
        SubclassDlgItem(IDC_ALARM + k, m_pKindButtons[k]);
    SubclassDlgItem(IDC_LIST, &m_list);
    SubclassDlgItem(IDC_PREV, &m_btnPrev);
}

void CEventListPage::SetupEventList(int prevX)
{
    // Without a window the previous events are kept.
    if (m_pWindow) {
        const std::vector<DaySpanRecord> records = m_pWindow->SpanRecords();
        m_events.Build(records.data(), int(records.size()));
    }
    Resources& res = Resources::Instance();
    for (int k = 0; k < 3; ++k) {
        CTextImageButton& b = *m_pKindButtons[k];
        b.SetBitmap(kKindBitmaps[k]);
        b.MoveWindow(2 + 133 * k, 0, 133, 24);
        b.SetFont(9, 0, FW_BOLD, "Arial Bold");
        b.m_crText[0] = 0xFFFFFF;
        b.m_crText[1] = b.m_crText[2] = 0x0DB861;
        b.m_crText[3] = 0xB2AEAB;
        b.SetText(0, res.LoadString(kKindTexts[k]), 1);
    }
    m_list.MoveWindow(2, 26, 399, 366);
    m_list.SetStyle(3, kListColour, true, 9, "Arial Bold");
    SetupFrameTextButton(m_btnPrev, kButtonBitmap, kPrevText);
    m_btnPrev.MoveWindow(prevX, 396, 97, 22);
    // The way back to the event-time filter exists where the filter does.
    m_btnPrev.Show(m_pWindow && m_pWindow->HasEventFilter());
}

// A press while the window is busy changes neither the kind nor the list.
void CEventListPage::OnKindButton(int kind)
{
    if (!m_pWindow || m_pWindow->IsBusy())
        return;
    SelectKind(kind);
}

void CEventListPage::SelectKind(int kind)
{
    m_nKind = kind;
    // Exactly the button whose kind matches is shown pressed; a kind outside the three presses
    // none.
    for (int k = 0; k < 3; ++k)
        m_pKindButtons[k]->SetState(kEventKinds[k] == kind ? 1 : 0);
    FillList();
}

void CEventListPage::FillEventRows()
{
    const int dateFormat = m_pWindow ? SearchDateFormat(*m_pWindow) : 0;
    m_list.DeleteAllItems();
    m_list.SetTextColor(kListColour);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FLATSB | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // The list keeps its columns across kind changes, so they are inserted only on the first fill.
    if (m_list.GetColumnCount() == 0)
        for (int c = 0; c < 3; ++c)
            m_list.InsertColumn(c, QString(), LVCFMT_LEFT, kColumnWidths[c]);
    // Rows come in index order, so list row n is the item with index n, which Find relies on.
    for (const EventListItem* item : m_events.Rows(m_nKind)) {
        const int row =
            m_list.InsertItem(m_list.GetItemCount(), QString::fromStdString(FormatEventTime(item->start, dateFormat)));
        m_list.SetItemText(row, 1, QString::fromStdString(FormatEventTime(item->end, dateFormat)));
        m_list.SetItemText(row, 2, QString::fromStdString(EventChannelText(item->channelMask)));
    }
}

void CEventListPage::OnPrev()
{
    // The window pointer is copied first because ShowPage closes this page, and members must not
    // be read after it.
    CRemoteSearchDlg* window = m_pWindow;
    if (!window || window->IsBusy())
        return;
    // The filter page takes this page's place (the window closes this one).
    const bool existed = window->Page(PageSlot::EventFilter) != nullptr;
    window->ShowPage(PageSlot::EventFilter);
    // The busy state is cleared only when the filter page already existed before ShowPage.
    if (existed)
        window->SetBusy(false);
}

bool CEventListPage::OnEventListCommand(int id)
{
    switch (id) {
    case IDC_ALARM: OnKindButton(EVENT_KIND_ALARM); return true;
    case IDC_MOTION: OnKindButton(EVENT_KIND_MOTION); return true;
    case IDC_AUDIO: OnKindButton(EVENT_KIND_AUDIO); return true;
    case IDC_PREV: OnPrev(); return true;
    default: return false;
    }
}

LRESULT CEventListPage::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    // Every notification from the list is consumed with 0; only LVN_ITEMCHANGED is passed on to
    // the page.
    if (msg == WM_NOTIFY && int(w) == IDC_LIST && l != 0) {
        const auto* nm = reinterpret_cast<const NMLISTVIEW*>(l);
        if (nm->code == LVN_ITEMCHANGED)
            OnItemChanged(*nm);
        return 0;
    }
    return CSearchPage::OnMessage(msg, w, l);
}
