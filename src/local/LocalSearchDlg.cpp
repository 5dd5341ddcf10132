/*
 * Implements the local search window: three owner-drawn menu buttons switch between side menus,
 * and pointer slots hold at most one page and one picker. Every page is opened through OpenPageIn,
 * which destroys the other pages and pickers and reuses the window already in the slot. A slot
 * goes back to null only in OnChildDestroyed, when its window is destroyed, so the slots always
 * name live windows. Picker results are routed only to a page that is still in a slot. A
 * WM_LOCAL_PLAY message closes the playback pages and hands the start, the end and the chosen set
 * to the host.
 */
#include "local/LocalSearchDlg.h"

#include "local/LocalCalendarDlg.h"
#include "local/LocalDateTimeDlg.h"
#include "local/LocalEventDlg.h"
#include "local/LocalFileListDlg.h"
#include "local/LocalLogDlg.h"
#include "local/LocalPickers.h"
#include "local/LocalSearchMenus.h"
#include "local/LocalSearchPage.h"
#include "local/LocalTimeRangeDlg.h"
#include "platform/ListView.h"
#include "platform/Resources.h"
#include "ui/FrameWindowFace.h"
#include "ui/SkinListCtrl.h"

#include <QFile>
#include <QMouseEvent>

#include <algorithm>
#include <cstring>

using namespace platform;

namespace {

// Control rectangles of the window; OnInitDialog moves the three menu buttons to these same
// rectangles again and hides OK, so only Cancel and the close button end the window.
const DialogTemplate kWindowTemplate{
    CLocalSearchDlg::IDD, CLocalSearchDlg::kWidth, CLocalSearchDlg::kHeight, WS_POPUP, "",
    {
        {CLocalSearchDlg::IDC_SEARCH, ControlKind::Button, 22, 1, 71, 65, BS_OWNERDRAW, ""},
        {CLocalSearchDlg::IDC_LOG, ControlKind::Button, 93, 1, 71, 65, BS_OWNERDRAW, ""},
        {CLocalSearchDlg::IDC_INFO, ControlKind::Button, 164, 1, 71, 65, BS_OWNERDRAW, ""},
        {IDOK, ControlKind::Button, 400, 516, 97, 22, BS_OWNERDRAW | WS_TABSTOP, "", true},
        {IDCANCEL, ControlKind::Button, 501, 516, 97, 22, BS_OWNERDRAW | WS_TABSTOP, ""},
        {CLocalSearchDlg::IDC_CLOSE, ControlKind::Button, 580, 12, 26, 26, BS_OWNERDRAW, ""},
    }};

constexpr unsigned kBackground = 1650;
constexpr unsigned kSearchBitmap = 2160, kLogBitmap = 2162, kInfoBitmap = 2163;
// RGB(60, 60, 120) packs as 0x783C3C in COLORREF's 0x00BBGGRR order.
constexpr COLORREF kListText = RGB(60, 60, 120);

// Makes a page in its slot unless it is there already, and shows it.
template <class Page, class... Args>
void OpenPageIn(CLocalSearchDlg* frame, Page*& slot, Args&&... args)
{
    // Keeps the slot's own window, so reopening the page that is already shown reuses it; every
    // other page and any picker is destroyed.
    frame->ClosePagesExcept(slot);
    if (!slot) {
        // The slot is set before Create, so a window destroyed during Create clears it through
        // OnChildDestroyed, and the check below then skips ShowWindow.
        auto* page = new Page(std::forward<Args>(args)...);
        slot = page;
        page->Create(frame);
    }
    if (slot)
        slot->ShowWindow(SW_SHOW);
}

} // namespace

// The log buffer (kLogBufferBytes, 2,400,000 bytes) is allocated once per window; m_pMenuButtons
// lists Search, Log and Info for SelectMenuButton to walk.
CLocalSearchDlg::CLocalSearchDlg(LocalSearchHost* host, unsigned char opacity, QWidget* mainWindow)
    : Dialog(&kWindowTemplate, mainWindow), m_nOpacity(opacity), m_pHost(host), m_pMainDlg(mainWindow),
      m_pLogBuffer(std::make_unique<std::uint8_t[]>(kLogBufferBytes)), m_pMenuButtons{&m_btnSearch, &m_btnLog,
                                                                                        &m_btnInfo}
{
}

CLocalSearchDlg::~CLocalSearchDlg() = default;

void CLocalSearchDlg::DoDataExchange()
{
    // Binds each template control to its button object before OnInitDialog sets their bitmaps.
    SubclassDlgItem(IDC_SEARCH, &m_btnSearch);
    SubclassDlgItem(IDC_LOG, &m_btnLog);
    SubclassDlgItem(IDC_INFO, &m_btnInfo);
    SubclassDlgItem(IDOK, &m_btnOK);
    SubclassDlgItem(IDCANCEL, &m_btnCancel);
    SubclassDlgItem(IDC_CLOSE, &m_btnClose);
}

bool CLocalSearchDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    SetKeyFilter(true);
    m_bmpBack.LoadBitmap(kBackground);
    m_btnSearch.SetBitmap(kSearchBitmap);
    m_btnSearch.MoveWindow(22, 1, 71, 65);
    m_btnLog.SetBitmap(kLogBitmap);
    m_btnLog.MoveWindow(93, 1, 71, 65);
    m_btnInfo.SetBitmap(kInfoBitmap);
    m_btnInfo.MoveWindow(164, 1, 71, 65);
    SetupFrameButtons(m_btnOK, m_btnCancel, m_btnClose);
    m_btnOK.Show(false);
    // Without an event log there is nothing to read: Info takes Log's place.
    if (m_pHost && m_pHost->IsPortable()) {
        m_btnLog.Show(false);
        m_btnInfo.MoveWindow(93, 1, 71, 65);
    }

    MoveWindow(0, 0, kWidth, kHeight);
    CenterWindow();
    SetDragRect(m_rcBack);
    // The window always opens on the Search menu.
    OnSearchMenu();
    CSkinHelper::SetWindowOpacity(this, m_nOpacity);
    return false;
}

void CLocalSearchDlg::OnDestroy()
{
    // Pickers first: the time picker still finds its page open.
    ClosePickers();
    // A null keep matches no window, so every page and picker is destroyed.
    ClosePagesExcept(nullptr);
    // Destroying a menu clears its slot through OnChildDestroyed; the list holds copies of the
    // pointers, so clearing the slots does not disturb the loop.
    for (Dialog* menu : std::initializer_list<Dialog*>{m_pSearchMenu, m_pLogMenu, m_pInfoMenu})
        if (menu)
            menu->DestroyWindow();
    m_logRecords.clear();
    m_nLogRecordCount = 0;
    Dialog::OnDestroy();
}

bool CLocalSearchDlg::OnEraseBkgnd(Dc& dc)
{
    m_skin.DrawSkinBitmap(&dc, &m_bmpBack, m_rcBack.left, m_rcBack.top, m_rcBack.right, m_rcBack.bottom, true, 0);
    DrawFramePageNotice(dc);
    return true;
}

void CLocalSearchDlg::OnCommand(int id, int code)
{
    // Only clicks are handled; IDOK and IDCANCEL clicks fall through to the base dialog.
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case IDC_SEARCH: OnSearchMenu(); return;
    case IDC_LOG: OnLogMenu(); return;
    case IDC_INFO: OnInfoMenu(); return;
    case IDC_CLOSE: EndDialog(IDCANCEL); return;
    default: Dialog::OnCommand(id, code); return;
    }
}

LRESULT CLocalSearchDlg::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    case WM_LOCAL_PLAY:
        // wParam carries the start time and lParam the end time, or 0 when no end was chosen.
        OnLocalPlayRequest(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(l));
        return 0;
    case WM_CLOSE:
        EndDialog(IDCANCEL);
        return 0;
    default:
        return Dialog::OnMessage(msg, w, l);
    }
}

void CLocalSearchDlg::mousePressEvent(QMouseEvent* e)
{
    // A press on the bare background drags the window and closes the pickers.
    if (e->button() == Qt::LeftButton && m_rcBack.PtInRect(e->position().toPoint()))
        ClosePickers();
    Dialog::mousePressEvent(e);
}

void CLocalSearchDlg::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && m_rcBack.PtInRect(e->position().toPoint()))
        ClosePickers();
    Dialog::mouseDoubleClickEvent(e);
}

void CLocalSearchDlg::OnLocalPlayRequest(std::uint32_t start, std::uint32_t end)
{
    // Only the playback pages go; the log and info pages, the pickers and the menus are left open.
    Dialog* pages[] = {m_pDateTimePage, m_pEventPage, m_pCalendarPage, m_pDayPage, m_pFileListPage};
    for (Dialog* page : pages)
        if (page)
            page->DestroyWindow();
    // Moved out and then cleared, because a moved-from string has no fixed value; the chosen set
    // applies to this one request only.
    const std::string chosen = std::move(m_chosenSet);
    m_chosenSet.clear();
    // m_bRange selects a start-end range; this window's handle is passed as the sender, and the
    // host's result is not used here.
    if (m_pHost)
        m_pHost->StartLocalPlay(start, end, m_bRange != 0, GetSafeHwnd(), chosen);
}

// ---------------------------------------------------------------------------
// Side menus

void CLocalSearchDlg::SelectMenuButton(int id)
{
    // Clears all three buttons, then marks one; an unknown id marks Search, since MenuButton falls
    // back to it.
    for (CImageButton* b : m_pMenuButtons)
        b->SetState(0);
    MenuButton(id).SetState(1);
}

CImageButton& CLocalSearchDlg::MenuButton(int id)
{
    switch (id) {
    case IDC_LOG: return m_btnLog;
    case IDC_INFO: return m_btnInfo;
    default: return m_btnSearch;
    }
}

void CLocalSearchDlg::OnSearchMenu()
{
    SelectMenuButton(IDC_SEARCH);
    if (m_pLogMenu)
        m_pLogMenu->DestroyWindow();
    if (m_pInfoMenu)
        m_pInfoMenu->DestroyWindow();
    // An existing Search menu is shown again, not rebuilt.
    if (!m_pSearchMenu) {
        m_pSearchMenu = new CLocalSearchMenuDlg();
        m_pSearchMenu->Create(this);
    }
    if (m_pSearchMenu)
        m_pSearchMenu->ShowWindow(SW_SHOW);
}

void CLocalSearchDlg::OnLogMenu()
{
    SelectMenuButton(IDC_LOG);
    if (m_pSearchMenu)
        m_pSearchMenu->DestroyWindow();
    if (m_pInfoMenu)
        m_pInfoMenu->DestroyWindow();
    if (!m_pLogMenu) {
        m_pLogMenu = new CLocalLogMenuDlg();
        m_pLogMenu->Create(this);
    }
    if (m_pLogMenu)
        m_pLogMenu->ShowWindow(SW_SHOW);
    // Switching to the Log or Info menu clears the host's resume record; the Search menu keeps it.
    if (m_pHost)
        m_pHost->ClearLocalResumeState();
}

void CLocalSearchDlg::OnInfoMenu()
{
    SelectMenuButton(IDC_INFO);
    if (m_pSearchMenu)
        m_pSearchMenu->DestroyWindow();
    if (m_pLogMenu)
        m_pLogMenu->DestroyWindow();
    if (!m_pInfoMenu) {
        m_pInfoMenu = new CLocalInfoMenuDlg();
        m_pInfoMenu->Create(this);
    }
    if (m_pInfoMenu)
        m_pInfoMenu->ShowWindow(SW_SHOW);
    if (m_pHost)
        m_pHost->ClearLocalResumeState();
}

// ---------------------------------------------------------------------------
// Pages

void CLocalSearchDlg::OpenDateTimePage() { OpenPageIn(this, m_pDateTimePage); }
void CLocalSearchDlg::OpenEventPage() { OpenPageIn(this, m_pEventPage); }
void CLocalSearchDlg::OpenCalendarPage() { OpenPageIn(this, m_pCalendarPage); }
void CLocalSearchDlg::OpenFileListPage() { OpenPageIn(this, m_pFileListPage); }
void CLocalSearchDlg::OpenLogPage() { OpenPageIn(this, m_pLogPage); }
void CLocalSearchDlg::OpenInfoPage() { OpenPageIn(this, m_pInfoPage); }

void CLocalSearchDlg::OpenDayPage(int year, int month, int day, LocalDayNode* nodes)
{
    // OpenPageIn builds a page only for an empty slot, so the nodes handed over would otherwise
    // have no owner; the null passed on is not used by the open page.
    if (m_pDayPage) {
        // The open day page keeps its own list; the one handed over goes.
        FreeDayNodes(nodes);
        nodes = nullptr;
    }
    OpenPageIn(this, m_pDayPage, year, month, day, nodes);
}

void CLocalSearchDlg::ClosePagesExcept(Window* keep)
{
    // DestroyWindow clears the slot through OnChildDestroyed.
    Dialog* windows[] = {m_pListPicker, m_pTimePicker, m_pDateTimePage, m_pEventPage, m_pCalendarPage,
                         m_pDayPage,    m_pFileListPage, m_pLogPage,    m_pInfoPage};
    for (Dialog* w : windows)
        if (w && w != keep)
            w->DestroyWindow();
}

Window* CLocalSearchDlg::OpenPage() const
{
    // The first open page in this fixed order is returned; pickers are not counted.
    Dialog* pages[] = {m_pDateTimePage, m_pEventPage, m_pCalendarPage, m_pDayPage,
                       m_pFileListPage, m_pLogPage,   m_pInfoPage};
    for (Dialog* p : pages)
        if (p)
            return p;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Pickers

void CLocalSearchDlg::OpenListPicker(Window* page, int tag, const ListPopupParam* param, int firstSelectable,
                                     bool fourColumns)
{
    // Closing comes before the parameter check, so a null param still closes the open picker.
    ClosePickers();
    if (!param)
        return;
    auto* picker = new CLocalListPickerDlg(page, tag, param, firstSelectable, fourColumns);
    m_pListPicker = picker;
    picker->Create(this);
    if (m_pListPicker)
        m_pListPicker->ShowWindow(SW_SHOW);
}

void CLocalSearchDlg::OpenTimePicker(Window* page, int tag, const SliderPopupParam* param)
{
    ClosePickers();
    if (!param)
        return;
    auto* picker = new CLocalTimePickerDlg(page, tag, param);
    m_pTimePicker = picker;
    picker->Create(this);
    if (m_pTimePicker)
        m_pTimePicker->ShowWindow(SW_SHOW);
}

void CLocalSearchDlg::ClosePickers()
{
    if (m_pListPicker)
        m_pListPicker->DestroyWindow();
    if (m_pTimePicker)
        m_pTimePicker->DestroyWindow();
}

void CLocalSearchDlg::OnListPicked(Window* page, int tag, int index)
{
    // An index of -1 means no item was chosen.
    if (index == -1 || !page)
        return;
    // Only the date/time and calendar pages take list results; a page that is no longer in a slot
    // gets nothing.
    if (page == m_pDateTimePage)
        m_pDateTimePage->OnListChoice(tag, index);
    else if (page == m_pCalendarPage)
        m_pCalendarPage->OnYearPicked(tag, index);
}

void CLocalSearchDlg::OnTimePicked(Window* page, int tag, int hour, int minute, int second)
{
    if (!page)
        return;
    // Time results go only to the date/time page or the day page, and only while that page is
    // still open.
    if (page == m_pDateTimePage)
        m_pDateTimePage->OnTimeChoice(tag, hour, minute, second);
    else if (page == m_pDayPage)
        m_pDayPage->OnTimePicked(tag, hour, minute, second);
}

// ---------------------------------------------------------------------------
// The local event log

void CLocalSearchDlg::LoadLocalLogFile()
{
    if (!m_pHost)
        return;
    QFile file(QString::fromStdString(m_pHost->EventLogFile()));
    // A file that cannot be opened leaves the previous buffer contents and byte count unchanged.
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A longer file is read up to the buffer.
    const qint64 n = file.read(reinterpret_cast<char*>(m_pLogBuffer.get()), qint64(kLogBufferBytes));
    // QFile::read returns -1 on error, which is stored as 0 bytes.
    m_nLogBytes = n > 0 ? std::size_t(n) : 0;
}

void CLocalSearchDlg::TakeLogRecords(std::vector<EventLogRecord> records)
{
    // Records past kEventLogRecordCount are dropped.
    if (records.size() > kEventLogRecordCount)
        records.resize(kEventLogRecordCount);
    m_logRecords = std::move(records);
    m_nLogRecordCount = int(m_logRecords.size());
    // The bytes are consumed: the next log page reads the file again.
    std::memset(m_pLogBuffer.get(), 0, kLogBufferBytes);
    m_nLogBytes = 0;
}

const EventLogRecord* CLocalSearchDlg::LogRecord(int slot) const
{
    // Any slot outside 0 to count - 1 yields null, including every slot before the first
    // TakeLogRecords call.
    if (slot < 0 || slot >= m_nLogRecordCount)
        return nullptr;
    return &m_logRecords[std::size_t(slot)];
}

// ---------------------------------------------------------------------------
// List helpers

CSkinListCtrl* CLocalSearchDlg::PageList(Window* page) const
{
    // Only the log and info pages have lists; any other page yields null, so the list helpers do
    // nothing for it.
    if (page && page == m_pLogPage)
        return &m_pLogPage->List();
    if (page && page == m_pInfoPage)
        return &m_pInfoPage->List();
    return nullptr;
}

void CLocalSearchDlg::SetupPageListColumns(Window* page, int count, const int widths[kMaxListColumns])
{
    CSkinListCtrl* list = PageList(page);
    if (!list || !widths)
        return;
    list->SetTextColor(kListText);
    list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FLATSB | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // For example, a count of 8 is cut to 6 columns and a negative count to none; widths must hold
    // at least that many entries.
    count = std::clamp(count, 0, kMaxListColumns);
    for (int c = 0; c < count; ++c)
        list->InsertColumn(c, QString(), LVCFMT_LEFT, widths[c]);
}

void CLocalSearchDlg::AddPageListText(Window* page, int column, const QString& text)
{
    CSkinListCtrl* list = PageList(page);
    if (!list || column < 0)
        return;
    const QString fitted = FitLocalListText(text);
    // A new row is inserted at the end; another column writes into the last row, and when there is
    // no row yet the text is dropped.
    if (column == 0)
        list->InsertItem(list->GetItemCount(), fitted);
    else if (list->GetItemCount() > 0)
        list->SetItemText(list->GetItemCount() - 1, column, fitted);
}

// ---------------------------------------------------------------------------

void CLocalSearchDlg::OnChildDestroyed(Window* child)
{
    // Every slot is compared, not just the first that matches; a window that is in no slot changes
    // nothing.
    if (!child)
        return;
    if (child == m_pSearchMenu)
        m_pSearchMenu = nullptr;
    if (child == m_pLogMenu)
        m_pLogMenu = nullptr;
    if (child == m_pInfoMenu)
        m_pInfoMenu = nullptr;
    if (child == m_pDateTimePage)
        m_pDateTimePage = nullptr;
    if (child == m_pEventPage)
        m_pEventPage = nullptr;
    if (child == m_pCalendarPage)
        m_pCalendarPage = nullptr;
    if (child == m_pDayPage)
        m_pDayPage = nullptr;
    if (child == m_pFileListPage)
        m_pFileListPage = nullptr;
    if (child == m_pLogPage)
        m_pLogPage = nullptr;
    if (child == m_pInfoPage)
        m_pInfoPage = nullptr;
    if (child == m_pListPicker)
        m_pListPicker = nullptr;
    if (child == m_pTimePicker)
        m_pTimePicker = nullptr;
}
