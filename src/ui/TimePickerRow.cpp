/*
 * Builds one row of the time pop-up: a caption label and a value label, styled alike, on either
 * side of a slider whose range is the row's limit. ShowTimePickerValue keeps the value label in
 * step with the slider.
 */
#include "ui/TimePickerRow.h"

#include "platform/Resources.h"
#include "ui/ImageSlider.h"
#include "ui/SkinLabel.h"

using namespace platform;

namespace {

constexpr unsigned kLabelBody = 1700;
constexpr unsigned kChannel = 1695, kChannelActive = 1696;
constexpr COLORREF kTextColour = 0x783C3C;
constexpr unsigned kCaptionText[kTimePickerRows] = {5350, 5351, 5341}; // hour, minute, second
// Indexed by row, like kCaptionText, so row must lie in 0..kTimePickerRows-1; neither table is
// checked.
constexpr int kMaxValue[kTimePickerRows] = {23, 59, 59};

void SetupLabel(CSkinLabel& label, const Rect& at)
{
    label.SetBitmap(0, kLabelBody);
    label.SetStyle(kTextColour, kTextColour, 0, false, true, 9, QStringLiteral("Arial Bold"));
    label.MoveWindow(at);
}

} // namespace

void SetupTimePickerRow(int row, CSkinLabel& caption, CImageSlider& slider, CSkinLabel& value, const Rect& captionAt,
                        const Rect& sliderAt, const Rect& valueAt, int start)
{
    SetupLabel(caption, captionAt);
    caption.SetText(Resources::Instance().LoadString(kCaptionText[row]));
    slider.SetChannelBitmaps(kChannel, kChannelActive, false);
    slider.EnableFocusRect(true);
    slider.SetMargins(0, 0, 0, 0);
    slider.MoveWindow(sliderAt);
    // The range is set before the position, so SetPos meets this row's limit and not a range the
    // slider had before.
    slider.SetRange(0, kMaxValue[row]);
    slider.SetPos(start);
    SetupLabel(value, valueAt);
    // The label shows the slider's position after SetPos, not start itself.
    ShowTimePickerValue(slider, value);
}

int ShowTimePickerValue(CImageSlider& slider, CSkinLabel& value)
{
    const int pos = slider.GetPos();
    value.SetText(QString::number(pos));
    return pos;
}
