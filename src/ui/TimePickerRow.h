#pragma once
// One row of the time pop-ups of the remote and the local search windows:
// row 0 the hour (0..23), 1 the minute and 2 the second (0..59), each a
// caption, a slider and the slider's value beside it, on the pop-ups' label
// body and slider bitmaps. UI thread only.
#include "platform/Types.h"

class CImageSlider;
class CSkinLabel;

constexpr int kTimePickerRows = 3;

// Sets the row up at its places with the slider at `start` (shown clamped to
// the row's range).
void SetupTimePickerRow(int row, CSkinLabel& caption, CImageSlider& slider, CSkinLabel& value,
                        const platform::Rect& captionAt, const platform::Rect& sliderAt, const platform::Rect& valueAt,
                        int start);
// The slider moved: its value shown beside it; returns it.
int ShowTimePickerValue(CImageSlider& slider, CSkinLabel& value);
