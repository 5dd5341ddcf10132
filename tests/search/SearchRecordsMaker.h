#pragma once
// Search records for the remote search page tests: year records with chosen
// recorded days, span and event records, and times given as calendar fields.
#include "media/TimeHelpers.h"
#include "net/SearchRecords.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace searchrec {

// Seconds since 1970 of a date and time (month and day counted from 1).
inline std::uint32_t At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    DvrDateTime t{year, month - 1, day - 1, hour, minute, second};
    return UsertimeToTime_t(&t);
}

// A year record with recordings on the given (month 1-12, day 1-31) days.
inline MonthInfoRecord Year(int year, std::initializer_list<std::pair<int, int>> days = {})
{
    MonthInfoRecord r;
    std::memset(r.bytes, 0, sizeof r.bytes);
    r.SetYear(std::uint32_t(year));
    for (auto [m, d] : days)
        r.SetDayFlag(m - 1, d - 1, 1);
    return r;
}

inline DaySpanRecord Span(std::uint32_t mask, std::uint8_t kind, std::uint32_t start, std::uint32_t end)
{
    DaySpanRecord r;
    std::memset(r.bytes, 0, sizeof r.bytes);
    r.SetChannelMask(mask);
    r.SetKind(kind);
    r.SetStart(start);
    r.SetEnd(end);
    return r;
}

} // namespace searchrec
