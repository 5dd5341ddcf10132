// Tile overlays drawn into an image and probed pixel by pixel, and caption fitting.
#include "video/DisplayOverlay.h"

#include <QPainter>
#include <QStaticText>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

const QRgb kGrey = qRgb(150, 150, 150);

QImage Canvas(int w = 120, int h = 40)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(kGrey);
    return img;
}

// A 16 x 16 icon: the mask black where the icon is, white elsewhere; the image
// the icon's colour where it is, black elsewhere. `solid` = every pixel is icon.
TileIcon MakeIcon(QRgb colour, bool solid = true)
{
    TileIcon icon{QImage(16, 16, QImage::Format_RGB32), QImage(16, 16, QImage::Format_RGB32)};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            bool on = solid || (x >= 4 && x < 12 && y >= 4 && y < 12);
            icon.mask.setPixel(x, y, on ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
            icon.image.setPixel(x, y, on ? colour : qRgb(0, 0, 0));
        }
    return icon;
}

QRgb At(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

// Columns of row y whose pixel is not the background.
std::vector<int> PaintedColumns(const QImage& img, int y)
{
    std::vector<int> cols;
    for (int x = 0; x < img.width(); ++x)
        if (At(img, x, y) != (kGrey & 0xFFFFFF))
            cols.push_back(x);
    return cols;
}

int CountColour(const QImage& img, QRect area, auto pred)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (pred(img.pixel(x, y)))
                ++n;
    return n;
}

} // namespace

TEST(DisplayOverlay, IconIsMaskedThenOred)
{
    QImage img = Canvas();
    {
        QPainter p(&img);
        DrawTileIcon(p, MakeIcon(qRgb(255, 0, 0), false), 10, 5);
    }
    EXPECT_EQ(At(img, 10 + 6, 5 + 6), 0xFF0000u);     // inside the icon: its colour
    EXPECT_EQ(At(img, 10 + 1, 5 + 1), kGrey & 0xFFFFFF); // outside: the tile shows through
    EXPECT_EQ(At(img, 9, 5), kGrey & 0xFFFFFF);
}

TEST(DisplayOverlay, SkinIconOnMagentaBecomesMaskAndImage)
{
    // The skin draws a glyph on magenta for both ids of the pair.
    QImage glyph(16, 16, QImage::Format_RGB32);
    glyph.fill(qRgb(255, 0, 255));
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
            glyph.setPixel(x, y, qRgb(228, 231, 235));
    QImage img = Canvas();
    {
        QPainter p(&img);
        DrawTileIcon(p, MakeTileIcon(glyph, glyph), 10, 5);
    }
    EXPECT_EQ(At(img, 16, 11), 0xE4E7EBu);
    EXPECT_EQ(At(img, 11, 6), kGrey & 0xFFFFFF);
    EXPECT_TRUE(MakeTileIcon(QImage(), glyph).IsNull());
    // A classic pair keeps working: same pixels as drawing it directly.
    TileIcon classic = MakeIcon(qRgb(255, 0, 0), false);
    QImage a = Canvas(), b = Canvas();
    {
        QPainter pa(&a), pb(&b);
        DrawTileIcon(pa, classic, 3, 3);
        DrawTileIcon(pb, MakeTileIcon(classic.mask, classic.image), 3, 3);
    }
    EXPECT_EQ(a, b);
}

TEST(DisplayOverlay, SpeedIconStates)
{
    DisplayIcons icons;
    icons.speedStill = MakeIcon(qRgb(255, 255, 0));
    icons.speedForward = MakeIcon(qRgb(0, 255, 0));
    icons.speedReverse = MakeIcon(qRgb(0, 0, 255));
    icons.speedHalfReverse = MakeIcon(qRgb(255, 0, 255));
    icons.speedHalfForward = MakeIcon(qRgb(0, 255, 255));
    struct Case {
        int state;
        int first, last; // painted columns relative to x (inclusive), -1 = nothing
        QRgb colour;
    };
    const Case cases[] = {
        {0, 0, 15, 0xFFFF00},   {1, 0, 15, 0x00FF00},   {-1, 0, 15, 0x0000FF},
        // Speed 3: three arrows 7 pixels apart from x + 5; each copy is cut at
        // the bitmap's edge (11 columns from source x 5), so the last ends at x + 29.
        {3, 5, 29, 0x00FF00},   {6, 5, 50, 0x00FF00},   {-2, 4, 22, 0x0000FF},
        {10, 4, 14, 0xFF00FF},  {11, 4, 14, 0x00FFFF},  {7, -1, -1, 0},
        {-7, -1, -1, 0},        {5000, -1, -1, 0},
    };
    for (const Case& c : cases) {
        QImage img = Canvas();
        {
            QPainter p(&img);
            DrawSpeedIcon(p, icons, c.state, 20, 10);
        }
        std::vector<int> cols = PaintedColumns(img, 12);
        if (c.first < 0) {
            EXPECT_TRUE(cols.empty()) << "state " << c.state;
            continue;
        }
        ASSERT_FALSE(cols.empty()) << "state " << c.state;
        EXPECT_EQ(cols.front(), 20 + c.first) << "state " << c.state;
        EXPECT_EQ(cols.back(), 20 + c.last) << "state " << c.state;
        EXPECT_EQ(int(cols.size()), c.last - c.first + 1) << "state " << c.state;
        EXPECT_EQ(At(img, 20 + c.first, 12), c.colour) << "state " << c.state;
        EXPECT_TRUE(PaintedColumns(img, 9).empty() && PaintedColumns(img, 26).empty()) << "16 lines high";
    }
}

TEST(DisplayOverlay, SpeedArrowsComeFromTheIconsColumnsOnly)
{
    // An icon whose columns 0..4 are red and 5..15 green: the repeated arrows
    // copy from source x 5, so no red may appear.
    DisplayIcons icons;
    icons.speedForward = MakeIcon(qRgb(0, 255, 0));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 5; ++x)
            icons.speedForward.image.setPixel(x, y, qRgb(255, 0, 0));
    QImage img = Canvas();
    {
        QPainter p(&img);
        DrawSpeedIcon(p, icons, 4, 0, 0);
    }
    EXPECT_EQ(CountColour(img, img.rect(), [](QRgb c) { return qRed(c) > 200; }), 0);
}

TEST(DisplayOverlay, TextsByOverlayMode)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(17);
    font.setBold(true);
    auto green = [](QRgb c) { return qGreen(c) > 200 && qRed(c) < 80 && qBlue(c) < 80; };
    auto cyan = [](QRgb c) { return qGreen(c) > 200 && qBlue(c) > 200 && qRed(c) < 80; };
    for (int mode : {0, 1}) {
        QImage img = Canvas(200, 134);
        {
            QPainter p(&img);
            DrawTileTexts(p, font, -17, 0, 0, 134, mode, QStringLiteral("Door 720x480"), qRgb(0, 255, 0),
                          QStringLiteral("Live  30"), qRgb(0, 255, 255));
        }
        // The title in the top band, the status line 22 pixels above the bottom.
        EXPECT_GT(CountColour(img, QRect(7, 3, 150, 20), green), 20) << mode;
        EXPECT_EQ(CountColour(img, QRect(0, 0, 7, 134), green), 0) << mode;
        const int status = CountColour(img, QRect(7, 134 - 22, 150, 22), cyan);
        if (mode == 0)
            EXPECT_GT(status, 20);
        else
            EXPECT_EQ(status, 0);
    }
    QImage img = Canvas(200, 134);
    {
        QPainter p(&img);
        DrawVideoLossText(p, font, 0, 0, 4, 2);
    }
    EXPECT_EQ(CountColour(img, img.rect(), green), 0); // mode 2: nothing
    {
        QPainter p(&img);
        DrawVideoLossText(p, font, 0, 0, 4, 0);
    }
    EXPECT_GT(CountColour(img, QRect(7, 3, 190, 20), green), 20);
}

TEST(DisplayOverlay, TextPicturesGiveTheDrawnTextsPixels)
{
    // A tile keeps its texts as pictures; blended over a picture they must
    // give what drawing the text there gives, ink reaching out of the text's
    // advance and line (an italic's overhang, a descender) included, also on
    // a device of twice the pixels (a scaled screen: the text keeps them).
    struct Case {
        const char* text;
        bool italic;
        int pixels;
        qreal ratio;
    } cases[] = {{"Door 720x480", false, 17, 1},
                 {"jjf/Wg", true, 24, 1},
                 {"Live  30", false, 11, 1},
                 {"Door 720x480", false, 17, 2},
                 {"jjf/Wg", true, 24, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " x" << c.ratio);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(c.pixels);
        font.setBold(true);
        font.setItalic(c.italic);
        QImage drawn(int(160 * c.ratio), int(60 * c.ratio), QImage::Format_RGB32);
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                drawn.setPixel(x, y, qRgb(x * 3 % 256, y * 7 % 256, (x ^ y) & 255));
        drawn.setDevicePixelRatio(c.ratio);
        QImage blended = drawn;
        {
            QPainter p(&drawn);
            p.setFont(font);
            p.setPen(QColor::fromRgb(qRgb(0, 255, 255)));
            p.drawStaticText(QPoint(20, 15), QStaticText(QString::fromLatin1(c.text)));
        }
        TileTextImage text;
        text.Update(font, 1, c.ratio, QString::fromLatin1(c.text), qRgb(0, 255, 255));
        {
            QPainter p(&blended);
            DrawTileTexts(p, -17, 13, 12, 0, 1, text, TileTextImage{});
        }
        int inked = 0, worst = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = drawn.pixel(x, y), b = blended.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
                if (qRed(a) != x * 3 % 256 || qGreen(a) != y * 7 % 256)
                    ++inked;
            }
        EXPECT_GT(inked, 50); // the text was drawn at all
        EXPECT_LE(worst, 1);
    }

    // A new font (by its generation) or pixel ratio draws the text again; the
    // same ones do not.
    QFont small(QStringLiteral("Liberation Sans")), large = small;
    small.setPixelSize(11);
    large.setPixelSize(30);
    TileTextImage text;
    text.Update(small, 1, 1, QStringLiteral("CH1"), qRgb(0, 255, 0));
    const QSize before = text.image.size();
    text.Update(large, 1, 1, QStringLiteral("CH1"), qRgb(0, 255, 0));
    EXPECT_EQ(text.image.size(), before);
    text.Update(small, 1, 2, QStringLiteral("CH1"), qRgb(0, 255, 0));
    EXPECT_EQ(text.image.size(), before * 2);
    text.Update(large, 2, 1, QStringLiteral("CH1"), qRgb(0, 255, 0));
    EXPECT_GT(text.image.height(), before.height());
    text.Update(large, 2, 1, QString(), qRgb(0, 255, 0));
    EXPECT_TRUE(text.image.isNull());
}

TEST(DisplayOverlay, TamperWarningCentredInRed)
{
    QImage img = Canvas(400, 270);
    {
        QPainter p(&img);
        DrawTamperWarning(p, 0, 0, 400, 270, QStringLiteral("Tampered"));
    }
    auto red = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; };
    EXPECT_GT(CountColour(img, QRect(100, 110, 200, 50), red), 100);
    EXPECT_EQ(CountColour(img, QRect(0, 0, 400, 90), red), 0);
    EXPECT_EQ(CountColour(img, QRect(0, 180, 400, 90), red), 0);
}

TEST(DisplayOverlay, CaptionFitting)
{
    // Ten pixels a character keeps the cases readable.
    auto measure = [](const QString& s) { return int(s.size()) * 10; };
    struct Case {
        const char* in;
        std::size_t buffer;
        bool prefix;
        int maxWidth;
        const char* out;
    };
    const Case cases[] = {
        {"Door", 32, false, 105, "Door"},
        {"Door", 32, true, 105, "CH3 Door"},
        {"Front entrance", 32, false, 105, "Front entr..."},
        {"Front entrance", 32, true, 40, "CH3 ..."},
        {"Door", 32, false, -10, "..."},
        // A long caption with its prefix still fits the recorder's 32-byte buffer.
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", 32, true, 1000, "CH3 ABCDEFGHIJKLMNOPQRSTUVWX..."},
        {"Door", 3, false, 1000, ".."},
        // Multi-byte characters go whole: "Tür" is 4 bytes and 3 characters.
        {"T\xC3\xBCr\xC3\xBC", 32, false, 20, "T\xC3\xBC..."},
    };
    for (const Case& c : cases) {
        char buf[64];
        std::memset(buf, 'Z', sizeof buf);
        std::strcpy(buf, c.in);
        FitCaption(buf, c.buffer, c.prefix, 2, c.maxWidth, measure);
        EXPECT_STREQ(buf, c.out) << c.in << " / " << c.maxWidth;
        EXPECT_LT(std::strlen(buf), c.buffer);
        EXPECT_EQ(buf[c.buffer], c.buffer < std::strlen(c.in) + 1 ? c.in[c.buffer] : 'Z') << "nothing past the buffer";
    }
    // A single-byte title that is not UTF-8: every byte is one character.
    char latin[32] = "K\xE4"
                     "ller";
    EXPECT_EQ(DecodeCaption(latin, sizeof latin), QStringLiteral("K\u00E4ller"));
    FitCaption(latin, sizeof latin, false, 0, 30, measure);
    EXPECT_STREQ(latin, "K\xE4l...");
    // An unterminated buffer is read only up to its size.
    char raw[4] = {'A', 'B', 'C', 'D'};
    EXPECT_EQ(DecodeCaption(raw, sizeof raw), QStringLiteral("ABCD"));
}
