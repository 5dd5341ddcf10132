#include "net/LogRecord.h"

#include "media/ByteOrder.h"

#include <algorithm>
#include <cstring>

LogRecord ParseLogRecord(const std::uint8_t* wire, std::size_t size)
{
    LogRecord r;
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

std::vector<LogRecord> ParseLogAnswer(const std::uint8_t* data, std::size_t length)
{
    std::vector<LogRecord> out;
    if (data == nullptr || length < kMinLogRecordSize)
        return out;
    const std::size_t stride = ReadBe32(data + 4);
    if (stride < kMinLogRecordSize)
        return out;
    const std::size_t count = std::min<std::size_t>(length / stride, kMaxLogRecords);
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(ParseLogRecord(data + i * stride, stride));
    return out;
}

void FreeLogTable(LogRecord* (&table)[kMaxLogRecords], int& count)
{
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
    const void* end = std::memchr(field, 0, capacity);
    const std::size_t n = end ? std::size_t(static_cast<const char*>(end) - field) : capacity;
    return std::string(field, n);
}
