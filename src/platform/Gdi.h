#pragma once
// Drawing objects: bitmaps, fonts, pens and regions, with the system's
// numbers where the program's code carries them (raster ops, DT_ flags,
// font weights). Colours stay COLORREF (0x00BBGGRR).
#include "platform/Message.h"
#include "platform/Types.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QRegion>
#include <QString>

namespace platform {

inline QColor ToQColor(COLORREF c) { return QColor(int(GetRValue(c)), int(GetGValue(c)), int(GetBValue(c))); }
inline COLORREF FromQColor(const QColor& c) { return RGB(unsigned(c.red()), unsigned(c.green()), unsigned(c.blue())); }

// Magenta: the transparent colour of every skinned window.
constexpr COLORREF kColorKey = 0x00FF00FF;

// A bitmap: an image in memory (32-bit RGB). A default-constructed one is the
// null bitmap: drawing it draws nothing.
class Bitmap {
public:
    Bitmap() = default;
    explicit Bitmap(QImage image) { Attach(std::move(image)); }

    // Blank bitmap of the given size (black), as CreateCompatibleBitmap gives.
    bool CreateBitmap(int width, int height);
    // Loads a bitmap file (BMP, PNG ...) from disk; false leaves the bitmap null.
    bool LoadFile(const QString& path);
    // Loads bitmap `id` from the resource library; false leaves it null.
    bool LoadBitmap(unsigned id);
    void Attach(QImage image);
    void DeleteObject() { m_image = QImage(); }

    bool IsNull() const { return m_image.isNull(); }
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    const QImage& Image() const { return m_image; }
    QImage& Image() { return m_image; }

private:
    QImage m_image;
};

// Font weights and qualities as LOGFONT carries them.
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr int DEFAULT_QUALITY = 0;
constexpr int NONANTIALIASED_QUALITY = 3;
constexpr int ANTIALIASED_QUALITY = 4;

// The font description the program fills in. A negative height is the
// character height in pixels; a positive one the cell height.
struct LogFont {
    int lfHeight = 0;
    int lfWidth = 0;
    int lfWeight = FW_NORMAL;
    int lfQuality = DEFAULT_QUALITY;
    bool lfItalic = false;
    QString lfFaceName; // at most 31 characters are kept
};

// The font rule of the skinned controls: p points -> -trunc(p * 1.33 + 0.5).
inline int FontHeightFromPoints(int points) { return -int(points * 1.33 + 0.5); }

class Font {
public:
    Font() = default;
    // Builds the font. "Arial" and "Arial Bold" are mapped to Liberation Sans
    // and "Arial Narrow" to Liberation Sans Narrow (metric-compatible); a face
    // ending in " Bold" also makes it bold.
    bool CreateFontIndirect(const LogFont& lf);
    // Shortcut for the common case: points by the font rule, weight, face.
    bool CreatePointFont(int points, int weight, const QString& face);
    void DeleteObject() { m_valid = false; }
    bool IsNull() const { return !m_valid; }
    const QFont& QtFont() const { return m_font; }
    const LogFont& GetLogFont() const { return m_log; }

private:
    QFont m_font;
    LogFont m_log;
    bool m_valid = false;
};

// The narrow face of the same family as `font` (Liberation Sans Narrow for
// Liberation Sans), same size and weight: what a text too wide for its place
// is drawn in before it is shortened.
QFont NarrowFace(const QFont& font);

// How one line of text is drawn into `width` pixels: in `font` when it fits,
// else in its narrow face when that fits, else in the narrow face shortened
// with a trailing "\u2026", so a text is never cut off mid-letter at the edge.
struct FittedText {
    QFont font;
    QString text;
    bool narrowed = false; // drawn in the narrow face
    bool elided = false;   // shortened: the whole text does not fit
};
FittedText FitTextToWidth(const QFont& font, const QString& text, int width);

constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_NULL = 5;

class Pen {
public:
    Pen() = default;
    Pen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    void CreatePen(int style, int width, COLORREF color);
    const QPen& QtPen() const { return m_pen; }

private:
    QPen m_pen{Qt::black};
};

// Combine modes of Region::CombineRgn.
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

class Region {
public:
    Region() = default;
    explicit Region(const QRegion& r) : m_region(r) {}
    void CreateRectRgn(int left, int top, int right, int bottom) { m_region = QRegion(Rect(left, top, right, bottom).ToQRect()); }
    void CreateRectRgnIndirect(const Rect& r) { m_region = QRegion(r.ToQRect()); }
    void CombineRgn(const Region& a, const Region& b, int mode);
    bool PtInRegion(int x, int y) const { return m_region.contains(QPoint(x, y)); }
    void OffsetRgn(int dx, int dy) { m_region.translate(dx, dy); }
    void DeleteObject() { m_region = QRegion(); }
    bool IsEmpty() const { return m_region.isEmpty(); }
    const QRegion& QtRegion() const { return m_region; }

private:
    QRegion m_region;
};

// A mask with holes at exactly the pixels of `key` in `image`; the rest is kept.
QRegion MaskFromColorKey(const QImage& image, COLORREF key = kColorKey);

} // namespace platform
