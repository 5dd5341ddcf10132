#pragma once
// What a clock shows, as pure functions: a time broken into fields, the digit
// glyphs of the 12- or 24-hour clock, and the glyph list of the live clock
// (large, bottom left of the main window) or the playback clock (small, one
// line below the video area), each glyph a frame of a glyph strip drawn
// unstretched into a rectangle of the main window's client area.
#include "platform/Types.h"

#include <cstdint>
#include <ctime>
#include <vector>

// Glyph strips (resource ids) and their frames.
enum ClockStrip : unsigned {
    CLOCK_DATE_LARGE = 1590, // 7 x 11: digits 0-9, 10 dash
    CLOCK_TIME_LARGE = 1591, // 13 x 18: digits, 10 AM, 11 PM, 12 colon, 13 blank
    CLOCK_DATE_SMALL = 1592, // 7 x 9: digits, 10 dash
    CLOCK_TIME_SMALL = 1593, // 7 x 9: digits, 10 colon, 11 blank
    CLOCK_MARK_SMALL = 1594, // 18 x 9: 0 AM, 1 PM, 2 blank
};

enum ClockMode : std::uint8_t { CLOCK_LIVE = 0, CLOCK_PLAYBACK = 1 };

// Frames of the digits decoded from a time.
constexpr std::uint8_t kClockAm = 10;
constexpr std::uint8_t kClockPm = 11;
constexpr std::uint8_t kClockBlank = 13; // hour tens of 1-9 o'clock; the mark of the 24-hour clock

struct ClockFields {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

struct ClockDigits {
    std::uint8_t time[6] = {}; // hour tens, units, minute tens, units, second tens, units
    std::uint8_t marker = kClockBlank;
    std::uint8_t date[8] = {}; // the year's four digits, the month's two, the day's two
};

struct ClockGlyph {
    unsigned strip = 0;
    int frame = 0;
    platform::Rect rc;
    bool operator==(const ClockGlyph&) const = default;
};

// Seconds since 1970 as universal time (no zone, no daylight saving); a
// negative time is 1970-01-01 00:00:00, and times beyond 9999 stop there.
ClockFields ClockFieldsFromSeconds(std::int64_t seconds);
// The PC's local time.
ClockFields ClockFieldsLocal(std::time_t now);

// HourSystem 0: 12-hour clock with an AM/PM mark; any other value: 24-hour.
ClockDigits DecodeClockDigits(const ClockFields& f, int hourSystem);

// DateFormat 0 year-month-day, 1 month-day-year, 2 day-month-year, any other
// value: no date.
std::vector<ClockGlyph> LiveClockGlyphs(const ClockDigits& d, int dateFormat);
std::vector<ClockGlyph> PlaybackClockGlyphs(const ClockDigits& d, int hourSystem, int dateFormat);
// The glyphs of a clock of `mode` showing `f`.
std::vector<ClockGlyph> ClockGlyphs(std::uint8_t mode, const ClockFields& f, int hourSystem, int dateFormat);
// The smallest rectangle holding every glyph (empty list: an empty rectangle).
platform::Rect ClockGlyphBounds(const std::vector<ClockGlyph>& glyphs);
