#pragma once
// The backup calendar page's model: the search calendar's (year walk, month
// buttons, day layout, day request), over the year records with only the
// first record of each year kept, since the backup calendar reads a year from
// its first record alone (a later record of the same year is never looked at).
//
// Threads: the UI thread of the remote search window.
#include "search/SearchCalendarModel.h"

#include <vector>

std::vector<MonthInfoRecord> FirstRecordPerYear(const MonthInfoRecord* records, int count);

inline SearchCalendarModel MakeBackupCalendarModel(const MonthInfoRecord* records, int count)
{
    return SearchCalendarModel(FirstRecordPerYear(records, count));
}
