/*
 * Implements the report list control. Columns live in m_columns and rows in m_rows. Every change
 * to either marks the drawn column widths stale, rearranges the two scroll bars and asks for a
 * repaint. Painting takes the cached widths from DrawnWidths, draws the header, calls the virtual
 * DrawItem once per visible row with a rectangle from GetItemRect, and then draws the optional
 * grid. Clicks and keys lead to SelectOnly, which goes through SetItemState, so each state change
 * reaches the parent as an LVN_ITEMCHANGED WM_NOTIFY. The vertical bar's value is the top row
 * index; the horizontal bar's value is the pixel offset of the columns.
 */
#include "platform/ListView.h"

#include "platform/Dc.h"

#include <QFocusEvent>
#include <QScrollBar>

namespace platform {

namespace {
// The colours are COLORREF values (0x00BBGGRR). The sizes are pixels, and each visible scroll bar
// takes kScrollWidth of the client area.
constexpr COLORREF kWindowColor = 0xFFFFFF;
constexpr COLORREF kWindowTextColor = 0x000000;
constexpr COLORREF kHeaderColor = 0xF0F0F0;
constexpr COLORREF kGridColor = 0xD0D0D0;
constexpr int kHeaderHeight = 18;
constexpr int kScrollWidth = 16;
} // namespace

// Both bars start hidden and only UpdateScrollBar shows them. Any change of a bar's value just
// repaints, because painting reads the bar values directly.
ListView::ListView(QWidget* parent) : Window(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    m_scroll = new QScrollBar(Qt::Vertical, this);
    m_scroll->hide();
    connect(m_scroll, &QScrollBar::valueChanged, this, [this] { update(); });
    m_hscroll = new QScrollBar(Qt::Horizontal, this);
    m_hscroll->hide();
    connect(m_hscroll, &QScrollBar::valueChanged, this, [this] { update(); });
}

int ListView::InsertColumn(int col, const QString& heading, int format, int width)
{
    // An index that is negative or past the end appends, and the index actually used is returned.
    if (col < 0 || col > GetColumnCount())
        col = GetColumnCount();
    m_columns.insert(m_columns.begin() + col, Column{heading, format, width});
    // Only rows that already have at least `col` texts get an empty cell inserted. Shorter rows
    // stay as they are and still read the new cell as empty through GetItemText.
    for (Row& row : m_rows) {
        if (col <= row.texts.size())
            row.texts.insert(col, QString());
    }
    ColumnsStale();
    UpdateScrollBar();
    update();
    return col;
}

int ListView::GetColumnWidth(int col) const
{
    return col >= 0 && col < GetColumnCount() ? m_columns[size_t(col)].width : 0;
}

bool ListView::SetColumnWidth(int col, int width)
{
    if (col < 0 || col >= GetColumnCount())
        return false;
    m_columns[size_t(col)].width = width;
    // Marks the cached drawn widths stale and recomputes the horizontal range from the given
    // widths before the repaint.
    ColumnsStale();
    UpdateScrollBar();
    update();
    return true;
}

bool ListView::DeleteColumn(int col)
{
    if (col < 0 || col >= GetColumnCount())
        return false;
    m_columns.erase(m_columns.begin() + col);
    for (Row& row : m_rows) {
        // Rows with fewer texts never stored this cell, so there is nothing to remove from them.
        if (col < row.texts.size())
            row.texts.removeAt(col);
    }
    ColumnsStale();
    UpdateScrollBar();
    update();
    return true;
}

int ListView::InsertItem(int index, const QString& text)
{
    // A negative index is refused, but an index past the end appends. For example, InsertItem(99,
    // t) on 3 rows returns 3.
    if (index < 0)
        return -1;
    if (index > GetItemCount())
        index = GetItemCount();
    Row row;
    row.texts.push_back(text);
    m_rows.insert(m_rows.begin() + index, row);
    // A change in rows also marks the layout stale, so that a subclass's LayoutColumns may measure
    // the rows again.
    ColumnsStale();
    UpdateScrollBar();
    update();
    return index;
}

bool ListView::SetItemText(int item, int subItem, const QString& text)
{
    // Sub-items are capped at 255 so that the padding loop below stays bounded.
    if (item < 0 || item >= GetItemCount() || subItem < 0 || subItem > 255)
        return false;
    QStringList& texts = m_rows[size_t(item)].texts;
    // Pads with empty cells up to subItem. For example, setting sub-item 3 on a row holding one
    // text adds three texts.
    while (texts.size() <= subItem)
        texts.push_back(QString());
    texts[subItem] = text;
    // Row and column counts are unchanged, so the scroll bars are not recomputed; only the layout
    // is marked stale.
    ColumnsStale();
    update();
    return true;
}

QString ListView::GetItemText(int item, int subItem) const
{
    if (item < 0 || item >= GetItemCount() || subItem < 0)
        return {};
    const QStringList& texts = m_rows[size_t(item)].texts;
    return subItem < texts.size() ? texts[subItem] : QString();
}

bool ListView::DeleteItem(int item)
{
    if (item < 0 || item >= GetItemCount())
        return false;
    m_rows.erase(m_rows.begin() + item);
    ColumnsStale();
    UpdateScrollBar();
    update();
    return true;
}

bool ListView::DeleteAllItems()
{
    m_rows.clear();
    ColumnsStale();
    UpdateScrollBar();
    update();
    return true;
}

unsigned ListView::GetItemState(int item, unsigned mask) const
{
    if (item < 0 || item >= GetItemCount())
        return 0;
    return m_rows[size_t(item)].state & mask;
}

bool ListView::SetItemState(int item, unsigned state, unsigned mask)
{
    if (item < 0 || item >= GetItemCount())
        return false;
    // One row holds the focus, and in a single-selection list one the selection.
    for (int i = 0; i < GetItemCount(); ++i) {
        if (i == item)
            continue;
        unsigned clear = 0;
        // Clears a bit on other rows only when this call sets it. Clearing the focus or the
        // selection on `item` leaves the other rows alone.
        if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
            clear |= LVIS_FOCUSED;
        if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED) && (GetStyle() & LVS_SINGLESEL))
            clear |= LVIS_SELECTED;
        const unsigned old = m_rows[size_t(i)].state;
        if (old & clear) {
            m_rows[size_t(i)].state = old & ~clear;
            Notify(i, old, m_rows[size_t(i)].state);
        }
    }
    // The parent's handlers of those notices may have removed rows.
    if (item >= GetItemCount())
        return false;
    const unsigned old = m_rows[size_t(item)].state;
    // Only the bits in `mask` change. For example, old 0x3, state 0, mask LVIS_SELECTED gives 0x1,
    // so the focus is kept.
    const unsigned now = (old & ~mask) | (state & mask);
    if (now != old) {
        m_rows[size_t(item)].state = now;
        Notify(item, old, now);
    }
    // Repaints even when nothing changed.
    update();
    return true;
}

unsigned ListView::SetExtendedStyle(unsigned style)
{
    const unsigned old = m_exStyle;
    m_exStyle = style;
    update();
    // Returns the previous extended style so that a caller can restore it.
    return old;
}

int ListView::HeaderHeight() const
{
    // Without a header the rows start at y = 0, and every geometry method below follows this
    // value.
    return (GetStyle() & LVS_NOCOLUMNHEADER) ? 0 : kHeaderHeight;
}

int ListView::VisibleRows() const
{
    const int bottom = m_hscroll->isHidden() ? height() : height() - kScrollWidth;
    // Counts whole rows only, and at least one. For example, height 200 with no horizontal bar:
    // (200 - 18) / 16 = 11.
    return std::max(1, (bottom - HeaderHeight()) / m_rowHeight);
}

int ListView::ViewWidth() const { return m_scroll->isHidden() ? width() : width() - kScrollWidth; }

std::vector<int> ListView::LayoutColumns(int) const
{
    std::vector<int> widths;
    for (const Column& c : m_columns)
        widths.push_back(c.width);
    return widths;
}

const std::vector<int>& ListView::DrawnWidths() const
{
    const int view = ViewWidth();
    if (m_drawnStale || view != m_drawnViewWidth) {
        // The override is called only when FitsColumnsToView is true. Otherwise the base version
        // is called explicitly, so a subclass's LayoutColumns never replaces the given widths.
        m_drawn = FitsColumnsToView() ? LayoutColumns(view) : ListView::LayoutColumns(view);
        // Pads with 0 or truncates, so that there is exactly one width per column whatever
        // LayoutColumns returned.
        m_drawn.resize(m_columns.size(), 0);
        m_drawnStale = false;
        // A change of the visible width, for example when the vertical bar appears, also forces a
        // new layout.
        m_drawnViewWidth = view;
    }
    return m_drawn;
}

int ListView::GetDrawnColumnWidth(int col) const
{
    const std::vector<int>& widths = DrawnWidths();
    return col >= 0 && col < int(widths.size()) ? widths[size_t(col)] : 0;
}

int ListView::ContentWidth() const
{
    int width = 0;
    for (int w : DrawnWidths())
        width += w;
    return width;
}

int ListView::LeftOffset() const { return m_hscroll->isHidden() ? 0 : m_hscroll->value(); }

int ListView::GetTopIndex() const { return m_scroll->isHidden() ? 0 : m_scroll->value(); }

bool ListView::GetItemRect(int item, Rect* r, int) const
{
    if (!r || item < 0 || item >= GetItemCount())
        return false;
    // Rows above the top index get a negative top, and rows past the view lie below it. Callers
    // only use the rows in view.
    const int top = HeaderHeight() + (item - GetTopIndex()) * m_rowHeight;
    *r = Rect(-LeftOffset(), top, ContentWidth() - LeftOffset(), top + m_rowHeight);
    return true;
}

bool ListView::Scroll(int dy)
{
    if (m_scroll->isHidden())
        return true;
    // Integer division scrolls whole rows only. For example, dy = 40 with rows of 16 moves 2 rows,
    // and dy = 10 moves none.
    m_scroll->setValue(m_scroll->value() + dy / m_rowHeight);
    return true;
}

bool ListView::EnsureVisible(int item)
{
    if (item < 0 || item >= GetItemCount())
        return false;
    if (m_scroll->isHidden())
        return true;
    // Scrolls just enough. For example, with top 5, 10 visible rows and item 20, the top becomes
    // 11 and item 20 is the last visible row.
    if (item < m_scroll->value())
        m_scroll->setValue(item);
    else if (item >= m_scroll->value() + VisibleRows())
        m_scroll->setValue(item - VisibleRows() + 1);
    return true;
}

int ListView::HitTest(const QPoint& pt) const
{
    // The x coordinate is not checked, so any point right of the columns still hits a row.
    if (pt.y() < HeaderHeight())
        return -1;
    // For example, header 18, rows of 16, top 3 and y = 50 give 3 + 32 / 16 = 5.
    const int item = GetTopIndex() + (pt.y() - HeaderHeight()) / m_rowHeight;
    return item < GetItemCount() ? item : -1;
}

void ListView::UpdateScrollBar()
{
    // Columns wider than the list scroll sideways; rows that do not fit
    // scroll down. Each bar takes room the other may then need.
    const int rowsHeight = height() - HeaderHeight();
    // The number of rows that fit, with or without the horizontal bar taking room at the bottom.
    const auto rowsThatFit = [&](bool across) {
        return std::max(1, (rowsHeight - (across ? kScrollWidth : 0)) / m_rowHeight);
    };
    // Given widths: what a list that lays its columns out itself will not
    // need (and its rows are not measured on every change).
    int given = 0;
    for (const Column& c : m_columns)
        given += c.width;
    const bool fits = FitsColumnsToView();
    // Example: height 200 gives rowsHeight 182, so 11 rows fit, or 10 with a horizontal bar. With
    // 12 rows and given widths of 290 in a width of 300, the first test is false and `down` is
    // true. The vertical bar then leaves 284 pixels, so `across` becomes true.
    bool across = !fits && given > width();
    const bool down = GetItemCount() > rowsThatFit(across);
    if (down && !across)
        across = !fits && given > width() - kScrollWidth;
    // The view width loses the vertical bar's width and the view height loses the horizontal bar's
    // height, so the two bars meet without overlapping.
    const int viewWidth = width() - (down ? kScrollWidth : 0);
    const int viewHeight = rowsHeight - (across ? kScrollWidth : 0);
    if (across) {
        m_hscroll->setGeometry(0, height() - kScrollWidth, viewWidth, kScrollWidth);
        m_hscroll->setRange(0, given - viewWidth);
        m_hscroll->setPageStep(viewWidth);
        m_hscroll->setSingleStep(m_rowHeight);
        m_hscroll->show();
    } else {
        // Resets the value before hiding the bar, because a hidden bar's value would otherwise
        // come back when the bar shows again.
        m_hscroll->setValue(0);
        m_hscroll->hide();
    }
    // Comes after the horizontal bar is shown or hidden, because VisibleRows reads that bar's
    // visibility.
    const int hidden = GetItemCount() - VisibleRows();
    if (down && hidden > 0) {
        m_scroll->setGeometry(width() - kScrollWidth, HeaderHeight(), kScrollWidth, viewHeight);
        // The largest top index is the number of rows that do not fit, so the last row ends at the
        // bottom of the view.
        m_scroll->setRange(0, hidden);
        m_scroll->setPageStep(VisibleRows());
        m_scroll->show();
    } else {
        m_scroll->setValue(0);
        m_scroll->hide();
    }
}

void ListView::Notify(int item, unsigned oldState, unsigned newState)
{
    // The notice lives on the stack. The parent may read it only during SendMessage, which handles
    // it before returning on the UI thread.
    NMLISTVIEW nm;
    nm.idFrom = GetDlgCtrlID();
    nm.code = LVN_ITEMCHANGED;
    nm.iItem = item;
    nm.uOldState = oldState;
    nm.uNewState = newState;
    nm.uChanged = LVIF_STATE;
    // Without a parent the change is not reported.
    if (Window* parent = GetParent())
        parent->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), LPARAM(&nm));
}

void ListView::SelectOnly(int item)
{
    // Sets both bits, so SetItemState drops the focus, and in a single-selection list the
    // selection, from every other row. It then scrolls the row into view.
    SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EnsureVisible(item);
}

void ListView::SetTextColor(COLORREF color)
{
    m_textColor = color;
    update();
}

void ListView::DrawItem(Dc& dc, const DRAWITEMSTRUCT& dis)
{
    const bool selected = GetItemState(dis.itemID, LVIS_SELECTED) != 0;
    // Selected rows get a fixed fill and a fixed text colour; other rows use kWindowColor and
    // m_textColor.
    dc.FillSolidRect(dis.rcItem, selected ? 0x00D77800 : kWindowColor);
    dc.SetTextColor(selected ? 0xFFFFFF : m_textColor);
    dc.SetBkMode(TRANSPARENT);
    int left = dis.rcItem.left;
    for (int col = 0; col < GetColumnCount(); ++col) {
        const int width = GetDrawnColumnWidth(col);
        // Each cell is inset 2 pixels on the left and clipped to its drawn width. Cells come from
        // GetItemText, so missing texts draw as empty.
        Rect cell(left + 2, dis.rcItem.top, left + width, dis.rcItem.bottom);
        dc.DrawText(GetItemText(dis.itemID, col), &cell, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
        left += width;
    }
}

bool ListView::OnEraseBkgnd(Dc& dc)
{
    dc.FillSolidRect(GetClientRect(), kWindowColor);
    return true;
}

void ListView::OnPaint(Dc& dc)
{
    const int header = HeaderHeight();
    if (header > 0) {
        dc.FillSolidRect(Rect(0, 0, width(), header), kHeaderColor);
        dc.SetTextColor(kWindowTextColor);
        dc.SetBkMode(TRANSPARENT);
        int left = -LeftOffset();
        for (int col = 0; col < GetColumnCount(); ++col) {
            const int width = GetDrawnColumnWidth(col);
            Rect cell(left + 4, 0, left + width, header);
            dc.DrawText(m_columns[size_t(col)].heading, &cell, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
            left += width;
        }
    }
    // The clip excludes the header and the visible bars, so rows and grid lines scrolled under
    // them do not paint over them.
    dc.SetClipRect(Rect(0, header, m_scroll->isHidden() ? width() : width() - kScrollWidth,
                        m_hscroll->isHidden() ? height() : height() - kScrollWidth));
    const int first = GetTopIndex();
    // Draws one extra row to fill a partial row at the bottom, limited by the row count.
    const int last = std::min(GetItemCount(), first + VisibleRows() + 1);
    for (int item = first; item < last; ++item) {
        DRAWITEMSTRUCT dis;
        dis.itemID = item;
        GetItemRect(item, &dis.rcItem);
        DrawItem(dc, dis);
    }
    if (m_exStyle & LVS_EX_GRIDLINES) {
        Pen grid(PS_SOLID, 1, kGridColor);
        const Pen* old = dc.SelectObject(&grid);
        int left = -LeftOffset();
        for (int width : DrawnWidths()) {
            left += width;
            // Each vertical grid line sits on the last pixel of a column, at its right edge minus
            // one.
            dc.MoveTo(left - 1, header);
            dc.LineTo(left - 1, height());
        }
        // Horizontal lines continue below the last row to the bottom of the client area.
        for (int y = header + m_rowHeight - 1; y < height(); y += m_rowHeight) {
            dc.MoveTo(0, y);
            dc.LineTo(width(), y);
        }
        dc.SelectObject(old);
    }
}

void ListView::OnLButtonDown(unsigned, const QPoint& pt)
{
    setFocus(Qt::MouseFocusReason);
    const int item = HitTest(pt);
    if (item >= 0) {
        SelectOnly(item);
        return;
    }
    // A click below the rows takes the selection away.
    for (int i = 0; i < GetItemCount(); ++i) {
        if (GetItemState(i, LVIS_SELECTED))
            SetItemState(i, 0, LVIS_SELECTED);
    }
}

bool ListView::OnKeyDown(unsigned vk, bool sysKey)
{
    if (sysKey || GetItemCount() == 0)
        return false;
    int focused = -1;
    // The first focused row is taken; when there is none, focused stays -1.
    for (int i = 0; i < GetItemCount(); ++i) {
        if (GetItemState(i, LVIS_FOCUSED)) {
            focused = i;
            break;
        }
    }
    int target = focused;
    switch (vk) {
    // With no focused row, Up and Down both go to row 0.
    case VK_UP: target = focused <= 0 ? 0 : focused - 1; break;
    case VK_DOWN: target = focused < 0 ? 0 : std::min(GetItemCount() - 1, focused + 1); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = GetItemCount() - 1; break;
    case VK_PRIOR: target = std::max(0, focused - VisibleRows()); break;
    // With no focused row, Page Down counts from row 0. For example, with 10 visible rows out of
    // 30 it goes to row 10.
    case VK_NEXT: target = std::min(GetItemCount() - 1, std::max(0, focused) + VisibleRows()); break;
    default: return false;
    }
    SelectOnly(target);
    return true;
}

void ListView::OnMouseWheel(unsigned, int delta, const QPoint&)
{
    // A delta of 120 moves 3 rows, and a positive delta brings earlier rows into view.
    if (!m_scroll->isHidden())
        m_scroll->setValue(m_scroll->value() - delta / 40);
}

void ListView::resizeEvent(QResizeEvent* e)
{
    // Runs before the base handler, so the bars already fit the new size when the base runs.
    UpdateScrollBar();
    Window::resizeEvent(e);
}

void ListView::focusInEvent(QFocusEvent* e)
{
    // Repaints on each focus change.
    update();
    Window::focusInEvent(e);
}

void ListView::focusOutEvent(QFocusEvent* e)
{
    update();
    Window::focusOutEvent(e);
}

} // namespace platform
