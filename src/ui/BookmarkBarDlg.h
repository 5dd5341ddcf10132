#pragma once
// CBookmarkBarDlg: the small bar a local playback offers over the video. In
// its active form (while a local playback runs) it carries the half-speed
// reverse and half-speed forward buttons, which run local playback commands
// 10 and 11; the playback engine marks which of the two is in force. In its
// inactive form it shows one button that does nothing.
//
// The main window sets m_bActive and creates the bar without a parent. WM_CLOSE
// destroys its window; the bar then tells the main window to forget it and
// deletes itself, so the owner never deletes it: it destroys the window.
// Enter and Escape go to the focused control, Alt+F4 is swallowed; the bar is
// dragged by its face and stays inside the video area. UI thread only.
#include "ui/FloatingPanel.h"
#include "ui/ImageButton.h"

#include <QPoint>

#include <cstdint>

class CBookmarkBarDlg;

// What the bookmark bar needs of the main window.
class BookmarkBarHost {
public:
    virtual ~BookmarkBarHost() = default;
    // Runs a local playback command (10 half-speed reverse, 11 half-speed
    // forward) when a local playback runs; false when none runs.
    virtual bool RunLocalPlaybackCommand(int command) = 0;
    // The top-left corner of the main window's client area on the screen.
    virtual QPoint BookmarkBarOrigin() = 0;
    // The bar's window is gone: forget the pointer to it (it deletes itself).
    virtual void OnBookmarkBarGone(CBookmarkBarDlg* bar) = 0;
};

class CBookmarkBarDlg : public CFloatingPanel {
    Q_OBJECT
public:
    enum {
        IDD = 1010,
        IDC_HALF_REVERSE = 1011,
        IDC_HALF_FORWARD = 1012,
        IDC_BOOKMARK = 1013,
        IDC_SPARE1 = 1014,
        IDC_SPARE2 = 1015,
        IDC_EDIT = 530,
    };
    static constexpr int kHeight = 54;
    static constexpr int kActiveWidth = 162;
    static constexpr int kInactiveWidth = 55;
    // Where the bar stands in the main window's client area.
    static constexpr int kActiveX = 295, kInactiveX = 384, kY = 606;
    // Local playback commands of the two half-speed buttons.
    static constexpr int kCommandHalfReverse = 10;
    static constexpr int kCommandHalfForward = 11;

    CBookmarkBarDlg(BookmarkBarHost* host, unsigned char opacity);

    // 1 while a local playback runs; set before Create.
    std::int32_t m_bActive = 0;

    // The engine marks the speed in force: states of the two half-speed buttons.
    void SetHalfSpeedButtons(int reverseState, int forwardState);
    CImageButton& Button(int id);

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnCommand(int id, int code) override;
    void PostNcDestroy() override;

private:
    CImageButton m_btnHalfReverse, m_btnHalfForward, m_btnBookmark, m_btnSpare1, m_btnSpare2;
    BookmarkBarHost* m_pHost;
    platform::Bitmap m_bmpLeft, m_bmpMiddle, m_bmpRight, m_bmpSpare;
    platform::Rect m_rcSkin;
};
