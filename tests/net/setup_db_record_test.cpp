/*
 * Tests SetupDbRecord, a fixed-size byte buffer that swaps selected multi-byte numbers between
 * network and host order. It also covers the typed accessors, bounds refusals, text slots, the
 * account and live-channel views, and the ReadSetupDbAnswer/BuildSetupDbUpdate pair that checks
 * and writes a CRC-prefixed answer. Most tests fill a record with patterned bytes and compare raw
 * bytes at fixed offsets, so a layout change fails at a named offset. The order tests rely on
 * ToHostOrder and ToNetworkOrder each doing nothing when repeated, and on GetOrder reporting the
 * current order.
 */
#include "net/SetupDbRecord.h"
#include "video/Crc32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <set>
#include <vector>

namespace {

using setupdb::ByteGrid;

// Wire bytes in which neighbouring bytes always differ, so any swap shows.
std::vector<std::uint8_t> WireVector()
{
    // Neighbours differ by 7 modulo 256, never 0 (byte 0 is 1, byte 1 is 8, byte 2 is 15), so
    // swapping any 2- or 4-byte number changes every one of its bytes.
    std::vector<std::uint8_t> v(SetupDbRecord::kSize);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return v;
}

// The numbers the setup window converts, written out independently of the code.
std::set<std::size_t> ExpectedConvertedBytes()
{
    struct Range {
        std::size_t first, last;
    };
    // Inclusive byte ranges, so {4, 7} is one 4-byte number and {4320, 4447} spans 128 bytes; the
    // test compares against exactly these bytes.
    const Range ranges[] = {{4, 7},       {648, 651},   {3504, 3511}, {4216, 4219}, {4320, 4447},
                            {4448, 4451}, {4456, 4467}, {4600, 5623}, {6400, 6527}};
    std::set<std::size_t> bytes;
    for (const auto& r : ranges)
        for (std::size_t i = r.first; i <= r.last; ++i)
            bytes.insert(i);
    return bytes;
}

TEST(SetupDbRecord, OpenAndOkGiveTheSameBytes)
{
    const auto wire = WireVector();
    SetupDbRecord rec;
    rec.Assign(wire.data(), wire.size());
    rec.ToHostOrder();
    EXPECT_EQ(rec.GetOrder(), SetupDbRecord::Order::Host);
    // If this call swapped again, the bytes would no longer match the wire at the end.
    rec.ToHostOrder(); // a second opening conversion does nothing
    rec.ToNetworkOrder();
    // A repeated network conversion must likewise leave the bytes alone, or the memcmp below
    // fails.
    rec.ToNetworkOrder();
    EXPECT_EQ(0, std::memcmp(rec.Data(), wire.data(), wire.size()));
}

TEST(SetupDbRecord, ConversionTouchesExactlyTheListedNumbers)
{
    // On a big-endian host the conversion swaps nothing, so no byte could change.
    if constexpr (std::endian::native != std::endian::little)
        GTEST_SKIP() << "host order is network order";
    const auto wire = WireVector();
    SetupDbRecord rec;
    rec.Assign(wire.data(), wire.size());
    rec.ToHostOrder();
    std::set<std::size_t> changed;
    for (std::size_t i = 0; i < wire.size(); ++i)
        if (rec.Data()[i] != wire[i])
            changed.insert(i);
    // Set equality catches both a number that was missed and a byte converted by mistake.
    EXPECT_EQ(changed, ExpectedConvertedBytes());
    // 4452 sits in the gap between {4448, 4451} and {4456, 4467}, so it must stay as sent.
    EXPECT_EQ(changed.count(4452), 0u);
    // Each converted number is its big-endian value in host order.
    const std::size_t starts[] = {4, 3504, 4448, 4456};
    for (std::size_t off : starts) {
        std::uint32_t host;
        std::memcpy(&host, rec.Data() + off, 4);
        EXPECT_EQ(host, (std::uint32_t(wire[off]) << 24) | (std::uint32_t(wire[off + 1]) << 16)
                            | (std::uint32_t(wire[off + 2]) << 8) | wire[off + 3]);
    }
    std::uint16_t host16;
    // The last 2-byte number of the final range; wire bytes 0x73 0x7A must read back as 0x737A.
    std::memcpy(&host16, rec.Data() + 6526, 2);
    EXPECT_EQ(host16, (wire[6526] << 8) | wire[6527]);
}

// The typed accessors mean the same value in either order and land on the
// right wire bytes.
TEST(SetupDbRecord, TypedAccessorsInBothOrders)
{
    SetupDbRecord rec;
    for (bool hostFirst : {false, true}) {
        // Each pass starts afresh; the host-first pass converts before writing, so Set has to
        // store values in whichever order the record is in.
        rec.Assign(nullptr, 0);
        if (hostFirst)
            rec.ToHostOrder();
        rec.Set(setupdb::kDvrTime, 0, 0x5A0B0C0Du);
        rec.Set(setupdb::kPostEventDuration, 0, 0x0102);
        rec.Set(setupdb::kAlarmPresetNumber, 4 * 3 + 2, 0xBEEF); // item 3, slot 2
        rec.Set(setupdb::kPtzTiltHigh, 15, 0x0A0B);
        // 300 is 0x012C, hence the bytes 0x01 and 0x2C expected at 4466 and 4467.
        rec.Set(setupdb::kEventAction3Duration, 0, 300);
        rec.Set(setupdb::kCamColor, setupdb::CAM_CONTRAST, 5, 77);
        rec.SetMotionCell(2, 8, 10, 1);
        rec.Set(setupdb::kWeekSchedule, 6, 23, 3);
        rec.Set(setupdb::kRecModeRate[3], 15, 30);
        EXPECT_EQ(rec.Get(setupdb::kDvrTime), 0x5A0B0C0Du);
        EXPECT_EQ(rec.Get(setupdb::kAlarmPresetNumber, 14), 0xBEEF);

        // NetworkBytes gives wire order whatever the record's current order, so one expectation
        // table serves both passes.
        const auto w = rec.NetworkBytes();
        // The sums spell out the layout, e.g. motion cell (2, 8, 10) lands at 768 + 198 + 88 + 10
        // = 1064: 99 bytes per camera in rows of 11. The week schedule uses 24 bytes per day.
        const std::vector<std::pair<std::size_t, std::uint8_t>> expect = {
            {4, 0x5A},   {5, 0x0B},   {6, 0x0C},   {7, 0x0D},   {650, 0x01}, {651, 0x02},
            {6428, 0xBE}, {6429, 0xEF}, {4446, 0x0A}, {4447, 0x0B}, {4466, 0x01}, {4467, 0x2C},
            {8 + 32 + 5, 77}, {768 + 99 * 2 + 11 * 8 + 10, 1}, {2384 + 24 * 6 + 23, 3}, {2352 + 15, 30},
        };
        for (const auto& [off, val] : expect)
            EXPECT_EQ(w[off], val) << "offset " << off << (hostFirst ? " (host order)" : " (network order)");
    }
}

TEST(SetupDbRecord, IndexesOutsideAFieldAreRefused)
{
    SetupDbRecord rec;
    // Each call reaches one past a field's edge, or below zero; the motion grid refuses row 9,
    // column 11 and camera 16.
    EXPECT_FALSE(rec.Set(setupdb::kCamCovert, 16, 1));
    EXPECT_FALSE(rec.Set(setupdb::kCamCovert, -1, 1));
    EXPECT_FALSE(rec.Set(setupdb::kCamColor, 4, 0, 1));
    EXPECT_FALSE(rec.Set(setupdb::kCamColor, 0, 16, 1));
    EXPECT_FALSE(rec.SetMotionCell(0, 9, 0, 1));
    EXPECT_FALSE(rec.SetMotionCell(0, 0, 11, 1));
    EXPECT_FALSE(rec.SetMotionCell(16, 0, 0, 1));
    EXPECT_FALSE(rec.Set(setupdb::kOpaque4600, 512, 1));
    EXPECT_FALSE(rec.Set(setupdb::kCamName, 16, "x"));
    EXPECT_EQ(rec.Get(setupdb::kCamCovert, 99), 0);
    // A default record is all zero, and every refused Set must leave it so.
    for (std::size_t i = 0; i < SetupDbRecord::kSize; ++i)
        ASSERT_EQ(rec.Data()[i], 0) << i;
}

TEST(SetupDbRecord, NamesAreCutAndZeroFilled)
{
    SetupDbRecord rec;
    // Slot 1 of the 32-byte name slots starting at 88 is prefilled with 'Z', so the zero fill
    // after "Gate" is visible.
    std::memset(rec.Data() + 88 + 32, 'Z', 32);
    rec.Set(setupdb::kCamName, 1, "Gate");
    EXPECT_EQ(rec.Get(setupdb::kCamName, 1), "Gate");
    for (int i = 4; i < 32; ++i)
        EXPECT_EQ(rec.Data()[88 + 32 + i], 0);
    // 40 characters are cut to 31 so that the terminator still fits in the 32-byte slot.
    rec.Set(setupdb::kCamName, 1, std::string(40, 'A'));
    EXPECT_EQ(rec.Get(setupdb::kCamName, 1), std::string(31, 'A'));
    EXPECT_EQ(rec.Data()[88 + 32 + 31], 0);
    EXPECT_EQ(rec.Data()[88 + 64], 0); // the next name untouched
    // An unterminated slot reads as its full width, never beyond.
    std::memset(rec.Data() + 88, 'B', 32);
    // With no terminator the read stops at the slot's 32 bytes instead of running into slot 1's
    // 'A's.
    EXPECT_EQ(rec.Get(setupdb::kCamName, 0), std::string(32, 'B'));
}

TEST(SetupDbRecord, TextInPlaceKeepsTheBytesBehindItsTerminator)
{
    SetupDbRecord rec;
    // Slot 3 starts at 3512 + 3 * 128 = 3896; byte 4024 is the one just past the four slots.
    std::memset(rec.Data() + 3512, 'Z', 4 * 128 + 1); // four mail strings and the mode byte, none terminated
    struct Case {
        std::string text;
        std::size_t written; // bytes from the slot's start that change, the terminator included
    };
    // The empty string changes only its terminator byte; 200 characters are cut to 127 plus a
    // terminator, filling all 128 bytes.
    for (const Case& c : {Case{"", 1}, Case{"a@b", 4}, Case{std::string(127, 'x'), 128}, Case{std::string(200, 'y'), 128}}) {
        SCOPED_TRACE(c.text.size());
        // The slot is refilled each round so that bytes left over from the previous case cannot
        // pass the check.
        std::memset(rec.Data() + 3896, 'Z', 128);
        EXPECT_TRUE(rec.SetTextInPlace(setupdb::kEmailStrings, 3, c.text));
        EXPECT_EQ(rec.Get(setupdb::kEmailStrings, 3), c.text.substr(0, 127));
        EXPECT_EQ(rec.Data()[3896 + c.written - 1], 0);
        // Unlike Set for names, SetTextInPlace leaves the bytes after its terminator as they were.
        for (std::size_t i = c.written; i < 128; ++i)
            ASSERT_EQ(rec.Data()[3896 + i], 'Z') << i;
        EXPECT_EQ(rec.Data()[4024], 'Z'); // the mode byte behind the last string
        EXPECT_EQ(rec.Data()[3895], 'Z');
    }
    EXPECT_FALSE(rec.SetTextInPlace(setupdb::kEmailStrings, 4, "x"));
    EXPECT_FALSE(rec.SetTextInPlace(setupdb::kEmailStrings, -1, "x"));
}

TEST(SetupDbRecord, AccountBlockAndLiveChannelLayout)
{
    SetupDbRecord rec;
    std::uint8_t* b = rec.Data();
    // Rights are stored right-major, with 8 accounts per right; enable flags start at +64, 32-byte
    // names at +72 and 32-byte passwords at +328, ending at +584.
    b[5624 + 8 * ACCOUNT_RIGHT_BACKUP + 2] = 1; // right 3 of account 2
    b[5624 + 64 + 2] = 1;
    std::memcpy(b + 5624 + 72 + 32 * 2, "guard", 6);
    std::memcpy(b + 5624 + 328 + 32 * 2, "pw", 3);
    // The live table holds 16 bytes per account.
    b[6616 + 16 * 7 + 15] = 1; // account 7, channel 16
    const AccountBlock acc = rec.GetAccounts();
    EXPECT_TRUE(acc.HasRight(2, ACCOUNT_RIGHT_BACKUP));
    EXPECT_FALSE(acc.HasRight(3, ACCOUNT_RIGHT_BACKUP));
    EXPECT_FALSE(acc.HasRight(2, ACCOUNT_RIGHT_SEARCH));
    // Account 8 is past the 8 accounts and reads as false rather than outside the block.
    EXPECT_FALSE(acc.HasRight(8, ACCOUNT_RIGHT_BACKUP));
    EXPECT_TRUE(acc.IsEnabled(2));
    EXPECT_EQ(acc.Name(2), "guard");
    EXPECT_STREQ(acc.password[2], "pw");
    const LiveChannelTable live = rec.GetLiveChannels();
    EXPECT_TRUE(live.IsAllowed(7, 15));
    EXPECT_FALSE(live.IsAllowed(7, 14));
    EXPECT_FALSE(live.IsAllowed(7, 16));

    AccountBlock edited = acc;
    edited.enable[0] = 1;
    // 5624 + 584 = 6208 is the first byte after the account block.
    b[5624 + 583 + 1] = 0xA5; // a value a write past the block would not leave by chance
    rec.SetAccounts(edited);
    EXPECT_EQ(b[5624 + 64], 1);
    EXPECT_EQ(b[5624 + 583 + 1], 0xA5); // first byte after the block (6208) untouched
}

std::vector<std::uint8_t> AnswerOf(const std::vector<std::uint8_t>& record)
{
    std::vector<std::uint8_t> p(4 + record.size());
    std::copy(record.begin(), record.end(), p.begin() + 4);
    // The CRC covers only the record and is stored big-endian in the first four bytes.
    const std::uint32_t crc = CalcCrc32(0, p.data() + 4, p.size() - 4);
    p[0] = std::uint8_t(crc >> 24);
    p[1] = std::uint8_t(crc >> 16);
    p[2] = std::uint8_t(crc >> 8);
    p[3] = std::uint8_t(crc);
    return p;
}

TEST(SetupDbRecord, AnswerCrcAndUpdateOfALongerRecord)
{
    // A record of 8996 bytes (9000 with the CRC): 8176 kept, 820 carried through.
    std::vector<std::uint8_t> record(8996);
    for (std::size_t i = 0; i < record.size(); ++i)
        record[i] = static_cast<std::uint8_t>(i * 13 + 5);
    auto answer = AnswerOf(record);
    SetupDbRecord rec;
    ASSERT_TRUE(ReadSetupDbAnswer(answer.data(), answer.size(), rec));
    EXPECT_EQ(0, std::memcmp(rec.Data(), record.data(), SetupDbRecord::kSize));

    rec.ToHostOrder();
    rec.Set(setupdb::kPreEventDuration, 0, 10);
    rec.Set(setupdb::kCamCovert, 0, 1);
    // Built from a record still in host order, the update still goes out in network order.
    const auto update = BuildSetupDbUpdate(rec, answer.data(), answer.size());
    ASSERT_EQ(update.size(), 9000u);
    // 10 goes out big-endian at 648 and 649 although the record was edited in host order.
    EXPECT_EQ(update[4 + 648], 0);
    EXPECT_EQ(update[4 + 649], 10);
    EXPECT_EQ(update[4 + 72], 1);
    EXPECT_EQ(update[4 + 4], record[4]); // an unedited number unchanged on the wire
    EXPECT_EQ(0, std::memcmp(update.data() + 8180, answer.data() + 8180, 820));
    SetupDbRecord back;
    // The update reads back, which shows its CRC was recomputed over the edited bytes.
    EXPECT_TRUE(ReadSetupDbAnswer(update.data(), update.size(), back)); // CRC fits

    // This flips a bit of record byte 96, so the CRC no longer matches.
    answer[100] ^= 1;
    SetupDbRecord untouched;
    EXPECT_FALSE(ReadSetupDbAnswer(answer.data(), answer.size(), untouched));
    // A failed read leaves the target record as it was.
    EXPECT_EQ(untouched.Data()[96], 0);
    // Three bytes cannot even hold the CRC.
    EXPECT_FALSE(ReadSetupDbAnswer(answer.data(), 3, untouched));
}

TEST(SetupDbRecord, ShortAnswerAndUpdate)
{
    std::vector<std::uint8_t> record(96, 0x11);
    const auto answer = AnswerOf(record);
    SetupDbRecord rec;
    ASSERT_TRUE(ReadSetupDbAnswer(answer.data(), answer.size(), rec));
    // A 96-byte record fills only the first 96 bytes and leaves the rest zero.
    EXPECT_EQ(rec.Data()[95], 0x11);
    EXPECT_EQ(rec.Data()[96], 0);
    const auto update = BuildSetupDbUpdate(rec, answer.data(), answer.size());
    // An unedited short record rebuilds its answer byte for byte, CRC included.
    EXPECT_EQ(update, answer);
    EXPECT_TRUE(BuildSetupDbUpdate(rec, answer.data(), 3).empty());
    std::vector<std::uint8_t> huge(65536);
    // An oversized answer is refused with an empty update.
    EXPECT_TRUE(BuildSetupDbUpdate(rec, huge.data(), huge.size()).empty());
}

} // namespace
