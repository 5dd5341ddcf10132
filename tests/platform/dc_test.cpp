/*
 * Tests the platform drawing wrappers (Dc, Bitmap, Pen, Font, Region) on in-memory RGB32 images,
 * along with font fitting, path mapping, the OS version check and string-table resources. Each
 * drawing test selects a Bitmap into a Dc, draws, and reads target.Image() once the Dc has
 * released it by selecting a null bitmap or going out of scope. Injection hooks (SetHomeForTests,
 * SetOSVersionClassForTests) and the Resources singleton's overrides are put back before each test
 * ends, because that state is process-wide.
 */
#include "platform/Dc.h"
#include "platform/Paths.h"
#include "platform/Resources.h"
#include "platform/System.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFontMetrics>

#include <algorithm>

using namespace platform;

namespace {
QImage Solid(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}
} // namespace

TEST(Dc, RasterOpsCombineSourceAndDestination)
{
    struct Case { unsigned rop; QRgb expect; };
    const QRgb dst = qRgb(0xF0, 0x0F, 0xAA), src = qRgb(0x3C, 0xFF, 0x55);
    // Per channel, e.g. red: SRCAND 0xF0 & 0x3C = 0x30, SRCPAINT 0xF0 | 0x3C = 0xFC, SRCINVERT
    // 0xF0 ^ 0x3C = 0xCC.
    for (Case c : {Case{SRCCOPY, src}, Case{SRCAND, qRgb(0x30, 0x0F, 0x00)}, Case{SRCPAINT, qRgb(0xFC, 0xFF, 0xFF)},
                   Case{SRCINVERT, qRgb(0xCC, 0xF0, 0xFF)}}) {
        Bitmap target(Solid(4, 4, dst));
        Dc dc;
        dc.CreateCompatibleDC();
        dc.SelectObject(&target);
        // Only the 2x2 square at (1, 1) is written, which leaves (0, 0) as a check for stray
        // writes.
        dc.BitBlt(1, 1, 2, 2, Bitmap(Solid(4, 4, src)), 0, 0, c.rop);
        dc.SelectObject(static_cast<Bitmap*>(nullptr));
        EXPECT_EQ(target.Image().pixel(1, 1), c.expect) << std::hex << c.rop;
        EXPECT_EQ(target.Image().pixel(0, 0), dst) << "outside the blit stays";
    }
}

TEST(Dc, XorPenLinesAndFramesUndoThemselves)
{
    const QRgb back = qRgb(0x20, 0x40, 0x60);
    Bitmap target(Solid(8, 8, back));
    Dc dc;
    dc.CreateCompatibleDC();
    dc.SelectObject(&target);
    // The colour's low byte is red, so 0xFFFF00 is red 0, green 0xFF, blue 0xFF, as the copy-pen
    // check below confirms.
    Pen cyan(PS_SOLID, 1, 0xFFFF00);
    dc.SelectObject(&cyan);
    dc.SetROP2(R2_XORPEN);
    dc.MoveTo(2, 0);
    dc.LineTo(2, 8);
    EXPECT_EQ(target.Image().pixel(2, 3), qRgb(0x20 ^ 0x00, 0x40 ^ 0xFF, 0x60 ^ 0xFF));
    EXPECT_EQ(target.Image().pixel(3, 3), back);
    dc.MoveTo(2, 0);
    dc.LineTo(2, 8);
    EXPECT_EQ(target.Image().pixel(2, 3), back) << "the second line takes the first away";

    // Under XOR only the outline is drawn; with no brush selected, the interior keeps its colour.
    dc.Rectangle(1, 1, 7, 7);
    EXPECT_NE(target.Image().pixel(1, 4), back);
    EXPECT_EQ(target.Image().pixel(4, 4), back) << "no brush";
    dc.Rectangle(1, 1, 7, 7);
    EXPECT_EQ(target.Image().pixel(1, 4), back);

    dc.SetROP2(R2_COPYPEN);
    dc.MoveTo(5, 0);
    dc.LineTo(5, 8);
    EXPECT_EQ(target.Image().pixel(5, 3), qRgb(0x00, 0xFF, 0xFF));
    dc.SelectObject(static_cast<Bitmap*>(nullptr));
}

TEST(Dc, BitBltFromMemoryDcTakesSourceOffsetAndStretchScales)
{
    QImage strip(6, 2, QImage::Format_RGB32);
    // Column x has red x * 40, so columns 0 to 5 read 0, 40, 80, 120, 160, 200.
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 2; ++y)
            strip.setPixel(x, y, qRgb(x * 40, 0, 0));
    Bitmap src(strip);
    Dc mem;
    mem.CreateCompatibleDC();
    mem.SelectObject(&src);

    Bitmap target(Solid(8, 8, qRgb(0, 0, 0)));
    {
        Dc dc;
        dc.CreateCompatibleDC();
        dc.SelectObject(&target);
        // Source offset 4 copies columns 4 and 5 (160, 200) to target columns 0 and 1; column 2
        // stays black.
        dc.BitBlt(0, 0, 2, 2, &mem, 4, 0, SRCCOPY);
        // Stretching 3x2 to 6x4 doubles each source column, so target x = 5 reads source column 2.
        dc.StretchBlt(0, 4, 6, 4, &mem, 0, 0, 3, 2, SRCCOPY);
    }
    EXPECT_EQ(qRed(target.Image().pixel(0, 0)), 160);
    EXPECT_EQ(qRed(target.Image().pixel(1, 1)), 200);
    EXPECT_EQ(qRed(target.Image().pixel(2, 0)), 0);
    EXPECT_EQ(qRed(target.Image().pixel(1, 7)), 0);   // source column 0 doubled
    EXPECT_EQ(qRed(target.Image().pixel(5, 5)), 80);  // source column 2 doubled
}

TEST(Dc, NullBitmapDrawsNothing)
{
    Bitmap target(Solid(4, 4, qRgb(1, 2, 3)));
    Dc dc;
    dc.CreateCompatibleDC();
    dc.SelectObject(&target);
    // A null source draws nothing and reports false, for both the plain and the stretched blit.
    EXPECT_FALSE(dc.BitBlt(0, 0, 4, 4, Bitmap(), 0, 0, SRCCOPY));
    EXPECT_FALSE(dc.StretchBlt(0, 0, 4, 4, Bitmap(), 0, 0, 1, 1, SRCCOPY));
    dc.SelectObject(static_cast<Bitmap*>(nullptr));
    EXPECT_EQ(target.Image().pixel(2, 2), qRgb(1, 2, 3));
}

TEST(Dc, DrawTextAlignsAndHonoursTransparentBackground)
{
    Bitmap target(Solid(100, 30, qRgb(0, 0, 0)));
    Font f;
    f.CreatePointFont(9, FW_BOLD, "Arial Bold");
    {
        Dc dc;
        dc.CreateCompatibleDC();
        dc.SelectObject(&target);
        dc.SelectObject(&f);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(255, 255, 255));
        dc.DrawText("II", Rect(0, 0, 100, 30), DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
    // Right aligned: ink in the right half only; the background stayed black.
    int left = 100, right = -1;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x)
            if (qRed(target.Image().pixel(x, y)) > 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_GT(left, 80);
    EXPECT_LE(right, 99);
    Rect calc(0, 0, 0, 0);
    Dc measure;
    measure.SelectObject(&f);
    // DT_CALCRECT only measures, filling calc, so the Dc needs no bitmap.
    measure.DrawText("Hello", &calc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_GT(calc.Width(), 10);
    EXPECT_GT(calc.Height(), 8);
}

TEST(Fonts, PointsToLogfontHeightAndArialMapsToLiberationSans)
{
    // The heights match points * 96 / 72 rounded and negated, e.g. 11 pt gives 14.67, so -15.
    for (auto [pt, h] : {std::pair{8, -11}, {9, -12}, {10, -13}, {11, -15}, {12, -16}, {14, -19}})
        EXPECT_EQ(FontHeightFromPoints(pt), h) << pt;
    Font f;
    // FW_NORMAL is passed, yet the "Arial Bold" face name alone makes the font bold.
    f.CreatePointFont(9, FW_NORMAL, "Arial Bold");
    EXPECT_EQ(f.QtFont().pixelSize(), 12);
    EXPECT_TRUE(f.QtFont().bold());
    EXPECT_EQ(f.QtFont().family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(f.GetLogFont().lfHeight, -12);
    LogFont lf;
    lf.lfFaceName = QString(40, QLatin1Char('x'));
    f.CreateFontIndirect(lf);
    // The face name is capped at 31 characters.
    EXPECT_EQ(f.GetLogFont().lfFaceName.size(), 31);
}

TEST(Fonts, ATextTooWideIsNarrowedThenShortenedNeverCut)
{
    Font bold;
    bold.CreatePointFont(9, FW_BOLD, "Arial Bold");
    const QString text = QStringLiteral("Local Playback Ended");
    const int wide = QFontMetrics(bold.QtFont()).horizontalAdvance(text);
    const int narrow = QFontMetrics(NarrowFace(bold.QtFont())).horizontalAdvance(text);
    ASSERT_LT(narrow, wide);
    EXPECT_EQ(NarrowFace(bold.QtFont()).family(), QStringLiteral("Liberation Sans Narrow"));
    EXPECT_TRUE(NarrowFace(bold.QtFont()).bold());
    struct Case {
        int width;
        bool narrowed, elided;
    };
    // At its full width the text is kept as is; one pixel less switches to the narrow face; below
    // the narrow width it is elided; at 0 the result may be empty.
    for (const Case& c : {Case{wide, false, false}, Case{wide - 1, true, false}, Case{narrow, true, false},
                          Case{narrow - 1, true, true}, Case{0, true, true}}) {
        SCOPED_TRACE(c.width);
        const FittedText fit = FitTextToWidth(bold.QtFont(), text, c.width);
        EXPECT_EQ(fit.narrowed, c.narrowed);
        EXPECT_EQ(fit.elided, c.elided);
        // Whatever happens, the result never exceeds the width given.
        EXPECT_LE(QFontMetrics(fit.font).horizontalAdvance(fit.text), std::max(c.width, 0));
        if (c.elided && !fit.text.isEmpty()) {
            EXPECT_TRUE(fit.text.endsWith(QChar(0x2026)));
        } else if (!c.elided) {
            EXPECT_EQ(fit.text, text);
        }
    }
    Font narrowFace;
    narrowFace.CreatePointFont(9, FW_BOLD, "Arial Narrow");
    EXPECT_EQ(narrowFace.QtFont().family(), QStringLiteral("Liberation Sans Narrow"));
}

TEST(Region, CombineAndHitTest)
{
    Region a, b, c;
    a.CreateRectRgn(0, 0, 10, 10);
    b.CreateRectRgn(5, 5, 15, 15);
    c.CombineRgn(a, b, RGN_DIFF);
    EXPECT_TRUE(c.PtInRegion(1, 1));
    EXPECT_FALSE(c.PtInRegion(6, 6));
    // Rectangles exclude their right and bottom edges, so (10, 10) falls outside a region made
    // from 0 to 10.
    EXPECT_FALSE(a.PtInRegion(10, 10)) << "right and bottom edges are outside";
    c.CombineRgn(a, b, RGN_OR);
    EXPECT_TRUE(c.PtInRegion(14, 14));
}

TEST(Paths, MapWindowsPaths)
{
    SetHomeForTests("/home/u");
    struct Case { const char* in; const char* out; };
    // Drive roots map under the injected home; backslashes become slashes, and relative or
    // already-Unix paths keep their form.
    for (Case c : {Case{"C:\\H264", "/home/u/H264"}, Case{"c:\\H264\\Upgrade\\", "/home/u/H264/Upgrade/"},
                   Case{"C:\\", "/home/u/"}, Case{"rel\\dir\\f.bin", "rel/dir/f.bin"}, Case{"/abs/x", "/abs/x"}})
        EXPECT_EQ(MapPath(c.in), QString::fromUtf8(c.out)) << c.in;
    // An empty string removes the injected home.
    SetHomeForTests(QString());
    EXPECT_EQ(SystemFolder(), QStringLiteral("/etc"));
}

TEST(System, OsCheckPassesAndRefusalCanBeInjected)
{
    EXPECT_LT(GetOSVersionClass(), 3);
    // 3 is injected to force the refused class; after -1 the class reads as 0.
    SetOSVersionClassForTests(3);
    EXPECT_EQ(GetOSVersionClass(), 3);
    SetOSVersionClassForTests(-1);
    EXPECT_EQ(GetOSVersionClass(), 0);
    auto v = GetProgramVersion();
    EXPECT_EQ(v[0], KELM_VERSION_MAJOR);
    EXPECT_LE(EnumMonitors().size(), 4u);
}

TEST(Resources, StringTableParsingAndMissingFileTolerated)
{
    auto t = ParseStringTable("# comment\n5000\tConnect\r\n\n5001\tTwo\\nlines\\tand\\\\\nbad line\nx\ty\n5002\t\n");
    EXPECT_EQ(t.value(5000), QStringLiteral("Connect"));
    EXPECT_EQ(t.value(5001), QStringLiteral("Two\nlines\tand\\"));
    EXPECT_TRUE(t.contains(5002));
    EXPECT_EQ(t.size(), 3);

    Resources& r = Resources::Instance();
    // A missing resource file is tolerated: Open fails and lookups give empty or null results.
    EXPECT_FALSE(r.Open(QDir::temp().filePath("no-such-KelmRes.rcc")));
    EXPECT_EQ(r.LoadString(5000), QString());
    EXPECT_TRUE(r.LoadBitmap(1520).IsNull());
    r.AddBitmap(1520, Solid(3, 2, qRgb(1, 1, 1)));
    r.AddString(5000, "X");
    EXPECT_EQ(r.LoadBitmap(1520).Width(), 3);
    EXPECT_EQ(r.LoadString(5000), QStringLiteral("X"));
    // Removing the overrides matters because Resources::Instance is shared with every other test.
    r.RemoveOverrides();
    EXPECT_TRUE(r.LoadBitmap(1520).IsNull());
}
