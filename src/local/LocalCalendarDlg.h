#pragma once
// CLocalCalendarDlg: the Calendar page of the local search window. It shows
// one year (2000 to 2037) of the downloaded recordings: the year (a click
// opens the year list), twelve month buttons of which only months with data
// can be chosen, and the days of the chosen month in weeks from Sunday, days
// with segments marked. A click on a marked day hands that day's segments
// to a new day page. It reads only the Download folder's index files, anew
// for every year shown.
//
// It opens on the latest month with data of the PC's year (clamped into 2000
// to 2037), else of the nearest earlier year with data, wrapping from 2000 to
// 2037, each year tried once; with none, the no-local-data notice is posted
// and every month stays disabled.
//
// UI thread only.
#include "local/LocalCalendarModel.h"
#include "local/LocalSearchPage.h"

#include <QString>

#include <array>

class CLocalCalendarDlg : public CLocalSearchPage {
    Q_OBJECT
public:
    enum { IDD = 135, IDC_LABEL0 = 790, IDC_YEAR = 799, IDC_MONTH0 = 890, IDC_DAY0 = 840 };

    CLocalCalendarDlg();
    ~CLocalCalendarDlg() override;

    // The year list's choice (the window routes it here).
    void OnYearPicked(int tag, int index);
    void SelectMonth(int month);
    void OnDayClick(int day);
    void OnYearLabel();

    int Year() const { return m_nYear; }
    int Month() const { return m_nMonth; }
    int YearIndex() const { return m_nYearIndex; }
    CCalendarDayButton& MonthButton(int m) { return m_btnMonth[m]; }
    CCalendarDayButton& DayButton(int d) { return m_btnDay[d]; }
    CSkinLabel& YearLabel() { return m_lblText[9]; }
    const LocalYearScan& Scan() const { return m_scan; }

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    void OnCommand(int id, int code) override;
    void OnLButtonDown(unsigned flags, const QPoint& pt) override;

private:
    // Rescans the folder for `year` and enables the months with data;
    // returns the last month with data or -1.
    int ScanYear(int year);
    void ChooseFirstYear(int currentYear);
    void ShowDays(int year, int month);

    CSkinLabel m_lblText[10];
    CCalendarDayButton m_btnMonth[12];
    CCalendarDayButton m_btnDay[31];
    std::array<QString, kCalendarYears> m_szYears;
    int m_nYear = kCalendarFirstYear;
    int m_nMonth = 0;
    int m_nYearIndex = 0;
    LocalYearScan m_scan;
};
