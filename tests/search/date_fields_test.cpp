// The start and end fields of the date and time page and the event-time
// filter: texts in the date order, the picker lists, and which picks are kept.
#include "search/DateRangeFields.h"
#include "SearchRecordsMaker.h"

#include <gtest/gtest.h>

using searchrec::At;

namespace {

// Only the date parts are set; tm_year counts from 1900, tm_mon is 0-based and the rest stay zero.
std::tm Today(int year, int month, int day)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    return tm;
}

using F = DateRangeFields;

} // namespace

// Date format 0, 1 and 2 place the year, the month or the day first. The PC date is clamped into
// 2000-2037, and the day into the month's length: 29 February 2040 becomes 28 February 2037, since
// 2037 is not a leap year.
TEST(DateFields, DefaultsAndDateOrder)
{
    struct Case {
        const char* what;
        int format;
        std::tm today;
        // Texts of the three start date fields, in screen order.
        const char* texts[3];
        F::Part first;
    };
    const Case cases[] = {
        {"year first", 0, Today(2015, 3, 5), {"2015.", "03.", "05."}, F::Part::Year},
        {"month first", 1, Today(2015, 3, 5), {"03.", "05.", "2015."}, F::Part::Month},
        {"day first", 2, Today(2015, 3, 5), {"05.", "03.", "2015."}, F::Part::Day},
        {"a PC clock past 2037 starts in 2037", 0, Today(2040, 2, 29), {"2037.", "02.", "28."}, F::Part::Year},
        {"a PC clock before 2000 starts in 2000", 0, Today(1999, 12, 31), {"2000.", "12.", "31."}, F::Part::Year},
    };
    for (const Case& c : cases) {
        // The arguments are whether end fields exist, the date order and the PC date.
        F f(false, c.format, c.today);
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(f.FieldText(F::FIELD_START_DATE1 + p), c.texts[p]) << c.what;
        EXPECT_EQ(f.PartAt(0), c.first) << c.what;
        EXPECT_EQ(f.TimeText(F::START), "00 : 00 : 00") << c.what;
        EXPECT_EQ(f.TimeText(F::END), "23 : 59 : 59") << c.what;
        // The end starts at the last second of 2037, even when there are no end fields.
        EXPECT_EQ(f.EndTime(), At(2037, 12, 31, 23, 59, 59)) << c.what;
    }

    F monthFirst(false, 1, Today(2015, 3, 5));
    // ListFor gives the list of the part shown in that field. With month first, field 1 is the
    // month (12 entries), field 2 the day and field 3 the year.
    const F::Choice months = monthFirst.ListFor(F::FIELD_START_DATE1);
    EXPECT_EQ(months.texts.size(), 12u);
    EXPECT_EQ(months.width, 50);
    EXPECT_FALSE(months.fourColumns);
    const F::Choice years = monthFirst.ListFor(F::FIELD_START_DATE3);
    // The years 2000 through 2037 are 38 entries.
    EXPECT_EQ(years.texts.size(), 38u);
    EXPECT_EQ(years.texts.back(), "2037");
    EXPECT_EQ(years.width, 210);
    EXPECT_TRUE(years.fourColumns);
    const F::Choice days = monthFirst.ListFor(F::FIELD_START_DATE2);
    EXPECT_EQ(days.texts.size(), 31u);
    EXPECT_EQ(days.width, 180);
    // With year first, field 3 is the day; February 2016 is a leap month, so it has 29 entries.
    EXPECT_TRUE(F(false, 0, Today(2016, 2, 1)).ListFor(F::FIELD_START_DATE3).texts.size() == 29u);
    // A time field has no item list.
    EXPECT_TRUE(monthFirst.ListFor(F::FIELD_START_TIME).texts.empty());
}

TEST(DateFields, PicksKeptAndDropped)
{
    // Fields, for year-first order: 0-2 start date, 3 start time, 4-6 end date, 7 end time. For
    // example, end year index 15 is 2015.
    struct Pick {
        bool time;
        int field, a, b, c; // list index, or hour, minute, second
    };
    struct Case {
        const char* what;
        bool hasEnd;
        int format;
        std::tm today;
        std::vector<Pick> picks;
        bool lastTaken;
        // Expected times after all picks, in the seconds At gives.
        std::uint32_t start, end;
    };
    const std::uint32_t kEnd = At(2037, 12, 31, 23, 59, 59);
    // Start month index 1 is February. Day 31 does not exist there, so the day is pulled back to
    // 28.
    const Case cases[] = {
        {"31 March to February pulls the day back", false, 0, Today(2015, 3, 31), {{false, 1, 1, 0, 0}}, true,
         At(2015, 2, 28), kEnd},
        {"day first: 31 March to February", true, 2, Today(2015, 3, 31), {{false, 1, 1, 0, 0}}, true,
         At(2015, 2, 28), kEnd},
        {"into a leap February", true, 0, Today(2016, 3, 31), {{false, 1, 1, 0, 0}}, true, At(2016, 2, 29), kEnd},
        {"an end year before the start year is refused", true, 0, Today(2015, 3, 5), {{false, 4, 14, 0, 0}}, false,
         At(2015, 3, 5), kEnd},
        {"an end equal to the start is refused", true, 0, Today(2015, 3, 5),
         {{false, 4, 15, 0, 0}, {false, 5, 2, 0, 0}, {false, 6, 4, 0, 0}, {true, 7, 0, 0, 0}}, false, At(2015, 3, 5),
         At(2015, 3, 5, 23, 59, 59)},
        {"one second after the start is taken", true, 0, Today(2015, 3, 5),
         {{false, 4, 15, 0, 0}, {false, 5, 2, 0, 0}, {false, 6, 4, 0, 0}, {true, 7, 0, 0, 1}}, true, At(2015, 3, 5),
         At(2015, 3, 5, 0, 0, 1)},
        {"a start time at the end is refused", true, 0, Today(2015, 3, 5),
         {{false, 4, 15, 0, 0}, {false, 5, 2, 0, 0}, {false, 6, 4, 0, 0}, {true, 3, 23, 59, 59}}, false,
         At(2015, 3, 5), At(2015, 3, 5, 23, 59, 59)},
        {"an end pulled back before the start drops the whole pick", true, 0, Today(2015, 3, 1),
         {{false, 4, 15, 0, 0}, {false, 5, 2, 0, 0}, {false, 6, 30, 0, 0}, {false, 5, 1, 0, 0}}, false,
         At(2015, 3, 1), At(2015, 3, 31, 23, 59, 59)},
        {"without end fields nothing is refused", false, 0, Today(2015, 3, 5), {{true, 0, 13, 5, 9}}, true,
         At(2015, 3, 5, 13, 5, 9), kEnd},
        {"an index outside the list is ignored", true, 0, Today(2015, 3, 5), {{false, 0, 38, 0, 0}}, false,
         At(2015, 3, 5), kEnd},
    };
    // An end date of 31 March 2015 followed by end month February would pull the end to 28
    // February, before the 1 March start. That whole pick is refused and the end stays on 31
    // March.
    for (const Case& c : cases) {
        F f(c.hasEnd, c.format, c.today);
        // taken ends up holding only the result of the last pick in each case.
        bool taken = false;
        for (const Pick& p : c.picks)
            taken = p.time ? f.SetPickedTime(p.field, p.a, p.b, p.c) : f.SetPickedItem(p.field, p.a);
        EXPECT_EQ(taken, c.lastTaken) << c.what;
        EXPECT_EQ(f.StartTime(), c.start) << c.what;
        EXPECT_EQ(f.EndTime(), c.end) << c.what;
        // With end fields, whatever picks are accepted, the start stays strictly before the end.
        EXPECT_TRUE(!c.hasEnd || f.IsStartBeforeEnd()) << c.what;
    }
}
