#pragma once
// CSearchTimeBarDlg: the page of the remote search window that draws the
// recording spans of one day as bars, one row per channel, over a 24-hour axis
// the operator zooms (drag a band: in; right button: out; wheel: along) and
// on which a cursor marks where a playback starts (a click, the arrow keys or
// the time picker). Play asks the recorder to play the chosen channels from
// there (PLAY_ON_REQ) and closes the search window; Back returns to a new
// calendar page.
//
// The view, the cursor and the bars are DayView's. The cursor line and the
// rubber band are state: each paint draws them with an XOR pen over the bar
// area, and nothing is drawn outside a paint.
//
// UI thread only.
#include "search/SearchPage.h"
#include "search/TimeBarFace.h"
#include "ui/DayView.h"
#include "ui/ImageButton.h"
#include "ui/SkinLabel.h"

class CSearchTimeBarDlg : public CSearchPage {
    Q_OBJECT
public:
    enum {
        IDD = 227,
        IDC_PLAY = 482,
        IDC_BACK = 483,
        IDC_CAPTION0 = 790, // date, time, hour captions: 790 .. 792
        IDC_CHANNEL0 = TimeBarFace::IDC_CHANNEL0,
        IDC_SWATCH0 = TimeBarFace::IDC_SWATCH0,
        IDC_DATE = 815,
        IDC_TIME = 816,
        IDC_AXIS0 = TimeBarFace::IDC_AXIS0,
        IDC_KIND0 = TimeBarFace::IDC_KIND0,
    };
    static constexpr unsigned TIMER_CLOSE_WINDOW = 1;
    // The pause between a Play and the window's end, so the request is on its
    // way before the window goes.
    static constexpr unsigned kPlayCloseMs = 50;

    // year, month 0-11, day 0-30 (the opener's values a, b, c).
    explicit CSearchTimeBarDlg(const SearchPageArgs& args);

    // The time picker's values (the field is not looked at).
    void SetPickedTime(int field, int hour, int minute, int second) override;
    void OnPlay();
    void OnBack();
    // The arrow keys: the cursor one pixel's worth of seconds later (+1) or earlier (-1).
    void StepCursor(int direction);

    const DayView& View() const { return m_view; }
    int Year() const { return m_nYear; }
    int Month() const { return m_nMonth; }
    int Day() const { return m_nDay; }
    // The rubber band being drawn ([left, right]), or false.
    bool RubberBand(int* left, int* right) const;
    QString TimeText() const { return m_lblTime.GetWindowText(); }
    QString DateText() const { return m_lblDate.GetWindowText(); }
    QString AxisText(int k) const { return m_face.AxisText(k); }
    QString SwatchTip(int kind) { return m_face.SwatchTip(kind); }
    CTextImageButton& PlayButton() { return m_btnPlay; }
    CSkinLabel& TimeLabel() { return m_lblTime; }
    CSkinLabel& Swatch(int kind) { return m_face.Swatch(kind); }

protected:
    void DoDataExchange() override;
    void SetupPage() override;
    void PaintOver(platform::Dc& dc) override;
    void OnCommand(int id, int code) override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;
    void OnTimer(unsigned id) override;
    void OnLButtonDown(unsigned flags, const QPoint& pt) override;
    void OnLButtonUp(unsigned flags, const QPoint& pt) override;
    void OnMouseMove(unsigned flags, const QPoint& pt) override;
    void OnRButtonUp(unsigned flags, const QPoint& pt) override;
    void OnMouseWheel(unsigned flags, int delta, const QPoint& pt) override;
    bool OnKeyDown(unsigned vk, bool sysKey) override;

private:
    // The view changed: new axis texts, the band forgotten, the bars redrawn.
    void ViewChanged();
    // The cursor moved: its time in the label, the bars redrawn.
    void CursorChanged();
    void RepaintBars();
    void OnTimeLabel();

    CTextImageButton m_btnPlay, m_btnBack;
    CSkinLabel m_lblCaption[3];
    CSkinLabel m_lblDate, m_lblTime;
    TimeBarFace m_face;

    int m_nYear, m_nMonth, m_nDay;
    DayView m_view;
    // Where the left button went down in the bar area (-1: no drag), and the
    // rubber band's two x (-1: none).
    int m_nDragX = -1;
    int m_nBandLeft = -1, m_nBandRight = -1;
    bool m_bPlaying = false;
};
