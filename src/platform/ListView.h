#pragma once
// platform::ListView: the report-view list control the program's record lists
// stand on: columns with widths, rows of cell texts, per-row states (selected,
// focused, drop-highlighted), a vertical scroll bar when the rows do not fit,
// a horizontal one when the columns do not, and LVN_ITEMCHANGED to the parent
// as WM_NOTIFY.
//
// Rows are drawn by DrawItem, one call per visible row; the default draws the
// cell texts. A class of the program that owner-draws its rows (the list
// style LVS_OWNERDRAWFIXED) overrides DrawItem. Rows have one fixed height.
//
// Columns are drawn at the widths they were given (GetColumnWidth), unless a
// subclass lays them out for the visible width (FitsColumnsToView,
// LayoutColumns): then they always fit the list and no horizontal bar shows.
// The layout is made again, lazily, after any change of columns, rows or size.
#include "platform/Window.h"

#include <QStringList>
#include <vector>

class QScrollBar;

namespace platform {

// List styles (window style bits).
constexpr unsigned LVS_REPORT = 0x0001;
constexpr unsigned LVS_SINGLESEL = 0x0004;
constexpr unsigned LVS_SHOWSELALWAYS = 0x0008;
constexpr unsigned LVS_OWNERDRAWFIXED = 0x0400;
constexpr unsigned LVS_NOCOLUMNHEADER = 0x4000;
// Extended list styles.
constexpr unsigned LVS_EX_GRIDLINES = 0x0001;
constexpr unsigned LVS_EX_FULLROWSELECT = 0x0020;
constexpr unsigned LVS_EX_FLATSB = 0x0100;
// Row states.
constexpr unsigned LVIS_FOCUSED = 0x0001;
constexpr unsigned LVIS_SELECTED = 0x0002;
constexpr unsigned LVIS_DROPHILITED = 0x0008;
constexpr unsigned LVIF_STATE = 0x0008;
constexpr int LVCFMT_LEFT = 0;
constexpr int LVIR_BOUNDS = 0;
constexpr int LVN_ITEMCHANGED = -101;

// What LVN_ITEMCHANGED carries (lParam of WM_NOTIFY; wParam is the control id).
struct NMLISTVIEW {
    int idFrom = 0;
    int code = 0;
    int iItem = -1;
    int iSubItem = 0;
    unsigned uNewState = 0;
    unsigned uOldState = 0;
    unsigned uChanged = 0;
};

// One owner-draw request: the row and its bounds.
struct DRAWITEMSTRUCT {
    int itemID = -1;
    Rect rcItem;
};

class ListView : public Window {
    Q_OBJECT
public:
    explicit ListView(QWidget* parent = nullptr);

    int InsertColumn(int col, const QString& heading, int format = LVCFMT_LEFT, int width = 50);
    int GetColumnCount() const { return int(m_columns.size()); }
    int GetColumnWidth(int col) const;
    bool SetColumnWidth(int col, int width);
    // Removes a column and its texts from every row.
    bool DeleteColumn(int col);

    // Inserts a row (index beyond the end appends); returns its index or -1.
    int InsertItem(int index, const QString& text);
    bool SetItemText(int item, int subItem, const QString& text);
    QString GetItemText(int item, int subItem) const;
    bool DeleteItem(int item);
    bool DeleteAllItems();
    int GetItemCount() const { return int(m_rows.size()); }

    unsigned GetItemState(int item, unsigned mask) const;
    // Changes the bits of `mask` to those of `state`; notifies LVN_ITEMCHANGED
    // when they change. With LVS_SINGLESEL, selecting a row unselects the others.
    bool SetItemState(int item, unsigned state, unsigned mask);

    // The text colour of rows that are not selected (LVM_SETTEXTCOLOR).
    virtual void SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return m_textColor; }

    unsigned GetExtendedStyle() const { return m_exStyle; }
    unsigned SetExtendedStyle(unsigned style);

    bool GetItemRect(int item, Rect* r, int code = LVIR_BOUNDS) const;
    int GetTopIndex() const;
    bool EnsureVisible(int item);
    // Scrolls the rows by `dy` pixels (whole rows; positive: later rows come up).
    bool Scroll(int dy);
    int GetRowHeight() const { return m_rowHeight; }
    // The row at a client point, or -1.
    int HitTest(const QPoint& pt) const;
    // The width column `col` is drawn at now (0 for no such column).
    int GetDrawnColumnWidth(int col) const;

protected:
    virtual void DrawItem(Dc& dc, const DRAWITEMSTRUCT& dis);
    // Whether the columns are laid out to fit the visible width.
    virtual bool FitsColumnsToView() const { return false; }
    // The drawn widths of the columns for `viewWidth` visible pixels; called
    // only when FitsColumnsToView. The default keeps the given widths.
    virtual std::vector<int> LayoutColumns(int viewWidth) const;

    bool OnEraseBkgnd(Dc& dc) override;
    void OnPaint(Dc& dc) override;
    void OnLButtonDown(unsigned flags, const QPoint& pt) override;
    bool OnKeyDown(unsigned vk, bool sysKey) override;
    void OnMouseWheel(unsigned flags, int delta, const QPoint& pt) override;
    void resizeEvent(QResizeEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    struct Column {
        QString heading;
        int format = LVCFMT_LEFT;
        int width = 0;
    };
    struct Row {
        QStringList texts;
        unsigned state = 0;
    };

    int HeaderHeight() const;
    int VisibleRows() const;
    // The width the rows are visible in (without the vertical bar).
    int ViewWidth() const;
    // The drawn widths (laid out again when stale or the view width changed).
    const std::vector<int>& DrawnWidths() const;
    void ColumnsStale() { m_drawnStale = true; }
    // The columns' total drawn width, and how far they are scrolled to the left.
    int ContentWidth() const;
    int LeftOffset() const;
    void UpdateScrollBar();
    void Notify(int item, unsigned oldState, unsigned newState);
    // A click or a key makes `item` the one selected and focused row.
    void SelectOnly(int item);

    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
    unsigned m_exStyle = 0;
    COLORREF m_textColor = 0x000000;
    int m_rowHeight = 16;
    QScrollBar* m_scroll = nullptr;
    QScrollBar* m_hscroll = nullptr; // columns wider than the list
    mutable std::vector<int> m_drawn;
    mutable int m_drawnViewWidth = -1;
    mutable bool m_drawnStale = true;
};

} // namespace platform
