/*
 * Draws a horizontal slider from a channel bitmap, an optional active channel bitmap shown left of
 * the position, and a thumb bitmap, and turns left-button drags into positions posted to the
 * parent. SetChannelBitmaps and SetThumbBitmaps load the bitmaps and masks and fix the sizes that
 * PosToPixel and PixelToPos use to map a position to the thumb centre's pixel and back. OnPaint
 * draws through an offscreen buffer in a fixed order: the channel, then the saved background under
 * the previous thumb, then the thumb, then the focus frame. The mouse handlers set m_bDragging and
 * m_nGrabOffset, and OnMouseMove clamps the pointer to the track before calling SetPos. Focus and
 * enable changes only update flags and repaint.
 */
#include "ui/ImageSlider.h"

#include "ui/OffscreenDC.h"

#include <QEvent>
#include <QFocusEvent>

#include <algorithm>
#include <cstdlib>

using platform::Bitmap;
using platform::COLORREF;
using platform::Dc;
using platform::Rect;

namespace {

// Builds the transparency mask of `src` (white where the key colour is, black
// elsewhere) and blackens the key-coloured pixels of `src`, so that drawing is
// mask AND destination, then source OR destination.
Bitmap BuildMask(Bitmap& src, COLORREF key, int keyX, int keyY)
{
    QImage& img = src.Image();
    QRgb keyRgb = qRgb(int(platform::GetRValue(key)), int(platform::GetGValue(key)), int(platform::GetBValue(key)));
    // When the key is kSliderKeyFromPixel, the colour comes from the pixel at (keyX, keyY), or
    // from the top-left pixel when that point lies outside the image.
    if (key == kSliderKeyFromPixel)
        keyRgb = img.valid(keyX, keyY) ? img.pixel(keyX, keyY) : img.pixel(0, 0);
    QImage mask(img.size(), QImage::Format_RGB32);
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    for (int y = 0; y < img.height(); ++y) {
        auto* s = reinterpret_cast<QRgb*>(img.scanLine(y));
        auto* m = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // Only the RGB bits are compared, so pixels that differ from the key only in their top
            // byte still count as key.
            const bool isKey = (s[x] & 0xFFFFFF) == (keyRgb & 0xFFFFFF);
            m[x] = isKey ? white : black;
            if (isKey) s[x] = black;
        }
    }
    return Bitmap(mask);
}

bool LoadById(Bitmap& bmp, unsigned id)
{
    // Resource ids are 16-bit; callers sometimes pass them in a wider word.
    return bmp.LoadBitmap(id & 0xFFFF);
}

} // namespace

CImageSlider::CImageSlider(QWidget* parent) : platform::Static(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent); // the buffer covers the whole client area
}

CImageSlider::~CImageSlider() = default;

void CImageSlider::PreSubclassWindow()
{
    // The slider needs its mouse messages.
    ModifyStyle(0, platform::SS_NOTIFY);
    platform::Static::PreSubclassWindow();
    // The enabled flag is cached here, and changeEvent keeps it current; painting and the mouse
    // handlers read only the cached flag.
    m_bEnabled = isEnabled() ? 1 : 0;
    ReadClientRect();
}

void CImageSlider::OnDestroy()
{
    DeleteChannelBitmaps();
    DeleteThumbBitmaps();
    platform::Static::OnDestroy();
}

void CImageSlider::ReadClientRect()
{
    m_rect = GetClientRect();
    // Without a channel the client size is the slider size; with one, the channel bitmap's size
    // stays in force.
    if (!m_bChannelSet) {
        m_nWidth = m_rect.Width();
        m_nHeight = m_rect.Height();
    }
}

void CImageSlider::SetRange(int min, int max, bool redraw)
{
    m_nMin = min;
    m_nMax = max;
    if (redraw) Invalidate();
}

void CImageSlider::SetPos(int pos)
{
    // The maximum is applied first, so the minimum wins when min > max: with min 10, max 5 and pos
    // 7, pos becomes 5 and then 10.
    if (pos > m_nMax) pos = m_nMax;
    if (pos < m_nMin) pos = m_nMin;
    m_nPos = pos;
    Invalidate();
}

void CImageSlider::SetMargins(int left, int top, int right, int bottom)
{
    m_nMarginLeft = left;
    m_nMarginTop = top;
    m_nMarginRight = right;
    m_nMarginBottom = bottom;
}

void CImageSlider::EnableFocusRect(bool enable, bool redraw)
{
    m_bFocusRectEnabled = enable ? 1 : 0;
    if (redraw) Invalidate();
}

void CImageSlider::DeleteChannelBitmaps()
{
    m_bmpChannel.DeleteObject();
    m_bmpChannelMask.DeleteObject();
    m_bmpChannelActive.DeleteObject();
    m_bmpChannelActiveMask.DeleteObject();
}

void CImageSlider::DeleteThumbBitmaps()
{
    m_bmpThumb.DeleteObject();
    m_bmpThumbMask.DeleteObject();
    m_bmpThumbActive.DeleteObject();
    m_bmpThumbActiveMask.DeleteObject();
    m_bmpThumbBg.DeleteObject();
    // -1 marks that no thumb background is saved, so OnPaint does not restore from a deleted
    // bitmap.
    m_nSavedX = m_nSavedY = -1;
}

bool CImageSlider::SetChannelBitmaps(unsigned id, unsigned activeId, bool transparent, COLORREF keyColour,
                                     int keyX, int keyY)
{
    DeleteChannelBitmaps();
    // With id 0 the slider falls back to the client rectangle for its size and still reports
    // success.
    if (id == 0) {
        m_bChannelSet = 0;
        m_bActiveChannel = 0;
        ReadClientRect();
        return true;
    }
    // The flag is cleared before loading, so a failed load leaves no channel drawn.
    m_bChannelSet = 0;
    if (!LoadById(m_bmpChannel, id)) return false;
    if (transparent) m_bmpChannelMask = BuildMask(m_bmpChannel, keyColour, keyX, keyY);
    if (activeId) {
        if (!LoadById(m_bmpChannelActive, activeId)) {
            // This also drops the channel bitmap loaded above, so no half-set channel remains.
            DeleteChannelBitmaps();
            return false;
        }
        if (transparent) m_bmpChannelActiveMask = BuildMask(m_bmpChannelActive, keyColour, keyX, keyY);
        m_bActiveChannel = 1;
    } else {
        m_bActiveChannel = 0;
    }
    m_nWidth = m_bmpChannel.Width();
    m_nHeight = m_bmpChannel.Height();
    // The window is resized to the channel, so the client rectangle read next matches the bitmap.
    resize(m_nWidth, m_nHeight);
    m_bChannelTransparent = transparent ? 1 : 0;
    m_bChannelSet = 1;
    ReadClientRect();
    Invalidate();
    return true;
}

bool CImageSlider::SetThumbBitmaps(unsigned id, unsigned activeId, bool transparent, COLORREF keyColour, int keyX,
                                   int keyY)
{
    DeleteThumbBitmaps();
    m_bThumbSet = 0;
    if (id == 0) {
        m_bActiveThumb = 0;
        // A zero thumb size lets TrackLength and PosToPixel use the full width between the
        // margins.
        m_nThumbWidth = m_nThumbHeight = 0;
        return true;
    }
    if (!LoadById(m_bmpThumb, id)) {
        m_nThumbWidth = m_nThumbHeight = 0;
        return false;
    }
    if (transparent) m_bmpThumbMask = BuildMask(m_bmpThumb, keyColour, keyX, keyY);
    if (activeId) {
        if (!LoadById(m_bmpThumbActive, activeId)) {
            DeleteThumbBitmaps();
            m_nThumbWidth = m_nThumbHeight = 0;
            return false;
        }
        if (transparent) m_bmpThumbActiveMask = BuildMask(m_bmpThumbActive, keyColour, keyX, keyY);
        m_bActiveThumb = 1;
    } else {
        m_bActiveThumb = 0;
    }
    m_nThumbWidth = m_bmpThumb.Width();
    m_nThumbHeight = m_bmpThumb.Height();
    ReadClientRect();
    m_bThumbTransparent = transparent ? 1 : 0;
    m_bThumbSet = 1;
    Invalidate();
    return true;
}

int CImageSlider::TrackLength() const
{
    // Example: a width of 200, margins of 5 and 5 and a thumb 10 wide give a track of 180.
    return m_nWidth - m_nMarginRight - m_nThumbWidth - m_nMarginLeft;
}

int CImageSlider::PosToPixel(int pos) const
{
    const int track = TrackLength();
    // An empty range or a track no wider than the thumb has only one place: the start.
    if (m_nMax == m_nMin || track <= 0) return m_nMarginLeft + m_nThumbWidth / 2;
    // Example: with range 0..100, pos 50, track 180, left margin 5 and thumb 10, f is 90 and the
    // result is 5 + 90 + 5 = 100. The cast truncates toward zero.
    const long double f = static_cast<long double>(pos - m_nMin) / (m_nMax - m_nMin) * track;
    return m_nMarginLeft + static_cast<int>(f) + m_nThumbWidth / 2;
}

int CImageSlider::PixelToPos(int pixel) const
{
    const int track = TrackLength();
    if (m_nMax == m_nMin || track <= 0) return m_nMin;
    // This inverts PosToPixel: pixel 100 gives (100 - 5 - 5) / 180 * 100 = 50. When the range is
    // longer than the track, several positions share a pixel.
    const long double f =
        static_cast<long double>(pixel - m_nThumbWidth / 2 - m_nMarginLeft) / track * (m_nMax - m_nMin) + m_nMin;
    return static_cast<int>(f);
}

void CImageSlider::Notify(unsigned msg)
{
    // The message is posted, so the parent handles it after this handler returns; lParam is the
    // position at the moment of posting.
    if (platform::Window* parent = GetParent())
        parent->PostMessage(msg, static_cast<platform::WPARAM>(GetDlgCtrlID()), static_cast<platform::LPARAM>(m_nPos));
}

void CImageSlider::DrawBitmap(Dc& dc, int x, int y, int w, int h, const Bitmap& bmp, const Bitmap* mask, int sx,
                              int sy)
{
    // The mask is ANDed first and the bitmap ORed after; because BuildMask blackened the key
    // pixels, the destination shows through there.
    if (mask && !mask->IsNull()) {
        dc.BitBlt(x, y, w, h, *mask, sx, sy, platform::SRCAND);
        dc.BitBlt(x, y, w, h, bmp, sx, sy, platform::SRCPAINT);
    } else {
        dc.BitBlt(x, y, w, h, bmp, sx, sy, platform::SRCCOPY);
    }
}

void CImageSlider::DrawFocusRect(Dc& dc)
{
    dc.DrawFocusRect(m_rect); // inverting: drawing it twice removes it
}

bool CImageSlider::OnEraseBkgnd(Dc&)
{
    return true; // everything is drawn in OnPaint through the buffer
}

void CImageSlider::OnPaint(Dc& paintDc)
{
    const bool transparentOrNone = m_bChannelTransparent || !m_bChannelSet;
    COffscreenDC buffer(&paintDc, &m_rect, m_bChannelTransparent != 0);
    Dc& dc = *buffer.Target();

    // A frame drawn on the last paint is inverted again to erase it, but only when the channel
    // does not cover the area opaquely.
    if (m_bFocusRectDrawn && transparentOrNone) {
        DrawFocusRect(dc);
        m_bFocusRectDrawn = 0;
    }

    const int p = PosToPixel(m_nPos);
    if (m_bChannelSet) {
        if (!m_bActiveChannel || !m_bEnabled) {
            DrawBitmap(dc, 0, 0, m_nWidth, m_nHeight, m_bmpChannel, m_bChannelTransparent ? &m_bmpChannelMask : nullptr,
                       0, 0);
        } else {
            // The active bitmap fills the part left of the thumb centre and the normal one the
            // rest. With a width of 200 and p at 100, active covers x 0–99 and normal covers x
            // 100–199, read from source x 100.
            const int split = std::clamp(p, 0, m_nWidth);
            if (split > 0)
                DrawBitmap(dc, 0, 0, split, m_nHeight, m_bmpChannelActive,
                           m_bChannelTransparent ? &m_bmpChannelMask : nullptr, 0, 0);
            if (split < m_nWidth)
                DrawBitmap(dc, split, 0, m_nWidth - split, m_nHeight, m_bmpChannel,
                           m_bChannelTransparent ? &m_bmpChannelActiveMask : nullptr, split, 0);
        }
    }

    // The background saved under the previous thumb is put back before the new thumb is drawn,
    // then the saved place is forgotten.
    if (m_nSavedX >= 0 && !m_bmpThumbBg.IsNull()) {
        dc.BitBlt(m_nSavedX, m_nSavedY, m_nThumbWidth, m_nThumbHeight, m_bmpThumbBg, 0, 0, platform::SRCCOPY);
        m_nSavedX = m_nSavedY = -1;
    }

    if (m_bThumbSet && m_bEnabled) {
        // The active thumb shows only while dragging and only when an active bitmap was loaded.
        const bool active = m_bDragging && m_bActiveThumb;
        const Bitmap& thumb = active ? m_bmpThumbActive : m_bmpThumb;
        const int x = p - m_nThumbWidth / 2;
        const int y = m_nMarginTop;
        // A background is saved only over a transparent or absent channel. It is copied from the
        // buffer only when that buffer is a memory DC, in coordinates relative to m_rect.
        if (transparentOrNone && m_nThumbWidth > 0 && m_nThumbHeight > 0) {
            // Keep what lies under the thumb so the next paint can put it back.
            if (buffer.IsMemDC())
                m_bmpThumbBg.Attach(buffer.Buffer().Image().copy(x - m_rect.left, y - m_rect.top, m_nThumbWidth,
                                                                 m_nThumbHeight));
            m_nSavedX = x;
            m_nSavedY = y;
        }
        DrawBitmap(dc, x, y, m_nThumbWidth, m_nThumbHeight, thumb, m_bThumbTransparent ? &m_bmpThumbMask : nullptr, 0,
                   0);
    }

    // The frame is drawn last, over everything else, and the flag lets the next paint invert it
    // away.
    if (m_bFocusRectEnabled && m_bHasFocus && m_bEnabled) {
        DrawFocusRect(dc);
        m_bFocusRectDrawn = 1;
    }
}

void CImageSlider::OnLButtonDown(unsigned flags, const QPoint& pt)
{
    if (!m_bEnabled) return;
    SetFocus();
    m_bDragging = 1;
    const int pixel = PosToPixel(m_nPos);
    // A click within half a thumb of the centre keeps its offset, so the thumb does not jump. With
    // thumb 10 and centre 100, a click at 103 gives offset 3, while a click at 120 gives 0 and
    // centres the thumb on the pointer.
    m_nGrabOffset = std::abs(pt.x() - pixel) > m_nThumbWidth / 2 ? 0 : pt.x() - pixel;
    // m_bDragging is already set, so this call moves the thumb to the click before BEGIN is posted
    // with the new position.
    OnMouseMove(flags, pt);
    Invalidate();
    Notify(WM_IMAGESLIDER_BEGIN);
    platform::Static::OnLButtonDown(flags, pt);
}

void CImageSlider::OnMouseMove(unsigned flags, const QPoint& pt)
{
    if (!m_bEnabled) return;
    if (m_bDragging) {
        int target = pt.x() - m_nGrabOffset;
        const int lo = m_nMarginLeft + m_nThumbWidth / 2;
        const int hi = m_nWidth - m_nThumbWidth / 2 - m_nMarginRight;
        if (target > hi) target = hi; // as the track's end; with no track both ends meet
        if (target < lo) target = lo;
        // SetPos and CHANGE happen only when the clamped pixel differs from the current one, so
        // small moves within one pixel post nothing.
        if (target != PosToPixel(m_nPos)) {
            SetPos(PixelToPos(target));
            Notify(WM_IMAGESLIDER_CHANGE);
        }
    }
    platform::Static::OnMouseMove(flags, pt);
}

void CImageSlider::OnLButtonUp(unsigned flags, const QPoint& pt)
{
    if (!m_bEnabled) return;
    // Dragging is cleared before END is posted and the slider repaints, so the normal thumb is
    // drawn again.
    m_bDragging = 0;
    Invalidate();
    Notify(WM_IMAGESLIDER_END);
    // The focus frame goes although the slider keeps the keyboard focus.
    m_bHasFocus = 0;
    Invalidate();
    platform::Static::OnLButtonUp(flags, pt);
}

bool CImageSlider::OnKeyDown(unsigned vk, bool)
{
    // The slider takes every key but Tab, so Enter and Escape do not end its dialog;
    // it does nothing with them.
    return vk != platform::VK_TAB;
}

void CImageSlider::focusInEvent(QFocusEvent* e)
{
    m_bHasFocus = 1;
    Invalidate();
    platform::Static::focusInEvent(e);
}

void CImageSlider::focusOutEvent(QFocusEvent* e)
{
    m_bHasFocus = 0;
    Invalidate();
    platform::Static::focusOutEvent(e);
}

void CImageSlider::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange) {
        // While disabled, OnPaint draws only the plain channel, with no thumb and no focus frame,
        // and the mouse handlers return at once.
        m_bEnabled = isEnabled() ? 1 : 0;
        Invalidate();
    }
    platform::Static::changeEvent(e);
}
