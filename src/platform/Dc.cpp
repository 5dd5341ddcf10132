/*
 * Implements Dc over a QPainter that is either owned (begun on a widget, an image or a selected
 * bitmap) or borrowed from a caller. Each drawing call returns without drawing while no painter
 * exists, so an unattached DC, or a memory DC with no bitmap, ignores drawing. Selected fonts and
 * pens are held as pointers and read at each call. Calls that change composition, pen or clip save
 * and restore the painter so the change does not leak into the next call. Text and background
 * colours, background mode, stretch mode, line mix and the current point live in the Dc itself.
 */
#include "platform/Dc.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QWidget>

namespace platform {

Dc::Dc(QPaintDevice* device)
{
    // The widget's font is taken before the painter starts, so text follows the widget's font
    // rather than the painter's default.
    if (device && device->devType() == QInternal::Widget)
        m_deviceFont = static_cast<QWidget*>(device)->font();
    Begin(device);
}

Dc::Dc(QPainter* painter) : m_painter(painter)
{
    // The borrowed painter is never ended here: m_own stays empty, so End only forgets the
    // pointer.
    if (m_painter)
        m_deviceFont = m_painter->font();
}

Dc::~Dc() { End(); }

void Dc::Begin(QPaintDevice* dev)
{
    // Ending first means a DC that paints on one target finishes it before it starts on another.
    End();
    if (!dev)
        return;
    m_own = std::make_unique<QPainter>();
    // When begin fails, m_painter stays null and later drawing calls do nothing.
    if (!m_own->begin(dev)) {
        m_own.reset();
        return;
    }
    m_painter = m_own.get();
    // A default QFont means no widget font was taken, as for an image or a printer; the painter's
    // font on that device is used instead.
    if (m_deviceFont == QFont())
        m_deviceFont = m_painter->font();
}

void Dc::End()
{
    if (m_own) {
        m_own->end();
        m_own.reset();
    }
    m_painter = nullptr;
}

bool Dc::CreateCompatibleDC(Dc*)
{
    End();
    // A memory DC counts as valid (IsValid) but has no painter until a bitmap is selected.
    m_memory = true;
    m_selected = nullptr;
    return true;
}

void Dc::DeleteDC()
{
    End();
    m_memory = false;
    m_selected = nullptr;
}

Bitmap* Dc::SelectObject(Bitmap* bitmap)
{
    Bitmap* old = m_selected;
    // The painter on the previously selected bitmap is ended first, so its image is complete
    // before another one becomes the target. Selecting null or an empty bitmap leaves the DC
    // without a target.
    End();
    m_selected = bitmap;
    if (bitmap && !bitmap->IsNull())
        Begin(&bitmap->Image());
    return old;
}

const Font* Dc::SelectObject(const Font* font)
{
    const Font* old = m_font;
    // Only the pointer is kept, so the font must stay alive while it is selected; the same holds
    // for pens.
    m_font = font;
    return old;
}

const Pen* Dc::SelectObject(const Pen* pen)
{
    const Pen* old = m_pen;
    m_pen = pen;
    return old;
}

const QImage* Dc::SourceImage() const
{
    if (m_selected && !m_selected->IsNull())
        return &m_selected->Image();
    return nullptr;
}

void Dc::ApplyRop(unsigned rop)
{
    switch (rop) {
    case SRCAND: m_painter->setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
    case SRCPAINT: m_painter->setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
    case SRCINVERT: m_painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    // SRCCOPY and any unlisted value replace the destination pixels with the source, alpha
    // included.
    default: m_painter->setCompositionMode(QPainter::CompositionMode_Source); break;
    }
}

void Dc::ApplyPenMix()
{
    // For R2_COPYPEN the composition mode in force before the caller's save is left as it is.
    if (m_rop2 == R2_XORPEN)
        m_painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
}

bool Dc::BitBlt(int x, int y, int w, int h, const Dc* src, int sx, int sy, unsigned rop)
{
    const QImage* img = src ? src->SourceImage() : nullptr;
    if (!img)
        return false;
    // Copies from the source DC's selected bitmap; a source without one makes the call return
    // false.
    return BitBlt(x, y, w, h, Bitmap(*img), sx, sy, rop);
}

bool Dc::BitBlt(int x, int y, int w, int h, const Bitmap& src, int sx, int sy, unsigned rop)
{
    if (!m_painter || src.IsNull() || w <= 0 || h <= 0)
        return false;
    m_painter->save();
    ApplyRop(rop);
    // Only the w×h part of the source that starts at (sx, sy) is drawn, unscaled, with its top
    // left at (x, y).
    m_painter->drawImage(QPoint(x, y), src.Image(), QRect(sx, sy, w, h));
    m_painter->restore();
    return true;
}

bool Dc::StretchBlt(int x, int y, int w, int h, const Dc* src, int sx, int sy, int sw, int sh, unsigned rop)
{
    const QImage* img = src ? src->SourceImage() : nullptr;
    if (!img)
        return false;
    return StretchBlt(x, y, w, h, Bitmap(*img), sx, sy, sw, sh, rop);
}

bool Dc::StretchBlt(int x, int y, int w, int h, const Bitmap& src, int sx, int sy, int sw, int sh, unsigned rop)
{
    if (!m_painter || src.IsNull() || w <= 0 || h <= 0 || sw <= 0 || sh <= 0)
        return false;
    m_painter->save();
    ApplyRop(rop);
    // HALFTONE turns on smooth scaling; every other mode scales without it.
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, m_stretchMode == HALFTONE);
    m_painter->drawImage(QRect(x, y, w, h), src.Image(), QRect(sx, sy, sw, sh));
    m_painter->restore();
    return true;
}

void Dc::FillSolidRect(const Rect& r, COLORREF color)
{
    if (!m_painter || r.IsEmpty())
        return;
    m_painter->save();
    // Source mode writes the colour as it is instead of blending it over what is already there.
    m_painter->setCompositionMode(QPainter::CompositionMode_Source);
    m_painter->fillRect(r.ToQRect(), ToQColor(color));
    m_painter->restore();
    m_bkColor = color; // as the system does: FillSolidRect leaves its colour as the background colour
}

void Dc::Rectangle(int left, int top, int right, int bottom)
{
    if (!m_painter || right <= left || bottom <= top)
        return;
    m_painter->save();
    ApplyPenMix();
    m_painter->setPen(m_pen ? m_pen->QtPen() : QPen(Qt::black));
    m_painter->setBrush(Qt::NoBrush);
    // Qt's drawRect with a one-pixel pen covers width+1 pixels, so subtracting 1 keeps right and
    // bottom exclusive: Rectangle(0, 0, 10, 5) outlines pixels 0 to 9 across and 0 to 4 down.
    m_painter->drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
    m_painter->restore();
}

void Dc::FrameRect(const Rect& r, COLORREF color)
{
    if (!m_painter || r.IsEmpty())
        return;
    m_painter->save();
    m_painter->setPen(QPen(ToQColor(color), 1));
    m_painter->setBrush(Qt::NoBrush);
    // The same one-pixel shortening as in Rectangle puts the frame on r's edge pixels.
    m_painter->drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
    m_painter->restore();
}

void Dc::DrawFocusRect(const Rect& r)
{
    if (!m_painter || r.IsEmpty())
        return;
    m_painter->save();
    // XOR with white inverts the dotted pixels, which is why drawing it a second time restores
    // them.
    m_painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    m_painter->setPen(QPen(Qt::white, 1, Qt::DotLine));
    m_painter->setBrush(Qt::NoBrush);
    m_painter->drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
    m_painter->restore();
}

void Dc::LineTo(int x, int y)
{
    if (m_painter) {
        m_painter->save();
        ApplyPenMix();
        m_painter->setPen(m_pen ? m_pen->QtPen() : QPen(Qt::black));
        // The system's lines leave out their last point.
        QPoint end(x, y);
        if (m_cur != end) {
            // The end is stepped back one pixel toward the start by the sign of each axis:
            // MoveTo(0, 0) then LineTo(10, 0) draws pixels 0 to 9, and the current point becomes
            // (10, 0).
            QPoint d = end - m_cur;
            int sx = d.x() > 0 ? 1 : (d.x() < 0 ? -1 : 0);
            int sy = d.y() > 0 ? 1 : (d.y() < 0 ? -1 : 0);
            m_painter->drawLine(m_cur, end - QPoint(sx, sy));
        }
        m_painter->restore();
    }
    // The current point moves even when there is no painter, so a later LineTo starts from here.
    m_cur = QPoint(x, y);
}

// A selected font that is null falls back to the device font.
QFont Dc::CurrentFont() const { return m_font && !m_font->IsNull() ? m_font->QtFont() : m_deviceFont; }

QSize Dc::GetTextExtent(const QString& text) const
{
    // Measures with font metrics alone, so it also works on a DC without a painter.
    QFontMetrics fm(CurrentFont());
    return QSize(fm.horizontalAdvance(text), fm.height());
}

int Dc::DrawText(const QString& text, Rect* r, unsigned flags)
{
    if (!r)
        return 0;
    QString t = text;
    // For example, "&File" becomes "File" and "a&&b" becomes "a&b"; a trailing single '&' is kept
    // because no character follows it.
    if (!(flags & DT_NOPREFIX)) {
        // '&' marks a mnemonic: drop single ampersands, keep "&&" as one.
        QString out;
        for (int i = 0; i < t.size(); ++i) {
            if (t[i] == QLatin1Char('&') && i + 1 < t.size()) {
                ++i;
            }
            out += t[i];
        }
        t = out;
    }
    // DT_CENTER wins over DT_RIGHT, and left is the default because DT_LEFT is 0.
    int qflags = 0;
    if (flags & DT_CENTER)
        qflags |= Qt::AlignHCenter;
    else if (flags & DT_RIGHT)
        qflags |= Qt::AlignRight;
    else
        qflags |= Qt::AlignLeft;
    if (flags & DT_SINGLELINE) {
        if (flags & DT_VCENTER)
            qflags |= Qt::AlignVCenter;
        else if (flags & DT_BOTTOM)
            qflags |= Qt::AlignBottom;
        else
            qflags |= Qt::AlignTop;
    } else {
        // Multi-line text always starts at the top; DT_VCENTER and DT_BOTTOM apply only with
        // DT_SINGLELINE.
        qflags |= Qt::AlignTop;
        if (flags & DT_WORDBREAK)
            qflags |= Qt::TextWordWrap;
    }
    QFont font = CurrentFont();
    const QFontMetrics fm(font);
    if (flags & DT_SINGLELINE)
        t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Eliding happens before fitting, against the rectangle's width in the current font.
    if (flags & DT_END_ELLIPSIS)
        t = fm.elidedText(t, Qt::ElideRight, r->Width());
    // Fitting is skipped when measuring, so DT_CALCRECT reports the size in the unfitted font.
    if ((flags & DT_FIT_WIDTH) && (flags & DT_SINGLELINE) && !(flags & DT_CALCRECT)) {
        FittedText fit = FitTextToWidth(font, t, r->Width());
        font = fit.font;
        t = fit.text;
    }
    QRect box = r->ToQRect();
    if (flags & DT_CALCRECT) {
        // Without DT_WORDBREAK, the 100000-pixel width keeps the text from wrapping. Dropping the
        // centring and far-edge alignments makes the measured box start at r's top left, so only
        // the right and bottom of r change.
        QRect need = fm.boundingRect(QRect(box.x(), box.y(), (flags & DT_WORDBREAK) ? box.width() : 100000, 100000),
                                     qflags & ~(Qt::AlignHCenter | Qt::AlignRight | Qt::AlignVCenter | Qt::AlignBottom), t);
        r->right = r->left + need.width();
        r->bottom = r->top + need.height();
        return need.height();
    }
    if (!m_painter)
        return 0;
    m_painter->save();
    m_painter->setFont(font);
    m_painter->setPen(ToQColor(m_textColor));
    // The intersecting clip keeps the text inside box and also within any clip set before.
    if (!(flags & DT_NOCLIP))
        m_painter->setClipRect(box, Qt::IntersectClip);
    // The box the text really occupies, in the font actually drawn, so an opaque background covers
    // only the area behind the text and not the whole rectangle.
    QRect used = QFontMetrics(font).boundingRect(box, qflags, t);
    if (m_bkMode == OPAQUE)
        m_painter->fillRect(used.intersected(box), ToQColor(m_bkColor));
    m_painter->drawText(box, qflags, t);
    m_painter->restore();
    return used.height();
}

void Dc::TextOut(int x, int y, const QString& text)
{
    if (!m_painter)
        return;
    QFont font = CurrentFont();
    QFontMetrics fm(font);
    m_painter->save();
    m_painter->setFont(font);
    if (m_bkMode == OPAQUE)
        m_painter->fillRect(QRect(x, y, fm.horizontalAdvance(text), fm.height()), ToQColor(m_bkColor));
    m_painter->setPen(ToQColor(m_textColor));
    // y names the top of the text, so the baseline is placed one ascent below it.
    m_painter->drawText(QPoint(x, y + fm.ascent()), text);
    m_painter->restore();
}

void Dc::SetClipRect(const Rect& r)
{
    // Replaces any earlier clip rather than intersecting with it.
    if (m_painter)
        m_painter->setClipRect(r.ToQRect());
}

} // namespace platform
