/*
 * Places the frame windows' shared buttons at fixed client coordinates and paints the page-area
 * notice.
 */
#include "ui/FrameWindowFace.h"

#include "platform/Dc.h"
#include "platform/Resources.h"
#include "ui/ImageButton.h"

using namespace platform;

namespace {

constexpr unsigned kTextButton = 2260, kCloseBitmap = 1651;
constexpr unsigned kOkText = 5541, kCancelText = 5542, kNoticeText = 5810;
constexpr COLORREF kNoticeColour = 0xD7D700;

} // namespace

void SetupFrameButtons(CTextImageButton& ok, CTextImageButton& cancel, CImageButton& close)
{
    SetupFrameTextButton(ok, kTextButton, kOkText);
    ok.MoveWindow(400, 516, 97, 22);
    SetupFrameTextButton(cancel, kTextButton, kCancelText);
    cancel.MoveWindow(501, 516, 97, 22);
    // MoveWindow after SetBitmap replaces any size SetBitmap gave the close button.
    close.SetBitmap(kCloseBitmap);
    close.MoveWindow(580, 12, 26, 26);
}

void DrawFramePageNotice(Dc& dc)
{
    Font font;
    font.CreatePointFont(11, FW_BOLD, QStringLiteral("Arial Bold"));
    const Font* old = dc.SelectObject(&font);
    dc.SetTextColor(kNoticeColour);
    dc.SetBkMode(TRANSPARENT);
    dc.DrawText(Resources::Instance().LoadString(kNoticeText), kFramePageArea, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The previous font goes back into the DC before the local font is destroyed at the end of the
    // function.
    dc.SelectObject(old);
}
