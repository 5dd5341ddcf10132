#pragma once
// CRemoteSetupDlg: the remote setup window (618 x 546, modal, centred over
// the main window), in which the operator edits the recorder's configuration
// record. The main window runs it on its own copy of the record, freshly
// fetched (RemoteSetupOpen.h makes it with what it needs of the main window):
//
//   CRemoteSetupDlg dlg(mainWindow, &record, alpha, env);
//   if (dlg.DoModal() == platform::IDOK) ... send the record (network order again) ...
//
// The window turns the record's numbers to host order once when it opens and
// back to network order once on OK, after every page and pop-up has gone;
// Cancel, the close box and WM_CLOSE (which the connection posts from its
// receive thread when the setup right goes) end it with IDCANCEL and leave
// the record as the pages left it, not to be sent. The window itself sends
// nothing.
//
// Four tabs (430..433) choose one of four menus (SetupMenuDlg.h); a menu's
// buttons open pages through the show methods below, one page at a time
// (SetupPage.h, SetupPageTable.h). The window owns the two pop-ups through
// which pages pick values (SetupListPopupDlg.h, SetupSliderPopupDlg.h): at
// most one is open, and its answer reaches the page that asked only while
// that page is still open. The bare background drags the window and closes
// the pop-ups (a press, or the mouse merely moving over it).
//
// Threads: the UI thread, except GetDstPage (the connection's receive thread,
// under the connection's window lock), which only hands out the window itself:
// the recorder's clock (WM_DVR_TIME) is posted to the window, which passes it
// on to the daylight-saving page if that page is open when it arrives.
#include "net/NetWindows.h"
#include "net/SetupDbRecord.h"
#include "platform/Dialog.h"
#include "setup/SetupMenuLayout.h"
#include "setup/SetupPageTable.h"
#include "ui/ImageButton.h"
#include "ui/ListPopupGeometry.h"
#include "ui/SkinHelper.h"

#include <array>
#include <functional>

namespace platform {
class SettingsStore;
}

class CNetClient;
class CMotionGridCtrl;
class CMaskGridCtrl;
class CSetupPage;
class CSetupMenuDlg;
class CSetupListPopupDlg;
class CSetupSliderPopupDlg;

// What the window and its pages need of the program around it; the pages
// reach the main window only through this. Unset: no connection, no picture,
// no settings, notices go nowhere.
struct RemoteSetupEnv {
    // The connection now, or null.
    std::function<CNetClient*()> client;
    // A channel's current picture under a grid editor.
    std::function<void(CMotionGridCtrl*, int)> grabMotion;
    std::function<void(CMaskGridCtrl*, int)> grabMask;
    // The program's local settings (the passwords accounts may not take, the time servers).
    const platform::SettingsStore* settings = nullptr;
    // The main window, where the pages' notices (WM_VIEWER_NOTIFY) go.
    platform::MessageTarget* mainWindow = nullptr;
};

class CRemoteSetupDlg : public platform::Dialog, public RemoteSetupWindow {
    Q_OBJECT
public:
    enum {
        IDD = 150,
        IDC_TAB_DISPLAY = 430, IDC_TAB_REC = 431, IDC_TAB_SYSTEM = 432, IDC_TAB_EVENT = 433,
        IDC_CLOSE = 435,
    };
    static constexpr int kWidth = 618, kHeight = 546;

    // `db` is the main window's copy of the record, edited in place; the
    // window is centred over `mainDlg`.
    CRemoteSetupDlg(QWidget* mainDlg, SetupDbRecord* db, unsigned char alpha, RemoteSetupEnv env = RemoteSetupEnv());
    ~CRemoteSetupDlg() override;

    // ---- tabs: the menu of the tab (the window presses Display itself on opening)
    void OnTab(SetupMenuId menu);

    // ---- pages
    // Destroys every open page in slot order, then the list pop-up, then the
    // slider pop-up, except `keep` (null keeps nothing). Menus stay.
    void DestroyPagesExcept(platform::Window* keep);
    // The show method of a slot: destroys the other pages and the pop-ups,
    // makes the page (with `args`) when its slot is empty and shows it. Does
    // nothing and returns null when the slot has no maker; an open page keeps
    // its state (the arguments count only when it is made).
    CSetupPage* ShowPage(SetupPageId slot, const SetupPageArgs& args = SetupPageArgs());
    // The open page of a slot, or null.
    CSetupPage* Page(SetupPageId slot) const;
    // Whether the slot's page can be made.
    static bool HasPage(SetupPageId slot);

    void ShowCamColorPage();
    void ShowCovertPage();
    void ShowCamNamePage();
    void ShowSpotPage();
    void ShowOsdPage();
    void ShowCamInfoPage();
    void ShowRecSettingPage();
    void ShowRecMode0Page();
    void ShowRecAlarmPage();
    void ShowRecMotionPage();
    void ShowRecSchedulePage();
    void ShowRecMode5Page();
    void ShowRecModeSlotPage();
    void ShowMotionAreaPage();
    void ShowRegionRectPage();
    void ShowWeekSchedulePage();
    void ShowAlarmPresetPage();
    void ShowAudioInputMapPage();
    void ShowBasicPage();
    // kind 0 and account 0 from the menu; kind 1 with the account shown from the live channel page.
    void ShowAccountPage(int kind, int account);
    void ShowLiveChannelPage(int account);
    void ShowSensorPage();
    void ShowAutoDeletePage();
    void ShowPtzCameraPage();
    void ShowPtzSpeedPage();
    void ShowPtzControllerPage();
    void ShowDstPage();
    void ShowNtpPage();
    void ShowDeinterlacePage();
    void ShowSmartPage();
    void ShowEtcPage();
    void ShowSerialPage();
    // The e-mail schedule page takes the e-mail mode (record byte 4024) when it is made.
    void ShowEmailPage();
    void ShowEmailSchedulePage();
    void ShowEventAction1Page();
    void ShowAttachChannelPage();
    void ShowEventAction2Page();
    void ShowEventAction3Page();

    // ---- pop-ups
    // Closes the slider pop-up (which hands its values over), then the list
    // pop-up, and opens a list for `page`'s `row` with a copy of the block.
    // A block of no items opens the list's frame alone; one whose count is
    // negative opens none. True when a list opened.
    bool ShowListPopup(CSetupPage* page, int row, const ListPopupParam* param, bool fourColumns);
    // Closes the list pop-up, then the slider pop-up (handing its values
    // over), and opens a slider pop-up for `page`'s `row`.
    bool ShowSliderPopup(CSetupPage* page, int row, const SliderPopupParam* param, bool timeMode);
    // The list pop-up, then the slider pop-up (which hands its values over).
    void ClosePopups();
    // From the pop-ups: a choice (index -1: none) and the slider's values.
    // Each reaches `page` only while it is one of the open pages.
    void OnListPopupSelect(CSetupPage* page, int row, int index);
    void OnSliderPopupResult(CSetupPage* page, int row, int first, int second, int third);

    // ---- services to pages
    // A row background 19 pixels high: caps 2270 and 2272, middle 2271 stretched.
    void DrawRowBackground(platform::Dc& dc, int x, int y, int width);
    // Whether a channel (0-based) has an audio input: always, except on
    // sub-product 6, where only the channels named by the four audio inputs.
    bool HasAudioInput(int channel) const;
    // The connection now, or null.
    CNetClient* Client() const;
    // Copies a channel's picture under a grid editor when the main window shows it (RemoteSetupGrab.cpp).
    void GrabFrameForMotionGrid(CMotionGridCtrl* grid, int channel);
    void GrabFrameForMaskGrid(CMaskGridCtrl* grid, int channel);
    // The program's local settings, or null; the main window (notices), or null.
    const platform::SettingsStore* Settings() const { return m_env.settings; }
    platform::MessageTarget* MainWindow() const { return m_env.mainWindow; }
    // What the menus decide on.
    SetupProduct Product() const;
    bool IsSubProduct6() const { return m_bSubProduct6 == 1; }

    // ---- byte order of the record (once each: on opening and on OK)
    void RecordToHostOrder();
    void RecordToNetworkOrder();

    // ---- the children tell the window that their window is gone
    void OnPageDestroyed(CSetupPage* page);
    void OnMenuDestroyed(CSetupMenuDlg* menu);
    void OnPopupDestroyed(platform::Window* popup);

    // ---- RemoteSetupWindow (receive thread): the window, which passes the
    // recorder's clock on to the daylight-saving page.
    platform::MessageTarget* GetDstPage() override { return this; }

    // The open windows, for the pages and tests.
    CSetupMenuDlg* Menu(SetupMenuId menu) const { return m_pMenus[std::size_t(menu)]; }
    CSetupListPopupDlg* ListPopup() const { return m_pListPopup; }
    CSetupSliderPopupDlg* SliderPopup() const { return m_pSliderPopup; }
    CImageButton& TabButton(SetupMenuId menu) { return m_btnTab[std::size_t(menu)]; }

    QWidget* const m_pMainDlg;
    SetupDbRecord* const m_pDb;
    const unsigned char m_nAlpha;
    const int m_nMajor; // firmware version, record bytes 0 and 1
    const int m_nMinor;
    int m_bSubProduct6 = 0;
    int m_nTimeDelay = 0; // an offset pages may add to times they show; always 0

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    void OnDestroy() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnCommand(int id, int code) override;
    void OnOK() override;
    void OnCancel() override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    bool IsOpenPage(const CSetupPage* page) const;
    // ConfirmOnLeave of every open page but `keep`.
    void ConfirmLeavingPages(const CSetupPage* keep);
    void CloseListPopup();
    void CloseSliderPopup();

    RemoteSetupEnv m_env;
    bool m_bCancelled = false; // the window is ending as by Cancel
    std::array<CSetupMenuDlg*, kSetupMenuCount> m_pMenus{};
    std::array<CSetupPage*, kSetupPageCount> m_pPages{};
    CSetupListPopupDlg* m_pListPopup = nullptr;
    CSetupSliderPopupDlg* m_pSliderPopup = nullptr;
    std::array<CImageButton, kSetupMenuCount> m_btnTab;
    CTextImageButton m_btnOK;
    CTextImageButton m_btnCancel;
    CImageButton m_btnClose;
    platform::Bitmap m_bmpBack;
    platform::Bitmap m_bmpRow[3];
    platform::Rect m_rcBack{0, 0, kWidth, kHeight};
    CSkinHelper m_skin;
};
