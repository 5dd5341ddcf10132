/*
 * Prints a log as a ruled table through a PrintTarget, as one document of pages of up to 33 rows
 * each. PrintLogTable makes the document and page calls in order and counts the pages. PrintRows
 * fills one page from the row callback and hands back where the next page starts. Any failed page
 * call ends the loop and aborts the document.
 */
#include "ui/LogTablePrint.h"

#include "platform/Gdi.h"

using platform::PrintFont;
using platform::Rect;

namespace {

constexpr int kPenWidth = 5;
constexpr int kFirstRowTop = -1800;
constexpr int kRowHeight = 400;
const Rect kFooter{5000, -15500, 7000, -15700};

// Prints the rows of one page from row `next` on; returns the next row.
int PrintRows(platform::PrintTarget& target, const LogPrintLayout& layout, int next, int rowCount,
              const LogPrintRow& row, const PrintFont& font)
{
    int top = kFirstRowTop;
    // A row the callback leaves out still uses one of the page's 33 attempts but does not move
    // top, so printed rows stay contiguous; the 33rd row ends at y -15000, above the footer.
    for (int attempt = 0; attempt < kLogPrintRowsPerPage && next < rowCount; ++attempt, ++next) {
        const std::optional<std::array<QString, 5>> cells = row(next);
        if (!cells)
            continue;
        for (std::size_t c = 0; c < 5; ++c) {
            const Rect cell(layout.columns[c], top, layout.columns[c + 1], top - kRowHeight);
            target.Rectangle(cell, kPenWidth);
            if (!(*cells)[c].isEmpty())
                target.DrawCentredText((*cells)[c], cell, font);
        }
        top -= kRowHeight;
    }
    return next;
}

} // namespace

LogPrintResult PrintLogTable(platform::PrintTarget& target, const LogPrintLayout& layout, int rowCount,
                             const LogPrintRow& row)
{
    LogPrintResult result;
    if (rowCount < 0)
        rowCount = 0;
    // A count of 70 rows gives (70 + 32) / 33 = 3 pages: rows 0-32, 33-65 and 66-69.
    result.pageCount = (rowCount + kLogPrintRowsPerPage - 1) / kLogPrintRowsPerPage;
    if (!target.StartDoc(layout.documentName)) {
        target.AbortDoc();
        return result;
    }
    result.started = true;
    const PrintFont title{-400, platform::FW_BOLD, layout.fontFace};
    const PrintFont text{-200, platform::FW_NORMAL, layout.fontFace};
    bool good = true;
    int next = 0;
    for (int page = 1; page <= result.pageCount && good; ++page) {
        if (!target.StartPage()) {
            good = false;
            break;
        }
        target.Rectangle(layout.titleBox, kPenWidth);
        target.DrawCentredText(layout.title, layout.titleBox, title);
        next = PrintRows(target, layout, next, rowCount, row, text);
        target.DrawCentredText(QString::asprintf("- %d / %d -", page, result.pageCount), kFooter, text);
        good = target.EndPage();
        // A page that fails to end is not counted, and through good it stops the loop.
        if (good)
            ++result.pages;
        if (next >= rowCount)
            break;
    }
    if (good) {
        target.EndDoc();
        result.ended = true;
    } else {
        target.AbortDoc();
    }
    return result;
}
