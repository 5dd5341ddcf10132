/*
 * Checks the conversions between 32-bit second counts and DvrDateTime fields, the carry-over of
 * out-of-range fields, the measured standard and wall-clock offsets, and the date and caption
 * texts. Tests that depend on the local zone pin one with ScopedTimeZone for their own scope. The
 * conversion cases expect the same fields and counts under four different zones, so those
 * conversions must not depend on the local zone.
 */
#include "media/TimeHelpers.h"
#include "support/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Month and day are zero-based: Fields(2015, 2, 4, 13, 5, 9) is 2015-03-05 13:05:09.
DvrDateTime Fields(int y, int mon, int d, int h, int mi, int s) { return DvrDateTime{y, mon, d, h, mi, s}; }

bool Same(const DvrDateTime& a, const DvrDateTime& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second;
}

} // namespace

TEST(TimeHelpers, FieldsAndSecondsAgreeBothWaysInEveryZone)
{
    struct Case { std::int32_t seconds; DvrDateTime fields; };
    // The same expected fields hold in every zone below, including the Central European gap, its
    // repeated hour and the US spring-forward day, where a conversion through local time would
    // give other fields.
    const Case cases[] = {
        {0, Fields(1970, 0, 0, 0, 0, 0)},
        {951782400, Fields(2000, 1, 28, 0, 0, 0)},            // 2000-02-29, leap day of a century year
        {1078099199, Fields(2004, 1, 28, 23, 59, 59)},        // 2004-02-29 23:59:59
        {1236384000 + 13 * 3600 + 5 * 60 + 9, Fields(2009, 2, 6, 13, 5, 9)},
        {1425560709, Fields(2015, 2, 4, 13, 5, 9)},           // 2015-03-05 13:05:09
        {1427590800, Fields(2015, 2, 28, 1, 0, 0)},           // inside the Europe DST gap (02:00-03:00 local)
        {1445734800, Fields(2015, 9, 24, 1, 0, 0)},           // Europe's repeated hour
        {1457852400, Fields(2016, 2, 12, 7, 0, 0)},           // US spring-forward day
        {2114380799, Fields(2036, 11, 30, 23, 59, 59)},
        {2114380800, Fields(2037, 0, 0, 0, 0, 0)},
        {2147483647, Fields(2038, 0, 18, 3, 14, 7)},          // last signed 32-bit second
    };
    // POSIX TZ strings count offsets west-positive: "<+0545>-5:45" is five hours forty-five ahead
    // of UTC, with no daylight time.
    for (const char* tz : {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0", "<+0545>-5:45"}) {
        ScopedTimeZone pin(tz);
        for (const Case& c : cases) {
            DvrDateTime out{};
            // A year of -1 matches no case, so a call that leaves the fields unwritten fails the
            // check.
            out.year = -1;
            GetTime_tToUsertime(c.seconds, &out);
            EXPECT_TRUE(Same(out, c.fields)) << tz << " " << c.seconds << " -> " << out.year << "-" << out.month
                                             << "-" << out.day << " " << out.hour;
            EXPECT_EQ(UsertimeToTime_t(&c.fields), static_cast<std::uint32_t>(c.seconds)) << tz << " " << c.seconds;
        }
    }
}

TEST(TimeHelpers, NegativeSecondsGiveZeroFieldsAndPast2038KeepsThe32BitCount)
{
    // The fields are filled first so that the clearing shows: a negative count gives all-zero
    // fields, not a date before 1970.
    DvrDateTime out = Fields(2015, 1, 1, 1, 1, 1);
    GetTime_tToUsertime(-1, &out);
    EXPECT_TRUE(Same(out, DvrDateTime{}));
    GetTime_tToUsertime(INT32_MIN, &out);
    EXPECT_TRUE(Same(out, DvrDateTime{}));

    // One second past the signed limit gives 2147483648, and 2106-02-07 06:28:15 gives 0xFFFFFFFF,
    // so the unsigned count runs on past 2038.
    const DvrDateTime after = Fields(2038, 0, 18, 3, 14, 8);
    EXPECT_EQ(UsertimeToTime_t(&after), 2147483648u);
    const DvrDateTime late = Fields(2106, 1, 6, 6, 28, 15);
    EXPECT_EQ(UsertimeToTime_t(&late), 0xFFFFFFFFu);
    EXPECT_EQ(DvrDateTimeToSeconds(Fields(1969, 11, 30, 23, 59, 59)), -1);
}

TEST(TimeHelpers, OutOfRangeFieldsCarryOver)
{
    struct Case { DvrDateTime in; DvrDateTime normal; };
    // Each input goes to seconds and back: month 12 rolls into the next January, 29 February 2015
    // becomes 1 March, hour 24 the next day, month -1 the previous December, and second -1 the
    // last second of 2014.
    const Case cases[] = {
        {Fields(2015, 12, 0, 0, 0, 0), Fields(2016, 0, 0, 0, 0, 0)},
        {Fields(2015, 1, 28, 0, 0, 0), Fields(2015, 2, 0, 0, 0, 0)},   // 29 Feb 2015 is 1 March
        {Fields(2016, 1, 28, 0, 0, 0), Fields(2016, 1, 28, 0, 0, 0)},  // 29 Feb 2016 exists
        {Fields(2015, 0, 0, 24, 0, 0), Fields(2015, 0, 1, 0, 0, 0)},
        {Fields(2015, -1, 0, 0, 0, 0), Fields(2014, 11, 0, 0, 0, 0)},
        {Fields(2015, 0, 0, 0, 0, -1), Fields(2014, 11, 30, 23, 59, 59)},
    };
    for (const Case& c : cases) {
        DvrDateTime out{};
        GetTime_tToUsertime(static_cast<std::int32_t>(UsertimeToTime_t(&c.in)), &out);
        EXPECT_TRUE(Same(out, c.normal)) << out.year << "-" << out.month << "-" << out.day;
    }
}

TEST(TimeHelpers, StandardOffsetLeavesOutTheDaylightHour)
{
    struct Case { const char* tz; std::time_t when; int h, m, s; };
    const Case cases[] = {
        {"UTC0", 1436000000, 0, 0, 0},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1421000000, 1, 0, 0},  // January
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1436000000, 1, 0, 0},  // July, daylight time
        {"EST5EDT,M3.2.0,M11.1.0", 1436000000, -5, 0, 0},
        {"<-0330>3:30", 1436000000, -3, -30, 0},
        {"<+0545>-5:45", 1436000000, 5, 45, 0},
    };
    for (const Case& c : cases) {
        ScopedTimeZone pin(c.tz);
        // The offset leaves out daylight time, so Central Europe gives +1:00 in July too; west of
        // UTC both hours and minutes are negative, as -3 and -30 for "<-0330>3:30".
        const UtcOffset off = MeasureStandardUtcOffset(c.when);
        EXPECT_EQ(off.h, c.h) << c.tz;
        EXPECT_EQ(off.m, c.m) << c.tz;
        EXPECT_EQ(off.s, c.s) << c.tz;
    }
}

TEST(TimeHelpers, EventLogTimeIsTheWallClockIncludingDaylightTime)
{
    ScopedTimeZone pin("CET-1CEST,M3.5.0,M10.5.0/3");
    // 2015-07-04 12:00:00 UTC is 14:00 on a summer wall clock in Central Europe.
    EXPECT_EQ(LocalWallClockSeconds(1436011200), 1436011200u + 7200u);
    // 1421000000 falls in January, when only the one-hour standard offset applies.
    EXPECT_EQ(LocalWallClockSeconds(1421000000), 1421000000u + 3600u);
}

TEST(TimeHelpers, DateTextsFollowTheDateFormat)
{
    // Format 0 is year-month-day, 1 month-day-year, 2 day-month-year, and any other code gives an
    // empty text. Month and day print one above their stored values, padded to two digits.
    const DvrDateTime t = Fields(2009, 2, 6, 8, 4, 5); // 2009-03-07 08:04:05
    EXPECT_EQ(FormatDvrDate(t, 0), "2009-03-07");
    EXPECT_EQ(FormatDvrDate(t, 1), "03-07-2009");
    EXPECT_EQ(FormatDvrDate(t, 2), "07-03-2009");
    EXPECT_EQ(FormatDvrDate(t, 3), "");
    EXPECT_EQ(FormatDvrDate(t, 0, " - "), "2009 - 03 - 07");
    EXPECT_EQ(FormatDvrDateTime(t, 2, "-", "  "), "07-03-2009  08:04:05");
    EXPECT_EQ(FormatDvrDateTime(t, -1), "");
}

TEST(TimeHelpers, SnapshotCaptionsInEachDateFormat)
{
    struct Case {
        std::uint32_t time;
        int format;
        const char* text;
    };
    // 1236413045 is 1236384000 (2009-03-07 00:00:00 UTC) plus 29045 seconds, that is 8 h 4 min 5
    // s.
    const Case cases[] = {
        {1236413045u, 0, "2009-03-07  08:04:05"},
        {1236413045u, 1, "03-07-2009  08:04:05"},
        {1236413045u, 2, "07-03-2009  08:04:05"},
        {0x80000000u, 0, "1970-01-01  00:00:00"}, // negative as a signed count
        {0xFFFFFFFFu, 2, "01-01-1970  00:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatSnapshotCaption(c.time, c.format), c.text) << c.time << " " << c.format;
}
