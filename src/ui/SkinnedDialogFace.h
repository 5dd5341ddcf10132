#pragma once
// The face of a small skinned dialog that stands alone on the screen (the
// connect dialog and its address book): one skin bitmap drawn over the whole
// window, the window as large as the skin and centred on the screen's work
// area, dragged by any point of its face, with the opacity its kind is given,
// and text buttons in the look the small dialogs share.
//
// Threads: the UI thread, from the dialog's OnInitDialog and OnEraseBkgnd.
#include "platform/Dialog.h"
#include "platform/Gdi.h"
#include "ui/ImageButton.h"
#include "ui/SkinHelper.h"

class CSkinnedDialogFace {
public:
    // `rect` is the skin's size and the window's client area.
    explicit CSkinnedDialogFace(platform::Rect rect) : m_rect(rect) {}

    // OnInitDialog: loads the skin bitmap and sizes, centres, and sets the
    // drag area and opacity of the dialog.
    void Setup(platform::Dialog& dialog, unsigned skinBitmapId, unsigned char opacity);
    // A text button on a strip of the skin (hover cyan, disabled grey).
    static void SetupTextButton(CTextImageButton& button, unsigned bitmapId, unsigned captionId);
    // OnEraseBkgnd: the skin over the whole face.
    void Draw(platform::Dc& dc);

    const platform::Rect& Rect() const { return m_rect; }
    // For the dialog's own skin pictures over its face.
    CSkinHelper& Skin() { return m_skin; }

private:
    platform::Rect m_rect;
    platform::Bitmap m_bitmap;
    CSkinHelper m_skin;
};
