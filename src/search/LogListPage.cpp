/*
 * Runs one of the seven remote log pages inside the search window. The page builds its dialog
 * template and buttons from its kind. It loads the window's record table: from the recorder's
 * answer on All, from the client's kept copy on Event. It then fills the list through BuildLogList
 * and keeps m_nRowRecord as the row-to-record map. A selection change enables Details or Play
 * through LogSelectionFor. Details swaps in a detail or schedule view, Play stores the resume
 * state and asks the recorder to play, and Print sends the listed rows to the default printer.
 */
#include "search/LogListPage.h"

#include "net/NetClient.h"
#include "platform/Resources.h"
#include "search/LogPageHost.h"
#include "search/RemoteSearchDlg.h"
#include "search/SearchPageEnv.h"

#include <cstring>
#include <thread>

using namespace platform;

namespace {

constexpr unsigned kBackground = 1751;
constexpr unsigned kButtonBitmap = 2258;
constexpr unsigned kPrintText = 5604, kDetailsText = 5892, kPlayText = 5563;
constexpr COLORREF kListText = RGB(60, 60, 120);
// Dialog template ids, indexed by LogPage.
constexpr int kTemplates[kLogPageCount] = {232, 235, 237, 233, 236, 234, 238};

bool HasDetails(LogPage p) { return p == LogPage::All || p == LogPage::Operation || p == LogPage::Archive; }
bool HasPlay(LogPage p) { return p == LogPage::All || p == LogPage::Event; }
// The pages whose selection enables a button.
bool FollowsSelection(LogPage p) { return HasDetails(p) || HasPlay(p); }

DialogTemplate MakeTemplate(LogPage page)
{
    DialogTemplate t{kTemplates[int(page)], CSearchPage::kWidth, CSearchPage::kHeight, WS_CHILD, "", {}};
    t.controls.push_back({CLogListPage::IDC_LIST, ControlKind::ListView, 2, 2, 399, 389,
                          LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP, ""});
    t.controls.push_back({CLogListPage::IDC_PRINT, ControlKind::Button, 2, 396, 97, 22, BS_OWNERDRAW, "Print"});
    // All has Details at x 205 and Play at 304. Operation and Archive have one Details button and
    // Event one Play button, both at 304 with id IDC_BUTTON_482. Power, Record and Client show
    // only Print.
    if (page == LogPage::All) {
        t.controls.push_back({CLogListPage::IDC_BUTTON_481, ControlKind::Button, 205, 396, 97, 22, BS_OWNERDRAW, "Details"});
        t.controls.push_back({CLogListPage::IDC_BUTTON_482, ControlKind::Button, 304, 396, 97, 22, BS_OWNERDRAW, "Play"});
    } else if (page != LogPage::Power && page != LogPage::Record && page != LogPage::Client) {
        t.controls.push_back({CLogListPage::IDC_BUTTON_482, ControlKind::Button, 304, 396, 97, 22, BS_OWNERDRAW,
                              page == LogPage::Event ? "Play" : "Details"});
    }
    return t;
}

const DialogTemplate* TemplateOf(LogPage page)
{
    // Built once on first use. Pages keep a pointer to their entry, so the templates live as long
    // as the program.
    static const DialogTemplate kTemplatesMade[kLogPageCount] = {
        MakeTemplate(LogPage::All),    MakeTemplate(LogPage::Power), MakeTemplate(LogPage::Record),
        MakeTemplate(LogPage::Operation), MakeTemplate(LogPage::Client), MakeTemplate(LogPage::Event),
        MakeTemplate(LogPage::Archive)};
    return &kTemplatesMade[int(page)];
}

PageSlot SlotOf(LogPage page)
{
    static const PageSlot kSlots[kLogPageCount] = {PageSlot::LogAll,    PageSlot::LogPower, PageSlot::LogRecord,
                                                  PageSlot::LogOperation, PageSlot::LogClient, PageSlot::LogEvent,
                                                  PageSlot::LogArchive};
    return kSlots[int(page)];
}

std::string ResText(unsigned id) { return Resources::Instance().LoadString(id).toStdString(); }

void SetupButton(CTextImageButton& b, unsigned caption, int x)
{
    SetupFrameTextButton(b, kButtonBitmap, caption);
    b.MoveWindow(x, 396, 97, 22);
}

// The notice that tells what a log answer's list leaves out (-1: none).
int LogAnswerNotice(LogAnswerState state)
{
    switch (state) {
    case LogAnswerState::Shortened: return SEARCH_ANSWER_LOG_SHORTENED;
    case LogAnswerState::BadRecordSize: return SEARCH_ANSWER_LOG_RECORD_SIZE;
    case LogAnswerState::ShortOfARecord: return SEARCH_ANSWER_LOG_SHORT;
    default: return -1;
    }
}

} // namespace

CLogListPage::CLogListPage(LogPage page) : CSearchPage(TemplateOf(page), SlotOf(page), kBackground), m_page(page) {}

void CLogListPage::DoDataExchange()
{
    SubclassDlgItem(IDC_LIST, &m_list);
    SubclassDlgItem(IDC_PRINT, &m_btnPrint);
    if (m_page == LogPage::All) {
        SubclassDlgItem(IDC_BUTTON_481, &m_btn481);
        SubclassDlgItem(IDC_BUTTON_482, &m_btn482);
        m_pDetails = &m_btn481;
        m_pPlay = &m_btn482;
    } else if (HasDetails(m_page) || HasPlay(m_page)) {
        SubclassDlgItem(IDC_BUTTON_482, &m_btn482);
        (HasPlay(m_page) ? m_pPlay : m_pDetails) = &m_btn482;
    }
}

LogViewContext CLogListPage::Context() const
{
    LogViewContext c;
    // Without a window or client the defaults stand: feature A0 off and the first account assumed.
    if (CNetClient* client = m_pWindow ? m_pWindow->Client() : nullptr) {
        c.featureA0 = client->m_bFeatureA0.load();
        c.account0 = client->m_nAccount.load() == 0;
    }
    c.dateFormat = LogHostOf(m_pWindow).DateFormat();
    return c;
}

const LogRecord* CLogListPage::Record(int index) const
{
    // An index past the window's count or kMaxLogRecords gives null, as does an empty slot in the
    // table.
    if (!m_pWindow || index < 0 || index >= std::min(m_pWindow->m_nLogRecords, kMaxLogRecords))
        return nullptr;
    return m_pWindow->m_pLogRecords[index];
}

void CLogListPage::SetupPage()
{
    m_list.SetStyle(5, kListText, true, 9, "Arial Bold");
    m_list.MoveWindow(2, 2, 399, 389);
    SetupButton(m_btnPrint, kPrintText, 2);
    // Both buttons start disabled until a row is selected.
    if (m_pDetails) {
        SetupButton(*m_pDetails, kDetailsText, m_page == LogPage::All ? 205 : 304);
        m_pDetails->Enable(false);
    }
    if (m_pPlay) {
        SetupButton(*m_pPlay, kPlayText, 304);
        m_pPlay->Enable(false);
    }
    // The record table must be in place before FillList. All parses the recorder's answer again,
    // Event copies the kept records, and the other pages use the table as the window left it.
    if (m_page == LogPage::All)
        ParseAnswer();
    else if (m_page == LogPage::Event)
        TakeKeptRecords();
    FillList();
    // Only pages with a Details button select the window's remembered record again.
    if (HasDetails(m_page))
        SelectAgain();
}

void CLogListPage::ParseAnswer()
{
    if (!m_pWindow)
        return;
    CRemoteSearchDlg& w = *m_pWindow;
    // The old table is freed first, so with no client the page lists nothing.
    FreeLogTable(w.m_pLogRecords, w.m_nLogRecords);
    int notice = -1;
    if (CNetClient* client = w.Client()) {
        std::lock_guard<std::mutex> lock(client->m_answerLock);
        // A valid resume means this page started playback, so the list is rebuilt from the kept
        // copy and not from a new answer.
        if (client->m_searchResume.valid) {
            // Back from a playback started here: the log kept from before.
            std::vector<LogRecord> kept;
            for (int i = 0; i < std::min(client->m_nKeptLogRecords, kMaxLogRecords); ++i)
                if (client->m_pKeptLogRecords[i])
                    kept.push_back(*client->m_pKeptLogRecords[i]);
            FillLogTable(w.m_pLogRecords, w.m_nLogRecords, kept.data(), kept.size());
        } else {
            // A log longer than the buffer arrived without its oldest records.
            const LogAnswerTail tail = w.LogTail();
            LogAnswerSummary summary;
            const std::vector<LogRecord> records = w.ReadAnswer([&](const std::uint8_t* data, std::size_t length) {
                summary = SummariseLogAnswer(data, length, tail);
                const bool readable = summary.state == LogAnswerState::Whole || summary.state == LogAnswerState::Shortened;
                // Only whole or shortened answers are parsed; other states give no records but
                // still store their summary and notice. The tail's stride goes to the parser only
                // when records were dropped.
                return readable ? ParseLogAnswer(data, length, tail.dropped > 0 ? tail.stride : 0)
                                : std::vector<LogRecord>();
            });
            client->m_lastLogAnswer = summary;
            notice = LogAnswerNotice(summary.state);
            if (!records.empty()) {
                FillLogTable(w.m_pLogRecords, w.m_nLogRecords, records.data(), records.size());
                // The same records are kept on the client, so Event and a later resume can rebuild
                // the table from them.
                FillLogTable(client->m_pKeptLogRecords, client->m_nKeptLogRecords, records.data(), records.size());
            }
        }
    }
    // Cleared whether or not a client exists, after the lock is released; the notice is posted
    // last.
    w.ClearAnswer(); // the answer is consumed
    if (notice >= 0)
        PostMainWindowNotice(w, NOTIFY_SEARCH_ANSWER, notice);
}

void CLogListPage::TakeKeptRecords()
{
    CNetClient* client = m_pWindow ? m_pWindow->Client() : nullptr;
    if (!client)
        return; // the window's table as it stands
    std::vector<LogRecord> kept;
    {
        std::lock_guard<std::mutex> lock(client->m_answerLock);
        for (int i = 0; i < std::min(client->m_nKeptLogRecords, kMaxLogRecords); ++i)
            if (client->m_pKeptLogRecords[i])
                kept.push_back(*client->m_pKeptLogRecords[i]);
    }
    // The table is filled from the local copy, outside the lock.
    FillLogTable(m_pWindow->m_pLogRecords, m_pWindow->m_nLogRecords, kept.data(), kept.size());
}

void CLogListPage::FillList()
{
    m_nRowRecord.clear();
    if (!m_pWindow)
        return;
    CRemoteSearchDlg& w = *m_pWindow;
    w.SetupLogListView(this, 5, 50, 150, 120, 70, 336);
    const LogListRows rows = BuildLogList(m_page, w.m_pLogRecords, w.m_nLogRecords, Context(), ResText);
    for (const std::array<std::string, 5>& cells : rows.cells)
        for (int c = 0; c < 5; ++c)
            w.AddLogListItem(this, c, cells[std::size_t(c)].c_str());
    // Row k shows record m_nRowRecord[k]; selection, reselection and printing all go through this
    // map.
    m_nRowRecord = rows.records;
}

void CLogListPage::SelectAgain()
{
    if (!m_pWindow)
        return;
    const int row = FindReselectRow(m_pWindow->m_pLogRecords, m_pWindow->m_nLogRecords, m_nRowRecord,
                                    m_pWindow->m_nLogSelection);
    if (row < 0)
        return;
    // Selected and focused together, the same pair of flags OnMessage checks for.
    m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.EnsureVisible(row);
    // The row comes to the top of the list.
    Rect r;
    if (m_list.GetItemRect(row, &r))
        m_list.Scroll(r.top);
}

void CLogListPage::OnSelectionChanged(int row)
{
    // Rows outside the map are ignored.
    if (row < 0 || std::size_t(row) >= m_nRowRecord.size())
        return;
    m_nSelRecord = m_nRowRecord[std::size_t(row)];
    const LogRecord* r = Record(m_nSelRecord);
    LogSelection s;
    // A missing record keeps the default selection, which disables both buttons.
    if (r)
        s = LogSelectionFor(m_page, *r, LogHostOf(m_pWindow).IsLocalPlayRunning());
    if (m_pDetails) {
        // The detail sub-kind is replaced only when Details is enabled; otherwise the old value
        // stays but cannot be used.
        if (s.details)
            m_nDetailSubKind = s.detailSubKind;
        m_pDetails->Enable(s.details);
    }
    if (m_pPlay)
        m_pPlay->Enable(s.play);
}

void CLogListPage::OnPrint()
{
    if (!m_pWindow)
        return;
    std::unique_ptr<PrintTarget> printer = LogHostOf(m_pWindow).OpenPrinter();
    // m_lastPrint keeps its earlier result when no printer opens.
    if (!printer)
        return; // no default printer: nothing happens
    m_lastPrint = PrintLogPage(*printer, m_page, m_pWindow->m_pLogRecords, m_pWindow->m_nLogRecords, m_nRowRecord,
                               Context(), ResText);
}

void CLogListPage::OnDetails()
{
    const LogRecord* r = Record(m_nSelRecord);
    if (!r || !HasDetails(m_page))
        return;
    // The opened view replaces this page.
    CRemoteSearchDlg* w = m_pWindow;
    const int origin = LogOriginOf(m_page);
    // Schedule records (All or Operation page, sub-kind 15) open the schedule grid. Everything
    // else opens the detail view with the sub-kind saved at selection.
    if (LogDetailsShowSchedule(m_page, *r))
        w->OpenLogSchedulePage(origin, m_nSelRecord);
    else
        w->OpenLogDetailPage(origin, m_nSelRecord, m_nDetailSubKind);
}

void CLogListPage::OnPlay()
{
    if (!m_pWindow || !HasPlay(m_page))
        return;
    CRemoteSearchDlg* w = m_pWindow;
    if (const LogRecord* r = Record(m_nSelRecord)) {
        const std::array<std::uint8_t, 24> request = LogPlayRequest(*r);
        // Marked as asked for before it goes: the recorder's answer may come
        // back before the request call returns, and it clears the mark.
        if (CNetClient* client = w->Client()) {
            {
                std::lock_guard<std::mutex> lock(client->m_answerLock);
                // The resume state holds the page (0 for All, 1 for Event), the record's time and
                // the window's channel mask.
                client->m_searchResume.SetFromLogPage(m_page == LogPage::All ? 0 : 1, r->time, w->m_dwChannelMask);
            }
            client->m_bPlayRequested = true;
        }
        w->SendRequest(PLAY_ON_REQ, request.data(), int(request.size()));
    }
    std::this_thread::yield();
    LogHostOf(w).OnPlayRequested();
    w->PostMessage(WM_CLOSE);
}

void CLogListPage::OnCommand(int id, int code)
{
    if (code != BN_CLICKED)
        return;
    if (id == IDC_PRINT)
        OnPrint();
    else if ((id == IDC_BUTTON_481 || id == IDC_BUTTON_482) && m_pDetails && m_pDetails->GetDlgCtrlID() == id)
        OnDetails();
    else if (id == IDC_BUTTON_482 && m_pPlay)
        OnPlay();
}

LRESULT CLogListPage::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    // List notices on pages with a selection-driven button stop here and return 0; they never
    // reach the base handler.
    if (msg == WM_NOTIFY && int(w) == IDC_LIST && l && FollowsSelection(m_page)) {
        const auto* nm = reinterpret_cast<const NMLISTVIEW*>(l);
        // Only changes whose new state is exactly selected and focused count. A deselection
        // reaches no handler, so the buttons keep their state.
        if (nm->code == LVN_ITEMCHANGED && nm->uChanged == LVIF_STATE
            && nm->uNewState == (LVIS_SELECTED | LVIS_FOCUSED))
            OnSelectionChanged(nm->iItem);
        return 0;
    }
    return CSearchPage::OnMessage(msg, w, l);
}
