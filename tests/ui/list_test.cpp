/*
 * Exercises the skinned list CSkinListCtrl and the plain ListView in report view. ListOwner copies
 * each WM_NOTIFY it receives, and MakeList builds a 300 x 100 list with three rows and columns 150
 * and 100 wide. The tests cover the static highlight rule, owner-drawn text that appears only
 * after SetStyle, an owner that empties the list from inside a notice, click selection, scrolling
 * before the list is shown, the plain list's sideways scroll bar, the static FitColumnWidths, and
 * the switch to a narrow face when a text no longer fits.
 */
#include "ui/SkinListCtrl.h"
#include "ui/TipCtrl.h" // its WM_NOTIFY must be the layer's, not a second one

#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QApplication>
#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

// Records the LVN_ITEMCHANGED notices of its list.
class ListOwner : public Window {
public:
    // Holds a copy of each notice in arrival order, since the pointer in LPARAM points at the
    // sender's struct.
    std::vector<NMLISTVIEW> changes;

protected:
    LRESULT OnMessage(unsigned msg, WPARAM, LPARAM l) override
    {
        // Every WM_NOTIFY is read as an NMLISTVIEW; the owner here only ever parents one list.
        if (msg == WM_NOTIFY)
            changes.push_back(*reinterpret_cast<const NMLISTVIEW*>(l));
        return 0;
    }
};

// A list as the address book makes it: report view, single selection,
// selection always shown, no header.
void MakeList(ListView& list, ListOwner& owner)
{
    // Report view, single selection, id 914; the two columns sum to 250, narrower than the
    // 300-wide list.
    list.Create("", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER,
                Rect(0, 0, 300, 100), &owner, 914);
    list.InsertColumn(0, "", LVCFMT_LEFT, 150);
    list.InsertColumn(1, "", LVCFMT_LEFT, 100);
    for (int i = 0; i < 3; ++i) {
        list.InsertItem(i, "WWWWWWWW");
        list.SetItemText(i, 1, "WWWW");
    }
}

// Pixels of a row that are neither its background nor the grid.
int InkPixels(const QImage& img, const Rect& row, QRgb background)
{
    int ink = 0;
    // Skips a one-pixel band on every side of the row so the grid lines are not counted, then
    // counts every pixel that differs from the background.
    for (int y = row.top + 1; y < row.bottom - 1; ++y)
        for (int x = row.left + 1; x < row.right - 1; ++x)
            ink += img.pixel(x, y) != background;
    return ink;
}

} // namespace

TEST(SkinListTest, HighlightRule)
{
    struct Case {
        bool focus;
        unsigned state;
        bool showSelAlways;
        bool highlighted;
    };
    // When the list has focus, a row is highlighted only if it is focused; selected or
    // drop-highlighted alone is not enough, even with showSelAlways. Without focus, a focused or
    // drop-highlighted row is highlighted, and a selected one only with showSelAlways.
    const Case cases[] = {
        {true, LVIS_FOCUSED, false, true},
        {true, LVIS_SELECTED, true, false},
        {true, LVIS_DROPHILITED, true, false},
        {true, LVIS_SELECTED | LVIS_FOCUSED, false, true},
        {false, LVIS_FOCUSED, false, true},
        {false, LVIS_DROPHILITED, false, true},
        {false, LVIS_SELECTED, true, true},
        {false, LVIS_SELECTED, false, false},
        {false, 0, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CSkinListCtrl::IsRowHighlighted(c.focus, c.state, c.showSelAlways), c.highlighted)
            << c.focus << " " << c.state << " " << c.showSelAlways;
    }
}

TEST(SkinListTest, DrawsTextOnlyAfterSetStyleAndAlwaysInTheSameBoldFont)
{
    ListOwner owner;
    owner.resize(300, 100);
    CSkinListCtrl list;
    MakeList(list, owner);
    // Creating the skinned list adds LVS_OWNERDRAWFIXED to the requested style.
    EXPECT_TRUE(list.GetStyle() & LVS_OWNERDRAWFIXED);

    Rect row;
    ASSERT_TRUE(list.GetItemRect(0, &row));
    // The item rect spans the columns (150 + 100 = 250), not the list's 300.
    EXPECT_EQ(row.Width(), 250); // as wide as its columns
    const QRgb white = qRgb(255, 255, 255);
    QImage img = list.grab().toImage();
    EXPECT_EQ(InkPixels(img, row, white), 0) << "no column count yet: background only";

    // Only after SetStyle is text drawn, and the font stays -12, bold, "Arial Bold" whatever size
    // and face are passed.
    list.SetStyle(2, RGB(60, 60, 120), false, 20, "Courier");
    img = list.grab().toImage();
    EXPECT_GT(InkPixels(img, row, white), 0);
    EXPECT_EQ(list.GetListLogFont().lfHeight, -12);
    EXPECT_EQ(list.GetListLogFont().lfWeight, FW_BOLD);
    EXPECT_EQ(list.GetListLogFont().lfFaceName, "Arial Bold");
    EXPECT_EQ(list.GetTextColor(), RGB(60, 60, 120));

    // A selected row of an unfocused list that shows its selection always is highlighted.
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    Rect second;
    list.GetItemRect(1, &second);
    img = list.grab().toImage();
    // Row 1 (selected, list unfocused, LVS_SHOWSELALWAYS) gets the highlight colour, while
    // unselected row 0 stays white.
    EXPECT_EQ(QColor(img.pixel(second.right - 3, second.top + 3)), QColor(0x2B, 0xB0, 0xED));
    EXPECT_EQ(QColor(img.pixel(row.right - 3, row.top + 3)), QColor(255, 255, 255));
}

TEST(SkinListTest, OwnerMayClearTheListWhileARowLosesItsSelection)
{
    class Clearing : public ListOwner {
    public:
        CSkinListCtrl* list = nullptr;

    protected:
        LRESULT OnMessage(unsigned msg, WPARAM w, LPARAM l) override
        {
            ListOwner::OnMessage(msg, w, l);
            // Once `list` is set, every notice empties the list from inside the notification.
            if (msg == WM_NOTIFY && list)
                list->DeleteAllItems();
            return 0;
        }
    } owner;
    owner.resize(300, 100);
    CSkinListCtrl list;
    MakeList(list, owner);
    list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    owner.list = &list; // from now on every notice empties the list
    EXPECT_FALSE(list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
    EXPECT_EQ(list.GetItemCount(), 0);
    ASSERT_EQ(owner.changes.size(), 2u);
    EXPECT_EQ(owner.changes.back().iItem, 0); // only row 0's loss was told
}

TEST(SkinListTest, ClickSelectsAndFocusesOneRow)
{
    ListOwner owner;
    owner.resize(300, 100);
    CSkinListCtrl list;
    MakeList(list, owner);
    auto click = [&](int y) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, y), list.mapToGlobal(QPointF(10, y)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&list, &press);
    };
    // A y of one row height plus 2 lands inside row 1.
    click(list.GetRowHeight() + 2); // row 1
    ASSERT_FALSE(owner.changes.empty());
    EXPECT_EQ(owner.changes.back().iItem, 1);
    EXPECT_EQ(owner.changes.back().uNewState, LVIS_SELECTED | LVIS_FOCUSED);
    owner.changes.clear();

    // Clicking row 2 reports row 1 losing both states (new state 0) before row 2 gains them.
    click(2 * list.GetRowHeight() + 2); // row 2: row 1 loses both states
    ASSERT_EQ(owner.changes.size(), 2u);
    EXPECT_EQ(owner.changes[0].iItem, 1);
    EXPECT_EQ(owner.changes[0].uNewState, 0u);
    EXPECT_EQ(owner.changes[1].iItem, 2);
    EXPECT_EQ(list.GetItemState(1, LVIS_SELECTED | LVIS_FOCUSED), 0u);

    // Deleting row 2 leaves row 1 with no state, so no selection moves onto it.
    list.DeleteItem(2);
    EXPECT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemState(1, LVIS_SELECTED | LVIS_FOCUSED), 0u);
}

TEST(SkinListTest, AListNotYetShownScrollsToARow)
{
    // A page selects a row again and scrolls it into view before it appears.
    ListOwner owner;
    owner.resize(300, 100);
    CSkinListCtrl list;
    MakeList(list, owner);
    for (int i = 3; i < 30; ++i)
        list.InsertItem(i, QString::number(i));
    ASSERT_FALSE(owner.isVisible());
    // EnsureVisible works while the owner is hidden. Scroll takes pixels, so -top * rowHeight
    // returns to row 0, and 12 row heights put row 12 on top.
    EXPECT_TRUE(list.EnsureVisible(20));
    EXPECT_GT(list.GetTopIndex(), 0);
    list.Scroll(-list.GetTopIndex() * list.GetRowHeight());
    EXPECT_EQ(list.GetTopIndex(), 0);
    list.Scroll(12 * list.GetRowHeight());
    EXPECT_EQ(list.GetTopIndex(), 12);
}

TEST(ListViewTest, ColumnsWiderThanTheListScrollSideways)
{
    ListOwner owner;
    owner.resize(300, 100);
    ListView list; // the plain list draws its columns at the widths given
    MakeList(list, owner); // 300 x 100, columns of 150 and 100
    const auto across = [&]() -> QScrollBar* {
        for (QScrollBar* bar : list.findChildren<QScrollBar*>())
            if (bar->orientation() == Qt::Horizontal && !bar->isHidden())
                return bar;
        return nullptr;
    };
    const auto down = [&] {
        for (QScrollBar* bar : list.findChildren<QScrollBar*>())
            if (bar->orientation() == Qt::Vertical && !bar->isHidden())
                return true;
        return false;
    };
    ASSERT_EQ(across(), nullptr);
    ASSERT_FALSE(down());

    // The third column brings the total to 370, so the bar's maximum is 70; at value 50, row 0
    // spans -50 to 320.
    list.InsertColumn(2, "", LVCFMT_LEFT, 120); // 370 wide
    QScrollBar* bar = across();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->maximum(), 370 - 300);
    bar->setValue(50);
    Rect row;
    ASSERT_TRUE(list.GetItemRect(0, &row));
    EXPECT_EQ(row.left, -50);
    EXPECT_EQ(row.right, 320);

    // Rows that no longer fit above the bar bring the vertical bar, which
    // narrows the view the columns scroll in.
    const int fit = (100 - 16) / list.GetRowHeight();
    for (int i = list.GetItemCount(); i <= fit; ++i)
        list.InsertItem(i, QString::number(i));
    ASSERT_TRUE(down());
    EXPECT_EQ(across()->maximum(), 370 - (300 - 16));
    EXPECT_EQ(across()->width(), 300 - 16);

    // Columns that fit again take the bar away and the offset with it.
    list.DeleteColumn(2);
    list.SetColumnWidth(1, 50);
    EXPECT_EQ(across(), nullptr);
    ASSERT_TRUE(list.GetItemRect(0, &row));
    EXPECT_EQ(row.left, 0);
}

namespace {

// Returns the first scroll-bar child with that orientation that is not hidden, or null.
QScrollBar* ShownBar(ListView& list, Qt::Orientation orientation)
{
    for (QScrollBar* bar : list.findChildren<QScrollBar*>())
        if (bar->orientation() == orientation && !bar->isHidden())
            return bar;
    return nullptr;
}

} // namespace

TEST(SkinListTest, FitColumnWidths)
{
    struct Case {
        const char* what;
        std::vector<int> widths, needs;
        int available;
        std::vector<int> drawn;
    };
    // Third case: the given 490 exceed 382, so each column keeps its need (302 in all) and the
    // remaining 80 is shared by given minus need (160, 14, 14): about 68, 6 and 6, giving 109, 137
    // and 136. Fourth: the short columns 43 and 46 stay whole, and the 293 left is split over the
    // three widest as 98, 98 and 97.
    const Case cases[] = {
        {"given widths that fit and hold their texts stay", {100, 50}, {60, 30}, 200, {100, 50}},
        {"a text wider than its column takes room its neighbour does not use", {100, 50}, {40, 80}, 200,
         {70, 80}},
        {"too wide for the list: each keeps its need, the rest goes back by what was given", {200, 145, 145},
         {40, 131, 131}, 382, {109, 137, 136}},
        {"needs too wide: the widest give way, the short columns stay whole", {50, 150, 120, 70, 336},
         {43, 131, 110, 46, 800}, 382, {43, 98, 98, 46, 97}},
        {"empty columns share what was given, scaled to the list", {200, 200}, {0, 0}, 300, {150, 150}},
        {"a list not laid out yet keeps the given widths", {200, 145}, {40, 40}, 0, {200, 145}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CSkinListCtrl::FitColumnWidths(c.widths, c.needs, c.available), c.drawn);
    }
}

TEST(SkinListTest, ColumnsWiderThanTheListAreFittedIntoIt)
{
    ListOwner owner;
    owner.resize(300, 100);
    CSkinListCtrl list;
    MakeList(list, owner); // 300 x 100, columns of 150 and 100
    list.SetStyle(3, RGB(60, 60, 120), true, 9, "Arial Bold");
    // The skinned list fits columns that are too wide instead of scrolling, so no horizontal bar
    // appears. The owner's 120 is still reported by GetColumnWidth, while the drawn widths sum to
    // the list's 300.
    list.InsertColumn(2, "", LVCFMT_LEFT, 120); // 370 wide
    list.SetItemText(0, 2, "2026-12-15 07:43:35");
    EXPECT_EQ(ShownBar(list, Qt::Horizontal), nullptr);
    EXPECT_EQ(list.GetColumnWidth(2), 120) << "the owner's width stays";
    int drawn = 0;
    for (int col = 0; col < 3; ++col)
        drawn += list.GetDrawnColumnWidth(col);
    EXPECT_EQ(drawn, 300);
    Rect row;
    ASSERT_TRUE(list.GetItemRect(0, &row));
    EXPECT_EQ(row.left, 0);
    EXPECT_EQ(row.right, 300);

    // Every text is drawn whole: the last column's shows its last digits.
    QImage img(list.size(), QImage::Format_RGB32);
    list.render(&img);
    const int lastLeft = list.GetDrawnColumnWidth(0) + list.GetDrawnColumnWidth(1);
    Font font;
    font.CreateFontIndirect(list.GetListLogFont());
    const int textWidth = QFontMetrics(font.QtFont()).horizontalAdvance(QStringLiteral("2026-12-15 07:43:35"));
    // The last column is drawn at least as wide as its date text, or as its given 120 if the text
    // is wider than that.
    EXPECT_GE(list.GetDrawnColumnWidth(2), std::min(textWidth, 120));
    // The background is sampled near the row's right end, and some ink must lie in the last
    // column.
    EXPECT_GT(InkPixels(img, Rect(lastLeft, row.top, 300, row.bottom), img.pixel(299, row.bottom - 3)), 0);

    // Rows that bring the vertical bar leave the columns less room.
    for (int i = list.GetItemCount(); i < 20; ++i)
        list.InsertItem(i, QString::number(i));
    ASSERT_NE(ShownBar(list, Qt::Vertical), nullptr);
    EXPECT_EQ(ShownBar(list, Qt::Horizontal), nullptr);
    drawn = 0;
    for (int col = 0; col < 3; ++col)
        drawn += list.GetDrawnColumnWidth(col);
    // The vertical bar takes 16 from the room the columns are fitted into.
    EXPECT_EQ(drawn, 300 - 16);
}

TEST(SkinListTest, ARowIsDrawnInOneFace)
{
    ListOwner owner;
    owner.resize(300, 100);
    CSkinListCtrl list;
    MakeList(list, owner); // 300 x 100, columns of 150 and 100: "WWWWWWWW", "WWWW"
    list.SetStyle(3, RGB(60, 60, 120), true, 9, "Arial Bold");
    list.InsertColumn(2, "", LVCFMT_LEFT, 120); // 370 wide
    list.SetItemText(0, 2, "2026-12-15 07:43:35");
    // True only if every cell of every row reports that its text fits whole.
    const auto allWhole = [&] {
        for (int row = 0; row < list.GetItemCount(); ++row)
            for (int col = 0; col < 3; ++col)
                if (!list.CellTextFits(row, col))
                    return false;
        return true;
    };
    // The texts fit the list in its face: every row is drawn in it.
    EXPECT_FALSE(list.DrawsNarrowRows());
    EXPECT_TRUE(allWhole());

    // One text too wide for that: no column alone turns narrow, the rows do,
    // and every text stays whole.
    list.SetItemText(1, 1, "WWWWWWWWWW");
    EXPECT_TRUE(list.DrawsNarrowRows());
    EXPECT_TRUE(allWhole());
    Font narrow;
    LogFont lf = list.GetListLogFont();
    lf.lfFaceName = "Arial Narrow";
    narrow.CreateFontIndirect(lf);
    EXPECT_GE(list.GetDrawnColumnWidth(2),
              QFontMetrics(narrow.QtFont()).horizontalAdvance(QStringLiteral("2026-12-15 07:43:35")));

    // Restoring the short text returns every row to the normal face.
    list.SetItemText(1, 1, "WWWW");
    EXPECT_FALSE(list.DrawsNarrowRows());
}
