/*
 * Parses the recorder's log answer, a run of big-endian records whose stride is the size field of
 * the first record. An answer too long for its buffer is gathered by dropping the oldest whole
 * records, and the result is then summarised. AppendLogAnswerFragment fills a LogAnswerTail, which
 * SummariseLogAnswer reads and whose stride ParseLogAnswer can take. The table helpers own heap
 * copies of records.
 */
#include "net/LogRecord.h"

#include "media/ByteOrder.h"

#include <algorithm>
#include <cstring>

LogRecord ParseLogRecord(const std::uint8_t* wire, std::size_t size)
{
    LogRecord r;
    // Zero-filled first, so a record shorter than 200 bytes leaves the rest zero. The whole buffer
    // is then copied into r and the six words are overwritten in host order.
    std::uint8_t bytes[LogRecord::kSize] = {};
    std::memcpy(bytes, wire, std::min(size, LogRecord::kSize));
    std::memcpy(&r, bytes, sizeof bytes);
    // Words short of a whole one stay as the zero-filled bytes read them.
    r.number = ReadBe32(bytes);
    r.size = ReadBe32(bytes + 4);
    r.kind = ReadBe32(bytes + 8);
    r.index_sub = ReadBe32(bytes + 12);
    r.time = ReadBe32(bytes + 16);
    r.channel = ReadBe32(bytes + 20);
    return r;
}

std::vector<LogRecord> ParseLogAnswer(const std::uint8_t* data, std::size_t length, std::size_t stride)
{
    std::vector<LogRecord> out;
    // The length check ensures the size field at offset 4 is readable before it is used as the
    // stride.
    if (data == nullptr || length < kMinLogRecordSize)
        return out;
    if (stride == 0)
        stride = ReadBe32(data + 4);
    if (stride < kMinLogRecordSize)
        return out;
    const std::size_t whole = length / stride;
    const std::size_t count = std::min<std::size_t>(whole, kMaxLogRecords);
    out.reserve(count);
    // The loop starts at the oldest kept record. For example, 3000 records of 24 bytes give whole
    // 3000 and count 2500, so i runs from 500 to 2999.
    for (std::size_t i = whole - count; i < whole; ++i)
        out.push_back(ParseLogRecord(data + i * stride, stride));
    return out;
}

bool AppendLogAnswerFragment(std::uint8_t* buffer, std::size_t capacity, std::size_t& used, LogAnswerTail& tail,
                             const std::uint8_t* data, std::size_t length)
{
    if (buffer == nullptr || used > capacity || tail.cut)
        return false;
    while (length > 0 && data != nullptr) {
        const std::size_t take = std::min(capacity - used, length);
        std::memcpy(buffer + used, data, take);
        used += take;
        data += take;
        length -= take;
        if (length == 0)
            break;
        // Full: the buffer starts at a record, so whole records go from its front.
        if (tail.stride == 0)
            tail.stride = used >= 8 ? ReadBe32(buffer + 4) : 0;
        const std::size_t stride = tail.stride;
        // Within this bound keep is at least 1 and used / stride is at least twice keep, so drop
        // is never zero and every pass of the loop frees room.
        if (stride < kMinLogRecordSize || stride > capacity / 2) {
            tail.cut = true;
            return false;
        }
        const std::size_t keep = std::min<std::size_t>(kMaxLogRecords, capacity / 2 / stride);
        // Example: with capacity 1000 and stride 200, keep is min(2500, 2) = 2 and used is 1000.
        // Drop is then (5 - 2) * 200 = 600, and the last 400 bytes, partial record included, move
        // to the front.
        const std::size_t drop = (used / stride - keep) * stride;
        std::memmove(buffer, buffer + drop, used - drop);
        used -= drop;
        tail.dropped += drop;
    }
    return true;
}

LogAnswerSummary SummariseLogAnswer(const std::uint8_t* data, std::size_t length, const LogAnswerTail& tail)
{
    LogAnswerSummary s;
    if (data == nullptr || (length == 0 && tail.dropped == 0))
        return s;
    // The first record's size: what the answer began with.
    s.recordSize = tail.dropped > 0 ? tail.stride : length >= 8 ? ReadBe32(data + 4) : 0;
    if (tail.cut || (length >= 8 && s.recordSize < kMinLogRecordSize)) {
        s.state = LogAnswerState::BadRecordSize;
        return s;
    }
    const std::uint64_t total = tail.dropped + length;
    if (length < kMinLogRecordSize || total < s.recordSize) {
        s.state = LogAnswerState::ShortOfARecord;
        return s;
    }
    s.records = total / s.recordSize;
    s.kept = std::size_t(std::min<std::uint64_t>(length / s.recordSize, kMaxLogRecords));
    // Example: 600 bytes dropped, 450 held, record size 200. Then records is 1050 / 200 = 5 and
    // kept is 2, so the state is Shortened.
    s.state = s.kept < s.records ? LogAnswerState::Shortened : LogAnswerState::Whole;
    return s;
}

void FreeLogTable(LogRecord* (&table)[kMaxLogRecords], int& count)
{
    // Every slot is deleted, not only the first count, so each slot must be null or a heap record.
    for (LogRecord*& r : table) {
        delete r;
        r = nullptr;
    }
    count = 0;
}

void FillLogTable(LogRecord* (&table)[kMaxLogRecords], int& count, const LogRecord* records, std::size_t n)
{
    FreeLogTable(table, count);
    n = std::min<std::size_t>(n, kMaxLogRecords);
    for (std::size_t i = 0; i < n; ++i)
        table[i] = new LogRecord(records[i]);
    count = int(n);
}

int LowestLogBit(std::uint32_t bits, int first, int last)
{
    first = std::max(first, 0);
    // The bounds are clamped to bits 0 to 31. If first is above last, the result is -1.
    last = std::min(last, 31);
    for (int b = first; b <= last; ++b)
        if (bits & (1u << b))
            return b;
    return -1;
}

std::string BoundedText(const char* field, std::size_t capacity)
{
    if (field == nullptr)
        return {};
    // memchr never looks past capacity, so a field without a zero yields all capacity bytes.
    const void* end = std::memchr(field, 0, capacity);
    const std::size_t n = end ? std::size_t(static_cast<const char*>(end) - field) : capacity;
    return std::string(field, n);
}
