// The recorder's status and system information: the status answer, disk
// sizes, the rows of both pages.
#include "search/RecorderInfo.h"

#include "media/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Maps a text id to "T" followed by its number, so each expected cell names the id it used: id
// 5135 gives "T5135".
std::string Text(unsigned id) { return "T" + std::to_string(id); }

// Builds an answer of length bytes. The words mask, mode, a and b are written big-endian at
// offsets 0, 4, 8 and 12 of a 28-byte image, with bytes 16 to 27 left zero. The image is then
// copied up to length: longer answers keep a zero tail and shorter ones lose whole or partial
// words.
std::vector<std::uint8_t> Status(std::uint32_t mask, std::uint32_t mode, std::uint32_t a, std::uint32_t b, std::size_t length)
{
    std::vector<std::uint8_t> out(length, 0);
    std::uint8_t full[28] = {};
    WriteBe32(full, mask);
    WriteBe32(full + 4, mode);
    WriteBe32(full + 8, a);
    WriteBe32(full + 12, b);
    // With length 10, the copy keeps mask, mode and only the first two bytes of a. The long-form
    // test below expects diskA to read 0 from such an answer.
    std::memcpy(out.data(), full, std::min<std::size_t>(length, 28));
    return out;
}

} // namespace

TEST(RecorderInfo, DiskSizes)
{
    struct Case {
        std::uint32_t mb;
        const char* text;
    };
    // Below 1024 the size shows as MByte, padded to width 5. From 1024 it shows as GByte,
    // truncated: 1048575/1024 is 1023.99 and shows 1023. From 1048576 it shows as TByte with two
    // decimals, rounded: 2000000/1048576 is 1.907 and gives 1.91. At 4096.00 the figure outgrows
    // its padding.
    const Case cases[] = {
        {0, "    0 MByte"},          {500, "  500 MByte"},        {1023, " 1023 MByte"},
        {1024, "    1 GByte"},       {1048575, " 1023 GByte"},    {1048576, "  1.00 TByte"},
        {2000000, "  1.91 TByte"},   {0xFFFFFFFFu, "4096.00 TByte"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDiskSize(c.mb), c.text) << c.mb;
}

TEST(RecorderInfo, StatusRows)
{
    // A 16-byte answer is the short form. It has mask 0x5, mode 2, a of 2000000 and b of 500.
    const std::vector<std::uint8_t> shortAnswer = Status(0x5, 2, 2000000, 500, 16);
    const StatusInfoRecord s = ParseStatusInfo(shortAnswer.data(), shortAnswer.size());
    EXPECT_FALSE(s.longForm);
    const std::vector<InfoRow> rows = StatusInfoRows(s, 4, Text);
    // The disk rows show a, a minus b, then b: 2000000 minus 500 is 1999500, which still rounds to
    // 1.91 TByte. An empty row follows, then one row per channel, numbered with two digits.
    // Channels 1 and 3, whose bits are set in mask 0x5, show 5140, and the others show 5144.
    const std::vector<InfoRow> expected = {
        {"T5135", "  1.91 TByte", ""}, {"T5136", "  1.91 TByte", ""}, {"T5137", "  500 MByte", ""}, {},
        {"T5152 01", "T5140", ""},     {"T5152 02", "T5144", ""},     {"T5152 03", "T5140", ""},   {"T5152 04", "T5144", ""},
    };
    EXPECT_EQ(rows, expected);

    // A used size above the total shows no free space instead of a wrapped figure.
    const std::vector<std::uint8_t> over = Status(0, 9, 100, 5000, 16);
    const std::vector<InfoRow> overRows = StatusInfoRows(ParseStatusInfo(over.data(), over.size()), 1, Text);
    // Row 1 holds total minus used. Here that is 100 minus 5000, which would wrap as unsigned, so
    // 0 MByte is expected.
    EXPECT_EQ(overRows[1][1], "    0 MByte");
    EXPECT_EQ(overRows[4], (InfoRow{"T5152 01", "T5144", ""})) << "mode 9 has no text of its own";

    // The channel rows stop at 16 whatever the recorder reports.
    EXPECT_EQ(StatusInfoRows(s, 200, Text).size(), 4u + 16u);
}

TEST(RecorderInfo, StatusDevices)
{
    // A 28-byte answer with zero device bytes gives 5 rows: three disk rows, the empty row, no
    // channel rows and one more empty row.
    std::vector<std::uint8_t> a = Status(0, 0, 1024, 0, 28);
    EXPECT_EQ(StatusInfoRows(ParseStatusInfo(a.data(), a.size()), 0, Text).size(), 5u)
        << "a long answer without devices: one empty row after the channels";
    // Device i+1 uses byte 16+i, nonzero for a shown device, byte 20+i for its number and byte
    // 24+i for its state.
    a[16] = 1; a[20] = 2; a[24] = 1;  // device 1: number 2, state 1
    a[19] = 1; a[23] = 0; a[27] = 7;  // device 4: no number, state 7
    const std::vector<InfoRow> rows = StatusInfoRows(ParseStatusInfo(a.data(), a.size()), 0, Text);
    // The device rows begin at index 5, after the disk rows and the two empty rows of a
    // zero-channel answer.
    const std::vector<InfoRow> devices(rows.begin() + 5, rows.end());
    // Each shown device gives two rows, and devices 2 and 3, whose bytes 17 and 18 are zero, give
    // none. Number 2 prints before text 5871, while number 0 shows 5872 alone. State 1 gives 5873,
    // and state 7 gives "-".
    EXPECT_EQ(devices, (std::vector<InfoRow>{{"T58801", "T5870", "2 T5871"}, {"", "T5837", "T5873"},
                                             {"T58804", "T5870", "T5872"}, {"", "T5837", "-"}}));

    // Lengths other than 16 are the long form; a short one leaves the rest zero.
    const std::vector<std::uint8_t> cut = Status(0x1, 1, 700, 0, 10);
    const StatusInfoRecord c = ParseStatusInfo(cut.data(), cut.size());
    EXPECT_TRUE(c.longForm);
    EXPECT_EQ(c.diskA, 0u);
    EXPECT_EQ(c.recordMode, 1u);
    // Only a length of exactly 16 selects the short form, so a null answer of length 0 parses as
    // long.
    EXPECT_TRUE(ParseStatusInfo(nullptr, 0).longForm);
}

TEST(RecorderInfo, SystemRows)
{
    SystemInfoSource s;
    // Host, port, description and the MAC, written as colon-separated upper-case hex, make the
    // first four rows, followed by an empty row.
    s.host = "10.1.2.3";
    s.port = 2000;
    s.description = "Lobby";
    const std::uint8_t mac[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    std::memcpy(s.hello.mac, mac, 6);
    // The first name has no terminating zero, yet the expected cell is exactly 32 'K's, so a name
    // is read up to its 32 bytes and no further.
    std::memset(s.hello.FirmName[0], 'K', 32); // no zero
    std::strcpy(s.hello.FirmName[3], "Kernel");
    s.hello.FirmVer[0] = 0;
    // Firmware times show as year, month and day, then hour and minute, with seconds dropped:
    // 12:26:40 shows as 1226.
    s.hello.FirmVer[3] = 1600000000; // 2020-09-13 12:26:40
    s.hello.FirmVer[4] = 0x80000000u;
    // Index 3's name and time land on the second firmware row, T5147. Every other row shows the
    // epoch, including the one fed 0x80000000 in FirmVer[4].
    const std::vector<InfoRow> rows = SystemInfoRows(s, Text);
    const std::vector<InfoRow> expected = {
        {"T5497", "10.1.2.3", ""},
        {"T5540", "2000", ""},
        {"T5881", "Lobby", ""},
        {"T5145", "00:1A:2B:3C:4D:5E", ""},
        {},
        {"T5146", "1970  0101  0000", std::string(32, 'K')},
        {"T5147", "2020  0913  1226", "Kernel"},
        {"T5148", "1970  0101  0000", ""},
        {"T5150", "1970  0101  0000", ""},
        {"T5151", "1970  0101  0000", ""},
    };
    EXPECT_EQ(rows, expected);
}
