#pragma once
// Calendar arithmetic of the System pages: month lengths, weekdays, the
// "n-th weekday of a month" rules of daylight saving, and the PC's local time.
// Months are 0-11, weekdays 0 (Sunday) to 6, weeks 0-3 (first to fourth) and
// 4 (last). Every function refuses fields outside their range instead of
// indexing a table with them.
#include <ctime>

namespace setupcal {

// Gregorian leap years (every fourth year between 1901 and 2099).
bool IsLeapYear(int year);
// The length of a month (0-11); 0 for another month.
int DaysInMonth(int year, int month);
// The weekday (0 Sunday) of a day of the month (1-31).
int Weekday(int year, int month, int day);
// The day of the month (1-31) of the weekday of the week rule; 0 when a field is out of range.
int DayFromWeekRule(int year, int month, int week, int weekday);
// The week rule (week 0-4, weekday) of a day (0-based) of a month; false
// when the month or the day is out of range. The 4th week of a month whose
// next same weekday falls beyond its end is the last week.
bool WeekRuleFromDate(int year, int month, int day0, int* week, int* weekday);

// The PC's local calendar year at `t`.
int LocalYear(std::time_t t);
// The PC's local date and time as seconds since 1970 (daylight saving decided
// by the PC's rules); fields out of range carry over as mktime does.
std::time_t LocalToTime(int year, int month, int day, int hour, int minute, int second);

} // namespace setupcal
