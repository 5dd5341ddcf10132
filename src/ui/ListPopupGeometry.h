#pragma once
// The small list pop-ups that hang under a pressed label (the local setup's
// value list, the search window's list picker, the remote setup's option
// list): the block a page fills to ask for one, and the pop-up's geometry as
// a pure function, so every pop-up lays its rows out the same way and the
// layout is tested without a window.
//
// Geometry for width W and content height H: the window is W x (H + 10),
// its left edge at anchor.left + press.x - W / 2 + 1 and its top at
// anchor.top + press.y + 1 (centred on the press point, one pixel below it);
// a 5-pixel nine-piece frame; rows 21 pixels high, in one column or in four.
// Four columns take count / 4 + 1 rows (a multiple of four leaves a spare
// row), or exactly ceil(count / 4) where the pop-up asks for that.
#include "platform/Types.h"

#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The request block. The filler starts from a zeroed block (value-initialise it).
struct ListPopupParam {
    static constexpr int kMaxTexts = 100;
    static constexpr int kTextSize = 260; // each text NUL-terminated within it

    std::int32_t count = 0;                // items in use (a pop-up shows at most its label count)
    char items[kMaxTexts][kTextSize] = {}; // only the first `count` are used
    std::int32_t rect[4] = {};             // the pressed control, screen coordinates: left, top, right, bottom
    std::int32_t click[2] = {};            // the press point inside that control (client coordinates)
    std::int32_t width = 0;                // list width in pixels

    // Copies `text` into item `index` as UTF-8, cut on a character boundary so
    // it always ends in a zero. Indexes outside the block are ignored.
    void SetItem(int index, const QString& text);
    // Item `index` as text ("" outside the block).
    QString Item(int index) const;
    platform::Rect Anchor() const { return platform::Rect(rect[0], rect[1], rect[2], rect[3]); }
};

// The request block of a slider pop-up: one to three sliders (three for a
// time: hour, minute, second; one for a value with its minimum and maximum).
struct SliderPopupParam {
    std::int32_t count = 0;      // sliders in use
    std::int32_t values[3] = {}; // time: hour 0-23, minute 0-59, second 0-59; else value, minimum, maximum
    std::int32_t rect[4] = {};   // the pressed control, screen coordinates: left, top, right, bottom
    std::int32_t click[2] = {};  // the press point inside that control (client coordinates)
    std::int32_t width = 0;      // pop-up width in pixels

    platform::Rect Anchor() const { return platform::Rect(rect[0], rect[1], rect[2], rect[3]); }
};

// The frame pieces in drawing order: corners at their natural size, edges and
// centre stretched.
enum ListPopupPiece {
    POPUP_TOP_LEFT = 0, POPUP_TOP, POPUP_TOP_RIGHT,
    POPUP_LEFT, POPUP_CENTRE, POPUP_RIGHT,
    POPUP_BOTTOM_LEFT, POPUP_BOTTOM, POPUP_BOTTOM_RIGHT,
    POPUP_PIECES
};

// The rows four columns take for a count.
enum class GridRows {
    Spare, // count / 4 + 1: a multiple of four leaves an empty last row
    Exact, // ceil(count / 4)
};

struct ListPopupRow {
    platform::Rect leftCap, middle, rightCap; // the row background: caps natural size, middle stretched
    platform::Rect label;                     // where the item's label goes
};

struct ListPopupLayout {
    int width = 0;       // W
    int height = 0;      // H, the rows' height without the frame
    bool fourColumns = false;
    platform::Rect window;                             // screen coordinates, W x (H + 10)
    std::array<platform::Rect, POPUP_PIECES> frame{};  // client coordinates
    std::vector<ListPopupRow> rows;                    // one per item
};

// A pop-up W x (H + 10) hanging under the press point (screen coordinates),
// and its nine frame pieces (client coordinates).
platform::Rect PopupWindowRect(int width, int height, const platform::Rect& anchor, QPoint press);
std::array<platform::Rect, POPUP_PIECES> PopupFrame(int width, int height);

// The layout of a pop-up of `count` items, or nothing when `count` lies
// outside 1..maxItems (the pop-up has only `maxItems` labels).
std::optional<ListPopupLayout> LayoutListPopup(int count, int width, bool fourColumns, const platform::Rect& anchor,
                                               QPoint press, int maxItems, GridRows gridRows = GridRows::Spare);
// The same from a request block.
std::optional<ListPopupLayout> LayoutListPopup(const ListPopupParam& param, bool fourColumns, int maxItems,
                                               GridRows gridRows = GridRows::Spare);
