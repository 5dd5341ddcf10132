#pragma once
// The four menus of the remote setup window, one family of like classes: a
// column of text buttons at (14, 74) of the frame, 174 x 430. A button
// selects itself and has the frame show its page; which buttons a menu shows
// and where comes from SetupMenuLayout.h. A menu opens on its first button's
// page. A press on the menu's own background closes the frame's pop-ups.
// When its window goes the menu clears its slot in the frame and deletes
// itself.
//
// UI thread only.
#include "platform/Dialog.h"
#include "setup/SetupMenuLayout.h"
#include "ui/ImageButton.h"
#include "ui/SkinHelper.h"

#include <array>
#include <vector>

class CRemoteSetupDlg;

class CSetupMenuDlg : public platform::Dialog {
    Q_OBJECT
public:
    static constexpr int kX = 14, kY = 74, kWidth = 174, kHeight = 430;
    static constexpr int kMaxButtons = 11;

    // Stores the frame and creates the menu as its child.
    bool Create(CRemoteSetupDlg* frame);

    SetupMenuId MenuId() const { return m_menu; }
    // The menu's buttons as laid out (hidden ones with slot -1).
    const std::vector<SetupMenuButton>& Buttons() const { return m_buttons; }
    // The control of button `id`, or null.
    CTextImageButton* Button(int id);
    // The selected button's id, or 0.
    int SelectedId() const;
    // A click on button `id`: selects it and shows its page. A button whose
    // page is not built does nothing.
    void OnButton(int id);

protected:
    CSetupMenuDlg(SetupMenuId menu, const platform::DialogTemplate* tpl);

    void DoDataExchange() override;
    bool OnInitDialog() override;
    void OnDestroy() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnCommand(int id, int code) override;
    void OnLButtonDown(unsigned flags, const QPoint& pt) override;
    // WM_CLOSE destroys the menu.
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;

private:
    SetupMenuId m_menu;
    CRemoteSetupDlg* m_pFrame = nullptr;
    std::vector<SetupMenuButton> m_buttons;
    std::array<CTextImageButton, kMaxButtons> m_btn;
    platform::Bitmap m_bmpBack;
    platform::Rect m_rcBack{0, 0, kWidth, kHeight};
    CSkinHelper m_skin;
};

class CSetupDisplayMenuDlg : public CSetupMenuDlg {
    Q_OBJECT
public:
    enum { IDD = 151 };
    CSetupDisplayMenuDlg();
};

class CSetupRecordMenuDlg : public CSetupMenuDlg {
    Q_OBJECT
public:
    enum { IDD = 152 };
    CSetupRecordMenuDlg();
};

class CSetupSystemMenuDlg : public CSetupMenuDlg {
    Q_OBJECT
public:
    enum { IDD = 153 };
    CSetupSystemMenuDlg();
};

class CSetupEventMenuDlg : public CSetupMenuDlg {
    Q_OBJECT
public:
    enum { IDD = 154 };
    CSetupEventMenuDlg();
};

// The menu of a tab, not yet a window.
CSetupMenuDlg* MakeSetupMenu(SetupMenuId menu);
