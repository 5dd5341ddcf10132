/*
 * Builds the side menus of the local search window from in-code dialog templates and skins their
 * buttons. A menu is created through CLocalMenuDlg::Create, which stores the window and turns on
 * auto-delete. OnInitDialog then calls the subclass's SetupEntries, moves the menu to its fixed
 * place and calls OpenFirstPage, so a page opens as soon as the menu exists. Clicks on entries
 * arrive in OnCommand, and each handler marks its entry selected before asking the window to open
 * the matching page. The search menu's handlers read the host's resume state, which the list pages
 * and the day page write when they play, and may clear it.
 */
#include "local/LocalSearchMenus.h"

#include "local/LocalSearchDlg.h"
#include "media/TimeHelpers.h"
#include "platform/Resources.h"

using namespace platform;

namespace {

constexpr unsigned kBackground = 1652;

// The four search entries sit in one column, each 170 x 35 and 40 units below the one before (tops
// 1, 41, 81, 121); SetupEntries moves them to the same places again.
const DialogTemplate kSearchMenuTemplate{
    CLocalSearchMenuDlg::IDD, CLocalMenuDlg::kWidth, CLocalMenuDlg::kHeight, WS_CHILD, "",
    {
        {CLocalSearchMenuDlg::IDC_DATETIME, ControlKind::Button, 2, 1, 170, 35, BS_OWNERDRAW, ""},
        {CLocalSearchMenuDlg::IDC_EVENTS, ControlKind::Button, 2, 41, 170, 35, BS_OWNERDRAW, ""},
        {CLocalSearchMenuDlg::IDC_CALENDAR, ControlKind::Button, 2, 81, 170, 35, BS_OWNERDRAW, ""},
        {CLocalSearchMenuDlg::IDC_FILES, ControlKind::Button, 2, 121, 170, 35, BS_OWNERDRAW, ""},
    }};

// The Log and Info menus share one layout and differ only in dialog id: a single 130 x 35 entry.
DialogTemplate PageMenuTemplate(int id)
{
    return DialogTemplate{id, CLocalMenuDlg::kWidth, CLocalMenuDlg::kHeight, WS_CHILD, "",
                          {{CLocalPageMenuDlg::IDC_ENTRY, ControlKind::Button, 2, 1, 130, 35, BS_OWNERDRAW, "", true}}};
}
// Both templates are built during static initialisation from the function above, using only the
// IDD values from the header.
const DialogTemplate kLogMenuTemplate = PageMenuTemplate(CLocalLogMenuDlg::IDD);
const DialogTemplate kInfoMenuTemplate = PageMenuTemplate(CLocalInfoMenuDlg::IDD);

// Entry, its bitmap and its caption, in menu order.
struct EntrySkin {
    int id;
    unsigned bitmap;
    unsigned caption;
};
// kEntries drives DoDataExchange and SetupEntries; an entry's index sets its vertical place, so
// reordering this array moves the buttons.
constexpr EntrySkin kEntries[4] = {
    {CLocalSearchMenuDlg::IDC_DATETIME, 2164, 5560},
    {CLocalSearchMenuDlg::IDC_EVENTS, 2165, 5451},
    {CLocalSearchMenuDlg::IDC_CALENDAR, 2166, 5561},
    {CLocalSearchMenuDlg::IDC_FILES, 2030, 6173},
};
// Copied index for index into m_crText of every search entry.
constexpr COLORREF kEntryColours[4] = {RGB(216, 241, 251), RGB(98, 235, 241), RGB(98, 235, 241),
                                       RGB(216, 241, 251)};

} // namespace

// ---------------------------------------------------------------------------
// CLocalMenuDlg

CLocalMenuDlg::CLocalMenuDlg(const DialogTemplate* tpl) : Dialog(tpl) {}

// m_pFrame is set before Dialog::Create so that it is already in place for OnInitDialog and
// OpenFirstPage. With auto-delete the object is freed when its window goes, so a caller must not
// keep the pointer.
bool CLocalMenuDlg::Create(CLocalSearchDlg* frame)
{
    m_pFrame = frame;
    SetAutoDelete(true);
    return Dialog::Create(frame);
}

// The entries are skinned before OpenFirstPage runs, because the page handlers call SelectEntry on
// those buttons.
bool CLocalMenuDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    SetKeyFilter(true);
    m_bmpBack.LoadBitmap(kBackground);
    SetupEntries();
    MoveWindow(kX, kY, kWidth, kHeight);
    OpenFirstPage();
    return false;
}

// The window is told before the base teardown, so it can drop its pointer to this menu while the
// object still exists.
void CLocalMenuDlg::OnDestroy()
{
    if (m_pFrame)
        m_pFrame->OnChildDestroyed(this);
    Dialog::OnDestroy();
}

// Paints the whole background bitmap over m_rcBack, the menu's own 174 x 430 area, and returns
// true so that no default erase follows.
bool CLocalMenuDlg::OnEraseBkgnd(Dc& dc)
{
    m_skin.DrawSkinBitmap(&dc, &m_bmpBack, m_rcBack.left, m_rcBack.top, m_rcBack.right, m_rcBack.bottom, true, 0);
    return true;
}

// Only a press on the menu itself arrives here, not one on a button; it closes the window's
// pickers before the normal handling.
void CLocalMenuDlg::OnLButtonDown(unsigned flags, const QPoint& pt)
{
    if (m_pFrame)
        m_pFrame->ClosePickers();
    Dialog::OnLButtonDown(flags, pt);
}

LRESULT CLocalMenuDlg::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    // WM_CLOSE destroys the window directly; OnDestroy then notifies the window, and auto-delete
    // frees the object.
    if (msg == WM_CLOSE) {
        DestroyWindow();
        return 0;
    }
    return Dialog::OnMessage(msg, w, l);
}

// ---------------------------------------------------------------------------
// CLocalSearchMenuDlg

CLocalSearchMenuDlg::CLocalSearchMenuDlg()
    : CLocalMenuDlg(&kSearchMenuTemplate), m_pEntries{&m_btnDateTime, &m_btnEvents, &m_btnCalendar, &m_btnFiles}
{
}

// Any id that is not events, calendar or files falls to the date/time entry, so SelectEntry with
// an unknown id marks that entry.
CTextImageButton& CLocalSearchMenuDlg::Entry(int id)
{
    switch (id) {
    case IDC_EVENTS: return m_btnEvents;
    case IDC_CALENDAR: return m_btnCalendar;
    case IDC_FILES: return m_btnFiles;
    default: return m_btnDateTime;
    }
}

// Binds each template control to its button member, in kEntries order.
void CLocalSearchMenuDlg::DoDataExchange()
{
    for (const EntrySkin& e : kEntries)
        SubclassDlgItem(e.id, &Entry(e.id));
}

void CLocalSearchMenuDlg::SetupEntries()
{
    for (const EntrySkin& e : kEntries) {
        CTextImageButton& b = Entry(e.id);
        b.SetBitmap(e.bitmap);
        // The top comes from the entry's index in kEntries: index 2 (calendar) gives 1 + 40 * 2 =
        // 81, matching the template.
        b.MoveWindow(2, 1 + 40 * int(&e - kEntries), 170, 35);
        b.SetFont(9, 0, FW_BOLD, "Arial Bold");
        b.SetText(34, Resources::Instance().LoadString(e.caption), 0);
        for (int i = 0; i < 4; ++i)
            b.m_crText[i] = kEntryColours[i];
    }
}

// Portable mode always gives the calendar. Otherwise a valid resume state picks the events page,
// the day page (through OnCalendar) or the files page; any other stored page, or no valid state,
// gives date/time. With no window or host, nothing opens.
void CLocalSearchMenuDlg::OpenFirstPage()
{
    LocalSearchHost* host = m_pFrame ? m_pFrame->Host() : nullptr;
    if (!host)
        return;
    if (host->IsPortable()) {
        OnCalendar();
        return;
    }
    const LocalResumeState& resume = host->GetLocalResumeState();
    if (resume.bValid) {
        switch (resume.nSourcePage) {
        case LOCAL_PAGE_EVENTS: OnEvents(); return;
        case LOCAL_PAGE_DAY: OnCalendar(); return;
        case LOCAL_PAGE_FILES: OnFiles(); return;
        default: break;
        }
    }
    OnDateTime();
}

void CLocalSearchMenuDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case IDC_DATETIME: OnDateTime(); break;
    case IDC_EVENTS: OnEvents(); break;
    case IDC_CALENDAR: OnCalendar(); break;
    case IDC_FILES: OnFiles(); break;
    default: break;
    }
}

// Every entry is reset to state 0 before the chosen one is set to 1, so exactly one entry shows as
// selected.
void CLocalSearchMenuDlg::SelectEntry(int id)
{
    for (CTextImageButton* b : m_pEntries)
        b->SetState(0);
    Entry(id).SetState(1);
}

void CLocalSearchMenuDlg::OnDateTime()
{
    SelectEntry(IDC_DATETIME);
    if (m_pFrame)
        m_pFrame->OpenDateTimePage();
}

// A resume state stored by another page is cleared before the events page opens; one stored by the
// events page itself is kept for that page.
void CLocalSearchMenuDlg::OnEvents()
{
    SelectEntry(IDC_EVENTS);
    if (!m_pFrame)
        return;
    LocalSearchHost* host = m_pFrame->Host();
    if (host && host->GetLocalResumeState().bValid && host->GetLocalResumeState().nSourcePage != LOCAL_PAGE_EVENTS)
        host->ClearLocalResumeState();
    m_pFrame->OpenEventPage();
}

// There are three outcomes. A resume state from the day page reopens the day page; any other valid
// resume state is cleared and the calendar opens; with no resume state the calendar opens.
void CLocalSearchMenuDlg::OnCalendar()
{
    SelectEntry(IDC_CALENDAR);
    if (!m_pFrame)
        return;
    LocalSearchHost* host = m_pFrame->Host();
    if (host && host->GetLocalResumeState().bValid) {
        const LocalResumeState& resume = host->GetLocalResumeState();
        if (resume.nSourcePage == LOCAL_PAGE_DAY) {
            // Back to the day the running playback was started from.
            if (m_pFrame->DayPage()) {
                // While the window still has a day page, OpenDayPage gets a zero date and no nodes
                // instead of a fresh page built from the resume state.
                m_pFrame->OpenDayPage(0, 0, 0, nullptr);
                return;
            }
            // Times from 2^31 seconds on would turn negative as int32, so they are treated as 0;
            // for example 0x80000000 becomes 0.
            const std::uint32_t start = resume.tPlayStart > 0x7FFFFFFFu ? 0 : resume.tPlayStart;
            DvrDateTime t;
            GetTime_tToUsertime(static_cast<std::int32_t>(start), &t);
            // The nodes are cloned because the day page frees its node list in its destructor,
            // while the resume state keeps its own copy.
            m_pFrame->OpenDayPage(t.year, t.month, t.day, CloneDayNodes(resume.pDayNodes));
            return;
        }
        host->ClearLocalResumeState();
    }
    m_pFrame->OpenCalendarPage();
}

// As with events, only a resume state from another page is cleared before the file list opens.
void CLocalSearchMenuDlg::OnFiles()
{
    SelectEntry(IDC_FILES);
    if (!m_pFrame)
        return;
    LocalSearchHost* host = m_pFrame->Host();
    if (host && host->GetLocalResumeState().bValid && host->GetLocalResumeState().nSourcePage != LOCAL_PAGE_FILES)
        host->ClearLocalResumeState();
    m_pFrame->OpenFileListPage();
}

// ---------------------------------------------------------------------------
// Log and Info menus

CLocalPageMenuDlg::CLocalPageMenuDlg(const DialogTemplate* tpl, unsigned entryBitmap)
    : CLocalMenuDlg(tpl), m_nEntryBitmap(entryBitmap)
{
}

void CLocalPageMenuDlg::DoDataExchange() { SubclassDlgItem(IDC_ENTRY, &m_btnEntry); }

// The single entry is skinned and placed but hidden; the menu opens its page from OpenFirstPage
// rather than waiting for a click.
void CLocalPageMenuDlg::SetupEntries()
{
    m_btnEntry.SetBitmap(m_nEntryBitmap);
    m_btnEntry.MoveWindow(2, 1, 130, 35);
    m_btnEntry.Show(false);
}

// Only this first opening calls PrepareFirstPage; a click goes to OnEntry directly.
void CLocalPageMenuDlg::OpenFirstPage()
{
    PrepareFirstPage();
    OnEntry();
}

void CLocalPageMenuDlg::OnCommand(int id, int code)
{
    if (code == BN_CLICKED && id == IDC_ENTRY)
        OnEntry();
}

void CLocalPageMenuDlg::OnEntry()
{
    m_btnEntry.SetState(0);
    m_btnEntry.SetState(1);
    OpenMenuPage();
}

CLocalLogMenuDlg::CLocalLogMenuDlg() : CLocalPageMenuDlg(&kLogMenuTemplate, 2170) {}

// The Log menu reads the log file before its page first opens.
void CLocalLogMenuDlg::PrepareFirstPage()
{
    if (m_pFrame)
        m_pFrame->LoadLocalLogFile();
}

void CLocalLogMenuDlg::OpenMenuPage()
{
    if (m_pFrame)
        m_pFrame->OpenLogPage();
}

CLocalInfoMenuDlg::CLocalInfoMenuDlg() : CLocalPageMenuDlg(&kInfoMenuTemplate, 2176) {}

void CLocalInfoMenuDlg::OpenMenuPage()
{
    if (m_pFrame)
        m_pFrame->OpenInfoPage();
}
