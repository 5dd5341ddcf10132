#pragma once
// Recorder times are unsigned 32-bit seconds since 1970 of the recorder's wall
// clock, read as if they were universal time. These helpers turn them into date
// fields and back with exact UTC calendar arithmetic, so the PC's own time zone
// and its daylight-saving gaps never shift a recorder's time.
#include <cstdint>
#include <ctime>
#include <string>

// year (full), month 0-11, day of the month 0-30, hour, minute, second.
struct DvrDateTime {
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
};

// The fields of `seconds` read as universal time. A negative value gives all fields zero.
void GetTime_tToUsertime(std::int32_t seconds, DvrDateTime* out);

// The inverse: the fields read as universal time, as seconds since 1970. Fields out of
// their range carry over (month 12 is January of the next year, day 31 of a 30-day
// month the first of the next) as the C library's calendar conversion does. The
// result is the low 32 bits of the count, the width the recorder and the files use.
std::uint32_t UsertimeToTime_t(const DvrDateTime* in);
// The same count without the 32-bit cut.
std::int64_t DvrDateTimeToSeconds(const DvrDateTime& in);

// The PC's standard-time offset from universal time (local minus universal, without
// the daylight-saving hour), split so that all three parts carry the offset's sign.
struct UtcOffset {
    std::int32_t h = 0;
    std::int32_t m = 0;
    std::int32_t s = 0;
    std::int32_t Seconds() const { return h * 3600 + m * 60 + s; }
};
UtcOffset MeasureStandardUtcOffset(std::time_t now);

// The PC's local wall-clock reading at `now` (daylight-saving hour included)
// counted as if it were universal time: the time written into the local event log.
std::uint32_t LocalWallClockSeconds(std::time_t now);

// Date texts in the order of the DateFormat setting: 0 year-month-day,
// 1 month-day-year, 2 day-month-year, each part separated by `separator`
// ("%04d" year, "%02d" month and day counted from 1). Any other format gives "".
std::string FormatDvrDate(const DvrDateTime& t, int dateFormat, const char* separator = "-");
// Date, `gap`, then "%02d:%02d:%02d". Any other format gives "".
std::string FormatDvrDateTime(const DvrDateTime& t, int dateFormat, const char* separator = "-",
                              const char* gap = " ");
// A recorder time (seconds since 1970 read as universal time; negative as a
// signed count reads as 0) as the date, `gap` and the time.
std::string FormatRecorderTime(std::uint32_t time, int dateFormat, const char* gap = " ");
// A snapshot's caption: the picture's time as the date, two spaces and the time.
std::string FormatSnapshotCaption(std::uint32_t time, int dateFormat);
