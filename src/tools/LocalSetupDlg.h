#pragma once
// CLocalSetupDlg: the local setup dialog, the frame around the client's own
// settings (never the recorder's). It edits a LocalSetupCopy that the main
// window keeps beside the live settings: the pages write every change into
// the copy at once; the main window takes the copy over on IDOK and refills
// it on IDCANCEL.
//
//   CLocalSetupDlg dlg(mainWindow, &copy, alpha, env);
//   if (dlg.DoModal() == platform::IDOK) ... apply the copy ...
//
// The frame holds the menu (created once), at most one page and at most one
// value list; showing a page destroys the other pages and the value list, and
// a press on the frame's bare background closes the value list and drags the
// window. Pages and the value list clear their slot here when their window
// goes and delete themselves.
//
// UI thread only.
#include "platform/Dialog.h"
#include "tools/LocalSetupCopy.h"
#include "ui/ImageButton.h"
#include "ui/ListPopupGeometry.h"
#include "ui/SkinHelper.h"

#include <QString>

#include <functional>

class CLocalSetupMenuDlg;
class CLocalGlobalDlg;
class COpacityDlg;
class CLocalAudioBufDlg;
class CLocalDeinterlaceDlg;
class CLocalCameraNameDlg;
class CValueListDlg;

// What the dialog needs of the program around it.
struct LocalSetupEnv {
    // The display window's mode: 0 idle, 1 live view, 2 remote playback,
    // 3 local playback. Unset: idle.
    std::function<int()> displayMode;
    // The program runs from a removable or network drive: the save location
    // cannot be changed.
    bool portable = false;
    // Alpha of the message dialog (a refused folder).
    unsigned char messageOpacity = 255;
    // Asks the operator for a folder: owner, caption, folder to start in.
    // Returns the chosen folder, or an empty string when cancelled. Unset:
    // the folder dialog of the platform (folders only).
    std::function<QString(QWidget*, const QString&, const QString&)> browseFolder;
};

class CLocalSetupDlg : public platform::Dialog {
    Q_OBJECT
public:
    enum { IDD = 200, IDC_SET = 430, IDC_CLOSE = 435 };
    static constexpr int kWidth = 618;
    static constexpr int kHeight = 546;
    // The value list has this many labels; a longer list opens nothing.
    static constexpr int kValueListItems = 31;

    CLocalSetupDlg(QWidget* mainDlg, LocalSetupCopy* copy, unsigned char alpha, LocalSetupEnv env = LocalSetupEnv());
    ~CLocalSetupDlg() override;

    void ShowMenu();
    // DestroyWindow on every open page and on the value list, except `keep`.
    void DestroyPagesExcept(platform::Window* keep);
    void ShowGlobalPage();
    void ShowOpacityPage();
    void ShowAudioBufPage();
    void ShowDeinterlacePage();
    void ShowCameraNamePage();
    // Replaces an open value list with a new one for `page`'s row `row`.
    // A block whose count lies outside 1..kValueListItems opens no list;
    // returns whether one opened.
    bool ShowValueList(platform::Window* page, int row, const ListPopupParam* param, bool fourColumns);
    void CloseValueList();
    // The value list's answer: index -1 does nothing; the open Global page
    // takes the choice; any other page is ignored.
    void OnValueListSelect(platform::Window* page, int row, int index);

    // A page, the menu or the value list tells the frame its window is gone.
    void OnChildDestroyed(platform::Window* child);

    // What the pages read.
    LocalSetupCopy* Copy() const { return m_pCopy; }
    const LocalSetupEnv& Env() const { return m_env; }
    int DisplayMode() const { return m_env.displayMode ? m_env.displayMode() : 0; }

    // The open windows (null when none), for the main window's checks and tests.
    CLocalSetupMenuDlg* MenuDlg() const { return m_pMenuDlg; }
    CLocalGlobalDlg* GlobalDlg() const { return m_pGlobalDlg; }
    COpacityDlg* OpacityDlg() const { return m_pOpacityDlg; }
    CLocalAudioBufDlg* AudioBufDlg() const { return m_pAudioBufDlg; }
    CLocalDeinterlaceDlg* DeinterlaceDlg() const { return m_pDeinterlaceDlg; }
    CLocalCameraNameDlg* CameraNameDlg() const { return m_pCameraNameDlg; }
    CValueListDlg* ValueListDlg() const { return m_pValueListDlg; }
    CImageButton& SetButton() { return m_btnSet; }

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    void OnDestroy() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnCommand(int id, int code) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    // A press on the bare background (child windows never get here).
    void OnBackgroundPress(const QPoint& pt);

    CImageButton m_btnSet;
    CTextImageButton m_btnOK;
    CTextImageButton m_btnCancel;
    CImageButton m_btnClose;
    CLocalSetupMenuDlg* m_pMenuDlg = nullptr;
    CLocalGlobalDlg* m_pGlobalDlg = nullptr;
    COpacityDlg* m_pOpacityDlg = nullptr;
    CLocalAudioBufDlg* m_pAudioBufDlg = nullptr;
    CLocalDeinterlaceDlg* m_pDeinterlaceDlg = nullptr;
    CLocalCameraNameDlg* m_pCameraNameDlg = nullptr;
    CValueListDlg* m_pValueListDlg = nullptr;
    LocalSetupCopy* m_pCopy;
    unsigned char m_nAlpha;
    QWidget* m_pMainDlg;
    platform::Bitmap m_bmpBack;
    platform::Rect m_rcBack{0, 0, kWidth, kHeight};
    LocalSetupEnv m_env;
    CSkinHelper m_skin;
};
