#pragma once
// CRemoteSearchDlg: the remote search window (618 x 546, modal), in which the
// operator searches the recorder's archive and starts a remote playback, backs
// recordings up, reads the recorder's logs and its system and status
// information.
//
// It is a frame: four tabs choose a side menu (SideMenus.h), the menu's
// buttons open pages, at most one page is shown, and at most one picker
// (ListPickerDlg.h, TimePickerDlg.h) hangs over it. It owns what its menus and
// pages share: the answer buffer and the record arrays made from it (the
// RemoteSearchWindow base the connection fills), the busy flag, the channel
// mask, the log records and the slots of every menu, page and picker.
//
// One request at a time: a menu button or a page sets m_bBusy before a request
// whose answer lands in the buffer; the ready handlers (posted by the
// connection) and the connection's refusal handlers clear it. While it is set
// the tabs and the request buttons do nothing and the page area shows a busy
// text. Every request, the pages' too, goes out through SendRequest, on the
// connection's socket under its send lock.
//
// The connection may go while the window runs (a lost connection is cleaned
// up by the main window): the window asks for it each time (Client()) and
// never keeps it.
//
// Threads: everything runs on the UI thread, except the RemoteSearchWindow
// overrides (SearchTarget, ShowBackupSize, ClosePasswordPrompt), which the
// receive thread calls; they only post.
#include "net/NetSocket.h"
#include "net/NetWindows.h"
#include "platform/Dialog.h"
#include "net/LogRecord.h"
#include "search/SearchPages.h"
#include "net/SearchRecords.h"
#include "ui/FrameWindowFace.h"
#include "ui/ImageButton.h"
#include "ui/ListPopupGeometry.h"
#include "ui/SkinHelper.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <mutex>

class CFileNameDlg;
class CNetClient;
class LogPageHost;
class CPasswordDlg;
class MediaConsumer;
class CSearchPage;
class SearchMainWindow;

// The block a page fills to ask for the list picker (items 1 to 39 of at most
// 100 texts of 260 bytes, the pressed label's screen rectangle, the press point
// inside it, the width). The same block as the other list pop-ups.
using ListPickerParam = ListPopupParam;

// The block a page fills to ask for the time picker.
struct TimePickerParam {
    std::int32_t rows = 3;     // slider rows: hour, minute, second
    std::int32_t hour = 0, minute = 0, second = 0;
    std::int32_t rect[4] = {}; // the pressed label, screen coordinates
    std::int32_t click[2] = {}; // the press point inside it
    std::int32_t width = 358;
    platform::Rect Anchor() const { return platform::Rect(rect[0], rect[1], rect[2], rect[3]); }
};

// Posted to the window by itself: a backup size (first parameter, kilobytes)
// for the open backup page.
constexpr unsigned WM_SEARCH_BACKUP_SIZE = platform::WM_USER + 0x2C0;

// What the window needs of the program around it.
struct RemoteSearchEnv {
    // The main window as the pages reach it (SearchPageEnv.h; unset in tests).
    std::shared_ptr<SearchMainWindow> mainWnd;
    // The connection now, or null when there is none.
    std::function<CNetClient*()> client;
    // The connection's socket the window's requests go out on (under its
    // send lock). Null: the socket of the connection at the time.
    NetSocketPtr socket;
    // The display window's mode: 2 while a remote playback runs.
    std::function<int()> displayMode;
    // The alpha of the archive password prompt (the Opacity setting of prompts).
    unsigned char promptOpacity = 255;
    // Runs the archive password prompt and returns its result. Unset: DoModal.
    std::function<int(CPasswordDlg&)> runPrompt;
    // Sends one request. Unset: on the connection's socket.
    std::function<bool(int id, const void* payload, int length)> send;
    // What the log and information pages take from the main window.
    std::shared_ptr<LogPageHost> logHost;
    // The backup pages: free and total megabytes of the download drive (false
    // when none can be had), the file-name prompt's run (returns its result),
    // and the writer of a download of totalKB into sets named baseName. Unset:
    // the main window's save location, DoModal, and a writer into that
    // location's Download folder that reports to the main window.
    std::function<bool(int* freeMB, int* totalMB)> diskSpace;
    std::function<int(CFileNameDlg&)> runFileNamePrompt;
    std::function<std::shared_ptr<MediaConsumer>(std::int32_t totalKB, const std::string& baseName)> makeBackupWriter;
};

class CRemoteSearchDlg : public platform::Dialog, public RemoteSearchWindow {
    Q_OBJECT
public:
    enum {
        IDD = 219,
        IDC_SEARCH_TAB = 430, IDC_BACKUP_TAB = 431, IDC_LOG_TAB = 432, IDC_INFO_TAB = 433,
        IDC_CLOSE = 435, IDC_CANCEL = 436,
    };
    enum Tab { TAB_SEARCH = 0, TAB_BACKUP, TAB_LOG, TAB_INFO, TAB_COUNT };
    static constexpr int kWidth = 618, kHeight = 546;
    static constexpr int kListPickerItems = 39;
    // Where the pages lie; the busy text is centred in it.
    static constexpr platform::Rect kPageArea = kFramePageArea;

    CRemoteSearchDlg(QWidget* mainWnd, RemoteSearchEnv env, unsigned char alpha);
    ~CRemoteSearchDlg() override;

    // ---- tabs (controls 430..433; the window presses them itself too)
    void OnSearchTab();
    void OnBackupTab();
    void OnLogTab();
    void OnInfoTab();

    // ---- page openers: each destroys the other pages first, then shows its
    // page, or makes it, or sends the request whose answer makes it.
    void OpenSearchDateTimePage();
    void OpenSearchEventPage();
    void OpenSearchCalendarPage();
    void OpenSearchTimeBarPage(int year, int month, int day);
    void OpenSearchChannelPage();
    void OpenBackupDateTimePage();
    void OpenBackupEventPage();
    void OpenBackupCalendarPage();
    void OpenBackupTimeBarPage(int year, int month, int day);
    void OpenBackupChannelPage();
    void OpenLogAllPage();
    void OpenLogPowerPage();
    void OpenLogRecordPage();
    void OpenLogOperationPage();
    void OpenLogClientPage();
    void OpenLogEventPage();
    void OpenLogArchivePage();
    void OpenLogDetailPage(int origin, int record, int subKind);
    void OpenLogSchedulePage(int origin, int record);
    void OpenLogRegionPage(int origin, int record, int subKind);
    void OpenSystemInfoPage();
    void OpenStatusInfoPage();

    // ---- services for menus and pages
    // Destroys every page and picker window except `keep` (null: all). The
    // side menus stay.
    void CloseOtherPages(platform::Window* keep);
    // CloseOtherPages but the page of `slot`, then shows that page, making it
    // (with `args`) when it does not exist. Returns it (null if it failed).
    CSearchPage* ShowPage(PageSlot slot, const SearchPageArgs& args = SearchPageArgs());
    // Replaces any picker with a list picker for `page`'s field. A block whose
    // count lies outside 1..39 opens none; returns whether one opened.
    bool OpenListPicker(platform::Window* page, int field, const ListPickerParam* param, int fourColumns);
    bool OpenTimePicker(platform::Window* page, int field, const TimePickerParam* param);
    void ClosePickers();
    // The pickers' results, passed on to the page that asked while it still
    // occupies one of the slots that take them.
    void OnListPicked(platform::Window* page, int field, int index);
    void OnTimePicked(platform::Window* page, int field, int hour, int minute, int second);
    // The list views of the log pages (their first control): text colour,
    // full-row select, grid lines, flat scroll bars, up to five left-aligned
    // columns with empty headings. Rows: column 0 appends, others fill the last row.
    void SetupLogListView(platform::Window* page, int columns, int w0, int w1, int w2, int w3, int w4);
    void AddLogListItem(platform::Window* page, int column, const char* text);
    void SetupInfoListView(platform::Window* page, int columns, int w0, int w1, int w2, int w3, int w4);
    void AddInfoListItem(platform::Window* page, int column, const char* text);

    // The answer buffer: BeginRequest before a request whose answer lands in
    // it, ClearAnswer once an answer is read, ReadAnswer to read it
    // (RemoteSearchWindow).
    // Sends one request on the connection (payload may be null). False when
    // there is no connection or the send failed.
    bool SendRequest(int id, const void* payload = nullptr, int length = 0);
    // The archive check of the Log menu's Archive button: the first account
    // types the archive password. False when the button must not go on.
    bool RunArchiveCheck();

    // A menu, page or picker tells the window its window is gone.
    void OnChildDestroyed(platform::Window* child);

    // ---- what menus and pages read
    CNetClient* Client() const;
    const RemoteSearchEnv& Env() const { return m_env; }
    platform::Dialog* SlotWindow(PageSlot slot) const { return m_pSlots[std::size_t(slot)]; }
    CSearchPage* Page(PageSlot slot) const;
    // Every channel of the connected recorder (16 without a connection).
    std::uint32_t AllChannels() const;
    // The connection's resume state (all zero without a connection).
    SearchResumeState ResumeState() const;
    // Forgets the resume: its 16 bytes; with `resumeCopies` the kept answer
    // copies too, with `keptLogs` the connection's kept log records.
    void ClearResume(bool resumeCopies, bool keptLogs);
    // The recorder's product version is above 1.4: the Event buttons open the
    // event-time filter page instead of asking for every event.
    bool HasEventFilter() const;
    bool IsBusy() const { return m_bBusy.load(); }
    void SetBusy(bool busy);
    CImageButton& TabButton(int tab) { return *m_pTabs[tab]; }
    CTextImageButton& CancelButton() { return m_btnCancel; }
    CImageButton& CloseButton() { return m_btnClose; }
    CPasswordDlg* ArchivePrompt() const;

    // ---- RemoteSearchWindow (receive thread)
    platform::MessageTarget* SearchTarget() override { return this; }
    bool ShowBackupSize(std::uint32_t sizeKB) override;
    void ClosePasswordPrompt() override;

    // ---- state shared with menus and pages
    std::uint32_t m_dwChannelMask = 0;
    // The log as the All page parsed it.
    LogRecord* m_pLogRecords[kMaxLogRecords] = {};
    int m_nLogRecords = 0;
    // The row selected in the log lists (-1: none) and the kind of log list
    // opened last (-1: none, 0 All .. 6 Archive).
    int m_nLogSelection = -1;
    int m_nLogKind = -1;

    // The ready handlers and the rights change (posted by the connection).
    void OnPlayMonthReady();
    void OnEventListReady();
    void OnTransMonthReady();
    void OnPlayDayReady();
    void OnTransDayReady();
    void OnLogReady();
    void OnSystemInfoReady() {}
    void OnStatusInfoReady();
    void OnRightsChanged(int which);
    // Close (435) and Cancel (436).
    void OnCloseButton();
    void OnCancelButton();

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    void OnDestroy() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnCommand(int id, int code) override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;
    void OnTimer(unsigned id) override;
    void OnOK() override {}
    void OnCancel() override {}
    void mousePressEvent(QMouseEvent* e) override;

private:
    void PressTab(Tab tab);
    void OpenFirstMenu();
    // The openers that send a request when their page is missing.
    void OpenRequestPage(PageSlot slot, int requestId, bool clearBusyWhenShown);
    void OpenEventPage(PageSlot slot);
    void OpenTimeBarPage(PageSlot slot, int year, int month, int day);
    void OpenLogList(PageSlot slot, int kind);
    void OpenDayPageOfCalendar(PageSlot calendar, PageSlot timeBar);
    // The page's event list page when the event answer is complete.
    void ShowEventPageOfMenu();
    void RouteBackupSize(std::uint32_t sizeKB);
    void FreeLogRecords();
    void DetachFromConnection();
    void SetupListView(platform::Window* page, int columns, const int widths[5]);
    void AddListItem(platform::Window* page, int column, const char* text);

    static constexpr unsigned TIMER_BUSY_WATCH = 1;

    RemoteSearchEnv m_env;
    QWidget* m_pMainWnd;
    unsigned char m_nAlpha;
    CImageButton m_btnSearchTab, m_btnBackupTab, m_btnLogTab, m_btnInfoTab;
    CTextImageButton m_btnOK, m_btnCancel;
    CImageButton m_btnClose;
    std::array<CImageButton*, TAB_COUNT> m_pTabs;
    std::array<platform::Dialog*, kPageSlotCount> m_pSlots{};
    // The archive password prompt while it is shown (the receive thread may
    // close it: m_promptLock).
    mutable std::mutex m_promptLock;
    CPasswordDlg* m_pArchivePrompt = nullptr;
    platform::Bitmap m_bmpBack;
    platform::Rect m_rcBack{0, 0, kWidth, kHeight};
    CSkinHelper m_skin;
    bool m_bBusyPainted = false;
};
