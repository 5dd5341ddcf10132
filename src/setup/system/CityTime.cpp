/*
 * Works out a city's local time from a UTC time. A fixed offset is chosen by city number, then
 * daylight saving is applied from the record's DST bytes. Those bytes give either explicit start
 * and end moments (mode 1) or an index into the host's rule table (mode 2 and up). The result is
 * then formatted as text.
 */
#include "setup/system/CityTime.h"

#include "media/TimeHelpers.h"
#include "setup/system/SetupCalendar.h"
#include "setup/system/SetupDstModel.h"

#include <algorithm>
#include <limits>

namespace citytime {

namespace {

// City 1 has offset 0, city 13 is +12 hours, city 14 is -11 and city 23 is -2.
constexpr int kWholeHourOffsets[23] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, -11, -10, -9, -8, -7, -6, -5, -4, -3, -2};
constexpr int kCity24Offset = 9 * 3600 + 30 * 60;

// Record bytes of the daylight-saving setting, where its page keeps them.
using Dst = DstPageModel;
constexpr int kDstMode = Dst::MODE, kStart = Dst::START, kEnd = Dst::END;
constexpr int kStartMonth = kStart + Dst::MONTH, kStartDay = kStart + Dst::DAY;
constexpr int kStartHour = kStart + Dst::HOUR, kStartMinute = kStart + Dst::MINUTE;
constexpr int kEndMonth = kEnd + Dst::MONTH, kEndDay = kEnd + Dst::DAY;
constexpr int kEndHour = kEnd + Dst::HOUR, kEndMinute = kEnd + Dst::MINUTE;
constexpr int kOffsetHours = Dst::OFFSET_HOURS, kOffsetMinutes = Dst::OFFSET_MINUTES;

// The day here is 1-based, while the record's day bytes are 0-based.
struct Moment {
    int month = 0; // 0-11
    int day = 1;   // 1-31
    int hour = 0;
    int minute = 0;
};

bool Valid(const Moment& m, int year)
{
    return m.month >= 0 && m.month <= 11 && m.day >= 1 && m.day <= setupcal::DaysInMonth(year, m.month) && m.hour >= 0
           && m.hour <= 23 && m.minute >= 0 && m.minute <= 59;
}

std::int64_t Seconds(int year, const Moment& m)
{
    DvrDateTime t;
    t.year = year;
    t.month = m.month;
    // Turns the 1-based day back into the 0-based day that DvrDateTime takes.
    t.day = m.day - 1;
    t.hour = m.hour;
    t.minute = m.minute;
    return DvrDateTimeToSeconds(t);
}

DvrDateTime Fields(std::int64_t t)
{
    // The value is clamped to the range 0 to int32 max before narrowing, so times before 0 read as
    // 0.
    const auto clamped = std::clamp<std::int64_t>(t, 0, std::numeric_limits<std::int32_t>::max());
    DvrDateTime f;
    GetTime_tToUsertime(std::int32_t(clamped), &f);
    return f;
}

// The year's start and end of daylight saving, or nothing.
std::optional<std::pair<Moment, Moment>> Rule(const SetupPageHost& host, int year)
{
    const int mode = host.Byte(kDstMode);
    Moment start, end;
    if (mode == 1) {
        // Adding 1 turns the record's zero-based day into Moment's 1-based day.
        start = {host.Byte(kStartMonth), host.Byte(kStartDay) + 1, host.Byte(kStartHour), host.Byte(kStartMinute)};
        end = {host.Byte(kEndMonth), host.Byte(kEndDay) + 1, host.Byte(kEndHour), host.Byte(kEndMinute)};
    } else if (mode >= 2) {
        const auto rule = host.Facts().DstRule(mode - 2);
        if (!rule)
            return std::nullopt;
        const auto& r = *rule;
        // Each rule has ten entries: month, three values that DayFromWeekRule turns into a day of
        // that year, hour and minute, first for the start and then for the end.
        start = {r[0], setupcal::DayFromWeekRule(year, r[0], r[1], r[2]), r[3], r[4]};
        end = {r[5], setupcal::DayFromWeekRule(year, r[5], r[6], r[7]), r[8], r[9]};
    } else {
        return std::nullopt;
    }
    // An out-of-range month, day, hour or minute in either moment means no daylight saving is
    // applied at all.
    if (!Valid(start, year) || !Valid(end, year))
        return std::nullopt;
    return std::pair(start, end);
}

} // namespace

std::optional<int> UtcOffsetSeconds(int city, bool moreCities)
{
    // City 0, negative cities, and city 24 without moreCities return nothing.
    if (city >= 1 && city <= 23)
        return kWholeHourOffsets[city - 1] * 3600;
    if (city == 24 && moreCities)
        return kCity24Offset;
    return std::nullopt;
}

std::optional<std::int64_t> Compute(int city, std::int64_t utc, const SetupPageHost& host, bool moreCities)
{
    const auto offset = UtcOffsetSeconds(city, moreCities);
    if (!offset)
        return std::nullopt;
    const std::int64_t t = utc + *offset;
    // The year is taken from standard local time, and the DST moments are placed in that same
    // year.
    const int year = Fields(t).year;
    const auto rule = Rule(host, year);
    if (!rule)
        return t;
    const std::int64_t start = Seconds(year, rule->first);
    const std::int64_t end = Seconds(year, rule->second);
    // A start month after the end month: the southern hemisphere's winter-spanning rule.
    const bool southern = rule->first.month > rule->second.month;
    // A start in month 9 and an end in month 2 count as DST before the end and from the start
    // onward. A northern rule counts only the span between start and end.
    const bool dst = southern ? (t < end || t >= start) : (t >= start && t < end);
    if (!dst)
        return t;
    // The offset bytes are added as hours and minutes.
    return t + host.Byte(kOffsetHours) * 3600 + host.Byte(kOffsetMinutes) * 60;
}

std::string Format(std::int64_t cityTime, int dateFormat)
{
    // Any date format other than 1 or 2 is passed as 0.
    return FormatDvrDateTime(Fields(cityTime), dateFormat == 1 || dateFormat == 2 ? dateFormat : 0, "-", "  ");
}

} // namespace citytime
