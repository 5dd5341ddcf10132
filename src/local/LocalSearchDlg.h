#pragma once
// CLocalSearchDlg: the window in which the operator finds and plays
// downloaded recordings and reads the PC's own event log. The main window
// runs it modally (its Local Search command, and at start-up in portable
// mode) and deletes it afterwards, so every opening starts empty.
//
// It holds three side menus (Search, Log, Info; one shown at a time), at
// most one page (date/time, event list, calendar, day, file list, log, info)
// and at most one picker (the list picker or the time picker). Pages never
// make pickers: they ask the window, which closes any open picker first and
// later routes the result back to the asking page only while that page is
// open. Menus, pages and pickers clear their slot here when their window goes
// and delete themselves.
//
// A page's Play posts WM_LOCAL_PLAY (start, end or 0) and then WM_CLOSE: the
// window closes its pages, hands the request to the main window's catalogue
// (a start-end range when m_bRange is set) and ends as Cancel does.
//
// UI thread only.
#include "local/LocalSearchHost.h"
#include "media/EventLog.h"
#include "platform/Dialog.h"
#include "ui/ImageButton.h"
#include "ui/ListPopupGeometry.h"
#include "ui/SkinHelper.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CLocalSearchMenuDlg;
class CLocalLogMenuDlg;
class CLocalInfoMenuDlg;
class CLocalDateTimeDlg;
class CLocalEventDlg;
class CLocalCalendarDlg;
class CLocalTimeRangeDlg;
class CLocalFileListDlg;
class CLocalLogDlg;
class CLocalInfoDlg;
class CLocalListPickerDlg;
class CLocalTimePickerDlg;
class CSkinListCtrl;

// Posted to the local search window by its pages: wParam the start time,
// lParam the end time or 0.
constexpr unsigned WM_LOCAL_PLAY = 0x5228;

class CLocalSearchDlg : public platform::Dialog {
    Q_OBJECT
public:
    enum { IDD = 130, IDC_SEARCH = 430, IDC_LOG = 432, IDC_INFO = 433, IDC_CLOSE = 435 };
    static constexpr int kWidth = 618;
    static constexpr int kHeight = 546;
    static constexpr std::size_t kLogBufferBytes = 2400000;
    static constexpr int kMaxListColumns = 6;
    // A page list's text is copied into a buffer of this many bytes.
    static constexpr int kListTextBytes = 128;

    CLocalSearchDlg(LocalSearchHost* host, unsigned char opacity, QWidget* mainWindow = nullptr);
    ~CLocalSearchDlg() override;

    LocalSearchHost* Host() const { return m_pHost; }

    // ---- side menus
    void OnSearchMenu();
    void OnLogMenu();
    void OnInfoMenu();

    // ---- pages
    void OpenDateTimePage();
    void OpenEventPage();
    void OpenCalendarPage();
    // The day page takes the node list over.
    void OpenDayPage(int year, int month, int day, LocalDayNode* nodes);
    void OpenFileListPage();
    void OpenLogPage();
    void OpenInfoPage();
    // DestroyWindow on every open page and picker except `keep` (the menus stay).
    void ClosePagesExcept(platform::Window* keep);

    // ---- pickers
    // Replaces an open picker with a list of `param`'s items for `page`; items
    // below `firstSelectable` are greyed. At most 39 items are shown.
    void OpenListPicker(platform::Window* page, int tag, const ListPopupParam* param, int firstSelectable,
                        bool fourColumns);
    // Replaces an open picker with the time picker (at most three sliders).
    void OpenTimePicker(platform::Window* page, int tag, const SliderPopupParam* param);
    // Destroys the open pickers (the time picker delivers its values).
    void ClosePickers();
    // A picker's result, for the asking page while it is open.
    void OnListPicked(platform::Window* page, int tag, int index);
    void OnTimePicked(platform::Window* page, int tag, int hour, int minute, int second);

    // ---- the local event log
    // Reads the log file into the log buffer (at most kLogBufferBytes); a
    // file that cannot be opened changes nothing.
    void LoadLocalLogFile();
    const std::uint8_t* LogBuffer() const { return m_pLogBuffer.get(); }
    std::size_t LogBytes() const { return m_nLogBytes; }
    // The log page converts the buffer into records and consumes it.
    void TakeLogRecords(std::vector<EventLogRecord> records);
    int LogRecordCount() const { return m_nLogRecordCount; }
    const EventLogRecord* LogRecord(int slot) const;

    // ---- list helpers for the log and information pages
    // Text colour 0x783C3C, grid lines, full-row select, flat scroll bars and
    // `count` (up to 6) left-aligned columns without titles.
    void SetupPageListColumns(platform::Window* page, int count, const int widths[kMaxListColumns]);
    // Column 0 appends a row; another column sets that column of the last
    // row. The text is cut to 127 bytes on a character boundary.
    void AddPageListText(platform::Window* page, int column, const QString& text);

    // A menu, page or picker tells the window its window is gone.
    void OnChildDestroyed(platform::Window* child);

    // The open windows (null when none).
    CLocalSearchMenuDlg* SearchMenu() const { return m_pSearchMenu; }
    CLocalLogMenuDlg* LogMenu() const { return m_pLogMenu; }
    CLocalInfoMenuDlg* InfoMenu() const { return m_pInfoMenu; }
    CLocalDateTimeDlg* DateTimePage() const { return m_pDateTimePage; }
    CLocalEventDlg* EventPage() const { return m_pEventPage; }
    CLocalCalendarDlg* CalendarPage() const { return m_pCalendarPage; }
    CLocalTimeRangeDlg* DayPage() const { return m_pDayPage; }
    CLocalFileListDlg* FileListPage() const { return m_pFileListPage; }
    CLocalLogDlg* LogPage() const { return m_pLogPage; }
    CLocalInfoDlg* InfoPage() const { return m_pInfoPage; }
    CLocalListPickerDlg* ListPicker() const { return m_pListPicker; }
    CLocalTimePickerDlg* TimePicker() const { return m_pTimePicker; }
    platform::Window* OpenPage() const;
    CImageButton& MenuButton(int id);

    std::uint8_t m_bRange = 0;
    // The set the next play request is for (a file of it), when the page
    // that asks plays one set (the file list); empty otherwise.
    std::string m_chosenSet;

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    void OnDestroy() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnCommand(int id, int code) override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    // The catalogue's request: the pages go, the main window plays.
    void OnLocalPlayRequest(std::uint32_t start, std::uint32_t end);
    void SelectMenuButton(int id);
    CSkinListCtrl* PageList(platform::Window* page) const;

    CImageButton m_btnSearch;
    CImageButton m_btnLog;
    CImageButton m_btnInfo;
    CTextImageButton m_btnOK;
    CTextImageButton m_btnCancel;
    CImageButton m_btnClose;
    CLocalSearchMenuDlg* m_pSearchMenu = nullptr;
    CLocalLogMenuDlg* m_pLogMenu = nullptr;
    CLocalInfoMenuDlg* m_pInfoMenu = nullptr;
    CLocalDateTimeDlg* m_pDateTimePage = nullptr;
    CLocalEventDlg* m_pEventPage = nullptr;
    CLocalCalendarDlg* m_pCalendarPage = nullptr;
    CLocalTimeRangeDlg* m_pDayPage = nullptr;
    CLocalFileListDlg* m_pFileListPage = nullptr;
    CLocalLogDlg* m_pLogPage = nullptr;
    CLocalInfoDlg* m_pInfoPage = nullptr;
    CLocalListPickerDlg* m_pListPicker = nullptr;
    CLocalTimePickerDlg* m_pTimePicker = nullptr;
    unsigned char m_nOpacity;
    LocalSearchHost* m_pHost;
    QWidget* m_pMainDlg;
    std::unique_ptr<std::uint8_t[]> m_pLogBuffer;
    std::size_t m_nLogBytes = 0;
    std::vector<EventLogRecord> m_logRecords; // slot 0 the oldest, at most 2500
    int m_nLogRecordCount = 0;
    platform::Bitmap m_bmpBack;
    platform::Rect m_rcBack{0, 0, kWidth, kHeight};
    std::array<CImageButton*, 3> m_pMenuButtons{};
    CSkinHelper m_skin;
};
