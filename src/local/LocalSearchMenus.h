#pragma once
// The side menus of the local search window, child dialogs at (14, 74),
// 174 x 430, one shown at a time:
// - Search: date/time, event list, calendar and file list. On opening it
//   chooses the first page: the calendar in portable mode; otherwise the page
//   a running local playback was started from (the resume state), which for
//   the day page means the day page of that date again; else date/time.
//   Choosing another page than the stored one forgets the stored state.
// - Log and Info: one hidden entry each; on opening the Log menu reads the
//   event log file and both open their page.
// A press on a menu's bare background closes the window's pickers. When its
// window goes a menu clears its slot in the window and deletes itself.
//
// UI thread only.
#include "platform/Dialog.h"
#include "ui/ImageButton.h"
#include "ui/SkinHelper.h"

#include <array>

class CLocalSearchDlg;

class CLocalMenuDlg : public platform::Dialog {
    Q_OBJECT
public:
    static constexpr int kX = 14, kY = 74, kWidth = 174, kHeight = 430;

    explicit CLocalMenuDlg(const platform::DialogTemplate* tpl);
    bool Create(CLocalSearchDlg* frame);

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnLButtonDown(unsigned flags, const QPoint& pt) override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;
    // The entries' skin; the menu is then moved into place and opens its page.
    virtual void SetupEntries() = 0;
    virtual void OpenFirstPage() = 0;

    CLocalSearchDlg* m_pFrame = nullptr;
    CSkinHelper m_skin;
    platform::Bitmap m_bmpBack;
    platform::Rect m_rcBack{0, 0, kWidth, kHeight};
};

class CLocalSearchMenuDlg : public CLocalMenuDlg {
    Q_OBJECT
public:
    enum { IDD = 131, IDC_DATETIME = 450, IDC_EVENTS = 451, IDC_CALENDAR = 452, IDC_FILES = 454 };

    CLocalSearchMenuDlg();
    CTextImageButton& Entry(int id);

    void OnDateTime();
    void OnEvents();
    void OnCalendar();
    void OnFiles();

protected:
    void DoDataExchange() override;
    void OnCommand(int id, int code) override;
    void SetupEntries() override;
    void OpenFirstPage() override;

private:
    void SelectEntry(int id);

    CTextImageButton m_btnDateTime, m_btnEvents, m_btnCalendar, m_btnFiles;
    std::array<CTextImageButton*, 4> m_pEntries;
};

// The Log and Info menus: one hidden entry (450) that opens the page.
class CLocalPageMenuDlg : public CLocalMenuDlg {
    Q_OBJECT
public:
    enum { IDC_ENTRY = 450 };
    CLocalPageMenuDlg(const platform::DialogTemplate* tpl, unsigned entryBitmap);

protected:
    void DoDataExchange() override;
    void OnCommand(int id, int code) override;
    void SetupEntries() override;
    void OpenFirstPage() override;
    // Opens the menu's page.
    virtual void OpenMenuPage() = 0;
    // Before the page opens for the first time.
    virtual void PrepareFirstPage() {}

private:
    void OnEntry();

    CImageButton m_btnEntry;
    unsigned m_nEntryBitmap;
};

class CLocalLogMenuDlg : public CLocalPageMenuDlg {
    Q_OBJECT
public:
    enum { IDD = 132 };
    CLocalLogMenuDlg();

protected:
    void OpenMenuPage() override;
    void PrepareFirstPage() override;
};

class CLocalInfoMenuDlg : public CLocalPageMenuDlg {
    Q_OBJECT
public:
    enum { IDD = 133 };
    CLocalInfoMenuDlg();

protected:
    void OpenMenuPage() override;
};
