#pragma once
// The start and end date-time fields of the remote date and time page and of
// the event-time filter page, as plain state: the two dates, the texts the
// fields show in the order of the DateFormat setting, the lists the pickers
// offer, and the rules by which a pick is taken or dropped.
//
// Field ids (the pickers hand them back): start date fields 1, 2, 3 are 0, 1,
// 2; the start time field 3 (0 on the date and time page without end fields);
// end date fields 4, 5, 6; the end time field 7.
//
// With end fields every pick is kept only while the start stays strictly
// before the end (both read as the PC's local time). A date whose day lies
// beyond its month is pulled back to the month's last day; a pick whose
// pulled-back date breaks the order is dropped whole.
//
// Threads: the UI thread of the remote search window.
#include "media/TimeHelpers.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class DateRangeFields {
public:
    enum Field {
        FIELD_START_DATE1 = 0,
        FIELD_START_DATE2 = 1,
        FIELD_START_DATE3 = 2,
        FIELD_START_TIME = 3,
        FIELD_END_DATE1 = 4,
        FIELD_END_DATE2 = 5,
        FIELD_END_DATE3 = 6,
        FIELD_END_TIME = 7,
    };
    enum class Part { Year, Month, Day };
    enum Which { START = 0, END = 1 };

    // What the list picker of a date field offers.
    struct Choice {
        std::vector<std::string> texts;
        int width = 0;
        bool fourColumns = false;
    };

    // `today` is the PC's local date: the start is that day at 00:00:00 (its
    // year clamped into 2000 .. 2037), the end 31 December 2037, 23:59:59.
    DateRangeFields(bool hasEnd, int dateFormat, const std::tm& today);
    // The same from the PC's clock now.
    DateRangeFields(bool hasEnd, int dateFormat);

    bool HasEnd() const { return m_bHasEnd; }
    int DateFormat() const { return m_nDateFormat; }
    const DvrDateTime& Date(int which) const { return m_dates[which == END ? 1 : 0]; }
    const DvrDateTime& Start() const { return m_dates[0]; }
    const DvrDateTime& End() const { return m_dates[1]; }

    // The list texts: "%04d" years 2000 to 2037, "%02d" months 1 to 12 and days 1 to 31.
    static std::string YearText(int index);
    static std::string MonthText(int index);
    static std::string DayText(int index);
    static constexpr int kYears = 38, kMonths = 12, kDays = 31;

    // Which part of a date the date field at position 0..2 shows under DateFormat.
    Part PartAt(int position) const;
    // The date (START/END) and position 0..2 of a date field id; false for
    // a time field or an unknown id.
    static bool DateField(int field, int* which, int* position);
    // The date field id of a part of a date.
    int FieldOf(int which, Part part) const;

    // A date field's text: the part's list text and a point ("2015.", "03.").
    std::string FieldText(int field) const;
    // A time as "%02d : %02d : %02d".
    std::string TimeText(int which) const;
    // The choice a date field's picker offers (empty for another id).
    Choice ListFor(int field) const;

    // Both dates at once, for a page that opens on another range.
    void SetRange(const DvrDateTime& start, const DvrDateTime& end)
    {
        m_dates[0] = start;
        m_dates[1] = end;
    }

    // The list picker's index for a date field. Returns whether the date changed.
    bool SetPickedItem(int field, int index);
    // The time picker's values. Without end fields every id sets the start
    // time; with them id 3 the start and any other the end. Returns whether
    // the time changed.
    bool SetPickedTime(int field, int hour, int minute, int second);

    // The start strictly before the end, both read as the PC's local time.
    bool IsStartBeforeEnd() const;
    static bool IsStartBeforeEnd(const DvrDateTime& start, const DvrDateTime& end);

    // The fields as recorder times (seconds since 1970 of the wall clock).
    std::uint32_t StartTime() const { return UsertimeToTime_t(&m_dates[0]); }
    std::uint32_t EndTime() const { return UsertimeToTime_t(&m_dates[1]); }

private:
    bool Accept(const DvrDateTime (&before)[2]);

    bool m_bHasEnd;
    int m_nDateFormat;
    DvrDateTime m_dates[2];
};
