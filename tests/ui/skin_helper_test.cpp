/*
 * Exercises the skin drawing helper and the window placement helpers beside it. DrawSkinBitmap
 * copies one frame of a horizontal strip unstretched into a rectangle given as left, top, right
 * and bottom, or stretches the whole strip when asked, for every frame tried. SetWindowOpacity
 * makes a window layered at a given alpha and masks out the magenta pixels of the skin it paints.
 * SnapToDisplayArea moves a window position onto a display area's edges, with the area given
 * directly or obtained through an installed provider.
 */
#include "ui/SkinHelper.h"
#include "FrameCoded.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {
// Fills a target with a colour no source uses, so any pixel still at (1, 2, 3) was not drawn.
QImage Canvas(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(1, 2, 3));
    return img;
}
} // namespace

TEST(SkinHelper, UnstretchedFrameTwoOfA34WideTargetCopiesColumns68To101)
{
    // Each source column has its own colour, so the copied columns are visible.
    QImage strip(34 * 4, 5, QImage::Format_RGB32);
    for (int x = 0; x < strip.width(); ++x)
        for (int y = 0; y < 5; ++y)
            strip.setPixel(x, y, qRgb(x, y * 10, 7));
    Bitmap bmp(strip);
    Bitmap target(Canvas(50, 10));
    {
        Dc dc;
        dc.CreateCompatibleDC();
        dc.SelectObject(&target);
        // Frame 2 of a target 34 wide (39 - 5) reads source columns 2 * 34 = 68 to 101; target row
        // 3 is source row 3 - 2 = 1, hence green 10.
        CSkinHelper().DrawSkinBitmap(&dc, &bmp, 5, 2, 39, 7, false, 2);
    }
    for (int x = 0; x < 34; ++x)
        EXPECT_EQ(target.Image().pixel(5 + x, 3), qRgb(68 + x, 10, 7)) << x;
    // Columns 4 and 39 lie just outside the left and right edges, so the right edge is exclusive
    // like the bottom one.
    EXPECT_EQ(target.Image().pixel(4, 3), qRgb(1, 2, 3));
    EXPECT_EQ(target.Image().pixel(39, 3), qRgb(1, 2, 3));
    EXPECT_EQ(target.Image().pixel(10, 7), qRgb(1, 2, 3)) << "bottom edge is exclusive";
}

TEST(SkinHelper, StretchIgnoresTheFrameAndNullDrawsNothing)
{
    Bitmap strip(FrameCodedStrip(4, 4, 3)); // 12 x 4, three colour bands
    // Frames 0, 2 and 5, the last beyond the strip's three bands, all give the same stretched
    // result.
    for (int frame : {0, 2, 5}) {
        Bitmap target(Canvas(24, 8));
        Dc dc;
        dc.CreateCompatibleDC();
        dc.SelectObject(&target);
        CSkinHelper().DrawSkinBitmap(&dc, &strip, 0, 0, 24, 8, true, frame);
        // Deselects the target from the device context before its image is read.
        dc.SelectObject(static_cast<Bitmap*>(nullptr));
        // The 12-pixel strip doubled to 24 columns: each 4-pixel band covers 8 target columns.
        EXPECT_EQ(target.Image().pixelColor(1, 1), FrameColour(0)) << frame;
        EXPECT_EQ(target.Image().pixelColor(12, 4), FrameColour(1)) << frame;
        EXPECT_EQ(target.Image().pixelColor(23, 7), FrameColour(2)) << frame;
    }
    Bitmap target(Canvas(8, 8));
    Dc dc;
    dc.CreateCompatibleDC();
    dc.SelectObject(&target);
    // A default Bitmap holds no image; both it and a null pointer leave the canvas untouched.
    Bitmap null;
    CSkinHelper().DrawSkinBitmap(&dc, nullptr, 0, 0, 8, 8, false, 0);
    CSkinHelper().DrawSkinBitmap(&dc, &null, 0, 0, 8, 8, true, 0);
    dc.SelectObject(static_cast<Bitmap*>(nullptr));
    EXPECT_EQ(target.Image().pixel(4, 4), qRgb(1, 2, 3));
}

namespace {
// Paints its skin at full size from the top-left corner during erase, giving SetWindowOpacity a
// face whose magenta pixels it can cut out.
class SkinnedWindow : public Window {
public:
    Bitmap skin;
    CSkinHelper helper;

protected:
    bool OnEraseBkgnd(Dc& dc) override
    {
        helper.DrawSkinBitmap(&dc, &skin, 0, 0, skin.Width(), skin.Height(), false, 0);
        return true;
    }
};
} // namespace

TEST(SkinHelper, OpacityKeepsAlphaAndCutsMagentaHoles)
{
    SkinnedWindow w;
    w.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    QImage face(20, 10, QImage::Format_RGB32);
    face.fill(QColor(0x1F, 0x29, 0x33));
    face.setPixelColor(0, 0, QColor(255, 0, 255));
    face.setPixelColor(19, 9, QColor(255, 0, 255));
    w.skin = Bitmap(face);
    w.resize(20, 10);
    CSkinHelper::SetWindowOpacity(&w, 255);
    EXPECT_TRUE(w.IsLayered());
    EXPECT_EQ(w.GetLayeredAlpha(), 255);
    // Alpha 255 still makes the window layered and cuts the holes, while the window opacity stays
    // at 1.
    EXPECT_DOUBLE_EQ(w.windowOpacity(), 1.0) << "opaque, yet with holes";
    EXPECT_FALSE(w.mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(w.mask().contains(QPoint(19, 9)));
    EXPECT_TRUE(w.mask().contains(QPoint(1, 0)));
    EXPECT_TRUE(w.mask().contains(QPoint(10, 5)));
    CSkinHelper::SetWindowOpacity(&w, 200);
    EXPECT_EQ(w.GetLayeredAlpha(), 200);
    EXPECT_NEAR(w.windowOpacity(), 200 / 255.0, 0.01);
}

TEST(SnapToDisplayArea, EdgesStickWithin20PixelsAndPopupsStayInside)
{
    const Rect area(100, 50, 600, 450); // L, T, R, B in screen coordinates
    struct Case { int x, y, cx, cy, ex, ey; const char* what; };
    // Edges stick below 20 pixels: 19 snaps, 20 stays. A right edge at 481 + 100 = 581 is 19 short
    // of 600, so x becomes 600 - 100 = 500; a bottom at 400 + 80 = 480 is past 450, so y becomes
    // 450 - 80 = 370; a window wider than the area gets x = 600 - 700 = -100.
    const Case cases[] = {
        {115, 200, 100, 80, 100, 200, "15 px right of the left edge jumps to it"},
        {125, 200, 100, 80, 125, 200, "25 px right of it stays"},
        {300, 69, 100, 80, 300, 50, "19 px below the top sticks"},
        {300, 70, 100, 80, 300, 70, "20 px below the top stays"},
        {550, 200, 100, 80, 500, 200, "partly out on the right is pushed back"},
        {481, 200, 100, 80, 500, 200, "right edge within 20 px sticks"},
        {480, 200, 100, 80, 480, 200, "right edge 20 px away stays"},
        {300, 400, 100, 80, 300, 370, "bottom edge sticks"},
        {20, 10, 100, 80, 100, 50, "left of and above the area"},
        {200, 100, 700, 80, -100, 100, "wider than the area: aligned on the right"},
    };
    for (const Case& c : cases) {
        WindowPos p{c.x, c.y, c.cx, c.cy};
        SnapToDisplayArea(p, area);
        EXPECT_EQ(p.x, c.ex) << c.what;
        EXPECT_EQ(p.y, c.ey) << c.what;
        // Only the position moves; the size stays as given.
        EXPECT_EQ(p.cx, c.cx);
        EXPECT_EQ(p.cy, c.cy);
    }
}

TEST(SnapToDisplayArea, UsesTheInstalledAreaAndDoesNothingWithoutDisplay)
{
    WindowPos p{115, 200, 100, 80};
    // Without a provider, or with one that returns no area, the position stays at 115; a provider
    // that returns the area makes it snap to 100.
    SetDisplayAreaProvider(nullptr);
    SnapToDisplayArea(p);
    EXPECT_EQ(p.x, 115);
    SetDisplayAreaProvider([] { return std::optional<Rect>(); });
    SnapToDisplayArea(p);
    EXPECT_EQ(p.x, 115);
    SetDisplayAreaProvider([] { return std::optional<Rect>(Rect(100, 50, 600, 450)); });
    SnapToDisplayArea(p);
    EXPECT_EQ(p.x, 100);
    // Clears the provider so later tests do not snap against this area.
    SetDisplayAreaProvider(nullptr);
}
