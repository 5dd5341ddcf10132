/*
 * Computes list pop-up geometry without a window, and reads and writes the request block's fixed
 * text slots. PopupWindowRect places the window from the anchor and press point, and PopupFrame
 * cuts it into nine frame pieces. LayoutListPopup combines both with one background band and label
 * rectangle per item. The block overload takes the count, width, anchor and press point from a
 * ListPopupParam.
 */
#include "ui/ListPopupGeometry.h"

#include <algorithm>
#include <cstring>

using platform::Rect;

namespace {

constexpr int kEdge = 5;      // frame thickness
constexpr int kRowHeight = 21;
constexpr int kLabelTop = 9;  // label top inside a row's band, from the window top
constexpr int kLabelHeight = 14;

} // namespace

void ListPopupParam::SetItem(int index, const QString& text)
{
    if (index < 0 || index >= kMaxTexts)
        return;
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > kTextSize - 1) {
        // Back off over UTF-8 continuation bytes so the cut lands on a lead byte, which truncate
        // then drops along with the rest; a three-byte character starting at byte 257 leaves 257
        // bytes.
        qsizetype end = kTextSize - 1;
        while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            --end;
        bytes.truncate(end);
    }
    // Zeroing the whole slot first leaves the terminating zero and no bytes of an older, longer
    // text.
    std::memset(items[index], 0, kTextSize);
    std::memcpy(items[index], bytes.constData(), std::size_t(bytes.size()));
}

QString ListPopupParam::Item(int index) const
{
    if (index < 0 || index >= kMaxTexts)
        return QString();
    // strnlen stops at the slot's end, so a slot with no zero reads at most 260 bytes.
    return QString::fromUtf8(items[index], qsizetype(strnlen(items[index], kTextSize)));
}

Rect PopupWindowRect(int width, int height, const Rect& anchor, QPoint press)
{
    // An anchor left of 100, a press x of 40 and a width of 150 put the left edge at 100 + 40 - 75
    // + 1 = 66.
    const int left = anchor.left + press.x() - width / 2 + 1;
    const int top = anchor.top + press.y() + 1;
    return Rect(left, top, left + width, top + height + 2 * kEdge);
}

std::array<Rect, POPUP_PIECES> PopupFrame(int w, int h)
{
    std::array<Rect, POPUP_PIECES> f{};
    f[POPUP_TOP_LEFT] = Rect(0, 0, kEdge, kEdge);
    f[POPUP_TOP] = Rect(kEdge, 0, w - kEdge, kEdge);
    f[POPUP_TOP_RIGHT] = Rect(w - kEdge, 0, w, kEdge);
    f[POPUP_LEFT] = Rect(0, kEdge, kEdge, h + kEdge);
    f[POPUP_CENTRE] = Rect(kEdge, kEdge, w - kEdge, h + kEdge);
    f[POPUP_RIGHT] = Rect(w - kEdge, kEdge, w, h + kEdge);
    f[POPUP_BOTTOM_LEFT] = Rect(0, h + kEdge, kEdge, h + 2 * kEdge);
    f[POPUP_BOTTOM] = Rect(kEdge, h + kEdge, w - kEdge, h + 2 * kEdge);
    f[POPUP_BOTTOM_RIGHT] = Rect(w - kEdge, h + kEdge, w, h + 2 * kEdge);
    return f;
}

std::optional<ListPopupLayout> LayoutListPopup(int count, int width, bool fourColumns, const Rect& anchor, QPoint press,
                                               int maxItems, GridRows gridRows)
{
    if (count < 1 || count > maxItems)
        return std::nullopt;
    ListPopupLayout l;
    const int w = width;
    l.width = w;
    l.fourColumns = fourColumns;
    // Eight items take three rows with Spare and two with Exact, so 63 or 42 pixels of content.
    const int gridRowCount = gridRows == GridRows::Exact ? (count + 3) / 4 : count / 4 + 1;
    const int h = kRowHeight * (fourColumns ? gridRowCount : count);
    l.height = h;

    l.window = PopupWindowRect(w, h, anchor, press);
    l.frame = PopupFrame(w, h);

    l.rows.reserve(std::size_t(count));
    // A width of 150 gives 34-pixel columns starting at x 5, 40, 75 and 110, one pixel apart, with
    // the last ending at 144.
    const int cw = (w - 13) / 4; // column width with four columns
    for (int i = 0; i < count; ++i) {
        ListPopupRow row;
        if (!fourColumns) {
            const int t = kEdge + kRowHeight * i;
            row.leftCap = Rect(kEdge, t, 10, t + kRowHeight);
            row.middle = Rect(10, t, w - 11, t + kRowHeight);
            row.rightCap = Rect(w - 11, t, w - kEdge, t + kRowHeight);
            const int lx = w / 4, ly = kLabelTop + kRowHeight * i;
            row.label = Rect(lx, ly, lx + 5 * w / 8, ly + kLabelHeight);
        } else {
            // Items fill the grid row by row: item 5 sits in column 1 of row 1.
            const int c = i % 4, r = i / 4;
            const int x0 = kEdge + c * (cw + 1);
            const int t = kEdge + kRowHeight * r;
            row.leftCap = Rect(x0, t, x0 + 5, t + kRowHeight);
            row.middle = Rect(x0 + 5, t, x0 + cw - 6, t + kRowHeight);
            row.rightCap = Rect(x0 + cw - 6, t, x0 + cw, t + kRowHeight);
            const int lx = 13 + c * (cw + 1), ly = kLabelTop + kRowHeight * r;
            row.label = Rect(lx, ly, lx + cw - 16, ly + kLabelHeight);
        }
        l.rows.push_back(row);
    }
    return l;
}

std::optional<ListPopupLayout> LayoutListPopup(const ListPopupParam& param, bool fourColumns, int maxItems,
                                               GridRows gridRows)
{
    // The cap at kMaxTexts keeps count within the block's item slots.
    return LayoutListPopup(param.count, param.width, fourColumns, param.Anchor(), QPoint(param.click[0], param.click[1]),
                           std::min(maxItems, ListPopupParam::kMaxTexts), gridRows);
}
