/*
 * Decides record by record which of the seven log pages lists and prints a record, and builds the
 * five texts of its row. BuildLogList walks the record table from its end, so the newest record
 * comes first, and keeps each row's table index. FindReselectRow and PrintLogPage use that index
 * to map rows back to records. Sub-kind texts come from per-kind id tables through the caller's
 * LogTextSource, except the two camera sub-kinds and the alarm preset, which are formatted here.
 * Printing reuses the row texts and the page's list filter, and adds one rule for the All page.
 */
#include "search/LogList.h"

#include "media/TimeHelpers.h"
#include "net/SearchRecords.h"

#include <cstdio>

namespace {

// The Archive page's kind text, the same id as the Operation table's entry for sub-kind 9
// (LOG_OP_ARCHIVE).
constexpr unsigned kArchiveText = 5585;

// Sub-kind text ids of each main kind (bit ranges: Power 0-2, Record 0-4,
// Operation 0-19, Client 0-7, Event 0-4). 0 marks the two Operation
// sub-kinds formatted with the camera number, 1 the one with a fixed text.
constexpr unsigned kPowerTexts[] = {5110, 5111, 5112};
constexpr unsigned kRecordTexts[] = {5113, 5114, 5115, 5116, 5117};
// Entries 13 and 17 (camera name, camera record) and entry 18 (alarm preset) are handled by
// LogSubKindText before it looks here, so these three values are never used as ids.
constexpr unsigned kOperationTexts[] = {5118, 5119, 5120, 5121, 5121, 5585, 5890, 5090, 5891, 5585,
                                        5362, 5363, 5364, 0,    5680, 5209, 5681, 0,    1,    6150};
constexpr unsigned kClientTexts[] = {5122, 5123, 5124, 5125, 5126, 5127, 5128, 5129};
constexpr unsigned kEventTexts[] = {5130, 5131, 5132, 5133, 5134};

template <std::size_t N>
unsigned TextOf(const unsigned (&table)[N], int subKind)
{
    // An index outside the table, including -1 for no set bit, gives 0, and every caller turns 0
    // into an empty text.
    return subKind >= 0 && std::size_t(subKind) < N ? table[subKind] : 0;
}

// Kind-column texts carry one leading blank, added here in front of the resource text.
std::string Spaced(const LogTextSource& text, unsigned id) { return " " + text(id); }

// Operation records hidden from a page: none without feature A0; only archive records while the
// first account is logged in; otherwise sub-kinds 2, 8 and 9 and everything from 13 up.
bool OperationHidden(const LogRecord& r, const LogViewContext& c)
{
    if (!c.featureA0)
        return false;
    const int sub = LogSubKind(r);
    if (c.account0)
        return sub == LOG_OP_ARCHIVE;
    return sub == 2 || sub == 8 || sub == LOG_OP_ARCHIVE || sub >= LOG_OP_CAMERA_NAME;
}

// Tests bit `kind` of the record's kind mask, so a record with several kind bits shows on each
// matching page.
bool HasKind(const LogRecord& r, int kind) { return (r.kind >> kind) & 1u; }

// Event channels: "%02d " for each channel of bits 0-15.
std::string ChannelList(std::uint32_t mask)
{
    // Example: mask 0x5 gives "01 03 "; bits above 15 are ignored.
    std::string out;
    for (int b = 0; b < 16; ++b)
        if (mask & (1u << b)) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "%02d ", b + 1);
            out += buf;
        }
    return out;
}

// Power records get the text only for sub-kind 1, Operation sub-kinds 2 and 8 get none, and Event
// rows list their channels instead of the text.
std::string FifthColumn(LogPage page, int kind, const LogRecord& r)
{
    const std::string text = LogText(r);
    if (page == LogPage::Archive)
        return text;
    switch (kind) {
    case LOG_KIND_POWER: return LogSubKind(r) == 1 ? text : std::string();
    case LOG_KIND_RECORD: return text;
    case LOG_KIND_OPERATION: {
        const int sub = LowestLogBit(r.index_sub, 0, 19);
        return sub == 2 || sub == 8 ? std::string() : text;
    }
    case LOG_KIND_CLIENT: return text;
    case LOG_KIND_EVENT: return ChannelList(r.channel);
    default: return {};
    }
}

} // namespace

bool LogPageLists(LogPage page, const LogRecord& r, const LogViewContext& c)
{
    switch (page) {
    // Records with no main kind are dropped. Record records vanish when feature A0 is on and
    // another account is logged in. Operation records follow OperationHidden.
    case LogPage::All: {
        const int kind = LogMainKind(r);
        if (kind < 0)
            return false;
        if (kind == LOG_KIND_RECORD)
            return !(c.featureA0 && !c.account0);
        if (kind == LOG_KIND_OPERATION)
            return !OperationHidden(r, c);
        return true;
    }
    case LogPage::Power: return HasKind(r, LOG_KIND_POWER);
    // The same rules as on the All page, applied to the kind bit instead of the main kind.
    case LogPage::Record: return HasKind(r, LOG_KIND_RECORD) && !(c.featureA0 && !c.account0);
    case LogPage::Operation: return HasKind(r, LOG_KIND_OPERATION) && !OperationHidden(r, c);
    case LogPage::Client: return HasKind(r, LOG_KIND_CLIENT);
    case LogPage::Event: return HasKind(r, LOG_KIND_EVENT);
    case LogPage::Archive:
        // Needs feature A0 and the first account, and the archive bit set in the sub-kind mask,
        // whatever other bits it has.
        return c.featureA0 && c.account0 && HasKind(r, LOG_KIND_OPERATION) && (r.index_sub & (1u << LOG_OP_ARCHIVE));
    }
    return false;
}

bool LogPagePrints(LogPage page, const LogRecord& r, const LogViewContext& c)
{
    // Without feature A0 the All page lists every kind but leaves Operation records of sub-kind 13
    // and above out of the printout; e.g. a sub-kind 15 schedule change is listed but not printed.
    if (page == LogPage::All && !c.featureA0)
        return LogMainKind(r) >= 0 && !(LogMainKind(r) == LOG_KIND_OPERATION && LogSubKind(r) >= LOG_OP_CAMERA_NAME);
    return LogPageLists(page, r, c);
}

int LogRowKind(LogPage page, const LogRecord& r)
{
    // All uses each record's own main kind, which may be negative. Archive rows are formatted as
    // Operation records.
    switch (page) {
    case LogPage::All: return LogMainKind(r);
    case LogPage::Power: return LOG_KIND_POWER;
    case LogPage::Record: return LOG_KIND_RECORD;
    case LogPage::Operation:
    case LogPage::Archive: return LOG_KIND_OPERATION;
    case LogPage::Client: return LOG_KIND_CLIENT;
    case LogPage::Event: return LOG_KIND_EVENT;
    }
    return -1;
}

std::string LogSubKindText(int kind, const LogRecord& r, const LogTextSource& text)
{
    switch (kind) {
    case LOG_KIND_POWER: {
        const unsigned id = TextOf(kPowerTexts, LowestLogBit(r.index_sub, 0, 2));
        return id ? Spaced(text, id) : std::string();
    }
    case LOG_KIND_RECORD: {
        const unsigned id = TextOf(kRecordTexts, LowestLogBit(r.index_sub, 0, 4));
        return id ? Spaced(text, id) : std::string();
    }
    case LOG_KIND_OPERATION: {
        const int sub = LowestLogBit(r.index_sub, 0, 19);
        // The camera number comes from the channel field: channel 3 gives " Cam03 Name" or " Cam03
        // Rec". These texts and the preset text are fixed here, not loaded as resources.
        if (sub == LOG_OP_CAMERA_NAME || sub == LOG_OP_CAMERA_RECORD) {
            char buf[40];
            std::snprintf(buf, sizeof buf, sub == LOG_OP_CAMERA_NAME ? " Cam%02d Name" : " Cam%02d Rec",
                          int(r.channel));
            return buf;
        }
        if (sub == LOG_OP_ALARM_PRESET)
            return " Preset on Alarm";
        const unsigned id = TextOf(kOperationTexts, sub);
        return id ? Spaced(text, id) : std::string();
    }
    case LOG_KIND_CLIENT: {
        const unsigned id = TextOf(kClientTexts, LowestLogBit(r.index_sub, 0, 7));
        return id ? Spaced(text, id) : std::string();
    }
    case LOG_KIND_EVENT: {
        const unsigned id = TextOf(kEventTexts, LowestLogBit(r.index_sub, 0, 4));
        return id ? Spaced(text, id) : std::string();
    }
    default: return {};
    }
}

std::string FormatLogTime(std::uint32_t time, int dateFormat, bool blank)
{
    // The unsigned time is read as signed, so values from 0x80000000 up become 0 before
    // conversion.
    const std::int32_t seconds = std::int32_t(time) < 0 ? 0 : std::int32_t(time);
    DvrDateTime t;
    GetTime_tToUsertime(seconds, &t);
    const std::string s = FormatDvrDateTime(t, dateFormat);
    return blank ? " " + s : s;
}

std::array<std::string, 5> LogRowTexts(LogPage page, const LogRecord& r, const LogViewContext& c,
                                       const LogTextSource& text, bool printing)
{
    std::array<std::string, 5> cells;
    char number[16];
    // The record number is zero-padded to five digits: 42 gives "00042".
    std::snprintf(number, sizeof number, "%05d", int(r.number));
    cells[0] = number;
    cells[1] = FormatLogTime(r.time, c.dateFormat);
    const int kind = LogRowKind(page, r);
    // The Archive page's kind cell is always the archive text; when printing, it has no leading
    // blank.
    if (page == LogPage::Archive)
        cells[2] = printing ? text(kArchiveText) : Spaced(text, kArchiveText);
    else
        cells[2] = LogSubKindText(kind, r, text);
    cells[3] = LogUser(r);
    cells[4] = FifthColumn(page, kind, r);
    return cells;
}

LogListRows BuildLogList(LogPage page, const LogRecord* const* table, int count, const LogViewContext& c,
                         const LogTextSource& text)
{
    LogListRows rows;
    if (table == nullptr)
        return rows;
    // Walks from the highest index down, capped at kMaxLogRecords. Null entries and records the
    // page does not list make no row. records[k] holds the table index shown in row k.
    for (int i = std::min(count, kMaxLogRecords) - 1; i >= 0; --i) {
        const LogRecord* r = table[i];
        if (r == nullptr || !LogPageLists(page, *r, c))
            continue;
        rows.records.push_back(i);
        rows.cells.push_back(LogRowTexts(page, *r, c, text));
    }
    return rows;
}

int FindReselectRow(const LogRecord* const* table, int count, const std::vector<int>& rowRecords, long long number)
{
    if (number < 0 || table == nullptr)
        return -1;
    int found = -1;
    // Stops at the first match going down, which is the highest index with that number; the number
    // is compared as an unsigned 32-bit value.
    for (int i = std::min(count, kMaxLogRecords) - 1; i >= 0 && found < 0; --i)
        if (table[i] != nullptr && table[i]->number == std::uint32_t(number))
            found = i;
    if (found < 0)
        return -1;
    // The record must also be on this page's list, and its position in rowRecords is the row.
    for (std::size_t row = 0; row < rowRecords.size(); ++row)
        if (rowRecords[row] == found)
            return int(row);
    return -1;
}

LogSelection LogSelectionFor(LogPage page, const LogRecord& r, bool localPlayRunning)
{
    LogSelection s;
    const int kind = LogRowKind(page, r);
    switch (page) {
    case LogPage::All:
    case LogPage::Operation:
        if (kind == LOG_KIND_OPERATION) {
            const int sub = LowestLogBit(r.index_sub, 0, 19);
            // Details open for setup groups, archive, and sub-kinds 13 to 18 (camera name through
            // alarm preset).
            if (sub == LOG_OP_SETUP_GROUPS || sub == LOG_OP_ARCHIVE || (sub >= LOG_OP_CAMERA_NAME && sub <= LOG_OP_ALARM_PRESET)) {
                s.details = true;
                s.detailSubKind = sub;
            }
        }
        break;
    case LogPage::Archive:
        // Here the sub-kind is read from bits 0-17 only, and it must be the archive one.
        if (LogMainKind(r) == LOG_KIND_OPERATION && LowestLogBit(r.index_sub, 0, 17) == LOG_OP_ARCHIVE) {
            s.details = true;
            s.detailSubKind = LOG_OP_ARCHIVE;
        }
        break;
    default:
        break;
    }
    // Play needs an Event record on the All or Event page while no local playback runs.
    if ((page == LogPage::All || page == LogPage::Event) && kind == LOG_KIND_EVENT && !localPlayRunning)
        s.play = LowestLogBit(r.index_sub, 0, 4) < 3; // none (-1) or alarm, motion, audio
    return s;
}

bool LogDetailsShowSchedule(LogPage page, const LogRecord& r)
{
    return (page == LogPage::All || page == LogPage::Operation) && LogRowKind(page, r) == LOG_KIND_OPERATION
           && LogSubKind(r) == LOG_OP_SCHEDULE;
}

int LogOriginOf(LogPage page)
{
    switch (page) {
    case LogPage::All: return LOG_ORIGIN_ALL;
    case LogPage::Operation: return LOG_ORIGIN_OPERATION;
    case LogPage::Archive: return LOG_ORIGIN_ARCHIVE;
    default: return -1;
    }
}

std::array<std::uint8_t, 24> LogPlayRequest(const LogRecord& r)
{
    TimeRangeRequest req;
    // The record's whole channel field goes in as the channel mask, and its time as the start.
    req.channelMask = r.channel;
    req.kindBits = 0;
    req.start = r.time;
    req.end = 0;
    return req.Build();
}

unsigned LogPrintTitleId(LogPage page)
{
    switch (page) {
    case LogPage::All: return 5520;
    case LogPage::Client: return 5521;
    case LogPage::Event: return 5522;
    case LogPage::Operation: return 5523;
    case LogPage::Power: return 5524;
    case LogPage::Record: return 5525;
    case LogPage::Archive: return 5526;
    }
    return 0;
}

LogPrintLayout RemoteLogPrintLayout(LogPage page, const std::string& title)
{
    static const char* const kNames[kLogPageCount] = {"Remote Log All",       "Remote Log Power",  "Remote Log Record",
                                                      "Remote Log Operation", "Remote Log Client", "Remote Log Event",
                                                      "Remote Log Archive"};
    LogPrintLayout l;
    const int p = int(page);
    // An index outside the seven pages gets the plain name instead of reading past the table.
    l.documentName = QString::fromLatin1(p >= 0 && p < kLogPageCount ? kNames[p] : "Remote Log");
    l.title = QString::fromStdString(title);
    l.titleBox = platform::Rect(3200, -900, 8200, -1400);
    l.columns = {400, 1150, 3300, 5150, 6300, 11000};
    // Only the Archive printout sets a font face.
    if (page == LogPage::Archive)
        l.fontFace = QStringLiteral("Arial");
    return l;
}

LogPrintResult PrintLogPage(platform::PrintTarget& target, LogPage page, const LogRecord* const* table, int count,
                            const std::vector<int>& rowRecords, const LogViewContext& c, const LogTextSource& text)
{
    const LogPrintLayout layout = RemoteLogPrintLayout(page, text(LogPrintTitleId(page)));
    const int rows = int(rowRecords.size());
    // Slot n yields texts only while it still maps to a present, in-range record that the page
    // prints; in every other case it returns nullopt.
    return PrintLogTable(target, layout, rows, [&](int n) -> std::optional<std::array<QString, 5>> {
        const int index = n >= 0 && n < rows ? rowRecords[std::size_t(n)] : -1;
        if (table == nullptr || index < 0 || index >= std::min(count, kMaxLogRecords) || table[index] == nullptr)
            return std::nullopt;
        const LogRecord& r = *table[index];
        if (!LogPagePrints(page, r, c))
            return std::nullopt;
        const std::array<std::string, 5> cells = LogRowTexts(page, r, c, text, true);
        std::array<QString, 5> out;
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = QString::fromStdString(cells[i]);
        return out;
    });
}
