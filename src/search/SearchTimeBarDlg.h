#pragma once
// CSearchTimeBarDlg: the page of the remote search window that draws the
// recording spans of one day as bars, one row per channel, over a 24-hour axis
// the operator zooms (drag a band: in; right button: out; wheel: along) and
// on which a cursor marks where a playback starts (a click, the arrow keys or
// the time picker). Play asks the recorder to play the chosen channels from
// there (PLAY_ON_REQ) and closes the search window; Back returns to a new
// calendar page.
//
// The view, the cursor and the bars are DayView's; the zoom, the rubber band
// and the keys are CTimeBarPage's. The cursor line and the rubber band are
// state: each paint draws them with an XOR pen over the bar area, and nothing
// is drawn outside a paint.
//
// UI thread only.
#include "search/TimeBarPage.h"
#include "ui/DayView.h"
#include "ui/ImageButton.h"
#include "ui/SkinLabel.h"

class CSearchTimeBarDlg : public CTimeBarPage {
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
    void StepCursor(int direction) override;

    const DayView& View() const { return m_view; }
    QString TimeText() const { return m_lblTime.GetWindowText(); }
    QString DateText() const { return m_lblDate.GetWindowText(); }
    QString SwatchTip(int kind) { return m_face.SwatchTip(kind); }
    CTextImageButton& PlayButton() { return m_btnPlay; }
    CSkinLabel& TimeLabel() { return m_lblTime; }
    CSkinLabel& Swatch(int kind) { return m_face.Swatch(kind); }

protected:
    void DoDataExchange() override;
    void SetupPage() override;
    void PaintOver(platform::Dc& dc) override;
    void OnCommand(int id, int code) override;
    void OnTimer(unsigned id) override;
    DayView& Bars() override { return m_view; }
    bool InBars(int x, int y) const override { return DayView::InBarArea(x, y); }
    int ClampBarX(int x) const override { return DayView::ClampX(x); }
    // A click places the cursor.
    void ClickBars(int x) override;

private:
    // The cursor moved: its time in the label, the bars redrawn.
    void CursorChanged();
    void OnTimeLabel();

    CTextImageButton m_btnPlay, m_btnBack;
    CSkinLabel m_lblCaption[3];
    CSkinLabel m_lblDate, m_lblTime;

    DayView m_view;
    bool m_bPlaying = false;
};
