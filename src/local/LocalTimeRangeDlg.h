#pragma once
// CLocalTimeRangeDlg: the one-day page of the local search window. The
// segments of one day are bars in 16 channel rows over a time axis (the
// LocalDayView state) that zooms in on a drag, out on the right button and
// scrolls with the wheel; the operator chooses a start time by a click, the
// arrow keys or the time picker, and Play asks for a local playback from that
// moment with no end, records the page in the resume state (with a copy of
// the day's segments) and closes the window. Prev returns to the calendar.
//
// The page owns its node list (from the calendar, or copied back from the
// resume state) and never reads a file. The cursor line and the drag's
// rubber band are state, drawn when the page paints.
//
// UI thread only.
#include "local/LocalDayView.h"
#include "local/LocalSearchPage.h"
#include "ui/TipCtrl.h"

class CLocalTimeRangeDlg : public CLocalSearchPage {
    Q_OBJECT
public:
    enum {
        IDD = 136, IDC_PLAY = 482, IDC_PREV = 483, IDC_LABEL0 = 790, IDC_CHANNEL0 = 793, IDC_SWATCH0 = 809,
        IDC_DATE = 815, IDC_TIME = 816, IDC_AXIS0 = 820, IDC_LEGEND0 = 824
    };
    static constexpr platform::COLORREF kCursorColour = 0xFFFF00;
    static constexpr platform::COLORREF kRubberColour = 0x0000FF;

    // Takes over the node list of the day (year, month 0-11, day 0-30).
    CLocalTimeRangeDlg(int year, int month, int day, LocalDayNode* nodes);
    ~CLocalTimeRangeDlg() override;

    // The time picker's values (the window routes them here).
    void OnTimePicked(int tag, int hour, int minute, int second);
    void OnPlay();
    void OnPrev();
    void OnTimeLabel();

    const LocalDayView& View() const { return m_view; }
    const LocalDayNode* Nodes() const { return m_pNodes; }
    CSkinLabel& TimeLabel() { return m_lblText[IDC_TIME - IDC_LABEL0]; }
    CSkinLabel& DateLabel() { return m_lblText[IDC_DATE - IDC_LABEL0]; }
    CSkinLabel& AxisLabel(int k) { return m_lblMore[k]; }
    CTextImageButton& PlayButton() { return m_btnPlay; }
    // The tip text of swatch k (0 to 5).
    QString SwatchTip(int k);
    bool RubberBandShown() const { return m_nRubberLeft != -1 && m_nRubberRight != -1; }

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    void PaintOver(platform::Dc& dc) override;
    void OnCommand(int id, int code) override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;
    void OnLButtonDown(unsigned flags, const QPoint& pt) override;
    void OnMouseMove(unsigned flags, const QPoint& pt) override;
    void OnLButtonUp(unsigned flags, const QPoint& pt) override;
    void OnRButtonUp(unsigned flags, const QPoint& pt) override;
    void OnMouseWheel(unsigned flags, int delta, const QPoint& pt) override;
    bool OnKeyDown(unsigned vk, bool sysKey) override;

private:
    void ShowTime();
    void UpdateAxisLabels();
    void ClearRubberBand();
    void InvalidateBars();
    void ClosePickers();

    CTextImageButton m_btnPlay;
    CTextImageButton m_btnPrev;
    CSkinLabel m_lblText[27]; // 790 .. 816
    CSkinLabel m_lblMore[10]; // 820 .. 829
    platform::Bitmap m_bmpHighlight;
    platform::Bitmap m_bmpBar[LocalDayView::kKinds];
    CTipCtrl m_tip;
    int m_nYear, m_nMonth, m_nDay;
    LocalDayNode* m_pNodes;
    LocalDayView m_view;
    int m_nDragStartX = -1;
    int m_nDragEndX = -1;
    int m_nRubberLeft = -1;
    int m_nRubberRight = -1;
};
