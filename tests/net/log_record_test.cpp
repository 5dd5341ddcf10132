// The recorder's log answer: record strides, truncation and padding, and the
// answers that must not overrun the tables or divide by zero.
#include "net/LogRecord.h"

#include "media/ByteOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// `count` wire records of `size` bytes; record i has number i + 1, every size
// field says `size`, and the byte at 199 (when present) is 0x5A.
std::vector<std::uint8_t> Answer(std::size_t count, std::uint32_t size, std::size_t extra = 0)
{
    // Each record starts with six big-endian numbers: number, size, kind 0x04, index_sub
    // 0x00020000, time 0x80000000 and channel 5. Letters follow from byte 24, and the `extra` zero
    // bytes trail the last record.
    std::vector<std::uint8_t> out(count * size + extra, 0);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* p = out.data() + i * size;
        // A record under 24 bytes cannot hold the six numbers, so it gets none of them.
        if (size >= 24) {
            WriteBe32(p, std::uint32_t(i + 1));
            WriteBe32(p + 4, size);
            WriteBe32(p + 8, 0x04);
            WriteBe32(p + 12, 0x00020000);
            WriteBe32(p + 16, 0x80000000u);
            WriteBe32(p + 20, 0x0005);
        }
        for (std::size_t b = 24; b < size; ++b)
            p[b] = 'a' + b % 26;
        if (size > 199)
            p[199] = 0x5A;
    }
    // A short stride still needs a size field at bytes 4 to 7 for the parser to read: four records
    // of size 23 make 92 bytes, with 23 at offset 4.
    if (count > 0 && size < 24 && out.size() >= 8)
        WriteBe32(out.data() + 4, size);
    return out;
}

} // namespace

TEST(LogAnswer, StridesCountsAndBounds)
{
    struct Case {
        const char* what;
        std::size_t count;
        std::uint32_t size;
        std::size_t extra;
        std::size_t expected;
    };
    // The stride comes from the first record's size field, and only whole records count: 250 bytes
    // at stride 100 give two. A size of 0 or below 24 gives no records at all.
    const Case cases[] = {
        {"three records of 212 bytes", 3, 212, 0, 3},
        {"250 bytes at size 100: the last 50 ignored", 2, 100, 50, 2},
        {"nothing", 0, 200, 0, 0},
        {"size 0 (no stride at all)", 4, 0, 64, 0},
        {"size below the six numbers", 4, 23, 0, 0},
        {"2600 records: the newest 2500 kept", 2600, 24, 0, 2500},
        {"a size larger than the answer", 1, 400, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> a = Answer(c.count, c.size, c.extra);
        // Only the 400-byte case is cut, so its one record claims more bytes than the answer
        // holds.
        if (c.size == 400)
            a.resize(300); // the answer holds less than one record
        const std::vector<LogRecord> records = ParseLogAnswer(a.data(), a.size());
        EXPECT_EQ(records.size(), c.expected) << c.what;
        if (!records.empty()) {
            // The recorder sends its log oldest first: the last records are the newest.
            EXPECT_EQ(records.front().number, std::uint32_t(c.count - c.expected + 1)) << c.what;
            EXPECT_EQ(records.back().number, std::uint32_t(c.count)) << c.what;
        }
    }
}

// A log answer gathered in a buffer far smaller than itself, in fragments of
// `fragment` bytes, as the search window gathers it.
struct Gathered {
    // `buffer` has a fixed capacity and `used` counts the bytes it holds. `tail` carries what
    // AppendLogAnswerFragment needs from one fragment to the next, among it the stride and a
    // dropped count.
    std::vector<std::uint8_t> buffer;
    std::size_t used = 0;
    LogAnswerTail tail;
    // Once any fragment is refused, kept stays false. The append is written before `&& kept`, so
    // later fragments are still appended after a refusal.
    bool kept = true;
    Gathered(const std::vector<std::uint8_t>& answer, std::size_t capacity, std::size_t fragment) : buffer(capacity)
    {
        for (std::size_t at = 0; at < answer.size(); at += fragment)
            kept = AppendLogAnswerFragment(buffer.data(), capacity, used, tail, answer.data() + at,
                                           std::min(fragment, answer.size() - at)) && kept;
    }
    LogAnswerSummary Summary() const { return SummariseLogAnswer(buffer.data(), used, tail); }
    std::vector<LogRecord> Records() const
    {
        // The gathered stride is passed only when the tail records dropped data; otherwise 0 is
        // passed.
        return ParseLogAnswer(buffer.data(), used, tail.dropped > 0 ? tail.stride : 0);
    }
};

TEST(LogAnswer, LongerThanTheBufferKeepsTheNewestRecords)
{
    struct Case {
        const char* what;
        std::size_t count;
        std::uint32_t size;
        std::size_t extra, capacity, fragment;
        std::size_t kept;
    };
    // 60,000 records of 200 bytes are 12,000,000 bytes, five times the buffer, yet all are counted
    // and the newest 2500 kept. A smaller buffer keeps fewer: in the 9000-record case, 1500
    // records of 200 bytes are 300,000 bytes, half of 600,000. The 120 trailing bytes there are no
    // record.
    const Case cases[] = {
        // 60,000 records of 200 bytes: 12 MB through a buffer of 2.4 MB.
        {"60000 records", 60000, 200, 0, 2400000, 8192, 2500},
        {"12001 records: one too many for the buffer", 12001, 200, 0, 2400000, 8192, 2500},
        {"a fragment larger than the buffer", 5000, 200, 0, 600000, 1500000, 2000},
        {"a record cut at the end is left out", 9000, 200, 120, 600000, 7000, 1500},
        {"records of 1000 bytes: at least as many as fit half the buffer", 4000, 1000, 0, 2400000, 8192, 1600},
    };
    for (const Case& c : cases) {
        const Gathered g(Answer(c.count, c.size, c.extra), c.capacity, c.fragment);
        EXPECT_TRUE(g.kept) << c.what;
        const LogAnswerSummary s = g.Summary();
        EXPECT_EQ(s.state, LogAnswerState::Shortened) << c.what;
        // records counts every record of the answer, not only those the buffer held.
        EXPECT_EQ(s.records, c.count) << c.what;
        EXPECT_EQ(s.kept, c.kept) << c.what;
        EXPECT_EQ(s.recordSize, c.size) << c.what;
        const std::vector<LogRecord> r = g.Records();
        ASSERT_EQ(r.size(), c.kept) << c.what;
        EXPECT_EQ(r.front().number, std::uint32_t(c.count - c.kept + 1)) << c.what;
        EXPECT_EQ(r.back().number, std::uint32_t(c.count)) << c.what;
        // detail starts at record byte 184, after 24 bytes of numbers, 128 of text and 32 of user,
        // so detail[15] is byte 199.
        EXPECT_EQ(r.back().detail[15], 0x5A) << c.what;
    }
}

TEST(LogAnswer, WhatAnAnswerHeldAndWhatCannotBeRead)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> answer;
        std::size_t capacity;
        LogAnswerState state;
        std::uint64_t records;
        std::size_t kept;
        std::uint32_t recordSize;
        bool kept_whole;
    };
    // 20 bytes keep the size field at bytes 4 to 7, so the summary still reports 200, but not all
    // six numbers.
    std::vector<std::uint8_t> tiny = Answer(1, 200);
    tiny.resize(20);
    std::vector<std::uint8_t> cutFirst = Answer(1, 400);
    cutFirst.resize(300);
    // Up to 2500 records is Whole and one more is Shortened; bad sizes still report the size read,
    // 0 or 23. Appending is refused when a bad stride's answer outgrows the 2000-byte buffer, or
    // when one 1500-byte record is over half of it.
    const Case cases[] = {
        {"empty", {}, 2400000, LogAnswerState::Empty, 0, 0, 0, true},
        {"2500 records", Answer(2500, 200), 2400000, LogAnswerState::Whole, 2500, 2500, 200, true},
        {"2501 records, all in the buffer", Answer(2501, 200), 2400000, LogAnswerState::Shortened, 2501, 2500, 200,
         true},
        {"12000 records fill the buffer", Answer(12000, 200), 2400000, LogAnswerState::Shortened, 12000, 2500, 200,
         true},
        {"size 0", Answer(5, 0, 100), 2400000, LogAnswerState::BadRecordSize, 0, 0, 0, true},
        {"size 23", Answer(40, 23), 2400000, LogAnswerState::BadRecordSize, 0, 0, 23, true},
        {"size 0, longer than the buffer", Answer(1, 0, 3000), 2000, LogAnswerState::BadRecordSize, 0, 0, 0, false},
        {"a record larger than half the buffer, longer than it", Answer(3, 1500), 2000,
         LogAnswerState::BadRecordSize, 0, 0, 1500, false},
        {"shorter than the six numbers", tiny, 2400000, LogAnswerState::ShortOfARecord, 0, 0, 200, true},
        {"ends inside its first record", cutFirst, 2400000, LogAnswerState::ShortOfARecord, 0, 0, 400, true},
    };
    for (const Case& c : cases) {
        const Gathered g(c.answer, c.capacity, 1000);
        EXPECT_EQ(g.kept, c.kept_whole) << c.what;
        const LogAnswerSummary s = g.Summary();
        EXPECT_EQ(s.state, c.state) << c.what;
        EXPECT_EQ(s.records, c.records) << c.what;
        EXPECT_EQ(s.kept, c.kept) << c.what;
        EXPECT_EQ(s.recordSize, c.recordSize) << c.what;
        // used stays within capacity even when appends are refused.
        EXPECT_LE(g.used, c.capacity) << c.what;
    }
}

TEST(LogAnswer, RecordBytesAndHostOrder)
{
    const std::vector<std::uint8_t> a = Answer(3, 212);
    const std::vector<LogRecord> r = ParseLogAnswer(a.data(), a.size());
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1].number, 2u);
    EXPECT_EQ(r[1].size, 212u);
    EXPECT_EQ(r[1].kind, 0x04u);
    EXPECT_EQ(r[1].index_sub, 0x00020000u);
    EXPECT_EQ(r[1].time, 0x80000000u);
    EXPECT_EQ(r[1].channel, 5u);
    // text is the 128 bytes at record offset 24; record 1 starts at byte 212.
    EXPECT_EQ(std::memcmp(r[1].text, a.data() + 212 + 24, 128), 0);
    EXPECT_EQ(r[1].detail[15], 0x5A) << "the first 200 bytes are kept, the rest dropped";

    // A record shorter than 200 bytes leaves the rest zero.
    const std::vector<std::uint8_t> b = Answer(2, 100, 50);
    const std::vector<LogRecord> s = ParseLogAnswer(b.data(), b.size());
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].text[75], 'a' + 99 % 26);
    EXPECT_EQ(s[1].text[76], 0);
    EXPECT_EQ(s[1].user[0], 0);
}

TEST(LogAnswer, TextsWithoutTheirZeroStopAtTheFieldEnd)
{
    LogRecord r;
    std::memset(r.text, 'x', sizeof r.text);
    std::memset(r.user, 'u', sizeof r.user);
    r.detail[0] = 'd';
    EXPECT_EQ(LogText(r), std::string(128, 'x'));
    EXPECT_EQ(LogUser(r), std::string(32, 'u'));
    std::strcpy(r.user, "admin");
    EXPECT_EQ(LogUser(r), "admin");
}

TEST(LogAnswer, TablesHoldCopiesAndAreFreed)
{
    LogRecord* table[kMaxLogRecords] = {};
    int count = 0;
    std::vector<LogRecord> many(kMaxLogRecords + 7);
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i].number = std::uint32_t(i);
    // FillLogTable keeps the first kMaxLogRecords of its input, unlike ParseLogAnswer, which keeps
    // the newest: the last slot holds number kMaxLogRecords - 1, and the 7 beyond are left out.
    FillLogTable(table, count, many.data(), many.size());
    EXPECT_EQ(count, kMaxLogRecords);
    ASSERT_NE(table[kMaxLogRecords - 1], nullptr);
    EXPECT_EQ(table[kMaxLogRecords - 1]->number, std::uint32_t(kMaxLogRecords - 1));
    FillLogTable(table, count, many.data(), 2);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(table[2], nullptr) << "refilling frees what the table held";
    // FreeLogTable resets both the pointers and the count.
    FreeLogTable(table, count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(table[0], nullptr);
}

TEST(LogAnswer, LowestBitsAndKinds)
{
    LogRecord r;
    r.kind = 0x05; // power and operation
    // 0x00048000 has bits 15 and 18 set. A search of bits 16 to 31 finds 18, a search of 0 to 14
    // finds none and gives -1, and LogSubKind reports 15.
    r.index_sub = 0x00048000;
    EXPECT_EQ(LogMainKind(r), LOG_KIND_POWER);
    EXPECT_EQ(LogSubKind(r), 15);
    EXPECT_EQ(LowestLogBit(r.index_sub, 16, 31), 18);
    EXPECT_EQ(LowestLogBit(r.index_sub, 0, 14), -1);
    r.kind = 0x20;
    EXPECT_EQ(LogMainKind(r), -1) << "bit 5 is no main kind";
}
