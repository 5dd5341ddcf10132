#pragma once
// The four side menus of the remote search window (one family, CSideMenu):
// Search, Backup, Log and Info. A menu is a column of caption buttons on the
// left of the page area (14, 74), 174 x 430; a button marks itself selected
// and asks the window to open a page. On creation every menu opens a first
// page itself: the Search and Log menus reopen the page a remote playback was
// started from (the connection's resume state), the others their first
// button's page; the Backup and Info menus forget any resume.
//
// Busy rules: the Search and Backup menus' buttons and the Log menu's All
// button do nothing while the window is busy; the other Log buttons and the
// Info buttons do not look at it.
//
// When its window goes a menu clears its slot in the search window and
// deletes itself; WM_CLOSE destroys it. UI thread only.
#include "platform/Dialog.h"
#include "search/SearchPages.h"
#include "ui/ImageButton.h"
#include "ui/SkinHelper.h"

#include <vector>

class CRemoteSearchDlg;

class CSideMenu : public platform::Dialog {
    Q_OBJECT
public:
    enum { IDC_FIRST_BUTTON = 450 };
    static constexpr int kX = 14, kY = 74, kWidth = 174, kHeight = 430;

    // One caption button: its bitmap strip, caption text and top edge (every
    // button is at x 2, 170 x 35).
    struct MenuButton {
        unsigned bitmap;
        unsigned text;
        int top;
        const char* templateCaption;
    };

    CSideMenu(const platform::DialogTemplate* tpl, PageSlot slot, const std::vector<MenuButton>& buttons);
    ~CSideMenu() override;

    // Stores the search window and creates the menu as its child; the menu
    // then opens its first page.
    bool Create(CRemoteSearchDlg* window);

    PageSlot Slot() const { return m_slot; }
    int ButtonCount() const { return int(m_buttons.size()); }
    CTextImageButton& Button(int k) { return *m_buttons[std::size_t(k)]; }
    // The button's action, as a click on it.
    virtual void OnButton(int k) = 0;

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    void OnDestroy() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnCommand(int id, int code) override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;

    // Run at the end of OnInitDialog.
    virtual void OpenFirstPage() = 0;
    // All buttons to state 0, then button k to state 1.
    void Select(int k);
    bool Busy() const;
    void SetBusy(bool busy);

    CRemoteSearchDlg* m_pWindow = nullptr;

public:
    // A menu's template: its buttons in order, at x 2, 170 x 35.
    static platform::DialogTemplate MakeTemplate(int id, const std::vector<MenuButton>& buttons);

private:
    PageSlot m_slot;
    std::vector<MenuButton> m_places;
    std::vector<CTextImageButton*> m_buttons; // children of the menu
    platform::Bitmap m_bmpBack;
    platform::Rect m_rcBack{0, 0, kWidth, kHeight};
    CSkinHelper m_skin;
};

class CSearchMenuDlg : public CSideMenu {
    Q_OBJECT
public:
    enum { IDD = 220 };
    enum Buttons { BTN_DATETIME = 0, BTN_EVENT, BTN_CALENDAR, BTN_CHANNEL };
    CSearchMenuDlg();
    void OnButton(int k) override;

protected:
    void OpenFirstPage() override;
    void OnLButtonDown(unsigned flags, const QPoint& pt) override;

private:
    // The Event and Calendar buttons first look for a resume of their page.
    void ResumeEventList();
    void ResumeTimeBar();
};

class CBackupMenuDlg : public CSideMenu {
    Q_OBJECT
public:
    enum { IDD = 221 };
    enum Buttons { BTN_DATETIME = 0, BTN_EVENT, BTN_CALENDAR, BTN_CHANNEL };
    CBackupMenuDlg();
    void OnButton(int k) override;

protected:
    void OpenFirstPage() override;
};

class CLogMenuDlg : public CSideMenu {
    Q_OBJECT
public:
    enum { IDD = 222 };
    enum Buttons { BTN_ALL = 0, BTN_POWER, BTN_RECORD, BTN_OPERATION, BTN_CLIENT, BTN_EVENT, BTN_ARCHIVE };
    CLogMenuDlg();
    void OnButton(int k) override;

protected:
    bool OnInitDialog() override;
    void OpenFirstPage() override;
};

class CInfoMenuDlg : public CSideMenu {
    Q_OBJECT
public:
    enum { IDD = 223 };
    enum Buttons { BTN_SYSTEM = 0, BTN_STATUS };
    CInfoMenuDlg();
    void OnButton(int k) override;

protected:
    void OpenFirstPage() override;
};
