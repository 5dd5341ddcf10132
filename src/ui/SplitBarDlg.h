#pragma once
// CSplitBarDlg: the layout bar of the full-screen view. Ten image buttons, the
// nine layouts and one that leaves full screen, in a frameless top-most
// window at the bottom edge of the screen. Each button posts
// WM_SPLITBAR_COMMAND with its control id to the owner (the display window),
// which picks the layout or leaves full screen.
//
// Timers: the bar shows itself 100 ms after it is created and hides 4 s after
// every show; a show within those 4 s starts them again. The display window
// shows it whenever the mouse reaches the bottom strip of the screen.
//
// The bar has no drag area, no keyboard filter and no snapping. UI thread only.
#include "platform/Dialog.h"
#include "ui/ImageButton.h"
#include "ui/SkinHelper.h"

#include <functional>

// To the owner: wParam = the button's control id (400 to 409), lParam 0.
constexpr unsigned WM_SPLITBAR_COMMAND = 0x5220;
// The display window's own request to show the bar (wParam 1).
constexpr unsigned WM_SHOW_SPLITBAR = 0x5221;

class CSplitBarDlg : public platform::Dialog {
    Q_OBJECT
public:
    enum { IDD = 107, IDC_FIRST = 400, IDC_EXIT = 409 };
    static constexpr int kButtons = 10;
    static constexpr int kWidth = 350, kHeight = 44;
    static constexpr unsigned TIMER_SPLITBAR_SHOW = 0x5224;
    static constexpr unsigned TIMER_SPLITBAR_HIDE = 0x5225;
    static constexpr unsigned kShowDelayMs = 100;
    static constexpr unsigned kHideDelayMs = 4000;

    // Where the two timers run: by default the window's own. A test hands in
    // a virtual clock that records them and fires them through OnTimer.
    struct TimerSource {
        std::function<void(unsigned id, unsigned ms)> start;
        std::function<void(unsigned id)> kill;
    };

    // `owner` receives the button commands; the bar is its child until placed.
    explicit CSplitBarDlg(platform::Window* owner);
    // Before Create: the bar's timers run on `source`.
    void SetTimerSource(TimerSource source) { m_timers = std::move(source); }

    // Turns the bar into a top-level top-most window, hidden, centred across
    // (left .. right) with its bottom edge on `bottom` (`top` is not used),
    // and applies the alpha.
    void PlaceAtBottom(int left, int top, int right, int bottom, unsigned char alpha);
    // Shows the bar and (re)starts the 4-s hide timer, or hides it.
    void ShowBar(bool show);

    // Public so a test's clock can fire the timers.
    void OnTimer(unsigned id) override;

    CImageButton& Button(int index) { return m_btn[index]; }

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnCommand(int id, int code) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void StartTimer(unsigned id, unsigned ms);
    void StopTimer(unsigned id);

    CImageButton m_btn[kButtons];
    platform::Window* m_pOwner;
    platform::Bitmap m_bmpSkin;
    CSkinHelper m_skin;
    TimerSource m_timers;
};
