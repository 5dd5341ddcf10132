#include "ui/SkinListCtrl.h"

#include "platform/Dc.h"

#include <QFontMetrics>

#include <algorithm>
#include <cstdint>
#include <numeric>

using namespace platform;

namespace {

int Sum(const std::vector<int>& v) { return std::accumulate(v.begin(), v.end(), 0); }

// Adds `spare` pixels to `out` in proportion to `wants` (each gets at most
// its want); returns what could not be placed.
int Spread(std::vector<int>& out, const std::vector<int>& wants, int spare)
{
    const int total = Sum(wants);
    if (total <= 0 || spare <= 0)
        return spare;
    if (spare >= total) {
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] += wants[i];
        return spare - total;
    }
    int given = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int share = int(std::int64_t(spare) * wants[i] / total);
        out[i] += share;
        given += share;
    }
    // The pixels the rounding left go one each to the columns that want them.
    for (std::size_t i = 0; i < out.size() && given < spare; ++i)
        if (wants[i] > 0) {
            ++out[i];
            ++given;
        }
    return 0;
}

// The widths cut down to `target` in all: the widest first, each to no less
// than the level where everything fits (so narrow columns stay whole).
std::vector<int> CapWidest(std::vector<int> widths, int target)
{
    if (target <= 0)
        return std::vector<int>(widths.size(), 0);
    std::vector<int> sorted = widths;
    std::sort(sorted.begin(), sorted.end());
    int below = 0; // the sum of the columns under the level
    int level = 0;
    const int n = int(sorted.size());
    for (int k = 0; k < n; ++k) {
        const int rest = n - k; // columns at or over the level
        const int candidate = (target - below) / rest;
        if (candidate <= sorted[std::size_t(k)]) {
            level = candidate;
            break;
        }
        below += sorted[std::size_t(k)];
        level = sorted[std::size_t(k)];
    }
    int used = 0;
    for (int& w : widths) {
        w = std::min(w, level);
        used += w;
    }
    for (int& w : widths) // the rounding's pixels to the capped columns
        if (used < target && w == level) {
            ++w;
            ++used;
        }
    return widths;
}

} // namespace

std::vector<int> CSkinListCtrl::FitColumnWidths(const std::vector<int>& widths, const std::vector<int>& needs,
                                                int available)
{
    const std::size_t n = widths.size();
    const int target = std::min(Sum(widths), available);
    if (available <= 0 || n == 0)
        return widths;
    std::vector<int> out(n), beyond(n), back(n);
    for (std::size_t i = 0; i < n; ++i) {
        const int need = i < needs.size() ? std::max(0, needs[i]) : 0;
        out[i] = std::min(std::max(0, widths[i]), need);
        beyond[i] = std::max(0, need - widths[i]);
    }
    if (Sum(out) > target)
        return CapWidest(out, target);
    int spare = target - Sum(out);
    spare = Spread(out, beyond, spare);
    for (std::size_t i = 0; i < n; ++i)
        back[i] = std::max(0, widths[i] - out[i]);
    spare = Spread(out, back, spare);
    out[n - 1] += spare;
    return out;
}

std::vector<int> CSkinListCtrl::LayoutColumns(int viewWidth) const
{
    std::vector<int> widths;
    for (int col = 0; col < GetColumnCount(); ++col)
        widths.push_back(GetColumnWidth(col));
    // What the widest text of each column needs in `font`, padding included.
    const auto measure = [this](const QFont& font) {
        const QFontMetrics fm(font);
        std::vector<int> needs;
        for (int col = 0; col < GetColumnCount(); ++col) {
            int need = 0;
            if (col < m_nColumns)
                for (int row = 0; row < GetItemCount(); ++row)
                    need = std::max(need, fm.horizontalAdvance(GetItemText(row, col)));
            needs.push_back(need > 0 ? need + kCellPadding : 0);
        }
        return needs;
    };
    std::vector<int> needs = measure(m_font.QtFont());
    // Rather every row in the narrow face than some columns of a row.
    m_bNarrowRows = viewWidth > 0 && Sum(needs) > std::min(Sum(widths), viewWidth);
    if (m_bNarrowRows)
        needs = measure(m_fontNarrow.QtFont());
    return FitColumnWidths(widths, needs, viewWidth);
}

CSkinListCtrl::CSkinListCtrl(QWidget* parent) : ListView(parent)
{
    RebuildFont();
}

void CSkinListCtrl::RebuildFont()
{
    // Every rebuild lands on the same bold face, so the lists of all windows
    // look alike whatever their owners ask for.
    m_logFont.lfHeight = -12;
    m_logFont.lfWidth = 0;
    m_logFont.lfWeight = FW_BOLD;
    m_logFont.lfFaceName = QStringLiteral("Arial Bold");
    m_logFont.lfQuality = ANTIALIASED_QUALITY;
    m_font.CreateFontIndirect(m_logFont);
    LogFont narrow = m_logFont;
    narrow.lfFaceName = QStringLiteral("Arial Narrow");
    m_fontNarrow.CreateFontIndirect(narrow);
}

const Font& CSkinListCtrl::RowFont() const
{
    GetDrawnColumnWidth(0); // the layout decides the face
    return m_bNarrowRows ? m_fontNarrow : m_font;
}

bool CSkinListCtrl::DrawsNarrowRows() const
{
    return &RowFont() == &m_fontNarrow;
}

void CSkinListCtrl::SetStyle(int columns, COLORREF textColor, bool, int, const char*)
{
    m_nColumns = columns;
    RebuildFont();
    m_crText = textColor;
    repaint();
}

bool CSkinListCtrl::IsRowHighlighted(bool listHasFocus, unsigned state, bool showSelectionAlways)
{
    if (listHasFocus)
        return (state & LVIS_FOCUSED) != 0;
    return (state & (LVIS_FOCUSED | LVIS_DROPHILITED)) != 0 ||
           ((state & LVIS_SELECTED) && showSelectionAlways);
}

void CSkinListCtrl::PreSubclassWindow()
{
    ModifyStyle(0, LVS_OWNERDRAWFIXED);
    ListView::PreSubclassWindow();
}

bool CSkinListCtrl::CellTextFits(int row, int col) const
{
    return !FitTextToWidth(RowFont().QtFont(), GetItemText(row, col), TextWidthOf(GetDrawnColumnWidth(col))).elided;
}

void CSkinListCtrl::DrawItem(Dc& dc, const DRAWITEMSTRUCT& dis)
{
    const unsigned state = GetItemState(dis.itemID, LVIS_SELECTED | LVIS_FOCUSED | LVIS_DROPHILITED);
    const bool highlighted = IsRowHighlighted(hasFocus(), state, (GetStyle() & LVS_SHOWSELALWAYS) != 0);
    dc.FillSolidRect(dis.rcItem, highlighted ? kHighlightColor : kWindowColor);
    dc.SetTextColor(highlighted ? kHighlightTextColor : m_crText);
    dc.SetBkMode(TRANSPARENT);

    const Font* old = dc.SelectObject(&RowFont());
    int left = dis.rcItem.left;
    for (int col = 0; col < m_nColumns; ++col) {
        const int width = GetDrawnColumnWidth(col);
        Rect cell(left, dis.rcItem.top, left + TextWidthOf(width), dis.rcItem.bottom);
        dc.DrawText(GetItemText(dis.itemID, col), &cell,
                    DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_FIT_WIDTH);
        left += width;
    }
    dc.SelectObject(old);
}
