// The local calendar's year model and the index scan under it, on download
// folders written by the backup writer (a few damaged by hand).
#include "local/LocalCalendarModel.h"
#include "local/LocalIndexScan.h"
#include "support/LocalSearchSets.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

using searchsets::At;
using searchsets::Segment;

namespace {

// Each test gets a fresh temporary location; sets are written under it and scanned from its
// Download folder.
class CalendarModel : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::string Location() const { return dir.path().toStdString(); }
    std::string Folder() const { return Location() + "/Download/"; }
    void Write(const std::string& name, const std::vector<Segment>& segments)
    {
        // WriteSet returns the files it wrote, so an empty result means nothing was written.
        ASSERT_FALSE(searchsets::WriteSet(Location(), name, segments).empty());
    }
    // Walks the day's linked nodes; the result is 0 when the day has none. Months and days are
    // 0-based, as in the calls below.
    int NodeCount(const LocalYearScan& s, int month, int day) const
    {
        int n = 0;
        for (const LocalDayNode* p = s.DayList(month, day); p; p = p->next)
            ++n;
        return n;
    }
    QTemporaryDir dir;
};

} // namespace

// Months are 0-based, and firstColumn puts Sunday at 0: Saturday 1 January 2000 gives 6. The
// February cases check leap years 2000, 2004 and 2036 against 2001.
TEST(CalendarLayout, MonthsAndWeekdays)
{
    struct Case {
        int year, month, days, firstColumn;
    };
    const Case cases[] = {
        {2000, 0, 31, 6}, // 1 January 2000 was a Saturday
        {2000, 1, 29, 2}, {2004, 1, 29, 0}, {2036, 1, 29, 5}, {2001, 1, 28, 4},
        {2024, 2, 31, 5}, // 1 March 2024: a Friday
        {2037, 11, 31, 2},
    };
    for (const Case& c : cases) {
        const MonthLayout l = GetMonthLayout(c.year, c.month);
        EXPECT_EQ(l.days, c.days) << c.year << "-" << c.month + 1;
        EXPECT_EQ(l.firstColumn, c.firstColumn) << c.year << "-" << c.month + 1;
    }
}

// The search starts at the current year clamped to 2000-2037 and goes backward, wrapping from 2000
// to 2037, so each of the 38 years is asked at most once. Example: from 2020 with data only in
// 2037, it asks 2020 down to 2000 (21 tries) and then 2037, for 22. With no data it ends on the
// clamped start year with month -1.
TEST(CalendarLayout, FirstYearIsTriedOnceEach)
{
    struct Case {
        const char* what;
        int current;
        int dataYear; // 0: none
        int year, month;
        int tries;
    };
    const Case cases[] = {
        {"data this year", 2024, 2024, 2024, 5, 1},
        {"data only in 2037 wraps round from 2000", 2020, 2037, 2037, 5, 22},
        {"a PC clock in 2045 starts at 2037", 2045, 2037, 2037, 5, 1},
        {"a PC clock in 1990 starts at 2000", 1990, 2001, 2001, 5, 38},
        {"no data anywhere: every year once", 2045, 0, 2037, -1, 38},
    };
    for (const Case& c : cases) {
        int tries = 0;
        // The callback reports month 5 for the year with data and -1 for any other.
        const CalendarStart s = FindCalendarStart(c.current, [&](int year) {
            ++tries;
            EXPECT_GE(year, kCalendarFirstYear);
            EXPECT_LE(year, kCalendarLastYear);
            return year == c.dataYear ? 5 : -1;
        });
        EXPECT_EQ(s.year, c.year) << c.what;
        EXPECT_EQ(s.month, c.month) << c.what;
        EXPECT_EQ(tries, c.tries) << c.what;
    }
}

// A segment from 23:00 on 31 December to 01:00 on 1 January shows in both years' scans; in 2020 it
// marks only day 0 of month 0. Scanning a year without data resets Year to 0 and LastMonthWithData
// to -1.
TEST_F(CalendarModel, NewYearSegmentMarksBothYears)
{
    Write("ny", {{At(2019, 12, 31, 23), At(2020, 1, 1, 1), 0x1, 0}});
    LocalYearScan s;
    s.ScanFolder(Folder(), 2019);
    EXPECT_EQ(s.Year(), 2019);
    EXPECT_EQ(s.DayKinds(11, 30), 1);
    EXPECT_EQ(s.LastMonthWithData(), 11);
    s.ScanFolder(Folder(), 2020);
    EXPECT_EQ(s.DayKinds(0, 0), 1);
    EXPECT_EQ(s.DayKinds(0, 1), 0);
    EXPECT_EQ(s.LastMonthWithData(), 0);
    s.ScanFolder(Folder(), 2021);
    EXPECT_EQ(s.Year(), 0);
    EXPECT_EQ(s.LastMonthWithData(), -1);
}

TEST_F(CalendarModel, DaysKindsAndNodes)
{
    Write("a", {
                   {At(2024, 3, 14, 22), At(2024, 3, 15, 0, 0, 0), 0x3, 1}, // ends at midnight
                   {At(2024, 3, 20, 8), At(2024, 3, 20, 9), 0x1, 8},        // kind 8
                   {At(2024, 5, 30, 23), At(2024, 6, 2, 1), 0x1, 2},        // across a month end
               });
    LocalYearScan s;
    s.ScanFolder(Folder(), 2024);
    // DayKinds keeps one bit per kind, as these cases show: kind 0 gives 1, kind 1 gives 2, kind 2
    // gives 4.
    EXPECT_EQ(s.DayKinds(2, 13), 2);
    EXPECT_EQ(s.DayKinds(2, 14), 2) << "a segment ending at 00:00:00 marks its last day";
    EXPECT_EQ(s.DayKinds(2, 19), 0) << "kind 8 has no bit";
    EXPECT_EQ(NodeCount(s, 2, 19), 1) << "... but its node is listed";
    for (int d : {29, 30})
        EXPECT_EQ(s.DayKinds(4, d), 4);
    EXPECT_EQ(s.DayKinds(5, 0), 4);
    EXPECT_EQ(s.DayKinds(5, 1), 4);
    EXPECT_EQ(s.DayKinds(5, 2), 0);
    EXPECT_EQ(s.LastMonthWithData(), 5);
    EXPECT_FALSE(s.MonthHasData(3));

    const LocalDayNode* n = s.DayList(2, 14);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->mask, 0x3u);
    EXPECT_EQ(n->kind, 1);
    EXPECT_EQ(n->start, At(2024, 3, 14, 22));

    // The caller now owns the detached list and must delete it.
    LocalDayNode* taken = s.DetachDayList(2, 14);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(s.DayList(2, 14), nullptr) << "the calendar no longer owns a handed-over list";
    delete taken;
}

TEST_F(CalendarModel, SecondKindOfAnEntry)
{
    // The first frame has kind 1 and channel 2 later sends kind 4: X 1, M channel 2, Y 4.
    std::vector<dlgen::Frame> frames;
    // Frames one second apart on channels 0, 1 and 1; only the third has kind 4.
    for (int c : {0, 1, 1}) {
        dlgen::Frame f;
        f.time = At(2024, 3, 15, 10) + std::uint32_t(frames.size());
        f.kind = frames.size() == 2 ? 4 : 1;
        f.channel = c;
        frames.push_back(f);
    }
    ASSERT_FALSE(searchsets::WriteFrames(Location(), "xmy", frames).empty());
    LocalYearScan s;
    s.ScanFolder(Folder(), 2024);
    const LocalDayNode* n = s.DayList(2, 14);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->mask, 0x3u | (0x2u << 16)) << "the flag word marks channel 2";
    EXPECT_EQ(n->kind, 1) << "byte 60 counts only for an entry of kind 0";
}

// MakeDayNode keeps the segment mask in the low 16 bits. With a flag word of 0 it keeps the kind
// and leaves bits 16-31 empty. For kinds 1 and 2 the high bits are the flag word itself. For kind
// 0 they are the flag word's 16-bit complement, and the node takes kind2 as its kind. Example:
// kind 0, flag 0x0005 and kind2 2 give kind 2 and high bits 0xFFFA.
TEST(CalendarModelNode, FlagWordAndKindOfAnEntry)
{
    struct Case {
        const char* what;
        std::uint8_t kind, kind60;
        std::uint16_t flagWord;
        int nodeKind;
        std::uint32_t alternate; // bits 16-31 of the node's mask
    };
    const Case cases[] = {
        {"no flag word", 1, 4, 0, 1, 0},
        {"no flag word, kind 0: byte 60 unread", 0, 3, 0, 0, 0},
        {"motion: the flagged channels", 1, 4, 0x0002, 1, 0x0002},
        {"alarm: the flagged channels", 2, 0, 0x8001, 2, 0x8001},
        {"kind 0: byte 60's kind, the channels not flagged", 0, 2, 0x0005, 2, 0xFFFA},
        {"kind 0 with byte 60 zero", 0, 0, 0x0005, 0, 0xFFFA},
        {"kind 0, every channel flagged", 0, 1, 0xFFFF, 1, 0},
    };
    for (const Case& c : cases) {
        DownloadSegment s;
        s.mask = 0x00FF;
        s.kind = c.kind;
        s.kind2 = c.kind60;
        s.flagWord = c.flagWord;
        const LocalDayNode n = MakeDayNode(s);
        EXPECT_EQ(n.kind, c.nodeKind) << c.what;
        EXPECT_EQ(n.mask, 0x00FFu | (c.alternate << 16)) << c.what;
    }
}

TEST_F(CalendarModel, DamagedIndexFiles)
{
    Write("good", {{At(2024, 3, 15, 10), At(2024, 3, 15, 11), 0x1, 0}});
    auto sets = searchsets::WriteSet(Location(), "late", {{At(2024, 4, 1, 10), At(2024, 4, 1, 11), 0x1, 0}});
    ASSERT_EQ(sets.size(), 1u);
    // A segment after 2038 and a count far beyond the entries the file holds.
    dlgen::RawFile idx(sets[0].idx);
    idx.PutLe32(192 + 24, 0x80000000u);
    idx.PutLe32(64 + 32, 5000);
    ASSERT_TRUE(idx.Save());
    // A foreign file and a file too short to hold a head block.
    std::ofstream(Folder() + "other.IDX") << "something else entirely, not an index at all.......................";
    std::ofstream(Folder() + "short.idx") << "kelm1";

    // The foreign .IDX file and the five-byte file are left out, so only good and late are listed.
    const auto files = ScanIndexFiles(Folder());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "good");
    EXPECT_EQ(files[1].name, "late");
    int segments = 0;
    // Reading still succeeds when the count in the file is far beyond the entries it holds; the
    // check is that at most 1024 segments come out.
    EXPECT_TRUE(ReadIndexSegments(files[1].path, [&](const DownloadSegment&) { ++segments; }));
    EXPECT_LE(segments, 1024);

    LocalYearScan s;
    s.ScanFolder(Folder(), 2024);
    EXPECT_EQ(s.LastMonthWithData(), 2) << "the segment from 2^31 seconds on is left out";
}
