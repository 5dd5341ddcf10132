#pragma once
// One entry of the recorder's log as the program holds it: 200 bytes, the six
// numbers in host order once parsed, the texts and the detail bytes as
// received. The remote search window keeps the parsed log and the connection a
// copy of it (up to kMaxLogRecords each), so the log pages can be shown again
// after a playback started from them.
//
// The log answer (LOG_INFO_DATA) is outside input: its record size comes from
// its first record, so every size, count and text is checked here.
//
// Plain data and pure functions: any thread (the tables belong to whoever
// holds them and are guarded by that owner).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct LogRecord {
    static constexpr std::size_t kSize = 200;
    std::uint32_t number = 0;
    std::uint32_t size = 0;
    std::uint32_t kind = 0;      // main-kind bits: 0 power, 1 record, 2 operation, 3 client, 4 event
    std::uint32_t index_sub = 0; // sub-kind bits
    std::uint32_t time = 0;      // seconds since 1970, the recorder's wall clock
    std::uint32_t channel = 0;   // a channel number or a channel mask
    char text[128] = {};
    char user[32] = {};
    std::uint8_t detail[16] = {};

    // The record as bytes (offsets as on the wire; the six words in host order).
    const std::uint8_t* Bytes() const { return reinterpret_cast<const std::uint8_t*>(this); }
};
static_assert(sizeof(LogRecord) == LogRecord::kSize);

constexpr int kMaxLogRecords = 2500;
// The six numbers a record needs at least.
constexpr std::size_t kMinLogRecordSize = 24;

// The main kinds, as bit numbers of `kind`.
enum LogKind : int { LOG_KIND_POWER = 0, LOG_KIND_RECORD, LOG_KIND_OPERATION, LOG_KIND_CLIENT, LOG_KIND_EVENT };

// One record from `size` wire bytes: the first min(size, 200) bytes, the rest
// zero, the six words turned to host order.
LogRecord ParseLogRecord(const std::uint8_t* wire, std::size_t size);

// The records of a whole answer of `length` bytes. The stride is the size
// field of the first record; a remainder shorter than a record is ignored.
// A stride below kMinLogRecordSize gives no records (a zero stride would have
// no count at all), and at most kMaxLogRecords records are kept: the last
// ones, the newest (the recorder sends its log oldest first). A `stride`
// other than 0 is the record size instead (the first record's size in an
// answer whose front was dropped, see LogAnswerTail).
std::vector<LogRecord> ParseLogAnswer(const std::uint8_t* data, std::size_t length, std::size_t stride = 0);

// A log answer may be longer than the buffer it is gathered in. Its fragments
// are appended behind the bytes held; when one does not fit, the oldest whole
// records are dropped from the front, so the buffer keeps the newest
// kMaxLogRecords records (fewer when so many do not fit into half the buffer)
// and what has come of the record behind them. The record size is the first
// record's. An answer whose records cannot be kept that way (a size below
// kMinLogRecordSize, or a record larger than half the buffer) is cut at the
// buffer's end, and the rest of it is dropped.
struct LogAnswerTail {
    std::uint64_t dropped = 0; // bytes dropped from the front (whole records)
    std::uint32_t stride = 0;  // the record size, once the buffer was full
    bool cut = false;          // it did not fit and could not be kept
};
// Appends one fragment; false once the answer is cut.
bool AppendLogAnswerFragment(std::uint8_t* buffer, std::size_t capacity, std::size_t& used, LogAnswerTail& tail,
                             const std::uint8_t* data, std::size_t length);

// What a whole log answer held, as the All page tells the operator.
enum class LogAnswerState {
    Empty,         // no bytes: an empty log
    Whole,         // every record is listed
    Shortened,     // more records than are kept: the newest are listed
    BadRecordSize, // its first record gives a size below kMinLogRecordSize, or too large to be kept
    ShortOfARecord // it ends inside its first record
};
struct LogAnswerSummary {
    LogAnswerState state = LogAnswerState::Empty;
    std::uint64_t records = 0;    // whole records in the whole answer
    std::size_t kept = 0;         // of them listed (at most kMaxLogRecords)
    std::uint32_t recordSize = 0; // the first record's size field (0 when the answer ends before it)
};
// The answer as the buffer holds it (`length` bytes) after `tail`.
LogAnswerSummary SummariseLogAnswer(const std::uint8_t* data, std::size_t length, const LogAnswerTail& tail);

// A table of heap records as the search window and the connection keep them.
// Fill frees what the table held and takes copies of at most kMaxLogRecords
// records; Free empties it.
void FreeLogTable(LogRecord* (&table)[kMaxLogRecords], int& count);
void FillLogTable(LogRecord* (&table)[kMaxLogRecords], int& count, const LogRecord* records, std::size_t n);

// The lowest set bit of `bits` among bits first..last, or -1 for none.
int LowestLogBit(std::uint32_t bits, int first, int last);
// The record's main kind (lowest of kind bits 0-4), -1 for none.
inline int LogMainKind(const LogRecord& r) { return LowestLogBit(r.kind, 0, 4); }
// The record's sub-kind: the lowest set bit of index_sub, -1 for none.
inline int LogSubKind(const LogRecord& r) { return LowestLogBit(r.index_sub, 0, 31); }

// A text field up to its first zero, never past the field's end (the
// recorder does not promise the zero).
std::string BoundedText(const char* field, std::size_t capacity);
inline std::string LogText(const LogRecord& r) { return BoundedText(r.text, sizeof r.text); }
inline std::string LogUser(const LogRecord& r) { return BoundedText(r.user, sizeof r.user); }
