#include "video/DisplayOverlay.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStaticText>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Magenta, or a glyph edge mostly made of it (the skin draws antialiased).
bool IsSeeThrough(QRgb c)
{
    return qRed(c) > 160 && qBlue(c) > 160 && qGreen(c) < 128;
}

} // namespace

TileIcon MakeTileIcon(const QImage& mask, const QImage& image)
{
    if (mask.isNull() || image.isNull())
        return TileIcon{};
    TileIcon icon{mask.convertToFormat(QImage::Format_RGB32), image.convertToFormat(QImage::Format_RGB32)};
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    for (int y = 0; y < icon.mask.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(icon.mask.scanLine(y));
        for (int x = 0; x < icon.mask.width(); ++x)
            line[x] = IsSeeThrough(line[x]) || (line[x] | 0xFF000000u) == white ? white : black;
    }
    for (int y = 0; y < icon.image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(icon.image.scanLine(y));
        for (int x = 0; x < icon.image.width(); ++x)
            if (IsSeeThrough(line[x]))
                line[x] = black;
    }
    return icon;
}

void DrawTileIcon(QPainter& p, const TileIcon& icon, int x, int y, int srcX, int width)
{
    if (icon.IsNull() || srcX < 0)
        return;
    const int bmpW = std::min(icon.mask.width(), icon.image.width());
    const int bmpH = std::min(icon.mask.height(), icon.image.height());
    if (width < 0)
        width = bmpW - srcX;
    width = std::min(width, bmpW - srcX);
    if (width <= 0 || bmpH <= 0)
        return;
    const QPainter::CompositionMode old = p.compositionMode();
    p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    p.drawImage(QPoint(x, y), icon.mask, QRect(srcX, 0, width, bmpH));
    p.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
    p.drawImage(QPoint(x, y), icon.image, QRect(srcX, 0, width, bmpH));
    p.setCompositionMode(old);
}

namespace {

// n copies of the mask, then n copies of the image, copy k at x + first + 7k
// taking `width0 + 7k` columns from `srcX`. The copies are wider than what is
// left of the 16-pixel icon after srcX; each is cut at the bitmap's edge, so
// the arrows overlap 7 pixels apart instead of dragging in whatever lies
// beside the bitmap.
void DrawRepeated(QPainter& p, const TileIcon& icon, int n, int x, int y, int first, int srcX, int width0)
{
    if (icon.IsNull())
        return;
    TileIcon maskOnly{icon.mask, QImage()};
    const int bmpW = std::min(icon.mask.width(), icon.image.width());
    const int bmpH = std::min(icon.mask.height(), icon.image.height());
    const QPainter::CompositionMode old = p.compositionMode();
    for (int pass = 0; pass < 2; ++pass) {
        p.setCompositionMode(pass == 0 ? QPainter::RasterOp_SourceAndDestination
                                       : QPainter::RasterOp_SourceOrDestination);
        const QImage& src = pass == 0 ? icon.mask : icon.image;
        for (int k = 0; k < n; ++k) {
            int w = std::min(width0 + 7 * k, bmpW - srcX);
            if (w <= 0)
                continue;
            p.drawImage(QPoint(x + first + 7 * k, y), src, QRect(srcX, 0, w, std::min(16, bmpH)));
        }
    }
    p.setCompositionMode(old);
}

} // namespace

void DrawSpeedIcon(QPainter& p, const DisplayIcons& icons, int state, int x, int y)
{
    switch (state) {
    case 0: DrawTileIcon(p, icons.speedStill, x, y, 0, 16); return;
    case 1: DrawTileIcon(p, icons.speedForward, x, y, 0, 16); return;
    case -1: DrawTileIcon(p, icons.speedReverse, x, y, 0, 16); return;
    case 10: DrawTileIcon(p, icons.speedHalfReverse, x + 4, y, 4, 11); return;
    case 11: DrawTileIcon(p, icons.speedHalfForward, x + 4, y, 4, 11); return;
    default: break;
    }
    if (state >= 2 && state <= 6)
        DrawRepeated(p, icons.speedForward, state, x, y, 5, 5, 12);
    else if (state <= -2 && state >= -6)
        DrawRepeated(p, icons.speedReverse, -state, x, y, 4, 4, 11);
}

namespace {

void TextAt(QPainter& p, const QFont& font, int x, int top, const QString& text, QRgb colour)
{
    if (text.isEmpty())
        return;
    p.setFont(font);
    p.setPen(QColor::fromRgb(colour));
    const QFontMetrics fm(font);
    p.drawText(QPoint(x, top + fm.ascent()), text);
}

} // namespace

void DrawTileTexts(QPainter& p, const QFont& font, int fontHeight, int x, int y, int tileHeight, int overlayMode,
                   const QString& title, QRgb titleColour, const QString& status, QRgb statusColour)
{
    const qreal ratio = p.device() ? p.device()->devicePixelRatio() : 1.0;
    TileTextImage t, s;
    t.Update(font, 0, ratio, title, titleColour);
    s.Update(font, 0, ratio, status, statusColour);
    DrawTileTexts(p, fontHeight, x, y, tileHeight, overlayMode, t, s);
}

void TileTextImage::Update(const QFont& font, int generation, qreal ratio, const QString& newText, QRgb newColour)
{
    if (fontGeneration == generation && pixelRatio == ratio && colour == newColour && text == newText)
        return;
    fontGeneration = generation;
    pixelRatio = ratio;
    colour = newColour;
    text = newText;
    image = QImage();
    if (text.isEmpty())
        return;
    // Every pixel a glyph may touch, from the text's top left: its advance and
    // line height, and the ink's bounds (from the baseline) where they reach
    // further, with two pixels to spare on each side.
    const QFontMetrics fm(font);
    const QRect ink = fm.boundingRect(text).translated(0, fm.ascent());
    const int left = std::min(0, ink.left()) - 2, top = std::min(0, ink.top()) - 2;
    const int right = std::max(fm.horizontalAdvance(text), ink.right() + 1) + 2;
    const int bottom = std::max(fm.height(), ink.bottom() + 1) + 2;
    // At the painting device's pixel ratio, so the glyphs keep the device's
    // own pixels on a scaled screen rather than being scaled up.
    const qreal r = ratio > 0 ? ratio : 1;
    image = QImage(int(std::ceil((right - left) * r)), int(std::ceil((bottom - top) * r)),
                   QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return;
    image.setDevicePixelRatio(r);
    image.fill(Qt::transparent);
    offset = QPoint(-left, -top);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(QColor::fromRgb(colour));
    p.drawStaticText(offset, QStaticText(text));
}

void DrawTileTexts(QPainter& p, int fontHeight, int x, int y, int tileHeight, int overlayMode,
                   const TileTextImage& title, const TileTextImage& status)
{
    // The text's top left at the place given, as a text is placed by its top left.
    auto draw = [&](int left, int top, const TileTextImage& text) {
        if (!text.image.isNull())
            p.drawImage(QPoint(left, top) - text.offset, text.image);
    };
    draw(x + 7, y + 3, title);
    if (overlayMode == 0)
        draw(x + 7, y + tileHeight + fontHeight - 5, status);
}

namespace {

// "CH%d  <what>" in overlay mode 0, "CH%d" in mode 1, nothing otherwise.
void ChannelNotice(QPainter& p, const QFont& font, int x, int y, int channel, int overlayMode, const char* what)
{
    QString text;
    if (overlayMode == 0)
        text = QStringLiteral("CH%1  %2").arg(channel + 1).arg(QLatin1String(what));
    else if (overlayMode == 1)
        text = QStringLiteral("CH%1").arg(channel + 1);
    else
        return;
    TextAt(p, font, x + 7, y + 3, text, qRgb(0, 255, 0));
}

} // namespace

void DrawVideoLossText(QPainter& p, const QFont& font, int x, int y, int channel, int overlayMode)
{
    ChannelNotice(p, font, x, y, channel, overlayMode, "Video Loss");
}

void DrawPictureRefusedText(QPainter& p, const QFont& font, int x, int y, int channel, int overlayMode)
{
    ChannelNotice(p, font, x, y, channel, overlayMode, "Unsupported Picture Size");
}

void DrawTamperWarning(QPainter& p, int x, int y, int tileWidth, int tileHeight, const QString& text)
{
    const int height = tileWidth / 8;
    if (text.isEmpty() || height <= 0)
        return;
    // Same face rule as the display font: "Arial" is the metric twin here.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    // The height is a cell height; the character height is a little less.
    font.setPixelSize(std::max(1, (height * 100 + 50) / 115));
    p.setFont(font);
    p.setPen(QColor(255, 0, 0));
    p.drawText(QRect(x, y, tileWidth, tileHeight), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

void DrawTileNotice(QPainter& p, const QFont& font, int x, int y, int tileWidth, int tileHeight, const QString& text)
{
    if (text.isEmpty() || tileWidth <= 0 || tileHeight <= 0)
        return;
    const QFontMetrics fm(font);
    const int band = std::min(tileHeight, fm.height() + 8);
    const QRect r(x, y + (tileHeight - band) / 2, tileWidth, band);
    p.fillRect(r, QColor(0, 0, 0, 170));
    p.setFont(font);
    p.setPen(QColor(0xFF, 0x6B, 0x73)); // the alert colour, lightened to read on the band
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, fm.elidedText(text, Qt::ElideRight, tileWidth - 8));
}

QImage MakeHiddenPicture(const QString& text)
{
    // As large as the other substitute pictures; the YUV path leaves out a
    // 12-pixel frame, so everything drawn stays well inside it.
    QImage img(352, 240, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 240);
    g.setColorAt(0, QColor(0x2A, 0x36, 0x42));
    g.setColorAt(1, QColor(0x17, 0x1F, 0x27));
    p.fillRect(img.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor lock(0xE4, 0xE7, 0xEB);
    p.setPen(QPen(lock, 7, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(158, 58, 36, 44), 0, 180 * 16); // the shackle
    p.drawLine(QPointF(158, 80), QPointF(158, 92));
    p.drawLine(QPointF(194, 80), QPointF(194, 92));
    p.setPen(Qt::NoPen);
    p.setBrush(lock);
    p.drawRoundedRect(QRectF(148, 90, 56, 42), 5, 5); // the body
    p.setBrush(QColor(0x1F, 0x29, 0x33));
    p.drawEllipse(QPointF(176, 107), 5, 5); // the keyhole
    p.drawRect(QRectF(174, 108, 4, 13));
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setPixelSize(20);
    p.setFont(font);
    p.setPen(lock);
    p.drawText(QRect(12, 142, 328, 30), Qt::AlignCenter | Qt::TextSingleLine, text);
    p.end();
    return img;
}

namespace {

bool IsValidUtf8(const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || (extra == 1 && c < 0xC2) || i + std::size_t(extra) >= s.size())
            return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += std::size_t(extra) + 1;
    }
    return true;
}

QString Decode(const std::string& s, bool utf8)
{
    return utf8 ? QString::fromUtf8(s.data(), qsizetype(s.size())) : QString::fromLatin1(s.data(), qsizetype(s.size()));
}

void PopCharacter(std::string& s, bool utf8)
{
    if (s.empty())
        return;
    if (utf8)
        while (s.size() > 1 && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80)
            s.pop_back();
    s.pop_back();
}

} // namespace

QString DecodeCaption(const char* bytes, std::size_t length)
{
    if (!bytes)
        return QString();
    std::string s(bytes, strnlen(bytes, length));
    return Decode(s, IsValidUtf8(s));
}

void FitCaption(char* caption, std::size_t bufferSize, bool prefixChannel, int channel, int maxWidth,
                const std::function<int(const QString&)>& measure)
{
    if (!caption || bufferSize == 0)
        return;
    std::string s(caption, strnlen(caption, bufferSize));
    if (prefixChannel)
        s = "CH" + std::to_string(channel + 1) + " " + s;
    const bool utf8 = IsValidUtf8(s);
    bool removed = false;
    while (!s.empty() && measure && measure(Decode(s, utf8)) > maxWidth) {
        PopCharacter(s, utf8);
        removed = true;
    }
    // Room for the terminator, and for the dots once anything goes.
    while (!s.empty() && s.size() + (removed ? 3 : 0) + 1 > bufferSize) {
        PopCharacter(s, utf8);
        removed = true;
    }
    if (removed)
        s += "...";
    if (s.size() + 1 > bufferSize)
        s.resize(bufferSize - 1); // only dots are left to cut
    std::memcpy(caption, s.data(), s.size());
    caption[s.size()] = '\0';
}

int ShownPictureWidth(int width)
{
    switch (width) {
    case 352: return 360;
    case 704: return 720;
    case 176: return 180;
    default: return width;
    }
}
