#pragma once
// CBackupTimeBarDlg: the backup page that draws the recordings of one day as
// bars, one row per channel, on a 24-hour axis the operator zooms (drag a
// band: in; right button: out; wheel: along), with a start and an end cursor
// that mark the stretch to back up: the tick boxes choose which one a click
// in the bar area, the arrow keys or its time field's picker moves. Calculate
// and Backup run the backup start sequence for the window's channels, every
// kind, from the start to the end cursor on that day; Prev returns to the
// calendar.
//
// The view, the cursors and the bars are TimeBarView's; the zoom, the rubber
// band and the keys are CTimeBarPage's. The cursor lines, the
// stretch between them and the rubber band are state: each paint draws them
// over the bar area (the lines and the band with XOR pens).
//
// UI thread only.
#include "search/BackupSizing.h"
#include "search/TimeBarPage.h"
#include "search/TimeBarView.h"
#include "ui/ImageButton.h"
#include "ui/ImageCheckBox.h"
#include "ui/SkinLabel.h"

class CBackupTimeBarDlg : public CTimeBarPage {
    Q_OBJECT
public:
    enum {
        IDD = 1021,
        IDC_CALCULATE = 480,
        IDC_SPARE = 481,
        IDC_BACKUP = 482,
        IDC_PREV = 483,
        IDC_START_TICK = 490,
        IDC_END_TICK = 491,
        IDC_CAPTION0 = 790, // start, end, channel heading: 790 .. 792
        IDC_START_DATE = 815,
        IDC_START_TIME = 816,
        IDC_END_DATE = 817,
        IDC_END_TIME = 818,
        IDC_SIZE = 819,
    };
    static constexpr unsigned TIMER_CLOSE_WINDOW = 1;

    // year, month 0-11, day 0-30 (the opener's values a, b, c).
    explicit CBackupTimeBarDlg(const SearchPageArgs& args);

    // The time picker's values, for the active cursor (the field is not looked at).
    void SetPickedTime(int field, int hour, int minute, int second) override;
    bool ShowBackupSize(std::uint32_t sizeKB) override;
    void OnCalculate();
    void OnBackup();
    void OnPrev();
    // The tick boxes: which cursor is active.
    void SetActiveCursor(int cursor);
    // The arrow keys: the active cursor one pixel's worth of seconds later (+1) or earlier (-1).
    void StepCursor(int direction) override;

    const TimeBarView& View() const { return m_view; }
    TimeRangeRequest Request() const;
    QString StartText() const { return m_lblStartTime.GetWindowText(); }
    QString EndText() const { return m_lblEndTime.GetWindowText(); }
    QString DateText() const { return m_lblStartDate.GetWindowText(); }
    CTextImageButton& CalculateButton() { return m_btnCalculate; }
    CTextImageButton& BackupButton() { return m_btnBackup; }
    CTextImageButton& PrevButton() { return m_btnPrev; }
    CSkinLabel& SizeField() { return m_lblSize; }
    CImageCheckBox& TickBox(int cursor) { return m_chkCursor[cursor]; }
    CSkinLabel& TimeField(int cursor) { return cursor == TimeBarView::CURSOR_END ? m_lblEndTime : m_lblStartTime; }

protected:
    void DoDataExchange() override;
    void SetupPage() override;
    void PaintOver(platform::Dc& dc) override;
    void OnCommand(int id, int code) override;
    void OnTimer(unsigned id) override;
    // While a request is outstanding a press does nothing at all.
    void OnLButtonDown(unsigned flags, const QPoint& pt) override;
    DayView& Bars() override { return m_view; }
    bool InBars(int x, int y) const override { return TimeBarView::InArea(x, y); }
    int ClampBarX(int x) const override { return TimeBarView::ClampAreaX(x); }
    // A click moves the active cursor.
    void ClickBars(int x) override;

private:
    // A cursor moved: its time in its field, the stretch to be sized anew.
    void CursorChanged();
    void OnTimeField(int cursor);

    CTextImageButton m_btnCalculate, m_btnSpare, m_btnBackup, m_btnPrev;
    CImageCheckBox m_chkCursor[2];
    CSkinLabel m_lblCaption[3];
    CSkinLabel m_lblStartDate, m_lblStartTime, m_lblEndDate, m_lblEndTime, m_lblSize;
    BackupSizing m_sizing{m_btnCalculate, m_btnBackup, m_lblSize};

    TimeBarView m_view;
};
