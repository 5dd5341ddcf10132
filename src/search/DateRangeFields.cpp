/*
 * Keeps a start and optional end date-time as the remote search date fields show them, and decides
 * which picks are kept. Dates hold a zero-based month and day. Each pick is applied to the dates
 * first, then checked through Accept against a snapshot taken before it, and rolled back if the
 * start no longer lies strictly before the end. PartAt maps the three field positions to year,
 * month or day under the date format, and the text, list and pick methods all go through it and
 * DateField.
 */
#include "search/DateRangeFields.h"

#include "media/Calendar.h"

#include <cstdio>

namespace {

// Formats one integer with a printf pattern into a 32-byte buffer, which holds any int under the
// patterns used here.
std::string Number(const char* format, int value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Uses the reentrant localtime_r, so no shared static tm is touched.
std::tm LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm;
}

// Converts to seconds as local wall-clock time. The zero-based day and month are shifted into tm's
// one-based day and zero-based month. mktime normalises a day past the month's end, so index 30 of
// February 2015 (tm_mday 31) reads as 3 March 2015.
std::time_t LocalSeconds(const DvrDateTime& t)
{
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month;
    tm.tm_mday = t.day + 1;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    tm.tm_isdst = -1; // the conversion decides daylight saving
    return std::mktime(&tm);
}

// Pulls a day beyond its month back to the month's last day.
void ClampDay(DvrDateTime& t)
{
    // The zero-based index of the month's last day; a negative day is left untouched.
    const int last = DaysInMonth(t.year, t.month) - 1;
    if (t.day > last)
        t.day = last;
}

} // namespace

// The end starts at index 11, day index 30 of the last calendar year, which is 31 December at
// 23:59:59.
DateRangeFields::DateRangeFields(bool hasEnd, int dateFormat, const std::tm& today)
    : m_bHasEnd(hasEnd), m_nDateFormat(dateFormat)
{
    DvrDateTime& start = m_dates[0];
    // The lists only hold 2000 to 2037; a PC clock outside them starts at the nearer end.
    start.year = ClampCalendarYear(today.tm_year + 1900);
    start.month = today.tm_mon;
    // tm_mday is one-based and the stored day is zero-based.
    start.day = today.tm_mday - 1;
    ClampDay(start);
    m_dates[1] = DvrDateTime{kCalendarLastYear, 11, 30, 23, 59, 59};
}

DateRangeFields::DateRangeFields(bool hasEnd, int dateFormat) : DateRangeFields(hasEnd, dateFormat, LocalNow()) {}

std::string DateRangeFields::YearText(int index)
{
    // Index 0 is the first calendar year; an index outside the list gives an empty string.
    return index >= 0 && index < kYears ? Number("%04d", kCalendarFirstYear + index) : std::string();
}

std::string DateRangeFields::MonthText(int index)
{
    return index >= 0 && index < kMonths ? Number("%02d", index + 1) : std::string();
}

std::string DateRangeFields::DayText(int index)
{
    return index >= 0 && index < kDays ? Number("%02d", index + 1) : std::string();
}

DateRangeFields::Part DateRangeFields::PartAt(int position) const
{
    static constexpr Part kOrder[3][3] = {
        {Part::Year, Part::Month, Part::Day}, // 0: year, month, day
        {Part::Month, Part::Day, Part::Year}, // 1: month, day, year
        {Part::Day, Part::Month, Part::Year}, // 2: day, month, year
    };
    // An unknown format falls back to year, month, day, and an out-of-range position falls back to
    // position 0. For example, format 2 at position 0 shows the day.
    const int format = m_nDateFormat >= 0 && m_nDateFormat < 3 ? m_nDateFormat : 0;
    return kOrder[format][position < 0 || position > 2 ? 0 : position];
}

bool DateRangeFields::DateField(int field, int* which, int* position)
{
    // Each date field id range covers three consecutive ids, so the offset from the first id is
    // the position 0..2.
    if (field >= FIELD_START_DATE1 && field <= FIELD_START_DATE3) {
        *which = START;
        *position = field - FIELD_START_DATE1;
        return true;
    }
    if (field >= FIELD_END_DATE1 && field <= FIELD_END_DATE3) {
        *which = END;
        *position = field - FIELD_END_DATE1;
        return true;
    }
    return false;
}

int DateRangeFields::FieldOf(int which, Part part) const
{
    const int base = which == END ? FIELD_END_DATE1 : FIELD_START_DATE1;
    // Every row of kOrder holds each part exactly once, so this loop always finds the part.
    for (int p = 0; p < 3; ++p)
        if (PartAt(p) == part)
            return base + p;
    return base;
}

std::string DateRangeFields::FieldText(int field) const
{
    int which = 0, position = 0;
    if (!DateField(field, &which, &position))
        return std::string();
    const DvrDateTime& t = Date(which);
    switch (PartAt(position)) {
    // A year outside the list gives an empty text, so the field shows only the point.
    case Part::Year: return YearText(t.year - kCalendarFirstYear) + ".";
    case Part::Month: return MonthText(t.month) + ".";
    case Part::Day: return DayText(t.day) + ".";
    }
    return std::string();
}

std::string DateRangeFields::TimeText(int which) const
{
    const DvrDateTime& t = Date(which);
    char text[32];
    std::snprintf(text, sizeof text, "%02d : %02d : %02d", t.hour, t.minute, t.second);
    return text;
}

DateRangeFields::Choice DateRangeFields::ListFor(int field) const
{
    Choice c;
    int which = 0, position = 0;
    if (!DateField(field, &which, &position))
        return c;
    switch (PartAt(position)) {
    case Part::Year:
        for (int i = 0; i < kYears; ++i)
            c.texts.push_back(YearText(i));
        c.width = 210;
        c.fourColumns = true;
        break;
    case Part::Month:
        for (int i = 0; i < kMonths; ++i)
            c.texts.push_back(MonthText(i));
        c.width = 50;
        break;
    // The day list follows the month and year currently held, so February 2015 offers 28 entries
    // while January offers 31.
    case Part::Day: {
        const DvrDateTime& t = Date(which);
        const int days = DaysInMonth(t.year, t.month);
        for (int i = 0; i < days; ++i)
            c.texts.push_back(DayText(i));
        c.width = 180;
        c.fourColumns = true;
        break;
    }
    }
    return c;
}

bool DateRangeFields::IsStartBeforeEnd(const DvrDateTime& start, const DvrDateTime& end)
{
    return LocalSeconds(start) < LocalSeconds(end);
}

bool DateRangeFields::IsStartBeforeEnd() const { return IsStartBeforeEnd(m_dates[0], m_dates[1]); }

// Without end fields every pick is kept. Otherwise a pick that breaks the order restores both
// dates from the snapshot and reports false.
bool DateRangeFields::Accept(const DvrDateTime (&before)[2])
{
    if (!m_bHasEnd || IsStartBeforeEnd())
        return true;
    m_dates[0] = before[0];
    m_dates[1] = before[1];
    return false;
}

bool DateRangeFields::SetPickedItem(int field, int index)
{
    int which = 0, position = 0;
    if (!DateField(field, &which, &position))
        return false;
    // A page without end fields ignores picks aimed at the end date.
    if (!m_bHasEnd && which == END)
        return false;
    // The snapshot lets Accept roll the pick back and lets the return value compare against the
    // date as it was.
    const DvrDateTime before[2] = {m_dates[0], m_dates[1]};
    DvrDateTime& t = m_dates[which];
    switch (PartAt(position)) {
    case Part::Year:
        if (index < 0 || index >= kYears)
            return false;
        t.year = kCalendarFirstYear + index;
        break;
    case Part::Month:
        if (index < 0 || index >= kMonths)
            return false;
        t.month = index;
        break;
    case Part::Day:
        if (index < 0 || index >= kDays)
            return false;
        t.day = index;
        break;
    }
    // The order is checked on the date as picked (a day beyond its month
    // reads into the next one), then again once the day is pulled back, so
    // no pick can leave the end at or before the start.
    if (!Accept(before))
        return false;
    // For example, start 31 January 2015 with month February picked: the first check reads 3
    // March, then the day is pulled back to index 27, which is 28 February, and the order is
    // checked again.
    ClampDay(t);
    if (!Accept(before))
        return false;
    // Reports a change only when year, month or day differ after clamping, so re-picking the same
    // value does not redraw.
    return before[which].year != t.year || before[which].month != t.month || before[which].day != t.day;
}

bool DateRangeFields::SetPickedTime(int field, int hour, int minute, int second)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    // Without end fields any id sets the start, which matches the page sending id 0 for its only
    // time field.
    const int which = !m_bHasEnd || field == FIELD_START_TIME ? START : END;
    const DvrDateTime before[2] = {m_dates[0], m_dates[1]};
    DvrDateTime& t = m_dates[which];
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    if (!Accept(before))
        return false;
    return before[which].hour != hour || before[which].minute != minute || before[which].second != second;
}
