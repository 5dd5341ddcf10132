/*
 * Reduces the year records to the first record of each year, in input order.
 */
#include "search/BackupCalendarModel.h"

#include <algorithm>

std::vector<MonthInfoRecord> FirstRecordPerYear(const MonthInfoRecord* records, int count)
{
    std::vector<MonthInfoRecord> out;
    if (records == nullptr)
        return out;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t year = records[i].Year();
        // Years 2021, 2022, 2021 keep records 0 and 1; the third is dropped.
        if (std::none_of(out.begin(), out.end(), [&](const MonthInfoRecord& r) { return r.Year() == year; }))
            out.push_back(records[i]);
    }
    return out;
}
