/*
 * Converts civil dates to weekdays and to and from the "n-th weekday of a month" rules, using a
 * count of days from 1970-01-01. The rule functions check month, week, weekday and day ranges
 * before doing any arithmetic. The local-time pair goes through localtime_r and mktime.
 */
#include "setup/system/SetupCalendar.h"

namespace setupcal {

namespace {

// Days from 1970-01-01 to a civil date (month 1-12).
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    // Years count from March so the leap day ends the year: January 2000 becomes year 1999.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Example 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 × 146097 + 135080 −
    // 719468 = 0.
    return era * 146097 + (long long)doe - 719468;
}

int Mod7(int v)
{
    return ((v % 7) + 7) % 7;
}

} // namespace

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 0 || month > 11)
        return 0;
    return month == 1 && IsLeapYear(year) ? 29 : kDays[month];
}

// Day 0 gives (0 + 11) % 7 = 4, Thursday; the +11 also lifts a negative remainder (down to -6)
// above zero.
int Weekday(int year, int month, int day)
{
    // 1970-01-01 was a Thursday.
    return int(((DaysFromCivil(year, unsigned(month + 1), unsigned(day)) % 7) + 11) % 7);
}

int DayFromWeekRule(int year, int month, int week, int weekday)
{
    const int length = DaysInMonth(year, month);
    if (length == 0 || week < 0 || week > 4 || weekday < 0 || weekday > 6)
        return 0;
    if (week < 4)
        return 1 + 7 * week + Mod7(weekday - Weekday(year, month, 1));
    return length - Mod7(Weekday(year, month, length) - weekday);
}

bool WeekRuleFromDate(int year, int month, int day0, int* week, int* weekday)
{
    const int length = DaysInMonth(year, month);
    if (length == 0 || day0 < 0 || day0 >= length)
        return false;
    int w = day0 / 7;
    if (w > 4)
        w = 4;
    // In a February of 28 days, day0 21 falls in week 3, but 21 + 7 reaches 28, so it becomes the
    // last week.
    if (w == 3 && day0 + 7 >= length)
        w = 4;
    if (week)
        *week = w;
    if (weekday)
        *weekday = Mod7(Weekday(year, month, 1) + day0);
    return true;
}

int LocalYear(std::time_t t)
{
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return 1970;
    return tm.tm_year + 1900;
}

std::time_t LocalToTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

} // namespace setupcal
