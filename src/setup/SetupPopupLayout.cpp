/*
 * Turns a page's request block into the geometry of the setup window's two pop-ups, clamping the
 * block's counts first so layout never works from an out-of-range count. The option list is handed
 * to LayoutListPopup with the shown count, and falls back to a bare frame when that gives no
 * layout. The slider pop-up gets one row per slider at fixed x positions, 21 pixels apart, with
 * bars, labels and range chosen by mode.
 */
#include "setup/SetupPopupLayout.h"

#include <algorithm>

using platform::Rect;

namespace {

// Top margin above the first row; kRowHeight is the pitch from one row to the next.
constexpr int kEdge = 5;
constexpr int kRowHeight = 21;

// A bar of one row from x0 to x1 with caps of the given widths.
RowBar Bar(int x0, int x1, int leftCap, int rightCap, int top)
{
    // For example, Bar(5, 71, 5, 6, top) gives a left cap from 5 to 10, a middle from 10 to 65 and
    // a right cap from 65 to 71.
    const int bottom = top + kRowHeight;
    return {Rect(x0, top, x0 + leftCap, bottom), Rect(x0 + leftCap, top, x1 - rightCap, bottom),
            Rect(x1 - rightCap, top, x1, bottom)};
}

} // namespace

int StoredListCount(std::int32_t count)
{
    // For example, -3 becomes 0 and 150 becomes kMaxTexts.
    return std::clamp<std::int32_t>(count, 0, ListPopupParam::kMaxTexts);
}

int ShownListCount(std::int32_t count)
{
    // For example, a count of 40 shows 31 items.
    return std::min(StoredListCount(count), kSetupListItems);
}

ListPopupLayout LayoutSetupListPopup(const ListPopupParam& param, bool fourColumns)
{
    const QPoint press(param.click[0], param.click[1]);
    if (auto l = LayoutListPopup(ShownListCount(param.count), param.width, fourColumns, param.Anchor(), press,
                                 kSetupListItems, GridRows::Exact))
        return *l;
    // No layout came back (for example, a count of 0): the pop-up keeps its width with a
    // zero-height body and a frame around it.
    ListPopupLayout empty;
    empty.width = param.width;
    empty.fourColumns = fourColumns;
    empty.window = PopupWindowRect(param.width, 0, param.Anchor(), press);
    empty.frame = PopupFrame(param.width, 0);
    return empty;
}

int SliderPopupCount(std::int32_t count)
{
    return std::clamp<std::int32_t>(count, 1, 3);
}

SliderPopupLayout LayoutSliderPopup(const SliderPopupParam& param, bool timeMode)
{
    SliderPopupLayout l;
    l.count = SliderPopupCount(param.count);
    l.timeMode = timeMode;
    l.width = param.width;
    // For example, three rows give 63 pixels; the frame is added outside this height.
    l.height = kRowHeight * l.count;
    l.window = PopupWindowRect(l.width, l.height, param.Anchor(), QPoint(param.click[0], param.click[1]));
    l.frame = PopupFrame(l.width, l.height);
    const int w = l.width;
    for (int i = 0; i < l.count; ++i) {
        SliderPopupRow row;
        // Row i's bar starts at 5 + 21i and its labels at 9 + 21i. For row 2 that is 47 and 51.
        const int top = kEdge + kRowHeight * i;
        const int y = 9 + kRowHeight * i;
        if (timeMode) {
            row.bars.push_back(Bar(5, 71, 5, 6, top));
            row.bars.push_back(Bar(73, w - 5, 5, 6, top));
            row.caption = Rect(18, y, 18 + 44, y + 14);
            row.value = Rect(313, y, 313 + 32, y + 14);
            row.slider = Rect(110, y + 1, 110 + 190, y + 1 + 9);
            row.minimum = 0;
            // The first row is the hour and the others are minute and second. The position is
            // taken unclamped from the block.
            row.maximum = i == 0 ? 23 : 59;
            row.position = param.values[i];
        } else {
            row.bars.push_back(Bar(5, w - 5, 5, 6, top));
            row.value = Rect(278, y, 278 + 37, y + 14);
            row.slider = Rect(40, y + 1, 40 + 190, y + 1 + 9);
            // In single mode every row reads the same three values, whatever i is: values[1] is
            // the minimum, values[2] the maximum and values[0] the start.
            row.minimum = param.values[1];
            row.maximum = param.values[2];
            row.position = param.values[0];
        }
        l.rows.push_back(row);
    }
    // Only single mode has the - and + steps; in time mode these rectangles stay default.
    if (!timeMode) {
        l.minus = Rect(20, 9, 40, 23);
        l.plus = Rect(243, 9, 263, 23);
    }
    return l;
}
