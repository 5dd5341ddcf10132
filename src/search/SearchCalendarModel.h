#pragma once
// What the remote calendar page shows, as plain state: the year and month
// shown, the day last pressed, which month buttons have recordings and in
// which state they are drawn, and where the day buttons go. Built from the
// year records of the last month answer (MonthInfoRecord, one per year).
//
// The page covers 2000 to 2037 (38 year texts). The start looks back from
// the PC's year, clamped into that range, to the latest year with recordings,
// trying each year once.
//
// Threads: the UI thread of the remote search window.
#include "media/Calendar.h"
#include "net/SearchRecords.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class SearchCalendarModel {
public:
    static constexpr int kMonths = 12;
    static constexpr int kDayButtons = 31;
    static constexpr int kYearTexts = kCalendarYears;
    // Image-button states the buttons are drawn in.
    enum ButtonState { STATE_NORMAL = 0, STATE_SELECTED = 1, STATE_DISABLED = 3 };

    struct MonthButton {
        bool hasData = false;
        int state = STATE_DISABLED;
    };
    struct DayButton {
        bool shown = false;
        int x = 0, y = 0; // top-left in the page, 52 x 25
        bool hasData = false;
        int state = STATE_NORMAL;
    };
    static constexpr int kDayWidth = 52, kDayHeight = 25;

    explicit SearchCalendarModel(std::vector<MonthInfoRecord> records = {});

    // The year texts of the year list ("%d", 2000 to 2037).
    static std::string YearText(int index);
    // The weekday of the 1st (0 Sunday .. 6 Saturday) and the days of month m (0-11).
    static void GetMonthStart(int year, int month, int* firstWeekday, int* dayCount);

    // Opens on the last month with recordings of the latest year with
    // recordings, looking back from `currentYear`. False when no year holds
    // any: every month button stays disabled and no day is shown.
    bool Start(int currentYear);
    // For Year(): sets the month buttons from the first record of that year
    // that has any recordings and returns its last month with recordings;
    // -1 when none (records of that year clear every button; without any
    // record of the year the buttons stay as they are).
    int FindLastMonthWithData();
    // The day buttons of Year() and Month(): place, caption day, recordings.
    void ShowDays();

    // A month button pressed: false (nothing changes) for the month shown or
    // a month without recordings.
    bool SelectMonth(int month);
    // A year picked from the year list (index into the year texts): false
    // when it is the year shown or outside the list.
    bool PickYear(int index);
    // A day button pressed: the day is kept; true when it has recordings, and
    // then `request` is the day to ask about.
    bool PressDay(int day, DayRequest* request);

    int Year() const { return m_nYear; }
    int Month() const { return m_nMonth; }
    int Day() const { return m_nDay; }
    int YearIndex() const { return m_nYearIndex; }
    const MonthButton& MonthAt(int m) const { return m_months[std::size_t(m)]; }
    const DayButton& DayAt(int d) const { return m_days[std::size_t(d)]; }

private:
    const MonthInfoRecord* FirstRecordOf(int year) const;

    std::vector<MonthInfoRecord> m_records;
    int m_nYear = kCalendarFirstYear;
    int m_nMonth = 0;
    int m_nDay = 0;
    int m_nYearIndex = 0;
    std::array<MonthButton, kMonths> m_months{};
    std::array<DayButton, kDayButtons> m_days{};
};
