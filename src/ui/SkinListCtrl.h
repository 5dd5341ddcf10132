#pragma once
// CSkinListCtrl: the owner-drawn report list of every record list in the
// program. It paints its rows itself in a bold font, with its own colours for
// normal and highlighted rows; owners add columns and rows with the ordinary
// list operations.
#include "platform/Gdi.h"
#include "platform/ListView.h"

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

protected:
    void PreSubclassWindow() override;
    void DrawItem(platform::Dc& dc, const platform::DRAWITEMSTRUCT& dis) override;

private:
    void RebuildFont();

    platform::COLORREF m_crText = kWindowTextColor;
    platform::LogFont m_logFont;
    platform::Font m_font;
    int m_nColumns = 0;
};
