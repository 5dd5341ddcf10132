/*
 * Builds the four side menus from button tables. Each table gives a dialog template with one
 * owner-drawn button per entry, ids counting up from IDC_FIRST_BUTTON, and supplies the bitmaps,
 * captions and tops that OnInitDialog applies to the buttons the constructor made. A click comes
 * back through OnCommand as a button index to the menu's OnButton, which marks the button with
 * Select and asks the search window to open a page, sometimes flagging the window busy first.
 * OnInitDialog ends with OpenFirstPage, which reads the connection's resume state and either
 * reopens a kept page from the connection's stored records or clears the resume and opens a first
 * page.
 */
#include "search/SideMenus.h"

#include "net/NetClient.h"
#include "platform/Resources.h"
#include "search/RemoteSearchDlg.h"
#include "search/SearchPage.h"

#include <QPointer>

#include <ctime>

using namespace platform;

namespace {

constexpr unsigned kBackground = 1652;
// Every button sits at the same x and has the same size; only its top differs, and it comes from
// the table.
constexpr int kButtonX = 2, kButtonWidth = 170, kButtonHeight = 35;
constexpr COLORREF kCaptionColour = 0xFBF1D8, kSelectedColour = 0xF1EB62;

using MenuButton = CSideMenu::MenuButton;

// The Search and Backup menus: Date/Time, Event and Calendar at the top,
// Select Channel at the bottom.
const std::vector<MenuButton> kSearchButtons = {
    {2164, 5560, 1, "Date/Time"},
    {2165, 5451, 41, "Event"},
    {2166, 5561, 81, "Calendar"},
    {2167, 5562, 395, "Select Channel"},
};
// Entries are in BTN_ order, so index k here is button k of the menu and must match
// CLogMenuDlg::Buttons; tops step by 40.
const std::vector<MenuButton> kLogButtons = {
    {2170, 5600, 1, "All"},         {2171, 5601, 41, "Power"}, {2172, 5026, 81, "Record"},
    {2173, 5602, 121, "Operation"}, {2174, 5603, 161, "Client"}, {2175, 5451, 201, "Event"},
    {2176, 5585, 241, "Archive"},
};
// Index 0 is BTN_SYSTEM and index 1 is BTN_STATUS, matching CInfoMenuDlg::Buttons.
const std::vector<MenuButton> kInfoButtons = {
    {2176, 5620, 1, "System Info"},
    {2177, 5621, 41, "Status Info"},
};

const DialogTemplate kSearchTemplate = CSideMenu::MakeTemplate(CSearchMenuDlg::IDD, kSearchButtons);
// The Backup menu reuses the Search buttons under its own dialog id, so its BTN_ values are the
// Search menu's.
const DialogTemplate kBackupTemplate = CSideMenu::MakeTemplate(CBackupMenuDlg::IDD, kSearchButtons);
const DialogTemplate kLogTemplate = CSideMenu::MakeTemplate(CLogMenuDlg::IDD, kLogButtons);
const DialogTemplate kInfoTemplate = CSideMenu::MakeTemplate(CInfoMenuDlg::IDD, kInfoButtons);

// The span records kept for a resumed playback, and its year records when asked.
std::vector<DaySpanRecord> KeptResumeRecords(CNetClient& client, std::vector<MonthInfoRecord>* years = nullptr)
{
    std::vector<DaySpanRecord> spans;
    // The lock is held for the whole copy, so each kept pointer and its count are read together. A
    // null pointer leaves that vector empty, and years is left as passed when there are no kept
    // year records.
    std::lock_guard<std::mutex> lock(client.m_answerLock);
    const SearchAnswerCopies& kept = client.m_answerCopies;
    if (years && kept.m_pResumeYearRecords)
        years->assign(kept.m_pResumeYearRecords, kept.m_pResumeYearRecords + kept.m_nResumeYearRecords);
    if (kept.m_pResumeSpanRecords)
        spans.assign(kept.m_pResumeSpanRecords, kept.m_pResumeSpanRecords + kept.m_nResumeSpanRecords);
    return spans;
}

} // namespace

// ---------------------------------------------------------------------------
// CSideMenu

CSideMenu::CSideMenu(const DialogTemplate* tpl, PageSlot slot, const std::vector<MenuButton>& buttons)
    : Dialog(tpl), m_slot(slot), m_places(buttons)
{
    // One button is made per table entry before the window exists, so DoDataExchange can subclass
    // each template control into it.
    for (std::size_t k = 0; k < m_places.size(); ++k)
        m_buttons.push_back(new CTextImageButton(this));
}

CSideMenu::~CSideMenu() = default;

DialogTemplate CSideMenu::MakeTemplate(int id, const std::vector<MenuButton>& buttons)
{
    DialogTemplate t{id, kWidth, kHeight, WS_CHILD, "", {}};
    // Control k gets id IDC_FIRST_BUTTON + k, the id that OnCommand and DoDataExchange map back to
    // k; the third entry, for example, gets 452.
    for (std::size_t k = 0; k < buttons.size(); ++k)
        t.controls.push_back({IDC_FIRST_BUTTON + int(k), ControlKind::Button, kButtonX, buttons[k].top, kButtonWidth,
                              kButtonHeight, BS_OWNERDRAW, buttons[k].templateCaption});
    return t;
}

bool CSideMenu::Create(CRemoteSearchDlg* window)
{
    // Stored before Dialog::Create, because OnInitDialog and the OpenFirstPage it runs both read
    // m_pWindow.
    m_pWindow = window;
    SetAutoDelete(true);
    return Dialog::Create(window);
}

bool CSideMenu::OnInitDialog()
{
    Dialog::OnInitDialog();
    SetKeyFilter(true);
    m_bmpBack.LoadBitmap(kBackground);
    // Each button takes its table entry's bitmap, top and caption. Text colour slots 0 and 3 get
    // the caption colour, and slots 1 and 2 get the selected colour.
    for (std::size_t k = 0; k < m_buttons.size(); ++k) {
        CTextImageButton& b = *m_buttons[k];
        b.SetBitmap(m_places[k].bitmap);
        b.MoveWindow(kButtonX, m_places[k].top, kButtonWidth, kButtonHeight);
        b.SetFont(9, 0, FW_BOLD, "Arial Bold");
        b.SetText(34, Resources::Instance().LoadString(m_places[k].text), 0);
        b.m_crText[0] = kCaptionColour;
        b.m_crText[1] = kSelectedColour;
        b.m_crText[2] = kSelectedColour;
        b.m_crText[3] = kCaptionColour;
    }
    MoveWindow(kX, kY, kWidth, kHeight);
    // Runs last, so every button is placed and styled before OpenFirstPage selects one.
    OpenFirstPage();
    return false;
}

void CSideMenu::DoDataExchange()
{
    // Binds each template control to the button made for the same index.
    for (std::size_t k = 0; k < m_buttons.size(); ++k)
        SubclassDlgItem(IDC_FIRST_BUTTON + int(k), m_buttons[k]);
}

void CSideMenu::OnDestroy()
{
    // The window is told while the menu still exists, so it can clear its slot before the base
    // teardown.
    if (m_pWindow)
        m_pWindow->OnChildDestroyed(this);
    Dialog::OnDestroy();
}

bool CSideMenu::OnEraseBkgnd(Dc& dc)
{
    // The background bitmap covers the whole 174 x 430 menu rectangle; returning true marks the
    // erase as done.
    m_skin.DrawSkinBitmap(&dc, &m_bmpBack, m_rcBack.left, m_rcBack.top, m_rcBack.right, m_rcBack.bottom, true, 0);
    return true;
}

void CSideMenu::OnCommand(int id, int code)
{
    // Only clicks on this menu's own ids reach OnButton. In a four-button menu, id 453 becomes
    // index 3; any other id or notification code is ignored.
    if (code == BN_CLICKED && id >= IDC_FIRST_BUTTON && id < IDC_FIRST_BUTTON + ButtonCount())
        OnButton(id - IDC_FIRST_BUTTON);
}

LRESULT CSideMenu::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    // WM_CLOSE is consumed here: the menu is destroyed and the message never reaches
    // Dialog::OnMessage.
    if (msg == WM_CLOSE) {
        DestroyWindow();
        return 0;
    }
    return Dialog::OnMessage(msg, w, l);
}

void CSideMenu::Select(int k)
{
    // Every button is reset first, so at most one stays selected; an index out of range, such as
    // -1, leaves none selected.
    for (CTextImageButton* b : m_buttons)
        b->SetState(0);
    if (k >= 0 && k < ButtonCount())
        m_buttons[std::size_t(k)]->SetState(1);
}

// With no window the menu counts as not busy, and SetBusy does nothing.
bool CSideMenu::Busy() const { return m_pWindow && m_pWindow->IsBusy(); }

void CSideMenu::SetBusy(bool busy)
{
    if (m_pWindow)
        m_pWindow->SetBusy(busy);
}

// ---------------------------------------------------------------------------
// Search menu

CSearchMenuDlg::CSearchMenuDlg() : CSideMenu(&kSearchTemplate, PageSlot::SearchMenu, kSearchButtons) {}

void CSearchMenuDlg::OpenFirstPage()
{
    // With no window or no connection, no page is opened and no button is selected.
    if (!m_pWindow || !m_pWindow->Client())
        return;
    const SearchResumeState resume = m_pWindow->ResumeState();
    // No resume, or a Log resume, opens Date/Time, and the Log resume is cleared first. A Search
    // resume reopens the page it names, Event or Calendar; any other page falls back to Date/Time.
    if (!resume.valid) {
        OnButton(BTN_DATETIME);
    } else if (resume.fromLog) {
        // The Log menu's resume is not ours.
        m_pWindow->ClearResume(true, false);
        OnButton(BTN_DATETIME);
    } else if (resume.searchPage == SEARCH_PAGE_EVENTS) {
        OnButton(BTN_EVENT);
    } else if (resume.searchPage == SEARCH_PAGE_TIMEBAR) {
        OnButton(BTN_CALENDAR);
    } else {
        OnButton(BTN_DATETIME);
    }
}

void CSearchMenuDlg::OnButton(int k)
{
    // A click while the window is busy is dropped. Event and Calendar set busy before their work,
    // while Date/Time and Channel never touch it.
    if (!m_pWindow || Busy())
        return;
    switch (k) {
    case BTN_DATETIME:
        Select(k);
        m_pWindow->OpenSearchDateTimePage();
        break;
    case BTN_EVENT:
        SetBusy(true);
        Select(k);
        ResumeEventList();
        break;
    case BTN_CALENDAR:
        SetBusy(true);
        Select(k);
        ResumeTimeBar();
        break;
    case BTN_CHANNEL:
        Select(k);
        m_pWindow->OpenSearchChannelPage();
        break;
    default:
        break;
    }
}

void CSearchMenuDlg::ResumeEventList()
{
    CNetClient* client = m_pWindow->Client();
    if (!client)
        return; // busy stays set
    const SearchResumeState resume = m_pWindow->ResumeState();
    // Only a valid resume of the event list is reused. Its kept span records replace the window's,
    // the other pages close, and busy is cleared here because no request is made. Any other valid
    // resume is cleared before a fresh event page opens.
    if (resume.valid && resume.searchPage == SEARCH_PAGE_EVENTS) {
        // The list the playback was started from, without asking again.
        m_pWindow->SetSpanRecords(KeptResumeRecords(*client));
        m_pWindow->CloseOtherPages(m_pWindow->Page(PageSlot::SearchEvent));
        SetBusy(false);
        m_pWindow->ShowPage(PageSlot::SearchEvent);
        return;
    }
    if (resume.valid)
        m_pWindow->ClearResume(true, false);
    m_pWindow->OpenSearchEventPage();
}

void CSearchMenuDlg::ResumeTimeBar()
{
    CNetClient* client = m_pWindow->Client();
    if (!client)
        return; // busy stays set
    const SearchResumeState resume = m_pWindow->ResumeState();
    // Both kept record sets are restored, years first, before the other pages close and busy is
    // cleared.
    if (resume.valid && resume.searchPage == SEARCH_PAGE_TIMEBAR) {
        std::vector<MonthInfoRecord> years;
        std::vector<DaySpanRecord> spans = KeptResumeRecords(*client, &years);
        m_pWindow->SetYearRecords(std::move(years));
        m_pWindow->SetSpanRecords(std::move(spans));
        m_pWindow->CloseOtherPages(m_pWindow->Page(PageSlot::SearchTimeBar));
        SetBusy(false);
        // The day of the playback's start, read as universal time.
        const std::int32_t start = std::int32_t(resume.startTime);
        // The start is read as a signed 32-bit count of seconds, and a negative value becomes 0.
        const std::time_t t = start < 0 ? 0 : std::time_t(start);
        std::tm tm{};
        gmtime_r(&t, &tm);
        // gmtime gives month 0-11 and day of month 1-31, so only the day needs -1 to fit the
        // page's day 0-30. A start of 86400 seconds, for example, gives tm_mday 2 and so day 1.
        m_pWindow->ShowPage(PageSlot::SearchTimeBar, SearchPageArgs{tm.tm_year + 1900, tm.tm_mon, tm.tm_mday - 1});
        return;
    }
    if (resume.valid)
        m_pWindow->ClearResume(true, false);
    m_pWindow->OpenSearchCalendarPage();
}

void CSearchMenuDlg::OnLButtonDown(unsigned flags, const QPoint& pt)
{
    // A click on the menu's own background closes any open picker before the default handling.
    if (m_pWindow)
        m_pWindow->ClosePickers();
    CSideMenu::OnLButtonDown(flags, pt);
}

// ---------------------------------------------------------------------------
// Backup menu

CBackupMenuDlg::CBackupMenuDlg() : CSideMenu(&kBackupTemplate, PageSlot::BackupMenu, kSearchButtons) {}

void CBackupMenuDlg::OpenFirstPage()
{
    // A backup never resumes a playback's page.
    if (m_pWindow && m_pWindow->Client())
        m_pWindow->ClearResume(false, false);
    // OnButton does nothing without a window, so Date/Time opens whenever a window exists, while
    // the resume is cleared only when there is also a connection.
    OnButton(BTN_DATETIME);
}

void CBackupMenuDlg::OnButton(int k)
{
    if (!m_pWindow || Busy())
        return;
    switch (k) {
    case BTN_DATETIME:
        Select(k);
        m_pWindow->OpenBackupDateTimePage();
        break;
    case BTN_EVENT:
        SetBusy(true);
        Select(k);
        m_pWindow->OpenBackupEventPage();
        break;
    case BTN_CALENDAR:
        SetBusy(true);
        Select(k);
        m_pWindow->OpenBackupCalendarPage();
        break;
    case BTN_CHANNEL:
        Select(k);
        m_pWindow->OpenBackupChannelPage();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Log menu

CLogMenuDlg::CLogMenuDlg() : CSideMenu(&kLogTemplate, PageSlot::LogMenu, kLogButtons) {}

bool CLogMenuDlg::OnInitDialog()
{
    // The Archive log exists only on recorders that report it.
    CNetClient* client = m_pWindow ? m_pWindow->Client() : nullptr;
    // The feature flag is read once. The button is hidden only after CSideMenu::OnInitDialog has
    // placed and styled every button and run OpenFirstPage.
    const bool archive = client && client->m_bFeatureA0.load();
    const bool result = CSideMenu::OnInitDialog();
    if (!archive)
        Button(BTN_ARCHIVE).ShowWindow(SW_HIDE);
    return result;
}

void CLogMenuDlg::OpenFirstPage()
{
    if (!m_pWindow || !m_pWindow->Client())
        return;
    const SearchResumeState resume = m_pWindow->ResumeState();
    // Only a resume started from the Log menu is reused: log page 1 reopens Event, and any other
    // log page reopens All.
    if (resume.valid && resume.fromLog == 1) {
        OnButton(resume.logPage == 1 ? BTN_EVENT : BTN_ALL);
        return;
    }
    if (resume.valid) {
        // The Search menu's resume is not ours; nor is the log kept for it.
        m_pWindow->ClearResume(false, true);
    }
    OnButton(BTN_ALL);
}

void CLogMenuDlg::OnButton(int k)
{
    if (!m_pWindow)
        return;
    CRemoteSearchDlg* w = m_pWindow;
    switch (k) {
    case BTN_ALL:
        // Only the All button looks at busy. Busy is set and the button selected before the
        // connection check, so with no connection the button also stays selected.
        if (Busy())
            return;
        SetBusy(true);
        Select(k);
        if (!w->Client())
            return; // busy stays set
        // With a valid resume no request is made, so busy is cleared here before the page is
        // shown.
        if (!w->ResumeState().valid) {
            w->OpenLogAllPage(); // asks for the log
        } else {
            w->CloseOtherPages(w->Page(PageSlot::LogAll));
            SetBusy(false);
            w->ShowPage(PageSlot::LogAll); // takes the log the connection kept
        }
        break;
    // These four buttons select and open their page with no busy check.
    case BTN_POWER: Select(k); w->OpenLogPowerPage(); break;
    case BTN_RECORD: Select(k); w->OpenLogRecordPage(); break;
    case BTN_OPERATION: Select(k); w->OpenLogOperationPage(); break;
    case BTN_CLIENT: Select(k); w->OpenLogClientPage(); break;
    case BTN_EVENT:
        Select(k);
        // Event neither checks nor sets busy, yet it clears busy when it shows a kept page.
        if (!w->ResumeState().valid) {
            w->OpenLogEventPage();
        } else {
            w->CloseOtherPages(w->Page(PageSlot::LogEvent));
            SetBusy(false);
            w->ShowPage(PageSlot::LogEvent);
        }
        break;
    case BTN_ARCHIVE: {
        // A hidden Archive button means the recorder did not report the feature; a call through
        // OnButton then does nothing.
        if (!Button(BTN_ARCHIVE).isVisibleTo(this))
            return;
        // The prompt runs its own loop: the menu may be gone when it ends.
        QPointer<CLogMenuDlg> self(this);
        // The button is selected only after the check passes and the menu still exists, so a
        // refused or abandoned check keeps the former selection.
        if (!w->RunArchiveCheck() || !self || !self->IsCreated())
            return;
        Select(k);
        w->OpenLogArchivePage();
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Info menu

CInfoMenuDlg::CInfoMenuDlg() : CSideMenu(&kInfoTemplate, PageSlot::InfoMenu, kInfoButtons) {}

void CInfoMenuDlg::OpenFirstPage()
{
    // The resume is cleared only when there is a connection; System Info opens whenever there is a
    // window.
    if (m_pWindow && m_pWindow->Client())
        m_pWindow->ClearResume(false, false);
    OnButton(BTN_SYSTEM);
}

void CInfoMenuDlg::OnButton(int k)
{
    if (!m_pWindow)
        return;
    // Any index other than the two buttons is ignored.
    if (k == BTN_SYSTEM) {
        Select(k);
        m_pWindow->OpenSystemInfoPage();
    } else if (k == BTN_STATUS) {
        Select(k);
        m_pWindow->OpenStatusInfoPage();
    }
}
