// Unpacking the schedule and motion-cell values of a log record.
#include "search/LogGrids.h"

#include <gtest/gtest.h>

namespace {

std::uint8_t& At(LogRecord& r, int offset) { return const_cast<std::uint8_t*>(r.Bytes())[offset]; }

std::vector<int> SetCells(const LogSchedule& s)
{
    std::vector<int> out;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i])
            out.push_back(int(i));
    return out;
}

std::vector<int> SetCells(const LogRegion& s)
{
    std::vector<int> out;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i])
            out.push_back(int(i));
    return out;
}

} // namespace

TEST(LogGrids, Schedule)
{
    LogRecord r;
    At(r, kLogLaterSchedule) = 0x81; // bit 0: day 0 hour 0; bit 7: day 0 hour 1
    At(r, kLogLaterSchedule + 20) = 0x80; // bit 167: day 6, hour 23
    At(r, kLogEarlierSchedule + 1) = 0x01; // bit 8: day 1, hour 1
    EXPECT_EQ(SetCells(UnpackLogSchedule(r, kLogLaterSchedule)), (std::vector<int>{0, 1, 6 * 24 + 23}));
    EXPECT_EQ(SetCells(UnpackLogSchedule(r, kLogEarlierSchedule)), (std::vector<int>{1 * 24 + 1}));
    EXPECT_TRUE(SetCells(UnpackLogSchedule(r, 190)).empty()) << "an area past the record reads nothing";
}

TEST(LogGrids, Region)
{
    LogRecord r;
    At(r, kLogEarlierCells) = 0x80;      // cell 7: row 0, column 7
    At(r, kLogEarlierCells + 1) = 0x04;  // cell 10: row 1, column 0
    At(r, kLogEarlierCells + 9) = 0x80;  // cell 79: row 7, column 9
    At(r, kLogEarlierCells + 10) = 0x01; // cell 80 is none
    EXPECT_EQ(SetCells(UnpackLogRegion(r, kLogEarlierCells)), (std::vector<int>{7, 11, 7 * 11 + 9}));
    EXPECT_TRUE(SetCells(UnpackLogRegion(r, kLogLaterCells)).empty());

    struct Case {
        std::uint32_t channel;
        int shown;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{16, 15}, Case{17, 0}, Case{0xFFFFFFFF, 0}}) {
        r.channel = c.channel;
        EXPECT_EQ(LogRegionChannel(r), c.shown) << c.channel;
    }
}
