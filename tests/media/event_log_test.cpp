/*
 * Tests the event log as a file of fixed-size little-endian records kept in a ring. The fixture
 * places the log under a temporary "save" location and reads the raw bytes back, so each test can
 * check the header and records byte by byte. A damaged header is written straight to disk before
 * appending. Appending must create the folders, wrap after index 2499, start a new ring when the
 * header cannot be trusted, lose nothing across threads, and report the system error number when
 * the disk refuses.
 */
#include "media/EventLog.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>
#include <vector>

namespace {

class EventLogTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string location() const { return dir.path().toStdString() + "/save"; }
    // AppendEventLog is handed only location(); the Log folder and file name here are what it is
    // expected to create beneath it.
    std::string file() const { return location() + "/Log/KELM1000.log"; }

    std::vector<std::uint8_t> Bytes() const
    {
        std::ifstream in(file(), std::ios::binary);
        // A missing file reads as an empty vector, so size checks fail rather than throw.
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    EventLogHeader Header() const
    {
        const auto b = Bytes();
        EXPECT_GE(b.size(), kEventLogHeaderSize);
        return DecodeEventLogHeader(b.data());
    }
    EventLogRecord Record(std::uint32_t i) const
    {
        const auto b = Bytes();
        // Record i sits after the header at a fixed stride, so record 2499 is found without
        // reading any record before it.
        const std::size_t off = kEventLogHeaderSize + kEventLogRecordSize * i;
        EXPECT_GE(b.size(), off + kEventLogRecordSize);
        return DecodeEventLogRecord(b.data() + off);
    }
    void WriteHeaderBytes(const std::vector<std::uint8_t>& head)
    {
        std::filesystem::create_directories(location() + "/Log");
        // trunc leaves exactly the given bytes in the file, even none, which is how the short and
        // empty header cases are made.
        std::fstream f(file(), std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    }
};

} // namespace

TEST_F(EventLogTest, FirstAppendCreatesFolderFileAndLittleEndianRecord)
{
    const std::string longAddr(200, 'a');
    ASSERT_TRUE(AppendEventLog(location(), EVENTLOG_CONNECTION, 4, "admin", longAddr.c_str(), 0x01020304));
    const auto b = Bytes();
    ASSERT_EQ(b.size(), kEventLogHeaderSize + kEventLogRecordSize);
    // The header is two little-endian words, wrapped and then next: after one append, wrapped is 0
    // and next is 1.
    const std::uint8_t expectHead[] = {0, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(b.data(), expectHead, 8));
    const std::uint8_t* r = b.data() + 8;
    // The record starts with index 0, then a 184, category 2, code 4, and time 0x01020304 stored
    // low byte first, followed by four zero bytes.
    const std::uint8_t expectFields[] = {0, 0, 0, 0, 184, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 4, 3, 2, 1, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(r, expectFields, sizeof expectFields));
    // The 200-character address is cut to the 128-byte field with no terminator, so the user name
    // that follows must be read at its own offset.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 24), 128), std::string(128, 'a')); // cut, no terminator
    EXPECT_STREQ(reinterpret_cast<const char*>(r + 152), "admin");
    EXPECT_EQ(r[152 + 5], 0);
    EXPECT_EQ(r[183], 0);

    // Null address and user strings are stored as empty fields.
    ASSERT_TRUE(AppendEventLog(location(), EVENTLOG_PROGRAM, 1, nullptr, nullptr, 5));
    const EventLogRecord second = Record(1);
    EXPECT_EQ(second.index, 1u);
    EXPECT_EQ(second.address[0], 0);
    EXPECT_EQ(second.user[0], 0);
    EXPECT_EQ(Header().next, 2u);
}

TEST_F(EventLogTest, RingWrapsAfterIndex2499)
{
    // Start just before the end of the ring.
    std::vector<std::uint8_t> head(8);
    // A header with next 2498 puts the appends at slots 2498, 2499 and then 0.
    EncodeEventLogHeader(EventLogHeader{0, 2498}, head.data());
    WriteHeaderBytes(head);
    ASSERT_TRUE(AppendEventLog(location(), 1, 1, nullptr, nullptr, 1));
    EXPECT_EQ(Header().next, 2499u);
    EXPECT_EQ(Header().wrapped, 0u);
    ASSERT_TRUE(AppendEventLog(location(), 1, 2, nullptr, nullptr, 2));
    EXPECT_EQ(Record(2499).index, 2499u);
    EXPECT_EQ(Record(2499).code, 2u);
    EXPECT_EQ(Header().next, 0u);
    EXPECT_EQ(Header().wrapped, 1u);
    ASSERT_TRUE(AppendEventLog(location(), 8, 1, nullptr, nullptr, 3));
    EXPECT_EQ(Record(0).category, 8u);
    EXPECT_EQ(Header().next, 1u);
    EXPECT_EQ(Header().wrapped, 1u);
    // Once wrapped, the file holds exactly the header plus every ring slot, and writing slot 0
    // again does not grow it.
    EXPECT_EQ(Bytes().size(), kEventLogHeaderSize + kEventLogRecordSize * kEventLogRecordCount);
}

TEST_F(EventLogTest, DamagedOrShortHeaderStartsANewRing)
{
    struct Case { std::vector<std::uint8_t> head; };
    std::vector<std::uint8_t> outside(8);
    EncodeEventLogHeader(EventLogHeader{1, 2500}, outside.data());
    std::vector<std::uint8_t> huge(8);
    EncodeEventLogHeader(EventLogHeader{0, 0xFFFFFFFF}, huge.data());
    // The cases are a next one past the last slot, a next far out of range, a 3-byte header and an
    // empty file; each must restart at slot 0 with wrapped cleared.
    const Case cases[] = {{outside}, {huge}, {{9, 9, 9}}, {{}}};
    for (const Case& c : cases) {
        WriteHeaderBytes(c.head);
        ASSERT_TRUE(AppendEventLog(location(), 1, 1, nullptr, nullptr, 7));
        EXPECT_EQ(Record(0).index, 0u);
        EXPECT_EQ(Record(0).time, 7u);
        EXPECT_EQ(Header().next, 1u);
        EXPECT_EQ(Header().wrapped, 0u);
    }
}

TEST_F(EventLogTest, ConcurrentAppendsLoseNothing)
{
    constexpr int kThreads = 4, kEach = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, t] {
            // Category is the thread number plus one and code is the loop count, so all 600
            // appends carry distinct (category, code) pairs.
            for (int i = 0; i < kEach; ++i)
                AppendEventLog(location(), static_cast<std::uint32_t>(t + 1), static_cast<std::uint32_t>(i),
                               nullptr, nullptr, 0);
        });
    for (auto& th : threads) th.join();

    EXPECT_EQ(Header().next, std::uint32_t(kThreads * kEach));
    std::set<std::pair<std::uint32_t, std::uint32_t>> seen;
    for (std::uint32_t i = 0; i < kThreads * kEach; ++i) {
        const EventLogRecord r = Record(i);
        EXPECT_EQ(r.index, i);
        seen.insert({r.category, r.code});
    }
    // 600 distinct pairs in slots 0 to 599, each holding its own index, means no append overwrote
    // another or skipped a slot.
    EXPECT_EQ(seen.size(), std::size_t(kThreads * kEach));
}

// A log that cannot be written fails with the system's reason: a save
// location that is a file, and a log on a device with no room (a full disk).
TEST_F(EventLogTest, UnwritableLogFailsWithTheSystemsReason)
{
    std::ofstream(dir.path().toStdString() + "/file") << "x";
    int error = 0;
    EXPECT_FALSE(AppendEventLog(dir.path().toStdString() + "/file", 1, 1, nullptr, nullptr, 0, &error));
    // The Log folder cannot be created under a regular file, which yields ENOTDIR.
    EXPECT_EQ(error, ENOTDIR);

    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full to stand for a full disk";
    std::filesystem::create_directories(location() + "/Log");
    // A log file linked to /dev/full opens but fails on write with ENOSPC.
    std::filesystem::create_symlink("/dev/full", file());
    error = 0;
    EXPECT_FALSE(AppendEventLog(location(), 1, 1, nullptr, nullptr, 0, &error));
    EXPECT_EQ(error, ENOSPC);
}
