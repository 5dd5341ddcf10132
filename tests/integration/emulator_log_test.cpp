// The emulator's seeded log and status as the client reads them: every main
// kind, the sub-kinds with details, events that lie in the archive, and the
// two forms of the status answer.
#include "EmuLog.h"

#include "net/LogRecord.h"
#include "search/RecorderInfo.h"

#include <gtest/gtest.h>

#include <set>

TEST(EmulatorLog, EveryKindInTimeOrder)
{
    emu::ArchiveSettings settings;
    settings.now = emu::WallClockTime(2024, 2, 1, 12);
    settings.days = 3;
    const emu::Archive archive(settings);
    // Three days are seeded ending at noon on the set wall-clock time. The answer comes back as
    // raw bytes in the layout the client parses.
    const std::vector<std::uint8_t> answer = emu::BuildLogAnswer(archive, "admin", 16);
    // The answer is made only of whole fixed-size records, and the parser returns exactly one
    // record per record in the bytes.
    ASSERT_EQ(answer.size() % emu::kLogRecordBytes, 0u);
    const std::vector<LogRecord> log = ParseLogAnswer(answer.data(), answer.size());
    ASSERT_EQ(log.size(), answer.size() / emu::kLogRecordBytes);

    std::set<int> kinds, operations;
    int events = 0;
    for (std::size_t i = 0; i < log.size(); ++i) {
        const LogRecord& r = log[i];
        // Record numbers run from 1 with no gaps. Times never go backwards and never pass the
        // archive's now.
        EXPECT_EQ(r.number, i + 1);
        EXPECT_EQ(r.size, 200u);
        if (i > 0) {
            EXPECT_GE(r.time, log[i - 1].time);
        }
        EXPECT_LE(r.time, archive.Now());
        kinds.insert(LogMainKind(r));
        if (LogMainKind(r) == LOG_KIND_OPERATION)
            operations.insert(LogSubKind(r));
        // Event sub-kinds below 3 must carry a channel bit in the low 16 bits. The lowest one set
        // must have an archive span covering that very second.
        if (LogMainKind(r) == LOG_KIND_EVENT && LogSubKind(r) < 3) {
            ++events;
            EXPECT_NE(r.channel & 0xFFFF, 0u);
            // The archive recorded something of that channel then.
            int channel = LowestLogBit(r.channel, 0, 15);
            EXPECT_FALSE(archive.Spans(1u << channel, r.time, r.time + 1).empty()) << r.number;
        }
    }
    // All five main kinds appear, and so does each of the listed operation sub-kinds.
    EXPECT_EQ(kinds, (std::set<int>{0, 1, 2, 3, 4}));
    for (int sub : {4, 9, 13, 14, 15, 16, 17, 18})
        EXPECT_TRUE(operations.count(sub)) << sub;
    EXPECT_GT(events, 0);
}

TEST(EmulatorLog, StatusForms)
{
    // The same eight-channel status is built in both forms. The parser tells them apart, and only
    // the 28-byte one is read as the long form.
    const std::vector<std::uint8_t> longForm = emu::BuildStatusAnswer(8, true);
    const std::vector<std::uint8_t> shortForm = emu::BuildStatusAnswer(8, false);
    ASSERT_EQ(longForm.size(), 28u);
    ASSERT_EQ(shortForm.size(), 16u);
    const StatusInfoRecord s = ParseStatusInfo(longForm.data(), longForm.size());
    EXPECT_TRUE(s.longForm);
    EXPECT_EQ(s.channelMask, 0xF7u);
    EXPECT_GT(s.diskA, s.diskB);
    // Exactly two of the four device-present flags are set.
    EXPECT_EQ(s.devicePresent[0] + s.devicePresent[1] + s.devicePresent[2] + s.devicePresent[3], 2);
    EXPECT_FALSE(ParseStatusInfo(shortForm.data(), shortForm.size()).longForm);
}
