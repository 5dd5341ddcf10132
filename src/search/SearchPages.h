#pragma once
// The windows the remote search window holds, one slot each: the four side
// menus, the pages and the two pickers, in the order the window keeps them.
// The pages are made through one table (SearchPages.cpp): each slot names its
// template and the function that makes its page, so a page that still has a
// stand-in is replaced by changing that one entry.
//
// UI thread only.
#include <cstddef>

class CSearchPage;

enum class PageSlot : int {
    SearchMenu,
    BackupMenu,
    LogMenu,
    InfoMenu,
    // Pages.
    SearchDateTime,
    SearchEvent,
    SearchCalendar,
    SearchTimeBar,
    SearchChannel,
    EventFilter,
    BackupDateTime,
    BackupEvent,
    BackupChannel,
    BackupCalendar,
    BackupTimeBar,
    LogAll,
    LogPower,
    LogRecord,
    LogOperation,
    LogClient,
    LogEvent,
    LogArchive,
    LogDetail,
    LogSchedule,
    LogRegion,
    SystemInfo,
    StatusInfo,
    // Pickers.
    ListPicker,
    TimePicker,
    Count,
};

constexpr int kPageSlotCount = int(PageSlot::Count);
constexpr PageSlot kFirstPage = PageSlot::SearchDateTime;
constexpr PageSlot kLastPage = PageSlot::StatusInfo;

inline bool IsMenuSlot(PageSlot s) { return int(s) <= int(PageSlot::InfoMenu); }
inline bool IsPageSlot(PageSlot s) { return int(s) >= int(kFirstPage) && int(s) <= int(kLastPage); }

// The values an opener hands to the page it makes: the time-bar pages take
// (year, month 0..11, day 0..30), the log detail and region pages (the list
// that opened them, a record index, a sub-kind), the schedule page the first
// two. Other pages take none.
struct SearchPageArgs {
    int a = 0;
    int b = 0;
    int c = 0;
};

using SearchPageFactory = CSearchPage* (*)(const SearchPageArgs&);

struct SearchPageEntry {
    PageSlot slot;
    int templateId;
    SearchPageFactory make;
};

// The table's entry of a page slot (null for a menu or picker slot).
const SearchPageEntry* FindSearchPage(PageSlot slot);
// A new page for the slot (not yet a window), or null for a menu or picker slot.
CSearchPage* MakeSearchPage(PageSlot slot, const SearchPageArgs& args);
