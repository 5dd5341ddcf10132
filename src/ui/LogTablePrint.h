#pragma once
// The printed log listing shared by the log pages (the PC's own log and the
// recorder's logs): a ruled table of five columns, up to 33 rows a page under
// a boxed title, and a footer "- page / pages -". The pages differ only in the
// document name, the title, the column edges, the font face and which rows
// they leave out; this is the one print loop.
//
// Coordinates are twips with y upwards (platform::PrintTarget). The title box
// and the column edges come from the page; the rows start at y -1800 and are
// 400 high; the footer is centred in (5000, -15500)-(7000, -15700). The pen
// is 5 twips wide; the title font is 400 twips high at weight 700, the row and
// footer fonts 200 twips at weight 400.
//
// UI thread only.
#include "platform/Print.h"
#include "platform/Types.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>

struct LogPrintLayout {
    QString documentName;
    QString title;
    platform::Rect titleBox;     // twips
    std::array<int, 6> columns{}; // the x edges of the five cells
    QString fontFace = QStringLiteral("Arial Bold");
};

// The cells of the n-th row in printing order, or nothing when the row is
// left out of the printout (it still counts towards the page's 33).
using LogPrintRow = std::function<std::optional<std::array<QString, 5>>(int n)>;

struct LogPrintResult {
    bool started = false; // a document was started
    bool ended = false;   // ... and ended (not aborted)
    int pages = 0;        // pages printed
    int pageCount = 0;    // the pages the footers count
};

constexpr int kLogPrintRowsPerPage = 33;

// Prints `rowCount` rows on `target`. The page count is (rows + 32) / 33; no
// rows give a document without pages. A page that cannot be ended stops the
// job, which is then aborted.
LogPrintResult PrintLogTable(platform::PrintTarget& target, const LogPrintLayout& layout, int rowCount,
                             const LogPrintRow& row);
