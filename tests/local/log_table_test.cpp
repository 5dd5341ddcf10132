// The local event log as the log page reads it: ring order, damaged files,
// and the texts of a row.
#include "local/LocalLogTable.h"
#include "media/ByteOrder.h"
#include "support/LocalSearchSets.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A log file image: the header and `count` records whose times are 1000 + ring index.
std::vector<std::uint8_t> LogImage(std::uint32_t wrapped, std::uint32_t next, std::size_t count)
{
    // The header is encoded first, then each record at its slot after the header. Record i gets
    // index i and time 1000 + i, so the listed times reveal which order the parser chose.
    std::vector<std::uint8_t> bytes(kEventLogHeaderSize + count * kEventLogRecordSize);
    EventLogHeader h;
    h.wrapped = wrapped;
    h.next = next;
    EncodeEventLogHeader(h, bytes.data());
    for (std::size_t i = 0; i < count; ++i) {
        EventLogRecord r = MakeEventLogRecord(EVENTLOG_PROGRAM, 1, nullptr, nullptr, std::uint32_t(1000 + i));
        r.index = std::uint32_t(i);
        EncodeEventLogRecord(r, bytes.data() + kEventLogHeaderSize + i * kEventLogRecordSize);
    }
    return bytes;
}

std::vector<std::uint32_t> Times(const LocalLogTable& t)
{
    std::vector<std::uint32_t> out;
    for (const EventLogRecord& r : t.records)
        out.push_back(r.time);
    return out;
}

// Text lookup for LocalLogRowTexts. It returns " #" followed by the id, so the expected cells show
// which id each row asked for.
QString Text(unsigned id) { return QStringLiteral(" #%1").arg(id); }

} // namespace

TEST(LocalLog, RingOrder)
{
    // Not wrapped, with next 3: the three records come out in file order.
    auto three = LogImage(0, 3, 3);
    LocalLogTable t = ParseLocalLog(three.data(), three.size());
    EXPECT_FALSE(t.damaged);
    EXPECT_EQ(Times(t), (std::vector<std::uint32_t>{1000, 1001, 1002}));

    // Wrapped, with next 10: the listing starts at slot 10 and goes round to slot 9.
    auto ring = LogImage(1, 10, kEventLogRecordCount);
    t = ParseLocalLog(ring.data(), ring.size());
    ASSERT_EQ(t.records.size(), std::size_t(kEventLogRecordCount));
    EXPECT_EQ(t.records.front().time, 1010u) << "the oldest is the next to be overwritten";
    EXPECT_EQ(t.records.back().time, 1009u);

    // A wrapped header over a file that holds fewer records lists only those.
    auto partial = LogImage(1, 10, 100);
    // Only 100 slots are present, yet the order still starts at slot 10 and ends at slot 9.
    t = ParseLocalLog(partial.data(), partial.size());
    EXPECT_EQ(t.records.size(), 100u);
    EXPECT_EQ(t.records.front().time, 1010u);
    EXPECT_EQ(t.records.back().time, 1009u);
}

TEST(LocalLog, DamagedFiles)
{
    // What cannot be read is counted, and every record around it still listed.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool damaged;
        std::size_t records, bad;
    };
    auto sizeZero = LogImage(0, 1, 3);
    // Offset 12 lies 4 bytes into the first record after the 8-byte header, which is the word the
    // case calls its size.
    WriteLe32(sizeZero.data() + 12, 0);
    auto sizeBig = LogImage(0, 1, 3);
    WriteLe32(sizeBig.data() + 12, 400);
    auto tooMany = LogImage(0, 1, kEventLogRecordCount + 1);
    auto garbage = LogImage(0, 5, 5);
    // Overwrites every byte of records 1 and 2 with a pattern, leaving records 0, 3 and 4 intact.
    for (std::size_t i = 8 + 1 * kEventLogRecordSize; i < 8 + 3 * kEventLogRecordSize; ++i)
        garbage[i] = std::uint8_t(i * 37 + 11);
    auto reserved = LogImage(0, 3, 3);
    // The word at 20 bytes into the third record.
    WriteLe32(reserved.data() + 8 + 2 * kEventLogRecordSize + 20, 1);
    auto cut = LogImage(0, 3, 3);
    // Removing the last 100 bytes leaves the third record incomplete.
    cut.resize(cut.size() - 100);
    // A full ring with next 2500 is marked damaged with no bad record and is listed in file order.
    // An empty buffer and a bare header both give an undamaged, empty table.
    const Case cases[] = {
        {"the first record's size 0", sizeZero, true, 2, 1},
        {"the first record's size 400", sizeBig, true, 2, 1},
        {"two records of garbage", garbage, true, 3, 2},
        {"a reserved word that is not zero", reserved, true, 2, 1},
        {"the last record cut short", cut, true, 2, 1},
        {"more than 2500 records", tooMany, true, kEventLogRecordCount, 1},
        {"next index 2500 in a full ring: file order", LogImage(1, 2500, kEventLogRecordCount), true,
         kEventLogRecordCount, 0},
        {"only a header", LogImage(0, 0, 0), false, 0, 0},
        {"empty", {}, false, 0, 0},
    };
    for (const Case& c : cases) {
        LocalLogTable t = ParseLocalLog(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(t.damaged, c.damaged) << c.what;
        EXPECT_EQ(t.records.size(), c.records) << c.what;
        EXPECT_EQ(t.badRecords, c.bad) << c.what;
    }
    // The good records keep their order around the bad ones.
    LocalLogTable t = ParseLocalLog(garbage.data(), garbage.size());
    EXPECT_EQ(Times(t), (std::vector<std::uint32_t>{1000, 1003, 1004}));
    // The temporary image lives until the end of the full expression, so it outlasts the parse.
    // Only the header and three records are passed, and they list in file order.
    t = ParseLocalLog(LogImage(1, 2500, kEventLogRecordCount).data(), 8 + 3 * kEventLogRecordSize);
    EXPECT_EQ(Times(t), (std::vector<std::uint32_t>{1000, 1001, 1002}));
}

TEST(LocalLog, RowTexts)
{
    // The last second of 2014, which shows each date format's order unambiguously.
    const std::uint32_t last2014 = searchsets::At(2014, 12, 31, 23, 59, 59);
    struct Case {
        const char* what;
        EventLogRecord r;
        int dateFormat;
        std::array<QString, 5> cells;
    };
    // Date format 0 puts the year first, 1 the month first, and 2 and 7 the day first. Category 16
    // fills only the number and the time. 0x90000000 is above the largest signed 32-bit value and
    // is expected to read as the epoch.
    const Case cases[] = {
        {"logon shows user and address", MakeEventLogRecord(2, 1, "admin", "10.0.0.7", last2014), 0,
         {"0001", "2014-12-31 23:59:59", " #5362", "admin", "10.0.0.7"}},
        {"local play code 2", MakeEventLogRecord(4, 2, "admin", "10.0.0.7", last2014), 1,
         {"0001", "12-31-2014 23:59:59", " #5366", "", ""}},
        {"day first", MakeEventLogRecord(1, 1, nullptr, nullptr, last2014), 2,
         {"0001", "31-12-2014 23:59:59", " #5360", "", ""}},
        {"category 16: number and time only", MakeEventLogRecord(16, 1, "x", "y", last2014), 7,
         {"0001", "31-12-2014 23:59:59", "", "", ""}},
        {"a code without a listed bit", MakeEventLogRecord(1, 4, nullptr, nullptr, 0), 0,
         {"0001", "1970-01-01 00:00:00", "", "", ""}},
        {"a time past 2038 reads as 0", MakeEventLogRecord(8, 2, nullptr, nullptr, 0x90000000u), 0,
         {"0001", "1970-01-01 00:00:00", " #5368", "", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalLogRowTexts(c.r, 0, c.dateFormat, Text), c.cells) << c.what;
}
