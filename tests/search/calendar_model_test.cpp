// The remote calendar page as plain state: the day grid, the month buttons,
// the walk back to a year with recordings and the day request.
#include "search/SearchCalendarModel.h"
#include "SearchRecordsMaker.h"

#include <gtest/gtest.h>

using searchrec::Year;

// Checks which day buttons are shown for each month length and where the last day's button sits.
// Columns start on Sunday, 57 pixels apart from x 4, and week rows are 30 pixels apart from y 107.
// For March 2015, day 1 is in column 0, so day 31 (index 30) lands in row 30 / 7 = 4 and column 30
// % 7 = 2: x = 4 + 114, y = 107 + 120.
TEST(SearchCalendar, DayGridOfAMonth)
{
    struct Case {
        int year, month; // month 0-11
        int days;
        // Expected position of the last day's button: column times 57 plus 4, row times 30 plus
        // 107.
        int lastX, lastY;
    };
    const Case cases[] = {
        {2015, 2, 31, 4 + 57 * 2, 107 + 30 * 4}, // March 2015 begins on a Sunday
        {2016, 1, 29, 4 + 57 * 1, 107 + 30 * 4}, // February 2016 begins on a Monday
        {2015, 1, 28, 4 + 57 * 6, 107 + 30 * 3},
    };
    for (const Case& c : cases) {
        // A flag for day 30 of February exists in the record but has no button.
        SearchCalendarModel cal({Year(c.year, {{c.month + 1, 1}, {2, 30}})});
        ASSERT_TRUE(cal.Start(c.year));
        // Start may already show the month, since it opens on the latest recorded month.
        // SelectMonth refuses the month already shown, so the || accepts either path.
        ASSERT_TRUE(cal.Month() == c.month || cal.SelectMonth(c.month)) << c.year << "-" << c.month + 1;
        for (int d = 0; d < SearchCalendarModel::kDayButtons; ++d)
            EXPECT_EQ(cal.DayAt(d).shown, d < c.days) << c.year << "-" << c.month + 1 << " day " << d + 1;
        // c.days - 1 is the index of the month's last day, because day buttons are 0-based.
        EXPECT_EQ(cal.DayAt(c.days - 1).x, c.lastX);
        EXPECT_EQ(cal.DayAt(c.days - 1).y, c.lastY);
    }
    SearchCalendarModel march({Year(2015, {{3, 1}})});
    ASSERT_TRUE(march.Start(2015));
    // March 2015 begins on a Sunday, so day 1 is at the grid's top-left corner. Its recording
    // marks it, and it is the selected day.
    EXPECT_EQ(march.DayAt(0).x, 4);
    EXPECT_EQ(march.DayAt(0).y, 107);
    EXPECT_TRUE(march.DayAt(0).hasData);
    EXPECT_EQ(march.DayAt(0).state, SearchCalendarModel::STATE_SELECTED);
}

// Start walks down from the PC year, clamped into 2000-2037, to the first year whose record holds
// any day. Below 2000 it wraps to 2037. For example, from 2005 it tries 2005 down to 2000, then
// 2037. It selects that year's latest recorded month.
TEST(SearchCalendar, StartLooksBackForTheLatestRecordedYear)
{
    struct Case {
        const char* what;
        // The year the walk starts from, before clamping.
        int pcYear;
        std::vector<MonthInfoRecord> records;
        bool found;
        // Expected 0-based month. For "recordings only in 2013", months 4 and 9 are recorded, so
        // the latest, September, is 8.
        int year, month;
    };
    const Case cases[] = {
        {"recordings only in 2013", 2015, {Year(2013, {{4, 2}, {9, 30}})}, true, 2013, 8},
        {"2001 is the year before", 2002, {Year(2001, {{1, 1}})}, true, 2001, 0},
        {"the walk wraps from 2000 to 2037", 2005, {Year(2037, {{12, 31}})}, true, 2037, 11},
        {"an empty record of the year does not count", 2015, {Year(2015), Year(2014, {{6, 6}})}, true, 2014, 5},
        {"nothing recorded anywhere", 2002, {Year(2010)}, false, 2002, 0},
        {"a PC clock in 2040 starts at 2037 and ends", 2040, {}, false, 2037, 0},
        {"a PC clock in 2040 finds 2030", 2040, {Year(2030, {{3, 3}})}, true, 2030, 2},
        {"a PC clock in 1999 starts at 2000", 1999, {Year(2000, {{2, 29}})}, true, 2000, 1},
    };
    for (const Case& c : cases) {
        SearchCalendarModel cal(c.records);
        EXPECT_EQ(cal.Start(c.pcYear), c.found) << c.what;
        EXPECT_EQ(cal.Year(), c.year) << c.what;
        // YearIndex counts from 2000; it is the same index PickYear takes.
        EXPECT_EQ(cal.YearIndex(), c.year - 2000) << c.what;
        if (c.found) {
            EXPECT_EQ(cal.Month(), c.month) << c.what;
            EXPECT_EQ(cal.MonthAt(c.month).state, SearchCalendarModel::STATE_SELECTED) << c.what;
        } else {
            // When no year is found, every month button is disabled and no day button is shown.
            for (int m = 0; m < 12; ++m)
                EXPECT_EQ(cal.MonthAt(m).state, SearchCalendarModel::STATE_DISABLED) << c.what;
            for (int d = 0; d < 31; ++d)
                EXPECT_FALSE(cal.DayAt(d).shown) << c.what;
        }
    }
}

TEST(SearchCalendar, MonthsYearsAndDays)
{
    // Recordings on 5 March and on 10 June 2015, and in 2013.
    SearchCalendarModel cal({Year(2015, {{3, 5}, {6, 10}}), Year(2013, {{1, 1}})});
    ASSERT_TRUE(cal.Start(2015));
    // June (5) is the latest recorded month of 2015, so Start opens on it.
    EXPECT_EQ(cal.Month(), 5);
    // A month with recordings is normal (selectable). A month without any is disabled.
    EXPECT_EQ(cal.MonthAt(2).state, SearchCalendarModel::STATE_NORMAL);
    EXPECT_EQ(cal.MonthAt(0).state, SearchCalendarModel::STATE_DISABLED);

    EXPECT_FALSE(cal.SelectMonth(5)) << "the month shown";
    EXPECT_FALSE(cal.SelectMonth(0)) << "a month without recordings";
    DayRequest req;
    EXPECT_FALSE(cal.DayAt(4).hasData) << "no recordings on 5 June";
    // PressDay refuses a day without recordings and fills no request, yet it still moves the day
    // to the pressed one.
    EXPECT_FALSE(cal.PressDay(4, &req));
    EXPECT_EQ(cal.Day(), 4) << "the day is kept even when nothing is asked";

    // Selecting March selects its button and returns June's to normal.
    ASSERT_TRUE(cal.SelectMonth(2));
    EXPECT_EQ(cal.MonthAt(2).state, SearchCalendarModel::STATE_SELECTED);
    EXPECT_EQ(cal.MonthAt(5).state, SearchCalendarModel::STATE_NORMAL);
    ASSERT_TRUE(cal.PressDay(4, &req));
    // The 8 bytes are the year big-endian (0x07DF is 2015), the month and day 1-based (day index 4
    // gives 5), and two zero bytes.
    const auto bytes = req.Build();
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
              (std::vector<std::uint8_t>{0x00, 0x00, 0x07, 0xDF, 0x03, 0x05, 0x00, 0x00}));

    // PickYear takes the index from 2000. Index 38 would be 2038, past the list's last year, 2037.
    EXPECT_FALSE(cal.PickYear(15)) << "the year shown";
    EXPECT_FALSE(cal.PickYear(38)) << "outside the list";
    // Picking 2013 opens on January, its only recorded month, where day 1 has data.
    ASSERT_TRUE(cal.PickYear(13));
    EXPECT_EQ(cal.Year(), 2013);
    EXPECT_EQ(cal.Month(), 0);
    EXPECT_TRUE(cal.DayAt(0).hasData);

    // A year without records: January, no day marked, no month available.
    ASSERT_TRUE(cal.PickYear(20));
    EXPECT_EQ(cal.Month(), 0);
    for (int m = 0; m < 12; ++m)
        EXPECT_FALSE(cal.MonthAt(m).hasData);
    // A year without records still lays out January's 31 buttons; none of them is marked.
    EXPECT_TRUE(cal.DayAt(30).shown);
    for (int d = 0; d < 31; ++d)
        EXPECT_FALSE(cal.DayAt(d).hasData);
}
