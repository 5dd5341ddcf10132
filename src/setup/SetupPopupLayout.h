#pragma once
// The two pop-ups of the remote setup window as pure geometry: the option
// list (one column, or four with exactly ceil(count / 4) rows) and the slider
// pop-up (one value with its minimum and maximum and - / + steps, or an hour,
// minute and second). Both hang under the press point on the pressed label,
// W x (rows x 21 + 10) with a nine-piece frame (ui/ListPopupGeometry.h).
//
// The request blocks come from pages as plain numbers: counts are clamped
// here, so a page's mistake can open a short list but never index past one.
#include "platform/Types.h"
#include "ui/ListPopupGeometry.h"

#include <array>
#include <cstdint>
#include <vector>

// The option list has this many item labels.
constexpr int kSetupListItems = 31;

// A list block's count as the pop-up keeps it (0..100, the texts the block
// holds) and as it shows it (at most kSetupListItems; the rest are cut).
int StoredListCount(std::int32_t count);
int ShownListCount(std::int32_t count);

// The option list for a block: its shown items laid out, four columns in
// exactly ceil(count / 4) rows. With no item to show it is its frame alone.
ListPopupLayout LayoutSetupListPopup(const ListPopupParam& param, bool fourColumns);

// A slider block's count of sliders, clamped into 1..3.
int SliderPopupCount(std::int32_t count);

// Pieces of a row bar: left cap, stretched middle, right cap.
using RowBar = std::array<platform::Rect, 3>;

struct SliderPopupRow {
    std::vector<RowBar> bars; // one bar, or (time) a short bar behind the caption and a long one
    platform::Rect caption;   // 790 + i (time mode only)
    platform::Rect value;     // 793 + i
    platform::Rect slider;    // 510 + i
    int minimum = 0, maximum = 0;
    int position = 0;         // where the slider starts (the slider clamps it into its range)
};

struct SliderPopupLayout {
    int count = 1; // rows shown
    bool timeMode = false;
    int width = 0;
    int height = 0; // rows x 21, without the frame
    platform::Rect window; // screen coordinates
    std::array<platform::Rect, POPUP_PIECES> frame{};
    std::vector<SliderPopupRow> rows;
    platform::Rect minus, plus; // 796 and 797 (single mode only)
};

SliderPopupLayout LayoutSliderPopup(const SliderPopupParam& param, bool timeMode);
