#pragma once
// The local calendar's year: which days of one year the downloaded segments
// touch, by kind, and each day's list of segments for the day page. Built
// from the index files of the Download folder (LocalIndexScan), anew for
// every year shown.
//
// Years run from 2000 to 2037. A segment touches every day from its start's
// day to its end's day (one that ends at 00:00:00 also touches the day it
// ends on); times from 2^31 seconds on cannot be split into calendar fields
// and their segments are left out. Day and month indexes count from 0.
//
// Threads: the UI thread of the local search window.
#include "local/DownloadSet.h"
#include "local/LocalIndexScan.h"
#include "local/LocalPlaylist.h"
#include "media/Calendar.h"

#include <cstdint>
#include <string>
#include <vector>

// A node for one segment: its channel mask, its kind and the alternate-colour
// bits. An entry with a flag word sets them for the flagged channels; one of
// kind 0 takes its kind from byte 60 and sets them for the other channels.
LocalDayNode MakeDayNode(const DownloadSegment& s);

class LocalYearScan {
public:
    LocalYearScan() = default;
    ~LocalYearScan() { Clear(); }
    LocalYearScan(const LocalYearScan&) = delete;
    LocalYearScan& operator=(const LocalYearScan&) = delete;

    // Frees every day list and zeroes everything.
    void Clear();
    // Clears, then reads every index file of the folder for `year`.
    void ScanFolder(const std::string& folder, int year);
    // Marks the days of `year` that one segment touches and adds a node for
    // the segment to each of their lists. A segment of kind 8 or more marks
    // no day but its nodes are still listed.
    void MarkSegmentDays(int year, const DownloadSegment& s);

    // The scanned year once any segment touched it, else 0.
    int Year() const { return m_nYear; }
    // Bit k: a segment of kind k touches the day.
    std::uint8_t DayKinds(int month, int day) const;
    const LocalDayNode* DayList(int month, int day) const;
    // Hands the day's list over to the caller (the calendar no longer owns it).
    LocalDayNode* DetachDayList(int month, int day);
    // A month has data when any of its days has a kind bit.
    bool MonthHasData(int month) const;
    // The last month with data, or -1.
    int LastMonthWithData() const;

private:
    static bool ValidDay(int month, int day) { return month >= 0 && month < 12 && day >= 0 && day < 31; }
    void AddDayNode(int month, int day, const LocalDayNode& node);

    int m_nYear = 0;
    std::uint8_t m_kinds[12][31] = {};
    LocalDayNode* m_lists[12][31] = {};
    LocalDayNode* m_ends[12][31] = {};
};
