/*
 * Implements the remote search's fixed-size wire records and the client state around them. Year
 * records are read and written one day flag at a time, and day and time-range requests are built
 * into and parsed from their byte layouts. The resume state is set from a search or log page.
 * Assembled answers are split into whole records, and answer fragments are appended to a buffer
 * without running past its end. SearchAnswerCopies owns heap copies of the last year and span
 * answers plus a second pair kept for resuming, replacing and freeing each pair as a unit.
 */
#include "net/SearchRecords.h"

#include <algorithm>
#include <cstring>

bool MonthInfoRecord::HasRecordings(int month, int day) const
{
    // The year takes bytes 0 to 3, and each month gets 31 day slots whatever its length, so 12 *
    // 31 + 4 = 376 fills the record exactly. The range check keeps the index in 4..375: for
    // example, month 1, day 27 reads byte 4 + 31 + 27 = 62.
    if (month < 0 || month > 11 || day < 0 || day > 30)
        return false;
    return bytes[4 + 31 * month + day] != 0;
}

void MonthInfoRecord::SetDayFlag(int month, int day, std::uint8_t value)
{
    // An out-of-range month or day is ignored silently, and no flag is written.
    if (month < 0 || month > 11 || day < 0 || day > 30)
        return;
    bytes[4 + 31 * month + day] = value;
}

std::array<std::uint8_t, DayRequest::kSize> DayRequest::Build() const
{
    // Value-initialised, so the two bytes after the day go out as zero.
    std::array<std::uint8_t, kSize> out{};
    searchwire::PutBE32(out.data(), year);
    out[4] = month;
    out[5] = day;
    return out;
}

bool DayRequest::Parse(const std::uint8_t* data, std::size_t length, DayRequest& out)
{
    // A shorter payload fails and leaves `out` untouched; bytes past kSize are ignored.
    if (data == nullptr || length < kSize)
        return false;
    out.year = searchwire::GetBE32(data);
    out.month = data[4];
    out.day = data[5];
    return true;
}

std::array<std::uint8_t, TimeRangeRequest::kSize> TimeRangeRequest::Build() const
{
    // Bytes 5 to 15 stay zero; start and end sit at 16 and 20, the same offsets DaySpanRecord
    // reads them from.
    std::array<std::uint8_t, kSize> out{};
    searchwire::PutBE32(out.data(), channelMask);
    out[4] = kindBits;
    searchwire::PutBE32(out.data() + 16, start);
    searchwire::PutBE32(out.data() + 20, end);
    return out;
}

bool TimeRangeRequest::Parse(const std::uint8_t* data, std::size_t length, TimeRangeRequest& out)
{
    if (data == nullptr || length < kSize)
        return false;
    out.channelMask = searchwire::GetBE32(data);
    out.kindBits = data[4];
    out.start = searchwire::GetBE32(data + 16);
    out.end = searchwire::GetBE32(data + 20);
    return true;
}

void SearchResumeState::Clear()
{
    // Zeroing the whole 16 bytes also clears `reserved` and any field a setter does not write, so
    // a log-page state ends with searchPage and eventKind at 0.
    std::memset(this, 0, sizeof(*this));
}

void SearchResumeState::SetFromSearchPage(std::uint8_t page, std::uint8_t kindButton, std::uint32_t start,
                                          std::uint32_t mask)
{
    // Clearing first keeps no field of an earlier state alive.
    Clear();
    valid = 1;
    fromLog = 0;
    searchPage = page;
    // The kind button counts only on the event list page; every other page records 0.
    eventKind = page == SEARCH_PAGE_EVENTS ? kindButton : 0;
    startTime = start;
    channelMask = mask;
}

void SearchResumeState::SetFromLogPage(std::uint8_t page, std::uint32_t start, std::uint32_t mask)
{
    Clear();
    valid = 1;
    fromLog = 1;
    logPage = page;
    startTime = start;
    channelMask = mask;
}

namespace {
template <class Record>
std::vector<Record> RecordsFromAnswer(const std::uint8_t* data, std::size_t length)
{
    std::vector<Record> records;
    if (data == nullptr)
        return records;
    // Trailing bytes short of a record are dropped: a 50-byte span answer gives 2 records of 24
    // bytes, and the last 2 bytes are ignored. The records are raw byte arrays, so a plain byte
    // copy keeps them exactly as received.
    const std::size_t count = RecordCount<Record>(length);
    records.resize(count);
    if (count > 0)
        std::memcpy(records.data(), data, count * Record::kSize);
    return records;
}
} // namespace

std::vector<MonthInfoRecord> MonthRecordsFromAnswer(const std::uint8_t* data, std::size_t length)
{
    return RecordsFromAnswer<MonthInfoRecord>(data, length);
}

std::vector<DaySpanRecord> SpanRecordsFromAnswer(const std::uint8_t* data, std::size_t length)
{
    return RecordsFromAnswer<DaySpanRecord>(data, length);
}

bool AppendAnswerFragment(std::uint8_t* buffer, std::size_t capacity, std::size_t& used,
                          const std::uint8_t* data, std::size_t length)
{
    // A `used` beyond the capacity means the buffer state is already inconsistent, so nothing is
    // copied.
    if (buffer == nullptr || used > capacity)
        return false;
    const std::size_t room = capacity - used;
    // The fragment is cut to the room left: with capacity 100, used 90 and a 20-byte fragment, 10
    // bytes are copied, `used` becomes 100 and the call returns false. A zero-length fragment
    // returns true.
    const std::size_t take = std::min(room, length);
    if (take > 0 && data != nullptr) {
        std::memcpy(buffer + used, data, take);
        used += take;
    }
    return take == length;
}

SearchAnswerCopies::~SearchAnswerCopies()
{
    // Frees both the last answers and the resume copies, so no owned array outlives the object.
    ReleaseAll();
}

void SearchAnswerCopies::ReplaceLastYearRecords(const MonthInfoRecord* records, int count)
{
    // The copy is made before the old array is deleted, so passing the held array itself still
    // reads valid memory. A null or empty input leaves the pointer null and the count 0.
    MonthInfoRecord* copy = CopyRecordArray(records, count);
    delete[] m_pLastYearRecords;
    m_pLastYearRecords = copy;
    m_nLastYearRecords = copy ? count : 0;
}

void SearchAnswerCopies::ReplaceLastSpanRecords(const DaySpanRecord* records, int count)
{
    DaySpanRecord* copy = CopyRecordArray(records, count);
    delete[] m_pLastSpanRecords;
    m_pLastSpanRecords = copy;
    m_nLastSpanRecords = copy ? count : 0;
}

void SearchAnswerCopies::KeepResumeCopies()
{
    // Without a held span answer the existing resume copies are kept as they are.
    if (m_nLastSpanRecords <= 0)
        return;
    ReleaseResumeCopies();
    // The year copy may be null while the span copy is not; each count follows its own pointer.
    m_pResumeYearRecords = CopyRecordArray(m_pLastYearRecords, m_nLastYearRecords);
    m_nResumeYearRecords = m_pResumeYearRecords ? m_nLastYearRecords : 0;
    m_pResumeSpanRecords = CopyRecordArray(m_pLastSpanRecords, m_nLastSpanRecords);
    m_nResumeSpanRecords = m_pResumeSpanRecords ? m_nLastSpanRecords : 0;
}

void SearchAnswerCopies::ReleaseResumeCopies()
{
    // Pointers are nulled and counts zeroed, so a second release or the destructor deletes nothing
    // twice.
    delete[] m_pResumeYearRecords;
    m_pResumeYearRecords = nullptr;
    m_nResumeYearRecords = 0;
    delete[] m_pResumeSpanRecords;
    m_pResumeSpanRecords = nullptr;
    m_nResumeSpanRecords = 0;
}

void SearchAnswerCopies::ReleaseAll()
{
    ReleaseResumeCopies();
    delete[] m_pLastYearRecords;
    m_pLastYearRecords = nullptr;
    m_nLastYearRecords = 0;
    delete[] m_pLastSpanRecords;
    m_pLastSpanRecords = nullptr;
    m_nLastSpanRecords = 0;
}
