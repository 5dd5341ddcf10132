// The remote log pages' logic: which page lists and prints what, the row
// texts, selecting again, what a selection enables, Play's request and the
// printout.
#include "search/LogList.h"

#include "support/PdfText.h"
#include "support/RecordingPrintTarget.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include <cstring>
#include <map>

namespace {

// Resource text lookup handed to the list code: it returns "T" and the id, so id 5111 reads
// "T5111" and each expected cell shows which resource the code picked.
std::string Text(unsigned id) { return "T" + std::to_string(id); }

// Builds a 200-byte record whose sub-kind is the single bit subBit of index_sub; a negative subBit
// leaves index_sub zero, giving a record with no sub-kind. The user is "user" plus the number so
// rows can be told apart, and snprintf cuts text to the field's size.
LogRecord Rec(std::uint32_t number, std::uint32_t kind, int subBit, std::uint32_t channel = 0, const char* text = "",
              std::uint32_t time = 0)
{
    LogRecord r;
    r.number = number;
    r.size = 200;
    r.kind = kind;
    r.index_sub = subBit >= 0 ? 1u << subBit : 0;
    r.channel = channel;
    r.time = time;
    std::snprintf(r.text, sizeof r.text, "%s", text);
    std::snprintf(r.user, sizeof r.user, "user%u", number);
    return r;
}

// The test log, oldest first: each record's number names it.
struct Log {
    // kind is a bit mask: 0x05 sets the power and operation bits together, and 0x20 sets none of
    // the main kinds, so record 8 appears on no page, not even All.
    std::vector<LogRecord> records{
        Rec(0, 0x01, 1, 0, "cut"),   // power, sub-kind 1: shows its text
        Rec(1, 0x02, 0, 0, "disk"),  // record
        Rec(2, 0x04, 2, 0, "hidden"), // operation 2: text not shown
        Rec(3, 0x04, 9),             // operation 9: archive job
        Rec(4, 0x04, 13, 3),         // operation 13: camera 3 name
        Rec(5, 0x08, 0),             // client
        Rec(6, 0x10, 0, 5),          // event on channels 1 and 3
        Rec(7, 0x05, 0),             // power and operation
        Rec(8, 0x20, 0),             // no main kind
        Rec(9, 0x04, 17, 12),        // operation 17: camera 12 record settings
    };
    // Points into records, so records must keep its elements in place after construction; a copy
    // of Log would still point at the original's records.
    std::vector<const LogRecord*> table;
    Log()
    {
        for (const LogRecord& r : records)
            table.push_back(&r);
    }
    // BuildLogList returns indices into the table, newest first; mapping them back to record
    // numbers lets each case list its expected rows as numbers, e.g. {7, 0} for the Power page.
    std::vector<int> Numbers(LogPage page, const LogViewContext& c) const
    {
        std::vector<int> out;
        for (int i : BuildLogList(page, table.data(), int(table.size()), c, Text).records)
            out.push_back(int(records[std::size_t(i)].number));
        return out;
    }
};

} // namespace

// Which records a page lists depends on feature A0 and account 0. Without A0, archive job 3 sits
// on the All and Operation pages and the Archive page is empty. With A0 it moves to the Archive
// page for account 0 only. With A0 and another account, All keeps only 7, 6, 5 and 0, Record is
// empty and Operation keeps only 7.
TEST(LogList, PagesByFeatureAndAccount)
{
    const Log log;
    struct Case {
        bool a0;
        bool account0;
        // Only the pages named in the map are checked for a case.
        std::map<LogPage, std::vector<int>> pages; // newest first
    };
    const Case cases[] = {
        {false, true,
         {{LogPage::All, {9, 7, 6, 5, 4, 3, 2, 1, 0}},
          {LogPage::Power, {7, 0}},
          {LogPage::Record, {1}},
          {LogPage::Operation, {9, 7, 4, 3, 2}},
          {LogPage::Client, {5}},
          {LogPage::Event, {6}},
          {LogPage::Archive, {}}}},
        {false, false, {{LogPage::All, {9, 7, 6, 5, 4, 3, 2, 1, 0}}, {LogPage::Record, {1}}, {LogPage::Archive, {}}}},
        {true, true,
         {{LogPage::All, {9, 7, 6, 5, 4, 2, 1, 0}},
          {LogPage::Record, {1}},
          {LogPage::Operation, {9, 7, 4, 2}},
          {LogPage::Archive, {3}}}},
        {true, false,
         {{LogPage::All, {7, 6, 5, 0}},
          {LogPage::Power, {7, 0}},
          {LogPage::Record, {}},
          {LogPage::Operation, {7}},
          {LogPage::Archive, {}}}},
    };
    for (const Case& c : cases) {
        // A fresh context for each case, so no setting carries over from the case before.
        LogViewContext ctx;
        ctx.featureA0 = c.a0;
        ctx.account0 = c.account0;
        for (const auto& [page, numbers] : c.pages)
            EXPECT_EQ(log.Numbers(page, ctx), numbers) << "page " << int(page) << " A0 " << c.a0 << " account0 " << c.account0;
    }
}

// LogRowTexts gives five cells: the number padded to five digits, the time, the kind text with a
// leading blank, the user and the record text, which some sub-kinds blank. For an event the last
// cell lists the channel bits as two-digit numbers, each followed by a blank: mask 5 (bits 0 and
// 2) gives "01 03 ", while 0x18000 (bits 15 and 16) gives only "16 ", so nothing past channel 16
// is listed.
TEST(LogList, RowTexts)
{
    // Default context: date format 0 prints year-month-day, as the expected times show.
    const LogViewContext c;
    struct Case {
        LogPage page;
        LogRecord record;
        std::array<std::string, 5> cells;
    };
    const Case cases[] = {
        {LogPage::All, Rec(0, 0x01, 1, 0, "cut"), {"00000", "1970-01-01 00:00:00", " T5111", "user0", "cut"}},
        {LogPage::All, Rec(7, 0x01, 0, 0, "not shown"), {"00007", "1970-01-01 00:00:00", " T5110", "user7", ""}},
        {LogPage::All, Rec(2, 0x04, 2, 0, "hidden"), {"00002", "1970-01-01 00:00:00", " T5120", "user2", ""}},
        {LogPage::All, Rec(4, 0x04, 13, 3), {"00004", "1970-01-01 00:00:00", " Cam03 Name", "user4", ""}},
        {LogPage::All, Rec(9, 0x04, 17, 12, "x"), {"00009", "1970-01-01 00:00:00", " Cam12 Rec", "user9", "x"}},
        {LogPage::All, Rec(9, 0x04, 18), {"00009", "1970-01-01 00:00:00", " Preset on Alarm", "user9", ""}},
        {LogPage::All, Rec(5, 0x08, 7), {"00005", "1970-01-01 00:00:00", " T5129", "user5", ""}},
        {LogPage::All, Rec(6, 0x10, 0, 5), {"00006", "1970-01-01 00:00:00", " T5130", "user6", "01 03 "}},
        {LogPage::All, Rec(6, 0x10, 0, 0x18000), {"00006", "1970-01-01 00:00:00", " T5130", "user6", "16 "}},
        // A sub-kind outside the kind's bits leaves the kind column empty.
        {LogPage::All, Rec(1, 0x02, 6), {"00001", "1970-01-01 00:00:00", "", "user1", ""}},
        // On the Operation page a power-and-operation record is an Operation record.
        {LogPage::Operation, Rec(7, 0x05, 0, 0, "op"), {"00007", "1970-01-01 00:00:00", " T5118", "user7", "op"}},
        {LogPage::Archive, Rec(3, 0x04, 9, 0, "job"), {"00003", "1970-01-01 00:00:00", " T5585", "user3", "job"}},
        // A negative time reads as 0; a time of 2014's last second.
        {LogPage::Record, Rec(12345, 0x02, 0, 0, "", 0xFFFFFFFFu), {"12345", "1970-01-01 00:00:00", " T5113", "user12345", ""}},
        {LogPage::Record, Rec(1, 0x02, 4, 0, "", 1420070399u), {"00001", "2014-12-31 23:59:59", " T5117", "user1", ""}},
    };
    // The kind cell labels a failure, since it tells the cases apart best.
    for (const Case& k : cases)
        EXPECT_EQ(LogRowTexts(k.page, k.record, c, Text), k.cells) << k.cells[2];

    // Date format 1 puts the month first and 2 the day first; the time follows the date either
    // way.
    LogViewContext mdy;
    mdy.dateFormat = 1;
    EXPECT_EQ(LogRowTexts(LogPage::Record, Rec(1, 2, 0, 0, "", 1420070399u), mdy, Text)[1], "12-31-2014 23:59:59");
    mdy.dateFormat = 2;
    EXPECT_EQ(LogRowTexts(LogPage::Record, Rec(1, 2, 0, 0, "", 1420070399u), mdy, Text)[1], "31-12-2014 23:59:59");
    // The Archive printout has its kind text without the blank.
    EXPECT_EQ(LogRowTexts(LogPage::Archive, Rec(3, 4, 9), c, Text, true)[2], "T5585");
}

// FindReselectRow maps a record number back to a row of the page's list, -1 meaning no selection.
// With two records numbered 4 (indices 4 and 5) the later one wins: the All list runs 9, 7, 6, 5,
// … by index, so index 5 is row 3.
TEST(LogList, SelectingAgain)
{
    Log log;
    log.records[5].number = 4; // two records numbered 4: the later one counts
    // The table is built again from the changed records, in the same order the Log constructor
    // used.
    log.table.clear();
    for (const LogRecord& r : log.records)
        log.table.push_back(&r);
    const LogViewContext c;
    const LogListRows rows = BuildLogList(LogPage::All, log.table.data(), int(log.table.size()), c, Text);
    const int count = int(log.table.size());
    EXPECT_EQ(FindReselectRow(log.table.data(), count, rows.records, -1), -1);
    EXPECT_EQ(FindReselectRow(log.table.data(), count, rows.records, 9), 0);
    EXPECT_EQ(FindReselectRow(log.table.data(), count, rows.records, 4), 3) << "record index 5, the fourth row";
    EXPECT_EQ(FindReselectRow(log.table.data(), count, rows.records, 77), -1) << "a number gone: nothing selected";
    EXPECT_EQ(FindReselectRow(log.table.data(), count, rows.records, 8), -1) << "a record the page leaves out";
    // The Power page lists only indices 7 and 0, so number 6, which is index 6, has no row there.
    const LogListRows power = BuildLogList(LogPage::Power, log.table.data(), count, c, Text);
    EXPECT_EQ(FindReselectRow(log.table.data(), count, power.records, 6), -1) << "past the page's rows";
}

// LogSelectionFor decides from the page, the record and whether local playback runs. Of the
// operation sub-kinds tried, 4, 9, 13 and 18 open details and 2 and 19 don't, detailSubKind being
// -1 without details. Events of sub-kind 0, 1, 2 or none enable Play, sub-kind 3 doesn't, and a
// running local playback turns it off. A power-and-operation record counts as power on the All
// page but as operation on the Operation page; on the Archive page it gets nothing, while kind
// 0x14 still opens details.
TEST(LogList, SelectionEnablesDetailsAndPlay)
{
    struct Case {
        LogPage page;
        LogRecord record;
        bool localPlay;
        bool details;
        int subKind;
        bool play;
    };
    // index_sub zero: an event with no sub-kind bit, which still enables Play.
    LogRecord eventNoSub = Rec(1, 0x10, -1);
    const Case cases[] = {
        {LogPage::All, Rec(1, 0x04, 4), false, true, 4, false},
        {LogPage::All, Rec(1, 0x04, 9), false, true, 9, false},
        {LogPage::All, Rec(1, 0x04, 13), false, true, 13, false},
        {LogPage::All, Rec(1, 0x04, 18), false, true, 18, false},
        {LogPage::All, Rec(1, 0x04, 19), false, false, -1, false},
        {LogPage::All, Rec(1, 0x04, 2), false, false, -1, false},
        {LogPage::All, Rec(1, 0x05, 4), false, false, -1, false}, // a Power record on the All page
        {LogPage::Operation, Rec(1, 0x05, 4), false, true, 4, false},
        {LogPage::All, Rec(1, 0x10, 0), false, false, -1, true},
        {LogPage::All, Rec(1, 0x10, 2), false, false, -1, true},
        {LogPage::All, Rec(1, 0x10, 3), false, false, -1, false},
        {LogPage::All, Rec(1, 0x10, 0), true, false, -1, false},
        {LogPage::All, eventNoSub, false, false, -1, true},
        {LogPage::Event, Rec(1, 0x10, 1), false, false, -1, true},
        {LogPage::Event, Rec(1, 0x10, 1), true, false, -1, false},
        {LogPage::Power, Rec(1, 0x01, 0), false, false, -1, false},
        {LogPage::Archive, Rec(1, 0x04, 9), false, true, 9, false},
        {LogPage::Archive, Rec(1, 0x04 | 0x10, 9), false, true, 9, false},
        {LogPage::Archive, Rec(1, 0x05, 9), false, false, -1, false},
    };
    for (const Case& k : cases) {
        // Each case checks all three outputs, naming the page, kind and sub-kind bits on failure.
        const LogSelection s = LogSelectionFor(k.page, k.record, k.localPlay);
        EXPECT_EQ(s.details, k.details) << int(k.page) << " kind " << k.record.kind << " sub " << k.record.index_sub;
        EXPECT_EQ(s.detailSubKind, k.subKind) << int(k.page) << " sub " << k.record.index_sub;
        EXPECT_EQ(s.play, k.play) << int(k.page) << " kind " << k.record.kind << " sub " << k.record.index_sub;
    }
    // LogDetailsShowSchedule holds for operation sub-kind 15 on the All and Operation pages, but
    // neither on the Archive page nor for sub-kind 14.
    EXPECT_TRUE(LogDetailsShowSchedule(LogPage::All, Rec(1, 0x04, 15)));
    EXPECT_TRUE(LogDetailsShowSchedule(LogPage::Operation, Rec(1, 0x04, 15)));
    EXPECT_FALSE(LogDetailsShowSchedule(LogPage::All, Rec(1, 0x04, 14)));
    EXPECT_FALSE(LogDetailsShowSchedule(LogPage::Archive, Rec(1, 0x04, 15)));
}

// LogPlayRequest yields 24 bytes: the channel mask big-endian at offset 0 (0x00008005 gives 00 80
// 05 after two zeros, bit 15 kept) and the time big-endian at offset 16 (0x5F5E1000 gives 5F 5E 10
// 00), every other byte zero.
TEST(LogList, PlayRequestBytes)
{
    const LogRecord r = Rec(1, 0x10, 0, 0x00008005, "", 0x5F5E1000);
    const std::array<std::uint8_t, 24> expected = {0x00, 0x00, 0x80, 0x05, 0, 0, 0, 0, 0, 0, 0, 0,
                                                   0,    0,    0,    0,    0x5F, 0x5E, 0x10, 0x00, 0, 0, 0, 0};
    EXPECT_EQ(LogPlayRequest(r), expected);
}

TEST(LogList, Printout)
{
    // Forty listed rows of which two (sub-kind 13 and 17) are listed but not
    // printed on the All page without feature A0.
    std::vector<LogRecord> records;
    // Numbers 1 to 38 are power records; number 39 is operation sub-kind 13 and number 40 sub-kind
    // 17, so newest first they fill the first two rows.
    for (int i = 0; i < 40; ++i)
        records.push_back(Rec(std::uint32_t(i + 1), i == 39 ? 0x04 : i == 38 ? 0x04 : 0x01, i == 39 ? 17 : i == 38 ? 13 : 0));
    std::vector<const LogRecord*> table;
    for (const LogRecord& r : records)
        table.push_back(&r);
    const LogViewContext c;
    const LogListRows rows = BuildLogList(LogPage::All, table.data(), int(table.size()), c, Text);
    // Without A0 both operation rows are still listed; only the printout drops them.
    ASSERT_EQ(rows.records.size(), 40u);

    RecordingPrintTarget t;
    // Pages hold 33 row slots: 40 rows fill 33 on page 0, where the skipped numbers 40 and 39
    // leave 31 printed starting at 00038, and 7 on page 1, ending at 00001.
    const LogPrintResult r = PrintLogPage(t, LogPage::All, table.data(), int(table.size()), rows.records, c, Text);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(t.docName, "Remote Log All");
    ASSERT_EQ(t.pages.size(), 2u);
    // The title box comes first, then the header boxes, from the number column at x 400 to 1150 to
    // the last column at x 6300 to 11000.
    EXPECT_EQ(t.pages[0].boxes[0], platform::Rect(3200, -900, 8200, -1400));
    EXPECT_EQ(t.pages[0].texts[0].text, "T5520");
    EXPECT_EQ(t.pages[0].boxes[1], platform::Rect(400, -1800, 1150, -2200));
    EXPECT_EQ(t.pages[0].boxes[5], platform::Rect(6300, -1800, 11000, -2200));
    // Texts on page 0 within the number column's x range.
    const std::vector<QString> first = t.Column(0, 400, 1150);
    ASSERT_EQ(first.size(), 31u) << "two of the first 33 slots are left out";
    EXPECT_EQ(first[0], "00038");
    EXPECT_EQ(t.Column(1, 400, 1150).size(), 7u);
    EXPECT_EQ(t.Column(1, 400, 1150).back(), "00001");
    // The footer reads the page number over the page count.
    EXPECT_EQ(t.Column(1, 5000, 7000), (std::vector<QString>{"- 2 / 2 -"}));
    EXPECT_EQ(t.pages[0].texts[0].face, "Arial Bold");

    // With feature A0 (first account) the printout holds exactly the listed
    // rows, the setting changes too.
    LogViewContext a0;
    // With A0 nothing listed is dropped from the print: 33 plus 7 rows.
    a0.featureA0 = true;
    const LogListRows listed = BuildLogList(LogPage::All, table.data(), int(table.size()), a0, Text);
    RecordingPrintTarget t2;
    PrintLogPage(t2, LogPage::All, table.data(), int(table.size()), listed.records, a0, Text);
    ASSERT_EQ(listed.records.size(), 40u);
    EXPECT_EQ(t2.Column(0, 400, 1150).size() + t2.Column(1, 400, 1150).size(), 40u);

    // The Archive printout: its own name, title and face.
    RecordingPrintTarget t3;
    // A single archive job printed from a hand-made row list {0}; account0 is set, as the Archive
    // page needs with A0 to list a job.
    const LogRecord job = Rec(5, 0x04, 9);
    const LogRecord* jobs[] = {&job};
    a0.account0 = true;
    PrintLogPage(t3, LogPage::Archive, jobs, 1, {0}, a0, Text);
    EXPECT_EQ(t3.docName, "Remote Log Archive");
    ASSERT_EQ(t3.pages.size(), 1u);
    EXPECT_EQ(t3.pages[0].texts[0].text, "T5526");
    EXPECT_EQ(t3.pages[0].texts[0].face, "Arial");
    // The kind column, x 3300 to 5150, holds the kind text without its leading blank.
    EXPECT_EQ(t3.Column(0, 3300, 5150), (std::vector<QString>{"T5585"}));

    // No rows: a document without pages.
    RecordingPrintTarget none;
    // A count of zero with no rows: pageCount is 0 and no page is recorded.
    const LogPrintResult empty = PrintLogPage(none, LogPage::Power, table.data(), 0, {}, c, Text);
    EXPECT_EQ(empty.pageCount, 0);
    EXPECT_TRUE(none.pages.empty());
}

// 34 power rows split 33 on the first page and 1 on the second, the same 33-slot pages through a
// real PDF file.
TEST(LogList, PrintsToARealPdf)
{
    std::vector<LogRecord> records;
    for (int i = 0; i < 34; ++i)
        records.push_back(Rec(std::uint32_t(i + 1), 0x01, 0));
    std::vector<const LogRecord*> table;
    for (const LogRecord& r : records)
        table.push_back(&r);
    const LogViewContext c;
    const LogListRows rows = BuildLogList(LogPage::Power, table.data(), int(table.size()), c, Text);

    // The default printer when the environment names a PDF file: a QPrinter
    // with PDF output.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("power.pdf");
    // The variable makes OpenDefaultPrinter return a PDF printer writing to path; it is removed
    // right after so it can't reach later tests.
    qputenv("KELM_PRINT_PDF", path.toLocal8Bit());
    auto pdf = platform::OpenDefaultPrinter();
    qunsetenv("KELM_PRINT_PDF");
    ASSERT_TRUE(pdf);
    const LogPrintResult r = PrintLogPage(*pdf, LogPage::Power, table.data(), int(table.size()), rows.records, c, Text);
    pdf.reset();
    EXPECT_TRUE(r.ended);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::vector<QStringList> pages = PdfPageTexts(f.readAll());
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(pages[0].contains("T5524")) << pages[0].join('|').toStdString();
    EXPECT_TRUE(pages[0].contains("00034"));
    EXPECT_TRUE(pages[0].contains("- 1 / 2 -"));
    // Row numbers here start with "000" and the footer doesn't, so the filter counts rows.
    EXPECT_EQ(pages[1].filter("000").size(), 1) << "the last page holds one row";
    EXPECT_TRUE(pages[1].contains("00001"));
    EXPECT_TRUE(pages[1].contains("- 2 / 2 -"));
}

// A PDF path in a folder that doesn't exist: the job starts, no page is drawn and the result shows
// it aborted rather than ended.
TEST(LogList, APrinterThatCannotStartAbortsTheJob)
{
    // A PDF printer whose file cannot be written: the painter cannot begin,
    // no page is printed and the job is aborted.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName("/nonexistent-folder/log.pdf");
    platform::PainterPrintTarget target(std::move(printer));
    const LogRecord r = Rec(1, 0x01, 0);
    const LogRecord* table[] = {&r};
    const LogPrintResult result = PrintLogPage(target, LogPage::Power, table, 1, {0}, LogViewContext(), Text);
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.ended) << "aborted, not ended";
    EXPECT_EQ(result.pages, 0);
}
