/*
 * Exercises CSkinLabel, a bitmap-backed text label, through the fixture below. SetUp registers two
 * flat-colour bitmaps as overrides in the process-wide Resources and creates an SS_NOTIFY label in
 * a 300 x 100 parent; TearDown removes the overrides so later tests see the real resources again.
 * Hover and Leave send synthetic mouse-move and leave events straight to the label. The tests then
 * read its font record, its current text colour, pixels from grab() and the last press point, with
 * one fixture-free test for a label made without SS_NOTIFY.
 */
#include "ui/SkinLabel.h"

#include "platform/Resources.h"
#include "platform/Window.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <gtest/gtest.h>

using platform::Rect;

namespace {

// Resource ids under which the body and edge bitmaps are registered as overrides for the length of
// one test.
constexpr unsigned kBody = 63001, kEdge = 63002;
const QRgb kBodyColour = qRgb(50, 60, 70), kEdgeColour = qRgb(230, 210, 0);

// A single-colour RGB32 image, so any pixel the label copies from it reads back as exactly that
// colour.
QImage Flat(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

class LabelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& res = platform::Resources::Instance();
        res.AddBitmap(kBody, Flat(20, 14, kBodyColour));
        res.AddBitmap(kEdge, Flat(9, 14, kEdgeColour));
        parent.resize(300, 100);
        label = new CSkinLabel(&parent);
        label->Create("Channel", platform::WS_CHILD | platform::WS_VISIBLE | platform::SS_NOTIFY,
                      Rect(5, 5, 105, 25), &parent, 800);
    }
    // Resources is a singleton shared by every test, so the overrides from SetUp must go or they
    // would leak into later tests.
    void TearDown() override { platform::Resources::Instance().RemoveOverrides(); }

    void Hover()
    {
        // A plain move with no button at (10, 5), inside the label, which is what marks it
        // hovered.
        QMouseEvent e(QEvent::MouseMove, QPointF(10, 5), QPointF(label->mapToGlobal(QPoint(10, 5))), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(label, &e);
    }
    void Leave()
    {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(label, &e);
    }

    platform::Window parent;
    CSkinLabel* label = nullptr;
};

} // namespace

TEST_F(LabelTest, FontIsAlwaysBoldArialBoldOfThePointSize)
{
    // Before any style is set the height is -12. Size 11 then gives -15, while the bold flag
    // passed as false and the face "Times" change neither the weight (700) nor the face ("Arial
    // Bold").
    EXPECT_EQ(label->GetLogFont().lfHeight, -12);
    label->SetStyle(0xE6D200, 0x783C3C, 123, false, /*bold*/ false, 11, "Times");
    EXPECT_EQ(label->GetLogFont().lfHeight, -15);
    EXPECT_EQ(label->GetLogFont().lfWeight, 700);
    EXPECT_EQ(label->GetLogFont().lfWidth, 0);
    EXPECT_EQ(label->GetLogFont().lfFaceName, "Arial Bold");
    EXPECT_EQ(label->GetLogFont().lfQuality, platform::ANTIALIASED_QUALITY);
    EXPECT_EQ(label->GetStyle() & SS_SIMPLE, SS_SIMPLE);
}

TEST_F(LabelTest, HoverSwitchesColourAndEdgeDrawsTheBodyNineNarrower)
{
    // SetBitmap with index 0 returns true for a known id and resizes the created label to the
    // bitmap's 20 x 14.
    ASSERT_TRUE(label->SetBitmap(0, kBody));
    EXPECT_EQ(label->size(), QSize(20, 14)); // a created label takes the bitmap's size
    ASSERT_TRUE(label->SetBitmap(1, kEdge | 0x10000)); // only the low 16 bits name it
    label->resize(100, 14);
    label->SetText(QString());
    label->SetTextStyle(0x00FF00, 0x0000FF, 0, true, true, 9, "Arial Bold");
    EXPECT_EQ(label->CurrentTextColor(), 0x0000FFu);

    QImage img = label->grab().toImage();
    EXPECT_EQ(img.pixel(95, 7), kBodyColour); // not hovered: body over the whole label

    Hover();
    EXPECT_TRUE(label->IsHovered());
    EXPECT_EQ(label->CurrentTextColor(), 0x00FF00u);
    img = label->grab().toImage();
    // At width 100, once hovered the 9-wide edge takes x 91 to 99 and the body stops at x 90, nine
    // pixels short of the label's width.
    EXPECT_EQ(img.pixel(90, 7), kBodyColour);
    EXPECT_EQ(img.pixel(91, 7), kEdgeColour);
    EXPECT_EQ(img.pixel(99, 7), kEdgeColour);

    Leave();
    EXPECT_FALSE(label->IsHovered());
    EXPECT_EQ(label->grab().toImage().pixel(95, 7), kBodyColour);

    // An id with no bitmap behind it makes SetBitmap return false.
    EXPECT_FALSE(label->SetBitmap(0, 63999));
}

TEST_F(LabelTest, TextIsDrawnInTheNormalColourAndPressesAreKept)
{
    ASSERT_TRUE(label->SetBitmap(0, kBody));
    label->resize(100, 14);
    label->SetStyle(0x00FF00, platform::RGB(255, 255, 255), 0, false, true, 9, "Arial Bold");
    label->SetText("WWW");
    const QImage img = label->grab().toImage();
    // Counts white pixels in the left 40 columns: white is the second colour passed to SetStyle,
    // so more than 5 of them shows "WWW" drawn in it while the label is not hovered.
    int white = 0;
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 14; ++y) white += img.pixel(x, y) == qRgb(255, 255, 255);
    EXPECT_GT(white, 5);

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(7, 3), QPointF(label->mapToGlobal(QPoint(7, 3))),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(label, &press);
    // The press point is kept in label-local coordinates, not global ones.
    EXPECT_EQ(label->LastPressPoint(), QPoint(7, 3));
}

TEST(LabelNotify, WithoutNotifyStyleTheMousePassesThrough)
{
    platform::Window parent;
    CSkinLabel plain(&parent);
    plain.Create("x", platform::WS_CHILD | platform::WS_VISIBLE, Rect(0, 0, 50, 14), &parent, 1);
    // Without SS_NOTIFY the label lets mouse events through to whatever lies beneath it.
    EXPECT_TRUE(plain.testAttribute(Qt::WA_TransparentForMouseEvents));
}
