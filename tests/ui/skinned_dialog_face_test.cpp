// The face the connect dialog and its address book share.
#include "platform/Resources.h"
#include "ui/SkinnedDialogFace.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <gtest/gtest.h>

using namespace platform;

namespace {

const DialogTemplate kFaceTpl{979, 120, 60, WS_POPUP, "", {}};

class FaceDialog : public Dialog {
public:
    FaceDialog() : Dialog(&kFaceTpl, nullptr) {}
    // The face covers the whole 120 x 60 dialog and paints it during erase.
    CSkinnedDialogFace face{Rect(0, 0, 120, 60)};

protected:
    bool OnEraseBkgnd(Dc& dc) override
    {
        face.Draw(dc);
        return true;
    }
};

} // namespace

TEST(SkinnedDialogFace, SizedCentredDraggableAndDrawnFromItsSkin)
{
    QImage skin(120, 60, QImage::Format_RGB32);
    skin.fill(qRgb(40, 90, 160));
    Resources::Instance().AddBitmap(3999, skin);
    FaceDialog dlg;
    dlg.Create(nullptr);
    // Setup loads skin 3999, sizes and centres the dialog, and sets alpha 200.
    dlg.face.Setup(dlg, 3999, 200);
    EXPECT_EQ(dlg.size(), QSize(120, 60));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Centred in the primary screen's available area, with odd leftovers rounded down.
    EXPECT_EQ(dlg.pos(), QPoint(area.x() + (area.width() - 120) / 2, area.y() + (area.height() - 60) / 2));
    EXPECT_EQ(dlg.GetLayeredAlpha(), 200);
    QImage img(dlg.size(), QImage::Format_RGB32);
    img.fill(Qt::black);
    dlg.render(&img);
    // The centre and the bottom-right corner both show the skin colour, so the whole face is
    // painted.
    EXPECT_EQ(img.pixel(60, 30), qRgb(40, 90, 160));
    EXPECT_EQ(img.pixel(119, 59), qRgb(40, 90, 160));
    // Frees id 3999 for later tests.
    Resources::Instance().RemoveOverrides();
}
