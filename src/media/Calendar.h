#pragma once
// The Gregorian calendar as the calendar pages and date fields lay it out:
// leap years, month lengths, the weekday column a month begins in, and the
// walk back from the current year to the first year that holds recordings.
// The pages cover the years 2000 to 2037 (the recorder's 32-bit clock); a PC
// clock outside them starts the walk at the nearer end.
//
// Month and day indexes count from 0. Pure functions, any thread.

constexpr int kCalendarFirstYear = 2000;
constexpr int kCalendarLastYear = 2037;
constexpr int kCalendarYears = kCalendarLastYear - kCalendarFirstYear + 1;

bool IsLeapYear(int year);
// 31, 28 (29 in a leap year), 31, 30, ... for months 0 to 11; 0 for another month.
int DaysInMonth(int year, int month);
// The year clamped into 2000 .. 2037.
int ClampCalendarYear(int year);

// The weekday column of the 1st (0 Sunday .. 6 Saturday) and the days of a month.
struct MonthLayout {
    int firstColumn = 0;
    int days = 31;
};
MonthLayout GetMonthLayout(int year, int month);

// The first year a calendar shows: the current year, clamped into 2000 ..
// 2037, when `monthWithData(year)` finds data in it; else the nearest earlier
// year with data, stepping back from 2000 to 2037, each year tried once. `month`
// is the month found, or -1 when no year has data (the year is then the
// clamped current year).
struct CalendarStart {
    int year = kCalendarFirstYear;
    int month = -1;
};
template <class MonthFinder>
CalendarStart FindCalendarStart(int currentYear, MonthFinder monthWithData)
{
    const int first = ClampCalendarYear(currentYear);
    for (int i = 0; i < kCalendarYears; ++i) {
        int year = first - i;
        if (year < kCalendarFirstYear)
            year += kCalendarYears;
        const int month = monthWithData(year);
        if (month >= 0)
            return CalendarStart{year, month};
    }
    return CalendarStart{first, -1};
}
