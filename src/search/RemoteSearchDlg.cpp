// The remote search window: construction, tabs and the first menu, rights
// changes, closing, painting, the requests it sends and the archive check.
// Page openers and ready handlers are in RemoteSearchPages.cpp, pickers and
// list views in RemoteSearchServices.cpp.
#include "search/RemoteSearchDlg.h"

#include "net/NetClient.h"
#include "platform/Resources.h"
#include "search/SearchPage.h"
#include "search/SideMenus.h"
#include "ui/FrameWindowFace.h"
#include "ui/PasswordDlg.h"

#include <QMouseEvent>

#include <algorithm>
#include <cstring>

using namespace platform;

namespace {

// The four tabs sit side by side, 71 pixels apart. OnInitDialog moves them to the same places once
// their bitmaps are set.
const DialogTemplate kTemplate{
    CRemoteSearchDlg::IDD, CRemoteSearchDlg::kWidth, CRemoteSearchDlg::kHeight, WS_POPUP, "",
    {
        {CRemoteSearchDlg::IDC_SEARCH_TAB, ControlKind::Button, 22, 1, 71, 65, BS_OWNERDRAW, ""},
        {CRemoteSearchDlg::IDC_BACKUP_TAB, ControlKind::Button, 93, 1, 71, 65, BS_OWNERDRAW, ""},
        {CRemoteSearchDlg::IDC_LOG_TAB, ControlKind::Button, 164, 1, 71, 65, BS_OWNERDRAW, ""},
        {CRemoteSearchDlg::IDC_INFO_TAB, ControlKind::Button, 235, 1, 71, 65, BS_OWNERDRAW, ""},
        {IDOK, ControlKind::Button, 400, 516, 97, 22, BS_OWNERDRAW, "", true},
        {CRemoteSearchDlg::IDC_CANCEL, ControlKind::Button, 501, 516, 97, 22, BS_OWNERDRAW | WS_TABSTOP, ""},
        {CRemoteSearchDlg::IDC_CLOSE, ControlKind::Button, 580, 12, 26, 26, BS_OWNERDRAW, ""},
    }};

constexpr unsigned kBackground = 1650;
constexpr unsigned kTabBitmaps[CRemoteSearchDlg::TAB_COUNT] = {2160, 2161, 2162, 2163};
// The busy notice is checked against the flag every 100 ms.
constexpr int kBusyWatchMs = 100;

// A password prompt that ends as Cancel when asked to close (the connection
// asks when the rights that let it open are gone).
class CArchivePrompt : public CPasswordDlg {
public:
    using CPasswordDlg::CPasswordDlg;

protected:
    // WM_CLOSE becomes Cancel, so ClosePasswordPrompt can end a running prompt from outside the
    // prompt.
    LRESULT OnMessage(unsigned msg, WPARAM w, LPARAM l) override
    {
        if (msg == WM_CLOSE) {
            EndDialog(IDCANCEL);
            return 0;
        }
        return CPasswordDlg::OnMessage(msg, w, l);
    }
};

void Wipe(QString& s)
{
    // The characters are overwritten with zeros before the string is emptied, so the typed
    // password does not stay in the string's buffer.
    s.fill(QChar(0));
    s.clear();
}

void Wipe(std::string& s)
{
    // Writes go through a volatile pointer, so the compiler cannot drop the zeroing of a string
    // that is about to be cleared.
    volatile char* p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i)
        p[i] = 0;
    s.clear();
}

} // namespace

CRemoteSearchDlg::CRemoteSearchDlg(QWidget* mainWnd, RemoteSearchEnv env, unsigned char alpha)
    : Dialog(&kTemplate, mainWnd), m_env(std::move(env)), m_pMainWnd(mainWnd), m_nAlpha(alpha),
      m_pTabs{&m_btnSearchTab, &m_btnBackupTab, &m_btnLogTab, &m_btnInfoTab}
{
    // The channels of the playback a resume reopens, else every channel.
    const SearchResumeState resume = ResumeState();
    m_dwChannelMask = resume.valid == 1 ? resume.channelMask : AllChannels();
}

CRemoteSearchDlg::~CRemoteSearchDlg()
{
    // Normally gone with the window already; a window never made has none.
    DetachFromConnection();
    FreeLogRecords();
}

void CRemoteSearchDlg::DoDataExchange()
{
    SubclassDlgItem(IDC_SEARCH_TAB, &m_btnSearchTab);
    SubclassDlgItem(IDC_BACKUP_TAB, &m_btnBackupTab);
    SubclassDlgItem(IDC_LOG_TAB, &m_btnLogTab);
    SubclassDlgItem(IDC_INFO_TAB, &m_btnInfoTab);
    SubclassDlgItem(IDOK, &m_btnOK);
    SubclassDlgItem(IDC_CANCEL, &m_btnCancel);
    SubclassDlgItem(IDC_CLOSE, &m_btnClose);
}

bool CRemoteSearchDlg::OnInitDialog()
{
    // The bitmap, frame buttons and size are set before OpenFirstMenu, so the first menu opens
    // into a finished window. The busy timer starts last.
    Dialog::OnInitDialog();
    SetKeyFilter(true);
    m_bmpBack.LoadBitmap(kBackground);
    for (int t = 0; t < TAB_COUNT; ++t) {
        m_pTabs[std::size_t(t)]->SetBitmap(kTabBitmaps[t]);
        m_pTabs[std::size_t(t)]->MoveWindow(22 + 71 * t, 1, 71, 65);
    }
    SetupFrameButtons(m_btnOK, m_btnCancel, m_btnClose);
    m_btnOK.ShowWindow(SW_HIDE);

    MoveWindow(0, 0, kWidth, kHeight);
    CenterWindow(m_pMainWnd);
    SetDragRect(m_rcBack);
    OpenFirstMenu();
    CSkinHelper::SetWindowOpacity(this, m_nAlpha);
    SetTimer(TIMER_BUSY_WATCH, kBusyWatchMs);
    return false;
}

void CRemoteSearchDlg::OpenFirstMenu()
{
    CNetClient* client = Client();
    if (!client)
        return;
    // With the search right, the Backup tab is disabled when the backup right is missing or a
    // download is running. A resume that came from a log page reopens the Log tab.
    const bool search = client->HasAccountRight(ACCOUNT_RIGHT_SEARCH);
    const bool backup = client->HasAccountRight(ACCOUNT_RIGHT_BACKUP);
    const bool transfer = client->m_bTransfer.load();
    if (search) {
        if (!backup || transfer)
            m_btnBackupTab.Enable(false);
        const SearchResumeState resume = ResumeState();
        if (resume.valid && resume.fromLog)
            OnLogTab();
        else
            OnSearchTab();
        return;
    }
    // The main window opens the window only with one of the two rights.
    m_btnSearchTab.Enable(false);
    m_btnLogTab.Enable(false);
    m_btnInfoTab.Enable(false);
    if (transfer)
        PostMessage(WM_CLOSE); // a backup download runs: nothing to do here
    else
        OnBackupTab();
}

// ---------------------------------------------------------------------------
// Tabs

void CRemoteSearchDlg::OnSearchTab() { PressTab(TAB_SEARCH); }
void CRemoteSearchDlg::OnBackupTab() { PressTab(TAB_BACKUP); }
void CRemoteSearchDlg::OnLogTab() { PressTab(TAB_LOG); }
void CRemoteSearchDlg::OnInfoTab() { PressTab(TAB_INFO); }

void CRemoteSearchDlg::PressTab(Tab tab)
{
    // Tab presses are ignored while a request is busy, so the open menu stays as it is.
    if (m_bBusy.load())
        return;
    for (CImageButton* b : m_pTabs)
        b->SetState(0);
    m_pTabs[std::size_t(tab)]->SetState(1);
    const PageSlot menus[TAB_COUNT] = {PageSlot::SearchMenu, PageSlot::BackupMenu, PageSlot::LogMenu,
                                       PageSlot::InfoMenu};
    // Every other tab's menu is destroyed, so only the pressed tab's menu can stay open. The
    // pressed tab's own existing menu is just shown again.
    for (int t = 0; t < TAB_COUNT; ++t)
        if (t != tab && m_pSlots[std::size_t(menus[t])])
            m_pSlots[std::size_t(menus[t])]->DestroyWindow();
    const std::size_t slot = std::size_t(menus[tab]);
    if (m_pSlots[slot]) {
        m_pSlots[slot]->ShowWindow(SW_SHOW);
        return;
    }
    // A new Search or Backup menu starts from its channels: the resume's or
    // every channel of the recorder. Set before the menu opens its first page.
    if (tab == TAB_SEARCH) {
        const SearchResumeState resume = ResumeState();
        m_dwChannelMask = resume.valid == 1 ? resume.channelMask : AllChannels();
    } else if (tab == TAB_BACKUP) {
        m_dwChannelMask = AllChannels();
    }
    CSideMenu* menu = nullptr;
    switch (tab) {
    case TAB_SEARCH: menu = new CSearchMenuDlg(); break;
    case TAB_BACKUP: menu = new CBackupMenuDlg(); break;
    case TAB_LOG: menu = new CLogMenuDlg(); break;
    default: menu = new CInfoMenuDlg(); break;
    }
    m_pSlots[slot] = menu;
    // The slot is checked again after Create, because Create runs the menu's first page. The menu
    // is shown only if the slot still holds it afterwards.
    menu->Create(this); // opens its first page
    if (m_pSlots[slot])
        m_pSlots[slot]->ShowWindow(SW_SHOW);
}

void CRemoteSearchDlg::OnRightsChanged(int which)
{
    CNetClient* client = Client();
    if (!client)
        return;
    const PageSlot menus[TAB_COUNT] = {PageSlot::SearchMenu, PageSlot::BackupMenu, PageSlot::LogMenu,
                                       PageSlot::InfoMenu};
    // Each listed tab shows pressed exactly when its menu exists.
    auto showMenuStates = [&](std::initializer_list<Tab> tabs) {
        for (Tab t : tabs)
            m_pTabs[std::size_t(t)]->SetState(m_pSlots[std::size_t(menus[t])] ? 1 : 0);
    };
    // The value 0 means both rights, 1 backup only and 2 search only. Any other value changes
    // nothing.
    switch (which) {
    case 0: // search and backup
        for (CImageButton* b : m_pTabs)
            b->Enable(true);
        showMenuStates({TAB_SEARCH, TAB_BACKUP, TAB_LOG, TAB_INFO});
        break;
    case 1: // backup only
        m_btnSearchTab.Enable(false);
        m_btnLogTab.Enable(false);
        m_btnInfoTab.Enable(false);
        m_btnBackupTab.Enable(true);
        if (client->m_bTransfer.load())
            PostMessage(WM_CLOSE);
        else
            OnBackupTab();
        break;
    case 2: { // search only
        m_btnSearchTab.Enable(true);
        m_btnLogTab.Enable(true);
        m_btnInfoTab.Enable(true);
        m_btnBackupTab.Enable(false);
        // An open Backup menu is replaced by the Log or Search menu. Pressing those tabs destroys
        // the Backup menu.
        if (m_pSlots[std::size_t(PageSlot::BackupMenu)]) {
            const SearchResumeState resume = ResumeState();
            if (resume.valid && resume.fromLog)
                OnLogTab();
            else
                OnSearchTab();
        } else {
            showMenuStates({TAB_SEARCH, TAB_LOG, TAB_INFO});
        }
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Closing

void CRemoteSearchDlg::OnCloseButton()
{
    // A resume outlives the window only while its playback runs.
    const bool remotePlay = m_env.displayMode && m_env.displayMode() == 2;
    // With display mode 2 the resume and its copies stay for the next window. Otherwise only the
    // resume state is cleared, and the copies and kept logs are left alone.
    if (!remotePlay && Client())
        ClearResume(false, false);
    EndDialog(IDCANCEL);
}

void CRemoteSearchDlg::OnCancelButton()
{
    // The cancel request is sent without checking whether it went out, and the window then closes
    // like the close button.
    SendRequest(CAPA_CAL_CANCEL);
    OnCloseButton();
}

void CRemoteSearchDlg::OnCommand(int id, int code)
{
    // Only clicks are handled, and other notification codes are dropped.
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case IDC_SEARCH_TAB: OnSearchTab(); break;
    case IDC_BACKUP_TAB: OnBackupTab(); break;
    case IDC_LOG_TAB: OnLogTab(); break;
    case IDC_INFO_TAB: OnInfoTab(); break;
    case IDC_CLOSE: OnCloseButton(); break;
    case IDC_CANCEL: OnCancelButton(); break;
    default: break; // OK is hidden and never pressed
    }
}

void CRemoteSearchDlg::DetachFromConnection()
{
    // First out of the connection's slot: from then on no answer is written
    // into this window, and one being written has been finished.
    CNetClient* client = Client();
    // The slot is emptied only while it still holds this window, so a newer window in the slot
    // keeps it.
    if (client && client->GetWindowSlot(SLOT_SEARCH) == this)
        client->SetWindowSlot(SLOT_SEARCH, nullptr);
}

void CRemoteSearchDlg::OnDestroy()
{
    // The window leaves the slot first, so no answer arrives while its pages and records are torn
    // down. Its channel mask is then left on the connection.
    DetachFromConnection();
    if (CNetClient* client = Client())
        client->m_dwPlayChannelMask = m_dwChannelMask;
    CloseOtherPages(nullptr);
    for (PageSlot menu : {PageSlot::SearchMenu, PageSlot::BackupMenu, PageSlot::LogMenu, PageSlot::InfoMenu})
        if (m_pSlots[std::size_t(menu)])
            m_pSlots[std::size_t(menu)]->DestroyWindow();
    FreeLogRecords();
    ReleaseRecords();
    Dialog::OnDestroy();
}

void CRemoteSearchDlg::FreeLogRecords()
{
    // Each entry is nulled after deletion. The destructor's call after OnDestroy then finds only
    // nulls.
    for (LogRecord*& record : m_pLogRecords) {
        delete record;
        record = nullptr;
    }
    m_nLogRecords = 0;
}

LRESULT CRemoteSearchDlg::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    case WM_PLAY_MONTH_READY: OnPlayMonthReady(); return 0;
    case WM_EVENT_LIST_READY: OnEventListReady(); return 0;
    case WM_TRANS_MONTH_READY: OnTransMonthReady(); return 0;
    case WM_PLAY_DAY_READY: OnPlayDayReady(); return 0;
    case WM_TRANS_DAY_READY: OnTransDayReady(); return 0;
    case WM_LOG_READY: OnLogReady(); return 0;
    case WM_SYSTEM_INFO_READY: OnSystemInfoReady(); return 0;
    case WM_STATUS_INFO_READY: OnStatusInfoReady(); return 0;
    case WM_RIGHTS_CHANGED: OnRightsChanged(int(w)); return 0;
    case WM_SEARCH_BACKUP_SIZE: RouteBackupSize(std::uint32_t(w)); return 0;
    // Unlike the close button, this path keeps the resume, whatever the display mode.
    case WM_CLOSE:
        // From the window itself or from the connection: the resume stays.
        EndDialog(IDCANCEL);
        return 0;
    default:
        return Dialog::OnMessage(msg, w, l);
    }
}

// ---------------------------------------------------------------------------
// Painting and the background

bool CRemoteSearchDlg::OnEraseBkgnd(Dc& dc)
{
    m_skin.DrawSkinBitmap(&dc, &m_bmpBack, m_rcBack.left, m_rcBack.top, m_rcBack.right, m_rcBack.bottom, true, 0);
    // Remembering what was painted lets OnTimer and SetBusy repaint only when the flag differs
    // from the screen.
    m_bBusyPainted = m_bBusy.load();
    if (m_bBusyPainted)
        DrawFramePageNotice(dc);
    return true;
}

void CRemoteSearchDlg::OnTimer(unsigned id)
{
    // The receive thread clears the flag without touching the window: the
    // busy text follows it from here.
    if (id == TIMER_BUSY_WATCH && m_bBusy.load() != m_bBusyPainted)
        Invalidate();
}

void CRemoteSearchDlg::SetBusy(bool busy)
{
    // Invalidating only on a change means repeated SetBusy calls with the same value cause no
    // repaint.
    m_bBusy = busy;
    if (busy != m_bBusyPainted)
        Invalidate();
}

void CRemoteSearchDlg::mousePressEvent(QMouseEvent* e)
{
    // A press on the bare background closes the pickers and drags the window.
    if (e->button() == Qt::LeftButton && m_rcBack.PtInRect(e->position().toPoint()))
        ClosePickers();
    Dialog::mousePressEvent(e);
}

// ---------------------------------------------------------------------------
// The connection

CNetClient* CRemoteSearchDlg::Client() const { return m_env.client ? m_env.client() : nullptr; }

std::uint32_t CRemoteSearchDlg::AllChannels() const
{
    CNetClient* client = Client();
    // For example, 4 channels give mask 0xF and 0 channels give 0. Without a connection the mask
    // is 0xFFFF.
    const int n = client ? std::clamp(int(client->m_hello.channel_num), 0, 16) : 16;
    return (1u << n) - 1u;
}

SearchResumeState CRemoteSearchDlg::ResumeState() const
{
    SearchResumeState state{};
    if (CNetClient* client = Client()) {
        // The resume is copied under the connection's answer lock. Without a connection the result
        // is all zero, so valid is 0.
        std::lock_guard<std::mutex> lock(client->m_answerLock);
        state = client->m_searchResume;
    }
    return state;
}

void CRemoteSearchDlg::ClearResume(bool resumeCopies, bool keptLogs)
{
    CNetClient* client = Client();
    if (!client)
        return;
    // The resume state is always cleared. The resume copies and the kept log records go only when
    // asked for.
    std::lock_guard<std::mutex> lock(client->m_answerLock);
    client->m_searchResume.Clear();
    if (resumeCopies)
        client->m_answerCopies.ReleaseResumeCopies();
    if (keptLogs) {
        for (LogRecord*& record : client->m_pKeptLogRecords) {
            delete record;
            record = nullptr;
        }
        client->m_nKeptLogRecords = 0;
    }
}

bool CRemoteSearchDlg::HasEventFilter() const
{
    CNetClient* client = Client();
    if (!client)
        return false;
    const int major = client->m_hello.product_major_ver, minor = client->m_hello.product_minor_ver;
    // True from version 1.5 upward. For example, 1.4 gives false while 1.5 and 2.0 give true.
    return major > 1 || (major == 1 && minor > 4);
}

bool CRemoteSearchDlg::SendRequest(int id, const void* payload, int length)
{
    // A send hook in the environment takes precedence, then the environment's socket, then the
    // connection's socket. Without any of them nothing is sent and the result is false.
    if (m_env.send)
        return m_env.send(id, payload, length);
    NetSocket* socket = m_env.socket.get();
    if (!socket) {
        CNetClient* client = Client();
        socket = client ? client->GetSocket() : nullptr;
    }
    if (!socket)
        return false;
    // The header carries a negative length as 0.
    const MsgHeader h = MakeMsgHeader(id, std::uint32_t(std::max(length, 0)));
    return SendPacket(socket, &h, payload, length);
}

// ---------------------------------------------------------------------------
// The archive check and the prompt

bool CRemoteSearchDlg::RunArchiveCheck()
{
    bool proceed = true;
    CNetClient* client = Client();
    // Only account 0 is prompted. Every other account skips straight to the rights check with
    // proceed still true.
    if (client && client->m_nAccount.load() == 0) {
        // The first account types the archive password.
        auto* prompt = new CArchivePrompt(m_pMainWnd, m_env.promptOpacity);
        {
            std::lock_guard<std::mutex> lock(m_promptLock);
            // The prompt is registered under the lock so ClosePasswordPrompt can reach it while it
            // runs. It is unregistered under the same lock before it is deleted.
            m_pArchivePrompt = prompt;
        }
        const int result = m_env.runPrompt ? m_env.runPrompt(*prompt) : prompt->DoModal();
        // The password is copied out first. Then the dialog's string and edit field are emptied
        // before the dialog is freed.
        std::string typed = prompt->m_strPassword.toStdString();
        Wipe(prompt->m_strPassword);
        prompt->PasswordEdit().SetWindowText(QString());
        {
            std::lock_guard<std::mutex> lock(m_promptLock);
            m_pArchivePrompt = nullptr;
        }
        delete prompt;
        // The connection may have gone or changed its mind while the prompt ran.
        client = Client();
        // The password counts only on OK, while logged in and still holding the search right. The
        // typed copy is wiped whatever the outcome.
        proceed = result == IDOK && client && client->m_bLoggedIn.load()
                  && client->HasAccountRight(ACCOUNT_RIGHT_SEARCH) && client->CheckArchivePassword(typed);
        Wipe(typed);
    }
    client = Client();
    // Losing both rights closes the window and returns false, even after a correct password.
    if (client && !client->HasAccountRight(ACCOUNT_RIGHT_SEARCH) && !client->HasAccountRight(ACCOUNT_RIGHT_BACKUP)) {
        PostMessage(WM_CLOSE);
        return false;
    }
    return proceed;
}

CPasswordDlg* CRemoteSearchDlg::ArchivePrompt() const
{
    std::lock_guard<std::mutex> lock(m_promptLock);
    // The pointer is null except while RunArchiveCheck's prompt runs.
    return m_pArchivePrompt;
}

void CRemoteSearchDlg::ClosePasswordPrompt()
{
    std::lock_guard<std::mutex> lock(m_promptLock);
    // The close is posted while holding the lock. The prompt is unregistered under this lock
    // before deletion, so the prompt posted to has not been deleted.
    if (m_pArchivePrompt)
        m_pArchivePrompt->PostMessage(WM_CLOSE);
}

bool CRemoteSearchDlg::ShowBackupSize(std::uint32_t sizeKB)
{
    // The receive thread hands it on; the page takes it on the UI thread.
    PostMessage(WM_SEARCH_BACKUP_SIZE, WPARAM(sizeKB));
    return true;
}
