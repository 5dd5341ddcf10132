/*
 * Month lengths follow the Gregorian leap-year rule, and a month's first weekday column is counted
 * as days since a Sunday; a month outside 0 to 11 gets 0 days, or the default layout.
 */
#include "media/Calendar.h"

namespace {

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

} // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month)
{
    if (month < 0 || month > 11)
        return 0;
    return month == 1 && IsLeapYear(year) ? 29 : kMonthDays[month];
}

int ClampCalendarYear(int year)
{
    return year < kCalendarFirstYear ? kCalendarFirstYear : year > kCalendarLastYear ? kCalendarLastYear : year;
}

MonthLayout GetMonthLayout(int year, int month)
{
    MonthLayout l;
    if (month < 0 || month > 11)
        return l;
    int before = 0;
    for (int m = 0; m < month; ++m)
        before += DaysInMonth(year, m);
    // Days since a Sunday of year 1 of the Gregorian calendar.
    const long y = year;
    // For January 2000: 730000 + 499 - 19 + 4 - 364 = 730120, and 730120 % 7 = 6, so the 1st falls
    // in the Saturday column.
    const long days = 365 * y + (y - 1) / 4 - (y - 1) / 100 + (y - 1) / 400 - 364 + before;
    l.firstColumn = static_cast<int>(((days % 7) + 7) % 7);
    l.days = DaysInMonth(year, month);
    return l;
}
