// The remote search answers: fragments of year, day and event answers as the
// recorder sends them, assembled in the answer buffer, cut into records and
// kept as the copies a later search page reopens from.
//
// Input: one byte choosing the buffer's capacity (0: the real 2,400,000 bytes,
// else a small one so the cut at its end is reached), then fragments of
// [flags][length, 16-bit][payload]: flags bit 0 marks the last fragment of an
// answer, bits 1-2 the answer (year, backup year, day, event), bit 3 a Play
// that keeps the resume copies, bit 4 a release of them.
#include "FuzzTarget.h"

#include "net/SearchRecords.h"

#include <memory>

namespace {

// The values match bits 1-2 of a fragment's flags, since (flags >> 1) & 3 always yields 0 to 3.
enum AnswerKind { YEAR = 0, BACKUP_YEAR = 1, DAY = 2, EVENT = 3 };

// Asks about every month from -1 to 12 and every day from -1 to 31, one step past each end. The
// checks require a year to report at most 12 × 31 = 372 recording days, and month 12, day 31 and
// month -1 to report none.
void ReadYear(const MonthInfoRecord& r)
{
    unsigned days = 0;
    for (int m = -1; m <= 12; ++m)
        for (int d = -1; d <= 31; ++d)
            days += r.HasRecordings(m, d) ? 1u : 0u;
    FUZZ_CHECK(days <= 12u * 31u);
    FUZZ_CHECK(!r.HasRecordings(12, 0) && !r.HasRecordings(0, 31) && !r.HasRecordings(-1, 0));
    (void)r.Year();
}

void ReadSpan(const DaySpanRecord& r)
{
    const std::uint32_t mask = r.ChannelMask();
    // A span may draw as kind 0 only on channels 0 to 15, whatever its mask holds; channels -1 and
    // 16 must never match.
    for (int ch = -1; ch <= 16; ++ch)
        FUZZ_CHECK(!SpanDrawsAsKind0(mask, ch) || (ch >= 0 && ch < 16));
    const std::uint8_t kind = r.Kind();
    // A listed event kind maps to a single bit, for example kind 3 to 0x08.
    if (IsListedEventKind(kind))
        FUZZ_CHECK(KindBitsForEvent(kind) == std::uint8_t(1u << kind));
    (void)r.Start();
    (void)r.End();
}

// A copy exists exactly when its count is nonzero. Its count equals the source's, unless there is
// no source and the count is zero. When both exist with equal counts, their bytes must match.
template <class Record>
void CheckCopy(const Record* copy, int count, const Record* from, int fromCount)
{
    FUZZ_CHECK((copy == nullptr) == (count == 0));
    FUZZ_CHECK(count == fromCount || (from == nullptr && count == 0));
    if (copy && from && count == fromCount)
        FUZZ_CHECK(std::memcmp(copy, from, sizeof(Record) * std::size_t(count)) == 0);
}

// Every fragment is also tried as a day request and as a time-range request. Only bytes 0-5 of a
// day request, and bytes 0-4 and 16-23 of a range request, must rebuild unchanged.
void CheckRequests(const std::vector<std::uint8_t>& payload)
{
    DayRequest day;
    if (DayRequest::Parse(payload.data(), payload.size(), day)) {
        const auto built = day.Build();
        FUZZ_CHECK(std::memcmp(built.data(), payload.data(), 6) == 0);
    }
    TimeRangeRequest range;
    if (TimeRangeRequest::Parse(payload.data(), payload.size(), range)) {
        const auto built = range.Build();
        FUZZ_CHECK(std::memcmp(built.data(), payload.data(), 5) == 0);
        FUZZ_CHECK(std::memcmp(built.data() + 16, payload.data() + 16, 8) == 0);
    }
}

} // namespace

KELM_FUZZ_TARGET(search_records)
{
    // Allocated once at full size and shared by every input; the capacity chosen below only limits
    // how much of it is used.
    static const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kSearchAnswerBufferSize]);
    fuzz::Input in(data, size);
    const std::uint8_t capacityByte = in.Byte();
    // For example, byte 1 gives 31 bytes and byte 255 gives 6127.
    const std::size_t capacity = capacityByte == 0 ? kSearchAnswerBufferSize : std::size_t(capacityByte) * 24 + 7;

    SearchAnswerCopies copies;
    std::vector<MonthInfoRecord> years;
    std::vector<DaySpanRecord> spans;
    std::size_t used = 0;
    while (in.Left() > 0) {
        const std::uint8_t flags = in.Byte();
        const std::vector<std::uint8_t> payload = in.Bytes(in.U16());
        CheckRequests(payload);

        const std::size_t before = used;
        // A fragment that does not fit is copied only up to the capacity. For example, with
        // capacity 31, 20 bytes used and 15 sent, 11 bytes are copied, used becomes 31 and whole
        // is false.
        const bool whole = AppendAnswerFragment(buffer.get(), capacity, used, payload.data(), payload.size());
        FUZZ_CHECK(used <= capacity);
        FUZZ_CHECK(whole == (before + payload.size() <= capacity));
        FUZZ_CHECK(used == std::min(capacity, before + payload.size()));
        if (used > before)
            FUZZ_CHECK(std::memcmp(buffer.get() + before, payload.data(), used - before) == 0);

        // On the last fragment the answer is cut into whole records, and trailing bytes short of a
        // record are dropped. Used is then reset, so the next answer starts at the buffer's start.
        if (flags & 1) {
            const int kind = (flags >> 1) & 3;
            if (kind == YEAR || kind == BACKUP_YEAR) {
                const std::vector<MonthInfoRecord> records = MonthRecordsFromAnswer(buffer.get(), used);
                FUZZ_CHECK(records.size() == used / MonthInfoRecord::kSize);
                if (!records.empty()) {
                    FUZZ_CHECK(std::memcmp(records.data(), buffer.get(), records.size() * MonthInfoRecord::kSize) == 0);
                    // Backup-year records are checked and read but never kept; only a year answer
                    // replaces the year copies.
                    if (kind == YEAR) {
                        years = records;
                        copies.ReplaceLastYearRecords(years.data(), int(years.size()));
                    }
                }
                for (const MonthInfoRecord& r : records)
                    ReadYear(r);
            } else {
                const std::vector<DaySpanRecord> records = SpanRecordsFromAnswer(buffer.get(), used);
                FUZZ_CHECK(records.size() == used / DaySpanRecord::kSize);
                if (!records.empty()) {
                    FUZZ_CHECK(std::memcmp(records.data(), buffer.get(), records.size() * DaySpanRecord::kSize) == 0);
                    spans = records;
                    copies.ReplaceLastSpanRecords(spans.data(), int(spans.size()));
                }
                for (const DaySpanRecord& r : records)
                    ReadSpan(r);
            }
            used = 0;
        }
        CheckCopy(copies.m_pLastYearRecords, copies.m_nLastYearRecords, years.empty() ? nullptr : years.data(),
                  int(years.size()));
        if (flags & 8) {
            // Whether span records were held is taken before the Play, and the resume copies are
            // compared only in that case.
            const bool held = copies.m_nLastSpanRecords > 0;
            copies.KeepResumeCopies();
            if (held) {
                CheckCopy(copies.m_pResumeYearRecords, copies.m_nResumeYearRecords, copies.m_pLastYearRecords,
                          copies.m_nLastYearRecords);
                CheckCopy(copies.m_pResumeSpanRecords, copies.m_nResumeSpanRecords, copies.m_pLastSpanRecords,
                          copies.m_nLastSpanRecords);
            }
        }
        if (flags & 16) {
            copies.ReleaseResumeCopies();
            // After a release, the year resume pointer must be null and the span resume count
            // zero.
            FUZZ_CHECK(copies.m_pResumeYearRecords == nullptr && copies.m_nResumeSpanRecords == 0);
        }
    }
}
