#pragma once
// CSkinListCtrl: the owner-drawn report list of every record list in the
// program. It paints its rows itself in a bold font, with its own colours for
// normal and highlighted rows; owners add columns and rows with the ordinary
// list operations.
//
// The columns keep the widths their owners give them (GetColumnWidth) and are
// drawn at those widths while they fit the list. When they are wider than the
// list, they are drawn narrower so that every column stays in view: each keeps
// what its widest text needs, up to its given width (FitColumnWidths). A row is
// drawn in one face: when the texts need more than the list in its face, every
// row is drawn in the narrow face of it. A cell text still too wide is drawn
// in the narrow face, else shortened with "...".
#include "platform/Gdi.h"
#include "platform/ListView.h"

#include <vector>

class CSkinListCtrl : public platform::ListView {
    Q_OBJECT
public:
    // Colours of the rows: normal rows on the window colour, highlighted rows
    // in the highlight-text colour on the accent colour.
    static constexpr platform::COLORREF kWindowColor = platform::RGB(255, 255, 255);
    static constexpr platform::COLORREF kWindowTextColor = platform::RGB(0, 0, 0);
    static constexpr platform::COLORREF kHighlightColor = platform::RGB(0x2B, 0xB0, 0xED);
    static constexpr platform::COLORREF kHighlightTextColor = platform::RGB(255, 255, 255);

    explicit CSkinListCtrl(QWidget* parent = nullptr);

    // Column count used for drawing, text colour, and a font request. The
    // list always draws in bold "Arial Bold" of height -12, whatever is asked.
    void SetStyle(int columns, platform::COLORREF textColor, bool bold, int points, const char* face);
    void SetTextColor(platform::COLORREF color) override { m_crText = color; update(); }
    platform::COLORREF GetTextColor() const { return m_crText; }
    const platform::LogFont& GetListLogFont() const { return m_logFont; }
    int GetDrawColumnCount() const { return m_nColumns; }

    // The highlight rule: with the keyboard focus only the focused row is
    // highlighted; without it also a drop-highlighted row, and a selected one
    // when the list shows its selection always.
    static bool IsRowHighlighted(bool listHasFocus, unsigned state, bool showSelectionAlways);
    // Whether a cell's text is drawn whole (in the list's font or its narrow
    // face) in its column as drawn now.
    bool CellTextFits(int row, int col) const;
    // Whether the rows are drawn in the narrow face, their texts being too
    // wide for the list in its own.
    bool DrawsNarrowRows() const;

    // Pixels a column keeps beside its text: one at its right edge, where
    // the grid line is, and one before it.
    static constexpr int kCellPadding = 2;
    // The drawn widths of columns given `widths` whose widest texts need
    // `needs` (padding included) in `available` pixels. They never add up to
    // more than the given widths nor more than `available`: given widths that
    // fit and leave every text whole are kept; otherwise each column first
    // gets its need (at most its given width), what is left goes to columns
    // whose texts are wider than their given width, then back toward the given
    // widths; when the needs alone are too wide the widest columns give way
    // first, down to an equal share, so short columns stay whole.
    static std::vector<int> FitColumnWidths(const std::vector<int>& widths, const std::vector<int>& needs,
                                            int available);

protected:
    void PreSubclassWindow() override;
    void DrawItem(platform::Dc& dc, const platform::DRAWITEMSTRUCT& dis) override;
    bool FitsColumnsToView() const override { return true; }
    std::vector<int> LayoutColumns(int viewWidth) const override;

private:
    void RebuildFont();
    // The room a cell's text has in a column drawn `width` wide.
    static int TextWidthOf(int width) { return width > kCellPadding / 2 ? width - kCellPadding / 2 : 0; }
    // The font the rows are drawn in now.
    const platform::Font& RowFont() const;

    platform::COLORREF m_crText = kWindowTextColor;
    platform::LogFont m_logFont;
    platform::Font m_font;
    platform::Font m_fontNarrow;
    mutable bool m_bNarrowRows = false; // set by the column layout
    int m_nColumns = 0;
};
