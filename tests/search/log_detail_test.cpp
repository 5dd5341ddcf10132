// The detail rows of Operation log records, including record bytes that lie
// outside the tables they pick from.
#include "search/LogDetailRows.h"

#include "media/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Turns a text id into "T" and its number, so the expected rows show which ids BuildLogDetail
// looked up.
std::string Text(unsigned id) { return "T" + std::to_string(id); }

// An Operation-log record (kind 0x04) whose sub-kind is a single bit of index_sub. Number 42 gives
// the head's "00042", and time 0 gives the 1970 text.
LogRecord Operation(int subKind)
{
    LogRecord r;
    r.number = 42;
    r.kind = 0x04;
    r.index_sub = 1u << subKind;
    r.time = 0;
    std::strcpy(r.user, "admin");
    return r;
}

// Writable access to one record byte; the const of Bytes() is cast away so tests can place values
// at fixed offsets.
std::uint8_t& At(LogRecord& r, int offset) { return const_cast<std::uint8_t*>(r.Bytes())[offset]; }

// A row with only the label (column 1) and value (column 2) filled; body[i][1] and body[i][2] read
// them back.
LogDetailRow Row(std::string label, std::string value = {}) { return {"", std::move(label), std::move(value), "", ""}; }

// The rows after the head and the empty row.
std::vector<LogDetailRow> Body(const LogDetail& d)
{
    return d.rows.size() < 2 ? std::vector<LogDetailRow>{} : std::vector<LogDetailRow>(d.rows.begin() + 2, d.rows.end());
}

} // namespace

// The head row holds the five-digit number, the time text, the camera name row for sub-kind 13
// built from channel 4, the user and the record text. An empty row follows it.
TEST(LogDetail, HeadRow)
{
    LogRecord r = Operation(13);
    r.channel = 4;
    std::strcpy(r.text, "renamed");
    const LogDetail d = BuildLogDetail(r, 13, {}, Text);
    ASSERT_GE(d.rows.size(), 2u);
    EXPECT_EQ(d.rows[0], (LogDetailRow{"00042", "1970-01-01 00:00:00", " Cam04 Name", "admin", "renamed"}));
    EXPECT_EQ(d.rows[1], LogDetailRow{});
}

// The archive job reads the medium at byte 184, the format at 185, the channel mask at 186-187,
// and big-endian start and end times at 192 and 196. 1420070399 is 2014-12-31 23:59:59 UTC.
TEST(LogDetail, ArchiveJob)
{
    LogRecord r = Operation(9);
    At(r, 184) = 5;
    At(r, 185) = 1;
    At(r, 186) = 0x05;
    WriteBe32(const_cast<std::uint8_t*>(r.Bytes()) + 192, 1420070399u);
    WriteBe32(const_cast<std::uint8_t*>(r.Bytes()) + 196, 0x90000000u); // negative: 1970
    LogDetailContext c;
    EXPECT_EQ(Body(BuildLogDetail(r, 9, c, Text)),
              (std::vector<LogDetailRow>{Row(" T5899", " DVD+RW"), Row(" T5492", " AVI"),
                                         Row(" T5420", " 2014-12-31 23:59:59"), Row(" T5421", " 1970-01-01 00:00:00"),
                                         Row(" T5152", " 01 03")}));
    struct Case {
        std::uint8_t medium, format, low, high;
        std::string mediumText, formatText;
        std::vector<std::string> channels;
    };
    // Media 8 and 0xFF share one text and format 0 and 2 another. Each non-zero mask byte gives
    // its own channel row: 0x80 in the low byte is "08" and 0x01 in the high byte "09".
    const Case cases[] = {
        {7, 0, 0, 0, "T6090", "T5693", {}},
        {8, 2, 0, 0x81, "T6091", "T5693", {" 09 16"}},
        {9, 1, 0x80, 0x01, " PC", " AVI", {" 08", " 09"}},
        {0xFF, 1, 0, 0, "T6091", " AVI", {}},
    };
    // Date format 2 prints the day first, as the start row shows.
    c.dateFormat = 2;
    for (const Case& k : cases) {
        At(r, 184) = k.medium;
        At(r, 185) = k.format;
        At(r, 186) = k.low;
        At(r, 187) = k.high;
        const std::vector<LogDetailRow> body = Body(BuildLogDetail(r, 9, c, Text));
        // The medium, format, start and end rows, then one row per channel row.
        ASSERT_EQ(body.size(), 4 + k.channels.size()) << int(k.medium);
        EXPECT_EQ(body[0][2], k.mediumText);
        EXPECT_EQ(body[1][2], k.formatText);
        EXPECT_EQ(body[2][2], " 31-12-2014 23:59:59");
        for (std::size_t i = 0; i < k.channels.size(); ++i)
            EXPECT_EQ(body[4 + i][2], k.channels[i]) << int(k.medium);
    }
}

// Bytes 184-188 are bit sets of setup groups, one row per set bit: 0x41 gives two rows, while 0xF0
// at 187 gives none, since those bits lie past its group's four items.
TEST(LogDetail, SetupGroups)
{
    LogRecord r = Operation(4);
    At(r, 184) = 0x41; // bits 0 and 6
    At(r, 185) = 0x02;
    At(r, 186) = 0x80;
    At(r, 187) = 0xF0; // beyond the group's four items
    At(r, 188) = 0x10;
    LogDetailContext c;
    EXPECT_EQ(Body(BuildLogDetail(r, 4, c, Text)),
              (std::vector<LogDetailRow>{Row(" T5893", " T5660"), Row(" T5893", " T6123"), Row(" T5026", " T5208"),
                                         Row(" T5894", " T5834"), Row(" T5451", " T5733")}));
    // With a client, the product's major number changes the value text: 3 changes the row from
    // byte 185 and 6 the row from byte 186.
    c.hasClient = true;
    c.subProductMajor = 3;
    EXPECT_EQ(Body(BuildLogDetail(r, 4, c, Text))[2], Row(" T5026", " T6050"));
    c.subProductMajor = 6;
    EXPECT_EQ(Body(BuildLogDetail(r, 4, c, Text))[3], Row(" T5894", " T6093"));
}

// Earlier and later names are 32-byte fields at 88 and 120. A full field with no zero is read as
// exactly 32 characters, without running into "Gate".
TEST(LogDetail, CameraNamesStopAtTheFieldEnd)
{
    LogRecord r = Operation(13);
    std::memset(const_cast<std::uint8_t*>(r.Bytes()) + 88, 'A', 32); // no zero before the later name
    std::memcpy(const_cast<std::uint8_t*>(r.Bytes()) + 120, "Gate", 5);
    EXPECT_EQ(Body(BuildLogDetail(r, 13, {}, Text)),
              (std::vector<LogDetailRow>{Row(" T5937", " " + std::string(32, 'A')), Row(" T5936", " Gate")}));
}

// Thirteen earlier bytes at 88 are compared with thirteen later bytes at 120. Each byte that
// differs gives one "earlier --> later" row, so the zero record gives none.
TEST(LogDetail, RecordSettingChanges)
{
    LogRecord r = Operation(14);
    EXPECT_TRUE(Body(BuildLogDetail(r, 14, {}, Text)).empty()) << "equal values: the head and the empty row only";

    const std::uint8_t earlier[13] = {1, 5, 0, 0, 0, 3, 4, 5, 0, 1, 2, 3, 9};
    const std::uint8_t later[13] = {0, 10, 7, 3, 1, 7, 4, 6, 2, 1, 2, 3, 4};
    std::memcpy(const_cast<std::uint8_t*>(r.Bytes()) + 88, earlier, 13);
    std::memcpy(const_cast<std::uint8_t*>(r.Bytes()) + 120, later, 13);
    LogDetailContext c;
    // Byte 8 is a 0-based channel, shown as CH plus one: 0 and 2 become CH 1 and CH 3.
    EXPECT_EQ(Body(BuildLogDetail(r, 14, c, Text)),
              (std::vector<LogDetailRow>{Row(" T5462", " T5344 --> T5340"), Row(" T5465", " 5 --> 10"),
                                         Row(" T5466", " T5204 --> T5206"), Row(" T5030", " T515201 --> T515204"),
                                         Row(" Event Mode", " T5692 --> T5693"), Row(" Non-Motion FPS", " (4CIF) 3 --> 7"),
                                         Row(" Non-Motion FPS", " (CIF) 5 --> 6"), Row(" T5030 1", " CH 1 --> CH 3"),
                                         Row(" T5464", " 9 --> 4")}));
    // With a client that has featureB0, several labels change, including the first and last
    // duration rows.
    c.hasClient = true;
    c.featureB0 = true;
    const std::vector<LogDetailRow> b0 = Body(BuildLogDetail(r, 14, c, Text));
    EXPECT_EQ(b0[1][1], "Post Event Duration");
    EXPECT_EQ(b0[4][1], " T5920");
    EXPECT_EQ(b0[5][1], " Non-Event FPS");
    EXPECT_EQ(b0.back()[1], "Pre Event Duration");
}

// Five earlier and five later bytes, each looked up in a table. Values 7 and 255 lie past the
// earlier table and show as "-".
TEST(LogDetail, RecordKindsWithBytesBeyondTheirTable)
{
    LogRecord r = Operation(16);
    const std::uint8_t earlier[5] = {0, 1, 6, 7, 255};
    const std::uint8_t later[5] = {1, 1, 2, 0, 3};
    std::memcpy(const_cast<std::uint8_t*>(r.Bytes()) + 88, earlier, 5);
    std::memcpy(const_cast<std::uint8_t*>(r.Bytes()) + 120, later, 5);
    EXPECT_EQ(Body(BuildLogDetail(r, 16, {}, Text)),
              (std::vector<LogDetailRow>{Row(" T5467", "  T5208  ->   T5130"), Row(" T5468", "  T5130  ->   T5130"),
                                         Row(" T5469", "  T5243  ->   T5131"), Row(" T5470", " -  ->   T5208"),
                                         Row(" T5471", " -  ->   T5209")}));
}

// Byte 88 holds the mode; its name heads the rows, and only items that differ get a row.
TEST(LogDetail, CameraRecordSettings)
{
    LogRecord r = Operation(17);
    // Mode 2: size 4CIF -> CIF, quality 1 -> 9 (beyond its table), equal motion cells.
    At(r, 88) = 2;
    At(r, 89) = 0;
    At(r, 120) = 2;
    At(r, 92) = 1;
    // 9 is past the quality table and shows as "-".
    At(r, 123) = 9;
    LogDetail d = BuildLogDetail(r, 17, {}, Text);
    EXPECT_EQ(Body(d), (std::vector<LogDetailRow>{Row(" T5131"), Row(" T5682", " 4CIF --> CIF"), Row(" T5684", " T5934 --> -")}));
    EXPECT_FALSE(d.showRegion);
    // A single differing motion cell byte sets showRegion, and it adds no row.
    At(r, 124 + 12) = 0x01; // one differing motion cell byte
    EXPECT_TRUE(BuildLogDetail(r, 17, {}, Text).showRegion);

    // A mode without a name: a row with an empty label, nothing more.
    At(r, 88) = 7;
    // An unnamed mode gives a row with an empty label and nothing more.
    EXPECT_EQ(Body(BuildLogDetail(r, 17, {}, Text)), (std::vector<LogDetailRow>{Row("")}));

    // Mode 5 reads five items; mode 0 three.
    LogRecord m5 = Operation(17);
    // In mode 5, byte 92 is shown as a number and byte 93 as on/off.
    At(m5, 88) = 5;
    At(m5, 92) = 4;  // item 3: a number in mode 5
    At(m5, 93) = 1;  // item 4: on/off
    EXPECT_EQ(Body(BuildLogDetail(m5, 17, {}, Text)),
              (std::vector<LogDetailRow>{Row(" T5210"), Row(" T5342", " 4 --> 0"), Row(" T5687", " T5344 --> T5340")}));
    // Mode 0 compares only three items. Those bytes are equal here, so only the mode row remains.
    At(m5, 88) = 0;
    EXPECT_EQ(Body(BuildLogDetail(m5, 17, {}, Text)), (std::vector<LogDetailRow>{Row(" T5208")}));
}

// Mode 1 gives a profile row from byte 151 and one row for each differing item pair, including
// 112/143, 108/139 and the frame rate at 90.
TEST(LogDetail, CameraRecordModeOneGivesEachChangeItsRow)
{
    LogRecord r = Operation(17);
    At(r, 88) = 1;
    At(r, 151) = 2;
    At(r, 112) = 1;
    At(r, 143) = 0;
    At(r, 108) = 0;
    At(r, 139) = 1;
    At(r, 90) = 15; // frame rate 15 -> 0
    EXPECT_EQ(Body(BuildLogDetail(r, 17, {}, Text)),
              (std::vector<LogDetailRow>{Row(" T5130"), Row(" T5489", " 2 profile"), Row(" T5686", " T5344 --> T5340"),
                                         Row("", " T5340 --> T5344"), Row(" T5643", " 15 --> 0")}));
    // Profile 5 has no row, and 108/139 are now equal, so the mode, 112/143 and frame-rate rows
    // remain.
    At(r, 151) = 5; // no such profile
    At(r, 108) = 0;
    At(r, 139) = 0;
    EXPECT_EQ(Body(BuildLogDetail(r, 17, {}, Text)).size(), 3u);
}

// Mode 0x80 lists the earlier rectangle from bytes 89-92 and the later one from 120-123, separated
// by an empty row.
TEST(LogDetail, CameraRectangle)
{
    LogRecord r = Operation(17);
    At(r, 88) = 0x80;
    const std::uint8_t earlier[4] = {10, 20, 30, 40};
    const std::uint8_t later[4] = {1, 2, 3, 4};
    std::memcpy(const_cast<std::uint8_t*>(r.Bytes()) + 89, earlier, 4);
    std::memcpy(const_cast<std::uint8_t*>(r.Bytes()) + 120, later, 4);
    EXPECT_EQ(Body(BuildLogDetail(r, 17, {}, Text)),
              (std::vector<LogDetailRow>{Row(" T5833", " T5937"), Row("", " Left : 10"), Row("", " Right : 20"),
                                         Row("", " Top : 30"), Row("", " Bottom : 40"), Row(""), Row("", " T5936"),
                                         Row("", " Left : 1"), Row("", " Right : 2"), Row("", " Top : 3"),
                                         Row("", " Bottom : 4")}));
}

// Earlier presets come from the 16 bytes at 92 and later ones from the bytes from 120. Each entry
// becomes one row under the earlier or the later heading.
TEST(LogDetail, AlarmPresets)
{
    LogRecord r = Operation(18);
    At(r, 88) = 2;
    const std::uint8_t earlier[16] = {3, 1, 0x34, 0xF1, 0, 0, 0, 0, 5, 9, 1, 0, 16, 2, 0xFF, 0x0F};
    std::memcpy(const_cast<std::uint8_t*>(r.Bytes()) + 92, earlier, 16);
    At(r, 123) = 1;
    const std::vector<LogDetailRow> body = Body(BuildLogDetail(r, 18, {}, Text));
    EXPECT_EQ(body, (std::vector<LogDetailRow>{
                        Row(" T5130"), Row(" T5935", " T5489 3"), Row("", " T5937"),
                        Row("", " Cam03 - T5767 - 308"), Row("", " T5340 - T5760 - 000"), Row("", " Cam05 - - - 001"),
                        Row("", " Cam16 - T5340 - 4095"), Row("", " T5936"), Row("", " Cam01 - T5760 - 000"),
                        Row("", " T5340 - T5760 - 000"), Row("", " T5340 - T5760 - 000"), Row("", " T5340 - T5760 - 000")}));
}

TEST(LogDetail, SubKindsWithoutRows)
{
    // Sub-kinds outside 1-31 are built on bit 0, because a shift by -1 or 40 is undefined. All of
    // these give only the head and the empty row.
    for (int sub : {5, 6, 7, 8, 10, 11, 12, 15, 19, -1, 40})
        EXPECT_EQ(BuildLogDetail(Operation(sub > 0 && sub < 32 ? sub : 0), sub, {}, Text).rows.size(), 2u) << sub;
}
