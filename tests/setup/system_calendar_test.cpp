// The calendar of the System pages and the city clock: week rules, dates,
// daylight saving of a city, and the clock's text.
#include "setup/system/CityTime.h"
#include "setup/system/SetupCalendar.h"

#include "media/TimeHelpers.h"

#include <gtest/gtest.h>

namespace {

// Months are zero-based, as the record and the calendar functions take them.
constexpr int JAN = 0, MAR = 2, APR = 3, JUN = 5, JUL = 6, OCT = 9;

// Days are passed 1-based for reading. day holds d - 1, since the expected times below treat it as
// zero-based.
std::int64_t Utc(int y, int mo, int d, int h, int mi, int s)
{
    DvrDateTime t;
    t.year = y;
    t.month = mo;
    // Passing d unchanged would shift every expected time by a day.
    t.day = d - 1;
    t.hour = h;
    t.minute = mi;
    t.second = s;
    return DvrDateTimeToSeconds(t);
}

} // namespace

// Week 4 means the last such weekday, and weekday 0 is Sunday. The result is a 1-based day, or 0
// when month, week or weekday is out of range. 1 March 2015 was a Sunday, so week 0 gives 1.
TEST(SetupCalendar, WeekRulesGiveTheirDays)
{
    struct Case {
        int year, month, week, weekday, day;
    } cases[] = {
        {2015, MAR, 0, 0, 1},  {2015, MAR, 4, 0, 29}, {2015, OCT, 4, 0, 25}, {2024, MAR, 1, 0, 10},
        {2024, MAR, 4, 0, 31}, {2024, OCT, 4, 0, 27}, {2024, 1, 4, 4, 29},   // last Thursday of a leap February
        {2024, 12, 0, 0, 0},   {2024, MAR, 5, 0, 0},  {2024, MAR, 0, 7, 0},  // fields out of range
    };
    // The stream names the failing rule in full.
    for (const Case& c : cases)
        EXPECT_EQ(setupcal::DayFromWeekRule(c.year, c.month, c.week, c.weekday), c.day)
            << c.year << "/" << c.month << " week " << c.week << " weekday " << c.weekday;
}

// A day falling in its month's last seven days is week 4; other days are (day - 1) / 7. So 24
// March gives 3 (24 + 7 = 31 fits), while 24 April gives 4 (31 > 30).
TEST(SetupCalendar, DatesBecomeWeekRulesAndBackToTheSameDate)
{
    struct Case {
        int month, day, week; // 2024; day 1-based
    } cases[] = {{MAR, 7, 0},  {MAR, 14, 1}, {MAR, 21, 2}, {MAR, 28, 4}, {MAR, 31, 4},
                 {APR, 24, 4}, {MAR, 24, 3}, {APR, 30, 4}, {APR, 1, 0}};
    for (const Case& c : cases) {
        int week = -1, weekday = -1;
        // WeekRuleFromDate takes a zero-based day.
        ASSERT_TRUE(setupcal::WeekRuleFromDate(2024, c.month, c.day - 1, &week, &weekday));
        EXPECT_EQ(week, c.week) << c.month << "/" << c.day;
        EXPECT_EQ(weekday, setupcal::Weekday(2024, c.month, c.day));
    }
    // Every day of one common year and one leap year must map back to itself.
    for (int year : {2015, 2024})
        for (int month = 0; month < 12; ++month)
            for (int d = 0; d < setupcal::DaysInMonth(year, month); ++d) {
                int week = 0, weekday = 0;
                ASSERT_TRUE(setupcal::WeekRuleFromDate(year, month, d, &week, &weekday));
                EXPECT_EQ(setupcal::DayFromWeekRule(year, month, week, weekday), d + 1) << year << "/" << month << "/" << d;
            }
    // The thirtieth zero-based day of April does not exist, and month 12 is out of range. Both
    // fail even with null out-pointers.
    EXPECT_FALSE(setupcal::WeekRuleFromDate(2024, APR, 30, nullptr, nullptr));
    EXPECT_FALSE(setupcal::WeekRuleFromDate(2024, 12, 0, nullptr, nullptr));
    EXPECT_EQ(setupcal::DaysInMonth(2024, 1), 29);
    // 2100 is divisible by 100 but not 400, so its February has 28 days.
    EXPECT_EQ(setupcal::DaysInMonth(2100, 1), 28);
}

// Byte 3204 picks the rule: 0 for none, 1 for the user rule in 3205 to 3219, 3 and up for a preset
// from facts.dstInfo.rules. 3218 and 3219 hold the shift's hours and minutes. Without daylight
// saving, a city adds its fixed offset: city 14 subtracts 11 hours and city 24 adds 9:30.
TEST(CityTime, OffsetsAndDaylightSavingOfTheRecord)
{
    SetupDbRecord db;
    SetupConnectionFacts facts;
    // Preset 1 (mode 3): last Sunday of March 1:00 to last Sunday of October 1:00.
    const std::uint8_t eu[10] = {MAR, 4, 0, 1, 0, OCT, 4, 0, 1, 0};
    // Preset 1 sits at index 1, and mode 3 reaches it.
    std::memcpy(facts.dstInfo.rules[1], eu, sizeof eu);
    SetupPageHost host(db, facts);
    auto set = [&](std::initializer_list<std::pair<int, int>> bytes) {
        for (auto [offset, value] : bytes)
            host.SetByte(offset, std::uint8_t(value));
    };
    // A southern user rule: from 1 October 2:00 to 1 March 3:00, one hour.
    const auto southern = {std::pair(3204, 1), {3206, OCT}, {3209, 0}, {3210, 2}, {3211, 0}, {3212, MAR},
                           {3215, 0},          {3216, 3},   {3217, 0}, {3218, 1}, {3219, 0}};
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> bytes;
        int city;
        bool more;
        std::int64_t utc;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"no rule, city 1", {{3204, 0}}, 1, true, Utc(2024, JUN, 1, 12, 0, 0), Utc(2024, JUN, 1, 12, 0, 0)},
        {"no rule, city 14 (-11)", {{3204, 0}}, 14, true, Utc(2024, JUN, 1, 12, 0, 0), Utc(2024, JUN, 1, 1, 0, 0)},
        {"city 24 is 9:30 ahead", {{3204, 0}}, 24, true, Utc(2024, JUN, 1, 12, 0, 0), Utc(2024, JUN, 1, 21, 30, 0)},
        {"city 24 needs firmware above 4.1", {{3204, 0}}, 24, false, 0, std::nullopt},
        {"no city", {{3204, 0}}, 0, true, 0, std::nullopt},
        {"city 25", {{3204, 0}}, 25, true, 0, std::nullopt},
        {"southern rule, January", std::vector<std::pair<int, int>>(southern), 1, true, Utc(2024, JAN, 15, 12, 0, 0),
         Utc(2024, JAN, 15, 13, 0, 0)},
        {"southern rule, June", std::vector<std::pair<int, int>>(southern), 1, true, Utc(2024, JUN, 15, 12, 0, 0),
         Utc(2024, JUN, 15, 12, 0, 0)},
        {"preset, July", {{3204, 3}, {3218, 1}, {3219, 0}}, 1, true, Utc(2024, JUL, 1, 12, 0, 0),
         Utc(2024, JUL, 1, 13, 0, 0)},
        {"preset, a second before its start", {{3204, 3}}, 1, true, Utc(2024, MAR, 31, 0, 59, 59),
         Utc(2024, MAR, 31, 0, 59, 59)},
        {"preset, at its start", {{3204, 3}}, 1, true, Utc(2024, MAR, 31, 1, 0, 0), Utc(2024, MAR, 31, 2, 0, 0)},
        {"a preset never sent", {{3204, 4}}, 1, true, Utc(2024, JUL, 1, 12, 0, 0), Utc(2024, JUL, 1, 12, 0, 0)},
        {"a preset beyond the table", {{3204, 200}}, 1, true, Utc(2024, JUL, 1, 12, 0, 0), Utc(2024, JUL, 1, 12, 0, 0)},
        {"a user rule with month 12", {{3204, 1}, {3206, 12}}, 1, true, Utc(2024, JUL, 1, 12, 0, 0),
         Utc(2024, JUL, 1, 12, 0, 0)},
    };
    // 3204 is cleared before each case, but other bytes a case wrote stay for later cases.
    for (const Case& c : cases) {
        set({{3204, 0}});
        for (auto [offset, value] : c.bytes)
            host.SetByte(offset, std::uint8_t(value));
        // Compute returns the city's local seconds, or nullopt for city 0, city 25, or city 24
        // when more is false.
        EXPECT_EQ(citytime::Compute(c.city, c.utc, host, c.more), c.expected) << c.what;
    }
}

// Format 0 is year first, 1 is month first and 2 is day first. Two spaces separate the date from
// the time.
TEST(CityTime, TextByDateFormat)
{
    const std::int64_t t = Utc(2015, MAR, 7, 14, 5, 9);
    EXPECT_EQ(citytime::Format(t, 0), "2015-03-07  14:05:09");
    EXPECT_EQ(citytime::Format(t, 1), "03-07-2015  14:05:09");
    EXPECT_EQ(citytime::Format(t, 2), "07-03-2015  14:05:09");
    // An unknown format, such as 9, falls back to the year-first text.
    EXPECT_EQ(citytime::Format(t, 9), "2015-03-07  14:05:09");
}
