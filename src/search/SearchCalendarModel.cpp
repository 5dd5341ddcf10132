/*
 * Keeps the calendar's state over the year records, with no windows involved. Start tries years
 * through FindCalendarStart. For each year tried, its callback sets m_nYear and calls
 * FindLastMonthWithData, which fills the month buttons and returns the last month with recordings.
 * ShowDays then places the day buttons of the chosen month in a seven-column grid and marks those
 * with recordings. SelectMonth, PickYear and PressDay change this state in answer to input and
 * report whether anything changed.
 */
#include "search/SearchCalendarModel.h"

SearchCalendarModel::SearchCalendarModel(std::vector<MonthInfoRecord> records) : m_records(std::move(records)) {}

std::string SearchCalendarModel::YearText(int index)
{
    // An index out of range gives an empty string, so callers can test the text. Index 0 gives
    // kCalendarFirstYear.
    if (index < 0 || index >= kYearTexts)
        return std::string();
    return std::to_string(kCalendarFirstYear + index);
}

void SearchCalendarModel::GetMonthStart(int year, int month, int* firstWeekday, int* dayCount)
{
    const MonthLayout l = GetMonthLayout(year, month);
    *firstWeekday = l.firstColumn;
    *dayCount = l.days;
}

const MonthInfoRecord* SearchCalendarModel::FirstRecordOf(int year) const
{
    // Only the first record of a year is returned; later records of the same year are not looked
    // at here.
    for (const MonthInfoRecord& r : m_records)
        if (r.Year() == std::uint32_t(year))
            return &r;
    return nullptr;
}

int SearchCalendarModel::FindLastMonthWithData()
{
    for (const MonthInfoRecord& r : m_records) {
        if (r.Year() != std::uint32_t(m_nYear))
            continue;
        int last = -1;
        for (int m = 0; m < kMonths; ++m) {
            const int days = DaysInMonth(m_nYear, m);
            bool any = false;
            // The scan of a month stops at its first day with recordings.
            for (int d = 0; d < days && !any; ++d)
                any = r.HasRecordings(m, d);
            // Every record of the year rewrites all twelve buttons. If no record has recordings,
            // the buttons end as the last record of that year left them.
            m_months[std::size_t(m)] = any ? MonthButton{true, STATE_NORMAL} : MonthButton{false, STATE_DISABLED};
            if (any)
                last = m;
        }
        // Returns as soon as a record of the year holds any recordings.
        if (last >= 0)
            return last;
    }
    return -1;
}

void SearchCalendarModel::ShowDays()
{
    int first = 0, count = 0;
    GetMonthStart(m_nYear, m_nMonth, &first, &count);
    const MonthInfoRecord* r = FirstRecordOf(m_nYear);
    for (int j = 0; j < kDayButtons; ++j) {
        DayButton& b = m_days[std::size_t(j)];
        b = DayButton{};
        if (j >= count)
            continue;
        // Days are numbered from the weekday of the 1st. For example, if the 1st falls in column
        // 3, day index 4 sits in cell 7, at x = 4, y = 137.
        const int cell = first + j;
        b.shown = true;
        b.x = 4 + 57 * (cell % 7);
        b.y = 107 + 30 * (cell / 7);
        b.hasData = r != nullptr && r->HasRecordings(m_nMonth, j);
        // A day with recordings is drawn in the selected state; other days are drawn normal.
        b.state = b.hasData ? STATE_SELECTED : STATE_NORMAL;
    }
}

bool SearchCalendarModel::Start(int currentYear)
{
    // A PC clock outside the list starts at its nearer end, so the walk
    // below ends and the year label always has a text.
    const CalendarStart start = FindCalendarStart(currentYear, [this](int year) {
        m_nYear = year;
        return FindLastMonthWithData();
    });
    // The callback moved m_nYear to each year it tried, so it is set again from the result.
    m_nYear = start.year;
    m_nYearIndex = m_nYear - kCalendarFirstYear;
    // When no year has recordings, every button goes back to its default and the month index is
    // left as it was.
    if (start.month < 0) {
        for (MonthButton& b : m_months)
            b = MonthButton{};
        for (DayButton& d : m_days)
            d = DayButton{};
        return false;
    }
    m_nMonth = start.month;
    m_months[std::size_t(m_nMonth)].state = STATE_SELECTED;
    ShowDays();
    return true;
}

bool SearchCalendarModel::SelectMonth(int month)
{
    if (month < 0 || month >= kMonths || month == m_nMonth || !m_months[std::size_t(month)].hasData)
        return false;
    for (int m = 0; m < kMonths; ++m) {
        MonthButton& b = m_months[std::size_t(m)];
        b.state = !b.hasData ? STATE_DISABLED : m == month ? STATE_SELECTED : STATE_NORMAL;
    }
    m_nMonth = month;
    ShowDays();
    return true;
}

bool SearchCalendarModel::PickYear(int index)
{
    if (index < 0 || index >= kYearTexts || index == m_nYearIndex)
        return false;
    m_nYearIndex = index;
    m_nYear = kCalendarFirstYear + index;
    const int month = FindLastMonthWithData();
    // With no recordings in the year, January is laid out with every button reset, because a year
    // with no record at all leaves the buttons of the year before.
    if (month < 0) {
        m_nMonth = 0;
        for (MonthButton& b : m_months)
            b = MonthButton{};
    } else {
        m_nMonth = month;
        m_months[std::size_t(m_nMonth)].state = STATE_SELECTED;
    }
    ShowDays();
    return true;
}

bool SearchCalendarModel::PressDay(int day, DayRequest* request)
{
    // Out-of-range indexes are refused without storing the day.
    if (day < 0 || day >= kDayButtons)
        return false;
    // The day is stored even when it has no recordings, so Day() follows the last valid press.
    m_nDay = day;
    const DayButton& b = m_days[std::size_t(day)];
    if (!b.shown || !b.hasData)
        return false;
    request->year = std::uint32_t(m_nYear);
    // The request is 1-based. For example, month index 2 and day index 14 are sent as month 3, day
    // 15.
    request->month = std::uint8_t(m_nMonth + 1);
    request->day = std::uint8_t(day + 1);
    return true;
}
