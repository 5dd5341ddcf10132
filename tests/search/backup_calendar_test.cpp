// The backup calendar's model: the search calendar over the first record of
// each year, since a later record of a year is never read there.
#include "search/BackupCalendarModel.h"
#include "SearchRecordsMaker.h"

#include <gtest/gtest.h>

using searchrec::Year;

TEST(BackupCalendar, FirstRecordOfAYearOnly)
{
    struct Case {
        const char* what;
        int pcYear;
        std::vector<MonthInfoRecord> records;
        bool found;
        int year, month;
    };
    const Case cases[] = {
        {"a later record of the year is not read", 2015, {Year(2015), Year(2015, {{3, 5}}), Year(2014, {{6, 6}})},
         true, 2014, 5},
        {"the first record of the year decides", 2015, {Year(2015, {{2, 1}}), Year(2015, {{7, 7}})}, true, 2015, 1},
        {"2013 from 2015", 2015, {Year(2013, {{4, 2}, {9, 30}})}, true, 2013, 8},
        {"2037 from 2001", 2001, {Year(2037, {{12, 31}})}, true, 2037, 11},
        {"none anywhere", 2015, {Year(2015), Year(2015)}, false, 2015, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SearchCalendarModel cal = MakeBackupCalendarModel(c.records.data(), int(c.records.size()));
        EXPECT_EQ(cal.Start(c.pcYear), c.found);
        EXPECT_EQ(cal.Year(), c.year);
        if (c.found) {
            EXPECT_EQ(cal.Month(), c.month);
        }
    }

    // Its days come from the same record: 5 March 2015 cannot be asked for
    // when only a second 2015 record holds it.
    const std::vector<MonthInfoRecord> twice = {Year(2015, {{3, 1}}), Year(2015, {{3, 5}})};
    SearchCalendarModel cal = MakeBackupCalendarModel(twice.data(), 2);
    ASSERT_TRUE(cal.Start(2015));
    DayRequest req;
    EXPECT_TRUE(cal.PressDay(0, &req));
    EXPECT_FALSE(cal.PressDay(4, &req));
    EXPECT_TRUE(FirstRecordPerYear(nullptr, 3).empty());
}
