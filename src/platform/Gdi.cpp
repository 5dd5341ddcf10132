/*
 * Implements the drawing objects: bitmaps are held as RGB32 or premultiplied ARGB images, and a
 * LogFont becomes a QFont with its face substituted and its height turned into a pixel size.
 * One-line text is fitted to a width by trying the narrow face and then eliding. Pens and regions
 * map the system's style and combine-mode numbers onto Qt's, and a colour key becomes a region
 * mask.
 */
#include "platform/Gdi.h"
#include "platform/Resources.h"

#include <QBitmap>
#include <QFontMetrics>

#include <algorithm>

namespace platform {

bool Bitmap::CreateBitmap(int width, int height)
{
    // A zero or negative side leaves the bitmap null instead of making an empty image, and reports
    // failure.
    if (width <= 0 || height <= 0) {
        m_image = QImage();
        return false;
    }
    m_image = QImage(width, height, QImage::Format_RGB32);
    m_image.fill(Qt::black);
    return true;
}

bool Bitmap::LoadFile(const QString& path)
{
    QImage img(path);
    Attach(std::move(img));
    return !IsNull();
}

bool Bitmap::LoadBitmap(unsigned id)
{
    Attach(Resources::Instance().LoadBitmap(id).Image());
    return !IsNull();
}

void Bitmap::Attach(QImage image)
{
    // Any other format is converted so that every bitmap holds one of two formats; a premultiplied
    // image keeps its alpha.
    if (!image.isNull() && image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_RGB32);
    m_image = std::move(image);
}

bool Font::CreateFontIndirect(const LogFont& lf)
{
    m_log = lf;
    // The stored description keeps at most 31 characters of the face name.
    m_log.lfFaceName = lf.lfFaceName.left(31);
    QString face = m_log.lfFaceName;
    bool bold = lf.lfWeight >= 600;
    // For example "Arial Bold" loses its 5-character suffix, becomes "Arial" and then maps to
    // Liberation Sans, drawn bold.
    if (face.endsWith(QLatin1String(" Bold"), Qt::CaseInsensitive)) {
        face.chop(5);
        bold = true;
    }
    if (face.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0 || face.isEmpty())
        face = QStringLiteral("Liberation Sans");
    else if (face.compare(QLatin1String("Arial Narrow"), Qt::CaseInsensitive) == 0)
        face = QStringLiteral("Liberation Sans Narrow");
    QFont f(face);
    f.setStyleHint(QFont::SansSerif);
    // A negative height is used as the pixel size directly; a positive cell height is scaled by
    // 100/115 and rounded, so 23 gives (2300 + 50) / 115 = 20; zero falls back to 12.
    int px = lf.lfHeight < 0 ? -lf.lfHeight : (lf.lfHeight > 0 ? (lf.lfHeight * 100 + 50) / 115 : 12);
    f.setPixelSize(px > 0 ? px : 1);
    f.setBold(bold);
    f.setItalic(lf.lfItalic);
    if (lf.lfQuality == ANTIALIASED_QUALITY)
        f.setStyleStrategy(QFont::PreferAntialias);
    else if (lf.lfQuality == NONANTIALIASED_QUALITY)
        f.setStyleStrategy(QFont::NoAntialias);
    m_font = f;
    m_valid = true;
    return true;
}

bool Font::CreatePointFont(int points, int weight, const QString& face)
{
    LogFont lf;
    lf.lfHeight = FontHeightFromPoints(points);
    lf.lfWeight = weight;
    lf.lfFaceName = face;
    return CreateFontIndirect(lf);
}

QFont NarrowFace(const QFont& font)
{
    QFont narrow = font;
    // Only Liberation Sans has a narrow family to switch to; any other face is stretched to
    // SemiCondensed instead.
    if (font.family().compare(QLatin1String("Liberation Sans"), Qt::CaseInsensitive) == 0)
        narrow.setFamily(QStringLiteral("Liberation Sans Narrow"));
    else
        narrow.setStretch(QFont::SemiCondensed);
    return narrow;
}

FittedText FitTextToWidth(const QFont& font, const QString& text, int width)
{
    FittedText fit{font, text};
    if (QFontMetrics(font).horizontalAdvance(text) <= width)
        return fit;
    fit.font = NarrowFace(font);
    fit.narrowed = true;
    const QFontMetrics narrow(fit.font);
    if (narrow.horizontalAdvance(text) <= width)
        return fit;
    // Eliding measures with the narrow face's metrics; a negative width is clamped to 0.
    fit.text = narrow.elidedText(text, Qt::ElideRight, std::max(0, width));
    fit.elided = true;
    return fit;
}

void Pen::CreatePen(int style, int width, COLORREF color)
{
    m_pen = QPen(ToQColor(color));
    // Widths below 1 are raised to 1 pixel.
    m_pen.setWidth(width < 1 ? 1 : width);
    switch (style) {
    case PS_DASH: m_pen.setStyle(Qt::DashLine); break;
    case PS_DOT: m_pen.setStyle(Qt::DotLine); break;
    case PS_NULL: m_pen.setStyle(Qt::NoPen); break;
    // PS_SOLID and any unknown style number both draw a solid line.
    default: m_pen.setStyle(Qt::SolidLine); break;
    }
}

void Region::CombineRgn(const Region& a, const Region& b, int mode)
{
    switch (mode) {
    case RGN_AND: m_region = a.m_region.intersected(b.m_region); break;
    case RGN_OR: m_region = a.m_region.united(b.m_region); break;
    case RGN_XOR: m_region = a.m_region.xored(b.m_region); break;
    case RGN_DIFF: m_region = a.m_region.subtracted(b.m_region); break;
    // RGN_COPY and any unknown mode copy `a` and ignore `b`.
    default: m_region = a.m_region; break;
    }
}

QRegion MaskFromColorKey(const QImage& image, COLORREF key)
{
    if (image.isNull())
        return QRegion();
    // Converting to RGB32 gives every pixel full alpha, the same as the key's rgb() value, so the
    // colour comparison sees only red, green and blue.
    QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QBitmap bits = QBitmap::fromImage(rgb.createMaskFromColor(ToQColor(key).rgb(), Qt::MaskInColor));
    return QRegion(bits);
}

} // namespace platform
