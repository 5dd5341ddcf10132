// The printed log listing: pages of 33 rows, footers, left-out rows, a
// failing page, and one real PDF.
#include "support/RecordingPrintTarget.h"
#include "ui/LogTablePrint.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Y runs negative down the page: the title box spans -900 to -1400. The six column edges bound
// five cells, from 400 to 1100 and on up to 8100 to 10800.
LogPrintLayout Layout()
{
    LogPrintLayout l;
    l.documentName = "Local Log";
    l.title = "Log";
    l.titleBox = platform::Rect(3700, -900, 7700, -1400);
    l.columns = {400, 1100, 3700, 6800, 8100, 10800};
    return l;
}

// Row n has its number in the first cell and empty fourth and fifth cells, so those cells get
// boxes but no text.
std::optional<std::array<QString, 5>> Row(int n)
{
    return std::array<QString, 5>{QString::number(n), "t", "e", "", ""};
}

// Collects, page by page in order, the texts the recorder places between x 5000 and 7000.
std::vector<QString> Footers(const RecordingPrintTarget& t)
{
    std::vector<QString> out;
    for (std::size_t p = 0; p < t.pages.size(); ++p)
        for (const QString& s : t.Column(p, 5000, 7000))
            out.push_back(s);
    return out;
}

} // namespace

TEST(LogTablePrint, PagesOfThirtyThreeRows)
{
    struct Case {
        int rows;
        std::size_t pages;
        std::vector<QString> footers;
        std::size_t lastPageRows;
    };
    // Even zero rows start and end one document without any page; 34 rows need two pages, the
    // second holding a single row.
    const Case cases[] = {
        {0, 0, {}, 0},
        {33, 1, {"- 1 / 1 -"}, 33},
        {34, 2, {"- 1 / 2 -", "- 2 / 2 -"}, 1},
    };
    for (const Case& c : cases) {
        RecordingPrintTarget t;
        const LogPrintResult r = PrintLogTable(t, Layout(), c.rows, Row);
        EXPECT_EQ(t.docName, "Local Log");
        EXPECT_EQ(t.docsStarted, 1) << c.rows;
        EXPECT_EQ(t.docsEnded, 1) << c.rows << " rows: the document is ended, also without pages";
        EXPECT_EQ(t.pages.size(), c.pages) << c.rows;
        EXPECT_EQ(r.pages, int(c.pages));
        EXPECT_EQ(Footers(t), c.footers) << c.rows;
        if (!t.pages.empty()) {
            // Counts first-column texts on the last page, one per printed row.
            EXPECT_EQ(t.Column(t.pages.size() - 1, 400, 1100).size(), c.lastPageRows) << c.rows;
        }
    }
}

TEST(LogTablePrint, CellsTitleAndFonts)
{
    RecordingPrintTarget t;
    PrintLogTable(t, Layout(), 2, Row);
    ASSERT_EQ(t.pages.size(), 1u);
    const auto& page = t.pages[0];
    EXPECT_EQ(t.pen, 5);
    ASSERT_FALSE(page.boxes.empty());
    // The title box and its text (height -400, weight 700) are drawn before any cell.
    EXPECT_EQ(page.boxes[0], platform::Rect(3700, -900, 7700, -1400)) << "the title box comes first";
    EXPECT_EQ(page.texts[0].text, "Log");
    EXPECT_EQ(page.texts[0].height, -400);
    EXPECT_EQ(page.texts[0].weight, 700);
    // Five ruled cells a row, each row 400 lower; empty cells get no text.
    EXPECT_EQ(page.boxes.size(), 1u + 2 * 5);
    // The first row starts at -1800, 400 below the title's bottom at -1400, and each row is 400
    // high. boxes[6] is row 2's first cell and boxes[10] its last.
    EXPECT_EQ(page.boxes[1], platform::Rect(400, -1800, 1100, -2200));
    EXPECT_EQ(page.boxes[6], platform::Rect(400, -2200, 1100, -2600));
    EXPECT_EQ(page.boxes[10], platform::Rect(8100, -2200, 10800, -2600));
    EXPECT_EQ(t.Column(0, 400, 1100), (std::vector<QString>{"0", "1"}));
    EXPECT_TRUE(t.Column(0, 6800, 8100).empty());
    // Cell texts are drawn at height -200, half the title's.
    EXPECT_EQ(page.texts.back().height, -200);
}

TEST(LogTablePrint, LeftOutRowsAndFailures)
{
    // Rows left out count towards a page's 33 but draw nothing and take no place.
    RecordingPrintTarget skip;
    // Odd rows are left out. Page 1 covers rows 0 to 32 (17 even ones) and page 2 covers rows 33
    // to 39 (34, 36 and 38), with the printed rows packed with no gaps.
    PrintLogTable(skip, Layout(), 40, [](int n) -> std::optional<std::array<QString, 5>> {
        if (n % 2)
            return std::nullopt;
        return Row(n);
    });
    ASSERT_EQ(skip.pages.size(), 2u);
    EXPECT_EQ(skip.Column(0, 400, 1100).size(), 17u);
    EXPECT_EQ(skip.Column(1, 400, 1100).size(), 3u);
    EXPECT_EQ(skip.pages[0].boxes[1].top, -1800);
    EXPECT_EQ(skip.pages[0].boxes[6].top, -2200) << "the second printed row is right under the first";

    RecordingPrintTarget failing;
    // With EndPage set to fail, the job stops after one recorded page, aborted rather than ended,
    // and the result's `ended` is false.
    failing.failEndPageAt = 1;
    const LogPrintResult r = PrintLogTable(failing, Layout(), 70, Row);
    EXPECT_EQ(failing.pages.size(), 1u) << "a failing page stops the job";
    EXPECT_EQ(failing.docsAborted, 1);
    EXPECT_EQ(failing.docsEnded, 0);
    EXPECT_FALSE(r.ended);

    RecordingPrintTarget refused;
    // When StartDoc is refused, no page is drawn and the document is aborted once.
    refused.startDocResult = false;
    PrintLogTable(refused, Layout(), 5, Row);
    EXPECT_TRUE(refused.pages.empty());
    EXPECT_EQ(refused.docsAborted, 1);
}

TEST(LogTablePrint, ARealPdf)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("log.pdf");
    // OpenPdfPrinter writes a real file, and reset() closes the printer so the file is complete
    // before it is read.
    auto pdf = platform::OpenPdfPrinter(path);
    ASSERT_TRUE(pdf);
    const LogPrintResult r = PrintLogTable(*pdf, Layout(), 34, Row);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.pages, 2);
    pdf.reset();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // Counts page objects with any of three following separators; "/Type /Pages" never matches,
    // since its next character is 's'.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 2);

    // No rows: nothing reaches the file.
    const QString empty = dir.filePath("empty.pdf");
    auto none = platform::OpenPdfPrinter(empty);
    PrintLogTable(*none, Layout(), 0, Row);
    none.reset();
    // With zero rows the file is either absent or empty.
    EXPECT_FALSE(QFile::exists(empty) && QFile(empty).size() > 0);
}
