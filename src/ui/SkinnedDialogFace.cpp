/*
 * Gives a standalone dialog its skin. Setup loads the bitmap, sizes the window to the skin
 * rectangle and centres it, and Draw paints the bitmap unstretched over that rectangle.
 */
#include "ui/SkinnedDialogFace.h"

#include "ui/MessageDlg.h"

#include <QGuiApplication>
#include <QScreen>

void CSkinnedDialogFace::Setup(platform::Dialog& dialog, unsigned skinBitmapId, unsigned char opacity)
{
    m_bitmap.LoadBitmap(skinBitmapId);
    // The size is set before centring because the centring reads the dialog's new width and
    // height. With no primary screen, the dialog stays at 0, 0.
    dialog.MoveWindow(0, 0, m_rect.Width(), m_rect.Height());
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect area = s->availableGeometry();
        dialog.MoveWindow(area.x() + (area.width() - dialog.width()) / 2,
                          area.y() + (area.height() - dialog.height()) / 2, dialog.width(), dialog.height());
    }
    dialog.SetDragRect(m_rect);
    CSkinHelper::SetWindowOpacity(&dialog, opacity);
}

void CSkinnedDialogFace::SetupTextButton(CTextImageButton& button, unsigned bitmapId, unsigned captionId)
{
    SetupDialogTextButton(button, bitmapId, captionId, platform::RGB(0, 255, 255), platform::RGB(156, 156, 156));
}

void CSkinnedDialogFace::Draw(platform::Dc& dc)
{
    m_skin.DrawSkinBitmap(&dc, &m_bitmap, m_rect.left, m_rect.top, m_rect.right, m_rect.bottom, false, 0);
}
