#pragma once
// The fixed-size records the remote search exchanges with the recorder, and the
// client-side resume state with the answer copies the connection keeps.
//
// Wire records are kept exactly as received (big-endian); the accessors convert
// one field at a time, so an array of records is the answer's bytes unchanged.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace searchwire {
inline std::uint32_t GetBE32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
inline void PutBE32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}
} // namespace searchwire

// One year of day flags (payload unit of PLAY_INFO_MONTH_ACK and TRANS_INFO_MONTH_ACK).
struct MonthInfoRecord {
    static constexpr std::size_t kSize = 376;
    std::uint8_t bytes[kSize];

    std::uint32_t Year() const { return searchwire::GetBE32(bytes); }
    void SetYear(std::uint32_t year) { searchwire::PutBE32(bytes, year); }
    // month 0 (January) to 11, day 0 (the 1st) to 30; out of range reads as "no recordings".
    bool HasRecordings(int month, int day) const;
    void SetDayFlag(int month, int day, std::uint8_t value);
};
static_assert(sizeof(MonthInfoRecord) == MonthInfoRecord::kSize);

// Recording span of a day (PLAY_/TRANS_INFO_DAY_ACK) or an event (EVENT_INFO_ACK).
struct DaySpanRecord {
    static constexpr std::size_t kSize = 24;
    std::uint8_t bytes[kSize];

    std::uint32_t ChannelMask() const { return searchwire::GetBE32(bytes); }
    std::uint8_t Kind() const { return bytes[4]; }
    std::uint32_t Start() const { return searchwire::GetBE32(bytes + 16); }
    std::uint32_t End() const { return searchwire::GetBE32(bytes + 20); }
    void SetChannelMask(std::uint32_t v) { searchwire::PutBE32(bytes, v); }
    void SetKind(std::uint8_t v) { bytes[4] = v; }
    void SetStart(std::uint32_t v) { searchwire::PutBE32(bytes + 16, v); }
    void SetEnd(std::uint32_t v) { searchwire::PutBE32(bytes + 20, v); }
};
static_assert(sizeof(DaySpanRecord) == DaySpanRecord::kSize);

// Kind bits of a recording span.
enum SpanKindBit : std::uint8_t {
    SPAN_KIND0 = 0x01,
    SPAN_KIND_ALARM = 0x02,
    SPAN_KIND_MOTION = 0x04,
    SPAN_KIND3 = 0x08,
    SPAN_KIND_AUDIO = 0x10,
    SPAN_KIND5 = 0x20,
    SPAN_KIND_ALL = 0x3F,
};
// Text ids naming kind bits 0 to 5 in the time-bar legend.
inline constexpr int kSpanKindLegendTextId[6] = {5208, 5130, 5131, 5209, 5132, 5210};

// Event kind values in the kind byte of an event record.
enum EventKind : std::uint8_t { EVENT_KIND_ALARM = 1, EVENT_KIND_MOTION = 2, EVENT_KIND_AUDIO = 4 };
inline bool IsListedEventKind(std::uint8_t kind)
{
    return kind == EVENT_KIND_ALARM || kind == EVENT_KIND_MOTION || kind == EVENT_KIND_AUDIO;
}
// Bit 16 + i of a span's channel mask: channel i + 1's alarm and motion spans draw as kind 0.
inline bool SpanDrawsAsKind0(std::uint32_t channelMask, int channel)
{
    return channel >= 0 && channel < 16 && (channelMask >> (16 + channel)) & 1u;
}

// The day to ask about (PLAY_INFO_DAY_REQ, TRANS_INFO_DAY_REQ).
struct DayRequest {
    static constexpr std::size_t kSize = 8;
    std::uint32_t year = 0;
    std::uint8_t month = 0; // 1 to 12
    std::uint8_t day = 0;   // 1 to 31

    std::array<std::uint8_t, kSize> Build() const;
    static bool Parse(const std::uint8_t* data, std::size_t length, DayRequest& out);
};

// A time range with channels and kinds (PLAY_ON_REQ, EVENT_TIME_REQ, TRANS_ON_REQ, TRANS_DATA_REQ).
struct TimeRangeRequest {
    static constexpr std::size_t kSize = 24;
    std::uint32_t channelMask = 0;
    std::uint8_t kindBits = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0; // 0: open

    std::array<std::uint8_t, kSize> Build() const;
    static bool Parse(const std::uint8_t* data, std::size_t length, TimeRangeRequest& out);
};
// Kind bits of the event list page's Play for an event kind value (1, 2 or 4): 0x02, 0x04, 0x10.
inline std::uint8_t KindBitsForEvent(std::uint8_t eventKind)
{
    return eventKind < 8 ? std::uint8_t(1u << eventKind) : 0;
}

// Which page a remote playback was started from (host order; all zero when none is pending).
struct SearchResumeState {
    std::uint8_t valid;
    std::uint8_t fromLog;
    std::uint8_t searchPage; // 0 date and time, 1 event list, 2 time bar
    std::uint8_t logPage;    // 0 All log, 1 Event log
    std::uint8_t eventKind;  // event list: 0 Alarm, 1 Motion, 2 Audio
    std::uint8_t reserved[3];
    std::uint32_t startTime;
    std::uint32_t channelMask;

    void Clear();
    // Steps 1 to 3 of a Play from a search page.
    void SetFromSearchPage(std::uint8_t page, std::uint8_t kindButton, std::uint32_t start, std::uint32_t mask);
    // A Play from the All (0) or Event (1) log page.
    void SetFromLogPage(std::uint8_t page, std::uint32_t start, std::uint32_t mask);
};
static_assert(sizeof(SearchResumeState) == 16);

enum SearchPage : std::uint8_t { SEARCH_PAGE_DATETIME = 0, SEARCH_PAGE_EVENTS = 1, SEARCH_PAGE_TIMEBAR = 2 };

// Whole records in an assembled answer; a trailing partial record is ignored.
template <class Record>
std::size_t RecordCount(std::size_t answerLength)
{
    return answerLength / Record::kSize;
}
// Copy of the whole records of an answer (empty when none is complete).
std::vector<MonthInfoRecord> MonthRecordsFromAnswer(const std::uint8_t* data, std::size_t length);
std::vector<DaySpanRecord> SpanRecordsFromAnswer(const std::uint8_t* data, std::size_t length);

// The answer buffer of the remote search window holds this many bytes.
constexpr std::size_t kSearchAnswerBufferSize = 2400000;
// Appends one fragment at `used`, cut at the buffer's end. Returns false when
// the fragment did not fit whole (the answer is then truncated, never overrun).
bool AppendAnswerFragment(std::uint8_t* buffer, std::size_t capacity, std::size_t& used,
                          const std::uint8_t* data, std::size_t length);

// The answer copies the connection keeps for reopening a search page after a
// remote playback. Owned heap arrays with their counts, NULL and 0 when empty.
// The connection holds these as its own members (it may derive from this).
class SearchAnswerCopies {
public:
    SearchAnswerCopies() = default;
    ~SearchAnswerCopies();
    SearchAnswerCopies(const SearchAnswerCopies&) = delete;
    SearchAnswerCopies& operator=(const SearchAnswerCopies&) = delete;

    // A complete PLAY_INFO_MONTH_ACK / PLAY_INFO_DAY_ACK or EVENT_INFO_ACK replaces the last copy.
    void ReplaceLastYearRecords(const MonthInfoRecord* records, int count);
    void ReplaceLastSpanRecords(const DaySpanRecord* records, int count);
    // Play from the time-bar or event list page: when a span answer is held, the
    // resume copies become fresh copies of the last answers.
    void KeepResumeCopies();
    void ReleaseResumeCopies();
    void ReleaseAll();

    MonthInfoRecord* m_pLastYearRecords = nullptr;
    int m_nLastYearRecords = 0;
    DaySpanRecord* m_pLastSpanRecords = nullptr;
    int m_nLastSpanRecords = 0;
    MonthInfoRecord* m_pResumeYearRecords = nullptr;
    int m_nResumeYearRecords = 0;
    DaySpanRecord* m_pResumeSpanRecords = nullptr;
    int m_nResumeSpanRecords = 0;
};

// Copies `count` records into a new array (NULL for a count below 1); the caller deletes[] it.
template <class Record>
Record* CopyRecordArray(const Record* records, int count)
{
    if (records == nullptr || count <= 0)
        return nullptr;
    Record* copy = new Record[static_cast<std::size_t>(count)];
    for (int i = 0; i < count; ++i)
        copy[i] = records[i];
    return copy;
}
