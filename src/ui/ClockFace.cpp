/*
 * Turns a time into what a clock draws: seconds or the PC's local time into fields, fields into
 * one frame per digit for the 12- or 24-hour clock, and digits into glyph rectangles at the fixed
 * places of the live and the playback clock. None of the functions keeps state; the clock thread
 * calls them each tick and compares the lists they return.
 */
#include "ui/ClockFace.h"

#include <algorithm>

namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(std::int64_t z, int* y, int* m, int* d)
{
    // Counts days from 0000-03-01, so a leap day falls at the end of a March-based year; 146097
    // days make one 400-year Gregorian cycle. Example: z = 0 gives era 4, doe 135080, yoe 369, doy
    // 306, mp 10, hence 1970-01-01.
    z += 719468;
    // Rounds the era down for days before 0000-03-01.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp is the month counted from March: 0 March to 11 February.
    const std::int64_t mp = (5 * doy + 2) / 153;
    *d = int(doy - (153 * mp + 2) / 5 + 1);
    *m = int(mp < 10 ? mp + 3 : mp - 9);
    *y = int(yoe + era * 400 + (*m <= 2 ? 1 : 0));
}

platform::Rect Cell(int left, int width, int top, int bottom) { return platform::Rect(left, top, left + width, bottom); }

// The date cells in the order of `dateFormat`: ten frames, dashes included.
bool DateFrames(const ClockDigits& d, int dateFormat, int out[10])
{
    // Frame 10 is the dash on both date strips.
    constexpr int kDash = 10;
    const int y[4] = {d.date[0], d.date[1], d.date[2], d.date[3]};
    const int m[2] = {d.date[4], d.date[5]};
    const int day[2] = {d.date[6], d.date[7]};
    switch (dateFormat) {
    case 0: {
        const int f[10] = {y[0], y[1], y[2], y[3], kDash, m[0], m[1], kDash, day[0], day[1]};
        std::copy(f, f + 10, out);
        return true;
    }
    case 1: {
        const int f[10] = {m[0], m[1], kDash, day[0], day[1], kDash, y[0], y[1], y[2], y[3]};
        std::copy(f, f + 10, out);
        return true;
    }
    case 2: {
        const int f[10] = {day[0], day[1], kDash, m[0], m[1], kDash, y[0], y[1], y[2], y[3]};
        std::copy(f, f + 10, out);
        return true;
    }
    default:
        // No date glyphs are added for such a format.
        return false;
    }
}

} // namespace

ClockFields ClockFieldsFromSeconds(std::int64_t seconds)
{
    constexpr std::int64_t kLast = 253402300799; // 9999-12-31 23:59:59
    // Keeps the year at four digits; before 1970 reads 1970-01-01 00:00:00.
    seconds = std::clamp<std::int64_t>(seconds, 0, kLast);
    ClockFields f;
    // seconds is not negative here, so / and % give the day and the time of day directly. Example:
    // 90061 is day 1 (1970-01-02) and 3661 seconds, 01:01:01.
    const std::int64_t days = seconds / 86400;
    const std::int64_t rest = seconds % 86400;
    CivilFromDays(days, &f.year, &f.month, &f.day);
    f.hour = int(rest / 3600);
    f.minute = int(rest / 60 % 60);
    f.second = int(rest % 60);
    return f;
}

ClockFields ClockFieldsLocal(std::time_t now)
{
    std::tm tm{};
    ClockFields f;
    if (!localtime_r(&now, &tm))
        return f;
    f.year = std::clamp(tm.tm_year + 1900, 0, 9999);
    f.month = tm.tm_mon + 1;
    f.day = tm.tm_mday;
    f.hour = tm.tm_hour;
    f.minute = tm.tm_min;
    f.second = std::min(tm.tm_sec, 59); // a leap second shows as :59
    return f;
}

ClockDigits DecodeClockDigits(const ClockFields& f, int hourSystem)
{
    ClockDigits d;
    const int h = f.hour;
    // The 24-hour digits first; the 12-hour clock overwrites the two hour digits.
    const int t[6] = {h / 10, h % 10, f.minute / 10, f.minute % 10, f.second / 10, f.second % 10};
    for (int i = 0; i < 6; ++i)
        d.time[i] = std::uint8_t(t[i]);
    if (hourSystem != 0) {
        d.marker = kClockBlank;
    } else {
        d.marker = h < 12 ? kClockAm : kClockPm;
        // Example: hour 0 shows 12 AM (digits 1, 2), hour 12 shows 12 PM, hour 13 shows 1 PM with
        // a blank tens digit.
        int shown = h % 12;
        if (shown == 0)
            shown = 12;
        d.time[0] = shown >= 10 ? 1 : kClockBlank;
        d.time[1] = std::uint8_t(shown % 10);
    }
    // Taking each year digit modulo 10 keeps four digits for any year up to 9999.
    const int date[8] = {f.year / 1000 % 10, f.year / 100 % 10, f.year / 10 % 10, f.year % 10,
                         f.month / 10,       f.month % 10,      f.day / 10,       f.day % 10};
    for (int i = 0; i < 8; ++i)
        d.date[i] = std::uint8_t(date[i]);
    return d;
}

std::vector<ClockGlyph> LiveClockGlyphs(const ClockDigits& d, int dateFormat)
{
    std::vector<ClockGlyph> g;
    constexpr int kTop = 643, kBottom = 661, kWidth = 13, kColon = 12;
    // Nine cells of 13 pixels from x 66: mark, two hour digits, colon, minutes, colon, seconds;
    // they end at x 183.
    const int frames[9] = {d.marker,  d.time[0], d.time[1], kColon,   d.time[2],
                           d.time[3], kColon,    d.time[4], d.time[5]};
    for (int i = 0; i < 9; ++i)
        g.push_back({CLOCK_TIME_LARGE, frames[i], Cell(66 + kWidth * i, kWidth, kTop, kBottom)});
    int date[10];
    if (DateFrames(d, dateFormat, date))
        for (int i = 0; i < 10; ++i)
            g.push_back({CLOCK_DATE_LARGE, date[i], Cell(111 + 7 * i, 7, 663, 674)});
    return g;
}

std::vector<ClockGlyph> PlaybackClockGlyphs(const ClockDigits& d, int hourSystem, int dateFormat)
{
    std::vector<ClockGlyph> g;
    constexpr int kTop = 632, kBottom = 641, kColon = 10, kSmallBlank = 11;
    // The small mark strip has its own frames (0 AM, 1 PM, 2 blank), so the marker's large-strip
    // frames are mapped onto them.
    const int mark = hourSystem != 0 ? 2 : d.marker == kClockPm ? 1 : 0;
    g.push_back({CLOCK_MARK_SMALL, mark, platform::Rect(518, kTop, 536, kBottom)});
    // kClockBlank is the large strip's blank frame; the small time strip's blank is frame 11.
    const int hourTens = d.time[0] == kClockBlank ? kSmallBlank : d.time[0];
    const int frames[8] = {hourTens, d.time[1], kColon, d.time[2], d.time[3], kColon, d.time[4], d.time[5]};
    // The colons stand one pixel left of the 7-pixel step.
    static const int kLefts[8] = {538, 545, 551, 557, 564, 570, 576, 583};
    for (int i = 0; i < 8; ++i)
        g.push_back({CLOCK_TIME_SMALL, frames[i], Cell(kLefts[i], 7, kTop, kBottom)});
    int date[10];
    if (DateFrames(d, dateFormat, date)) {
        // Dashes stand at cells 4 and 7 for year first and at 2 and 5 otherwise; the step into and
        // out of each dash is 6 pixels instead of 7, so both tables end at x 659.
        static const int kYearFirst[10] = {600, 607, 614, 621, 627, 633, 640, 646, 652, 659};
        static const int kYearLast[10] = {600, 607, 613, 619, 626, 632, 638, 645, 652, 659};
        const int* lefts = dateFormat == 0 ? kYearFirst : kYearLast;
        for (int i = 0; i < 10; ++i)
            g.push_back({CLOCK_DATE_SMALL, date[i], Cell(lefts[i], 7, kTop, kBottom)});
    }
    return g;
}

std::vector<ClockGlyph> ClockGlyphs(std::uint8_t mode, const ClockFields& f, int hourSystem, int dateFormat)
{
    const ClockDigits d = DecodeClockDigits(f, hourSystem);
    // The same decode and layout as CClockDisplay::Publish.
    return mode == CLOCK_LIVE ? LiveClockGlyphs(d, dateFormat) : PlaybackClockGlyphs(d, hourSystem, dateFormat);
}

platform::Rect ClockGlyphBounds(const std::vector<ClockGlyph>& glyphs)
{
    if (glyphs.empty())
        return platform::Rect();
    // Seeded from the first glyph so the default rectangle's origin takes no part in the bounds.
    platform::Rect r = glyphs.front().rc;
    for (const ClockGlyph& g : glyphs) {
        r.left = std::min(r.left, g.rc.left);
        r.top = std::min(r.top, g.rc.top);
        r.right = std::max(r.right, g.rc.right);
        r.bottom = std::max(r.bottom, g.rc.bottom);
    }
    return r;
}
