#pragma once
// What the seven remote log pages show of the recorder's log, as plain logic:
// which records a page lists and prints, the five texts of a row, the record
// to select again, what a selection enables, and the playback request of an
// entry. The pages (LogListPage.h) are thin over this.
//
// Pure functions: any thread. Texts come through a LogTextSource (the
// resource library in the program, a table in tests).
#include "net/LogRecord.h"
#include "ui/LogTablePrint.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The seven pages, numbered as the search window counts its log kinds.
enum class LogPage : int { All = 0, Power, Record, Operation, Client, Event, Archive };
constexpr int kLogPageCount = 7;

// A resource text by id, without a leading blank ("" when missing).
using LogTextSource = std::function<std::string(unsigned id)>;

// The text shown where a record byte picks an entry beyond its table.
inline constexpr const char* kLogNeutralText = "-";

// What the pages take from the connection and the settings.
struct LogViewContext {
    bool featureA0 = false; // a connection exists and reports feature A bit 0
    bool account0 = true;   // no connection, or the first account is logged in
    int dateFormat = 0;     // 0 year-month-day, 1 month-day-year, 2 day-month-year
};

// Where a detail, schedule or region view was opened from and returns to.
enum LogOrigin : int { LOG_ORIGIN_ALL = 0, LOG_ORIGIN_OPERATION = 1, LOG_ORIGIN_ARCHIVE = 2 };

// Operation sub-kinds the detail views know.
enum LogOperationSubKind : int {
    LOG_OP_SETUP_GROUPS = 4,
    LOG_OP_ARCHIVE = 9,
    LOG_OP_CAMERA_NAME = 13,
    LOG_OP_RECORD_SETTING = 14,
    LOG_OP_SCHEDULE = 15,
    LOG_OP_RECORD_KINDS = 16,
    LOG_OP_CAMERA_RECORD = 17,
    LOG_OP_ALARM_PRESET = 18,
};

// The page lists the record.
bool LogPageLists(LogPage page, const LogRecord& r, const LogViewContext& c);
// The page's printout holds the record (the All page without feature A0 lists
// setting changes of sub-kind 13 and above but does not print them).
bool LogPagePrints(LogPage page, const LogRecord& r, const LogViewContext& c);

// The kind a row of the page is shown as: the main kind on the All page, the
// page's own kind elsewhere (the Archive page's records are Operation records).
int LogRowKind(LogPage page, const LogRecord& r);
// The sub-kind text of a record of `kind`, with its leading blank; "" when
// the kind's bit range holds no set bit or the kind is none.
std::string LogSubKindText(int kind, const LogRecord& r, const LogTextSource& text);
// The record's time in the date format (a negative time reads as 0), with a
// leading blank when `blank`.
std::string FormatLogTime(std::uint32_t time, int dateFormat, bool blank = false);
// The five texts of a row. `printing` gives the Archive page's kind text
// without its leading blank, as its printout has it.
std::array<std::string, 5> LogRowTexts(LogPage page, const LogRecord& r, const LogViewContext& c,
                                       const LogTextSource& text, bool printing = false);

// A page's list: newest record first, each row's record index and texts.
struct LogListRows {
    std::vector<int> records;
    std::vector<std::array<std::string, 5>> cells;
};
LogListRows BuildLogList(LogPage page, const LogRecord* const* table, int count, const LogViewContext& c,
                         const LogTextSource& text);

// The row to select again for the record `number` (the highest record index
// with that number), or -1 when the number is -1, no record has it or the
// page does not list that record.
int FindReselectRow(const LogRecord* const* table, int count, const std::vector<int>& rowRecords, long long number);

// What selecting a record enables.
struct LogSelection {
    bool details = false;
    bool play = false;
    int detailSubKind = -1; // handed to the detail view
};
LogSelection LogSelectionFor(LogPage page, const LogRecord& r, bool localPlayRunning);
// Details of an Operation record of sub-kind 15 open the schedule view.
bool LogDetailsShowSchedule(LogPage page, const LogRecord& r);
// The origin a page's detail views return to (All, Operation, Archive; -1 others).
int LogOriginOf(LogPage page);

// PLAY_ON_REQ of an entry: the record's channel mask, no kinds, its time, no end.
std::array<std::uint8_t, 24> LogPlayRequest(const LogRecord& r);

// The printout of a page: document name, title box and columns; `title` is
// the page's title text (ids 5520 to 5526, LogPrintTitleId).
LogPrintLayout RemoteLogPrintLayout(LogPage page, const std::string& title);
unsigned LogPrintTitleId(LogPage page);

// Prints a page's rows (`rowRecords`, as listed) on `target`: the remote
// layout, the page's print check, 33 row slots a page.
LogPrintResult PrintLogPage(platform::PrintTarget& target, LogPage page, const LogRecord* const* table, int count,
                            const std::vector<int>& rowRecords, const LogViewContext& c, const LogTextSource& text);
