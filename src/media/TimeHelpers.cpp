/*
 * Converts between seconds since 1970 and calendar fields by integer day arithmetic on the
 * proleptic Gregorian calendar, so the PC's time zone never enters those conversions.
 * DaysFromCivil and CivilFromDays count years from March, placing the leap day at a year's end,
 * and FloorDiv keeps negative values rounding downward. The formatters stack: FormatRecorderTime
 * converts, then FormatDvrDateTime appends the clock to FormatDvrDate's date.
 */
#include "media/TimeHelpers.h"

#include <algorithm>
#include <cstdio>

namespace {

// Rounds toward negative infinity: FloorDiv(-1, 12) is -1 where plain division gives 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Days from 1970-01-01 to the given proleptic Gregorian date (month 1-12, day 1-31).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // January and February count as the end of the previous March-based year.
    y -= m <= 2;
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;                                  // [0, 399]
    // March is month 0 of that year: March 1 gives 0, January 1 gives (1530+2)/5 = 306.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1; // [0, 365]
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;          // [0, 146096]
    // Tracing 1970-01-01: y 1969, era 4, yoe 369, doe 135080; 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    // Months January and February belong to the next calendar year, hence the added one.
    y = yoe + era * 400 + (m <= 2);
}

} // namespace

void GetTime_tToUsertime(std::int32_t seconds, DvrDateTime* out)
{
    if (!out) return;
    if (seconds < 0) {
        *out = DvrDateTime{};
        return;
    }
    // Seconds are non-negative here, so truncating division is already floor division.
    const std::int64_t days = seconds / 86400;
    const std::int64_t rest = seconds % 86400;
    std::int64_t y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    out->year = static_cast<std::int32_t>(y);
    // Month and day are stored from 0: 86400 seconds gives 1970, month 0, day 1.
    out->month = static_cast<std::int32_t>(m) - 1;
    out->day = static_cast<std::int32_t>(d) - 1;
    out->hour = static_cast<std::int32_t>(rest / 3600);
    out->minute = static_cast<std::int32_t>(rest % 3600 / 60);
    out->second = static_cast<std::int32_t>(rest % 60);
}

std::int64_t DvrDateTimeToSeconds(const DvrDateTime& in)
{
    // Carry an out-of-range month into the year first; days, hours, minutes and
    // seconds then carry by plain addition.
    const std::int64_t year = std::int64_t(in.year) + FloorDiv(in.month, 12);
    // Month 12 becomes month 0 of the next year; month -1 becomes month 11 of the previous one.
    const std::int64_t month = in.month - FloorDiv(in.month, 12) * 12; // 0-11
    // Day is added past the first of the month, so day index 30 of a 30-day month lands on the
    // next month's first.
    const std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(month + 1), 1) + in.day;
    return days * 86400 + std::int64_t(in.hour) * 3600 + std::int64_t(in.minute) * 60 + in.second;
}

std::uint32_t UsertimeToTime_t(const DvrDateTime* in)
{
    if (!in) return 0;
    return static_cast<std::uint32_t>(DvrDateTimeToSeconds(*in));
}

UtcOffset MeasureStandardUtcOffset(std::time_t now)
{
    // Both broken-down forms go back through the local-time conversion: the universal
    // fields carry no daylight mark, so the difference is the standard-time offset alone.
    std::tm utc{}, local{};
    gmtime_r(&now, &utc);
    localtime_r(&now, &local);
    utc.tm_isdst = 0;
    const std::time_t a = mktime(&local);
    const std::time_t b = mktime(&utc);
    UtcOffset off;
    // When either conversion fails, the offset stays all zero.
    if (a == static_cast<std::time_t>(-1) || b == static_cast<std::time_t>(-1)) return off;
    const std::int64_t d = static_cast<std::int64_t>(a) - static_cast<std::int64_t>(b);
    // Truncating division gives every part the offset's sign: -19800 seconds gives -5 hours, -30
    // minutes and 0 seconds.
    off.h = static_cast<std::int32_t>(d / 3600);
    off.m = static_cast<std::int32_t>((d % 3600) / 60);
    off.s = static_cast<std::int32_t>(d % 60);
    return off;
}

std::uint32_t LocalWallClockSeconds(std::time_t now)
{
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff includes any daylight-saving hour in force at `now`.
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(now) + local.tm_gmtoff);
}

std::string FormatDvrDate(const DvrDateTime& t, int dateFormat, const char* separator)
{
    if (!separator) separator = "";
    char buf[96];
    const int y = t.year, m = t.month + 1, d = t.day + 1;
    switch (dateFormat) {
    case 0: std::snprintf(buf, sizeof buf, "%04d%s%02d%s%02d", y, separator, m, separator, d); break;
    case 1: std::snprintf(buf, sizeof buf, "%02d%s%02d%s%04d", m, separator, d, separator, y); break;
    case 2: std::snprintf(buf, sizeof buf, "%02d%s%02d%s%04d", d, separator, m, separator, y); break;
    // Unknown formats give an empty text, which FormatDvrDateTime passes on without adding the
    // clock.
    default: return std::string();
    }
    return buf;
}

std::string FormatDvrDateTime(const DvrDateTime& t, int dateFormat, const char* separator, const char* gap)
{
    std::string date = FormatDvrDate(t, dateFormat, separator);
    if (date.empty()) return date;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return date + (gap ? gap : "") + buf;
}

std::string FormatRecorderTime(std::uint32_t time, int dateFormat, const char* gap)
{
    DvrDateTime t;
    // Times of 2^31 and above turn negative as int32 and are clamped, so they print as 1970-01-01
    // 00:00:00.
    GetTime_tToUsertime(std::max<std::int32_t>(std::int32_t(time), 0), &t);
    return FormatDvrDateTime(t, dateFormat, "-", gap);
}

std::string FormatSnapshotCaption(std::uint32_t time, int dateFormat) { return FormatRecorderTime(time, dateFormat, "  "); }
