#pragma once
// CWeekScheduleDlg: the recorder's weekly schedule, one byte for every hour of
// every day, on a grid of 7 day columns and 24 hour rows.
//
// Most recorders keep each hour on (1) or off (0): a click toggles an hour, a
// drag sets every hour it touches, All Check and Return All set or clear the
// whole week, and Prev returns to the schedule record page. Sub-products 3
// and 4 keep one of four values per hour, painted with the value chosen by
// the four buttons along the bottom (a click steps an hour through the four).
// Opening the page cuts every hour to the values its schedule knows, in the
// record too, before anything is edited.
//
// Without a connection object the page shows no grid and leaves the record alone.
//
// UI thread only.
#include "setup/SetupPage.h"
#include "ui/ScheduleGridCtrl.h"

#include <array>

class CWeekScheduleDlg : public CSetupPage {
    Q_OBJECT
public:
    enum { IDD = 171, IDC_GRID = 437, IDC_DAY0 = 790, IDC_BUTTON0 = 480 };
    static constexpr unsigned kBackground = 1671;
    CWeekScheduleDlg();

    bool IsFourValue() const { return m_nMode == 3 || m_nMode == 4; }
    CScheduleGridCtrl& Grid() { return m_grid; }
    CTextImageButton& Button(int i) { return m_btn[std::size_t(i)]; }
    static platform::Rect Cell(int day, int hour);

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    void OnCommand(int id, int code) override;
    void OnDestroy() override;

private:
    void LoadSchedule();
    void ChooseValue(int value);

    int m_nMode = 0;
    CScheduleGridCtrl m_grid;
    std::array<CSkinLabel, 7> m_lblDay;
    std::array<CTextImageButton, 4> m_btn;
};
