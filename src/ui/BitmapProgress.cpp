/*
 * SetRange and SetPos keep the bounds, the clamped position and the percentage. OnPaint composes
 * the three slices of both bitmaps and the text into a memory bitmap the size of the client area,
 * then copies it out in one blit, so erasing is skipped.
 */
#include "ui/BitmapProgress.h"

using platform::Bitmap;
using platform::Dc;

CBitmapProgress::CBitmapProgress(QWidget* parent) : platform::Static(parent)
{
    // Tells Qt the widget fills its whole area itself, which matches the empty OnEraseBkgnd.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CBitmapProgress::~CBitmapProgress() = default;

void CBitmapProgress::SetRange(int min, int max, bool redraw)
{
    m_nMin = min;
    m_nMax = max;
    m_nPos = 0;
    m_fPercent = 0.0f;
    m_strText = QStringLiteral("0 %");
    if (redraw) Invalidate();
}

void CBitmapProgress::SetPos(int pos)
{
    // When min lies above max, the lower check wins: with range 10..5, pos 7 first becomes 5, then
    // 10.
    if (pos > m_nMax) pos = m_nMax;
    if (pos < m_nMin) pos = m_nMin;
    m_nPos = pos;
    if (m_bShowPercent) {
        // An empty range holds its one value, which counts as done.
        if (m_nMax == m_nMin)
            m_fPercent = 100.0f;
        else
            m_fPercent = static_cast<float>((double(m_nPos) - m_nMin) * 100.0 / (double(m_nMax) - m_nMin));
        if (m_fPercent == 0.0f) m_fPercent = 0.0f; // no "-0.0" when min > max
        // One decimal, a space and a percent sign: pos 1 in 0..3 gives "33.3 %".
        m_strText = QString::asprintf("%.1f ", double(m_fPercent)) + QStringLiteral("%");
    }
    Invalidate();
}

void CBitmapProgress::ShowPercentText(bool show, platform::COLORREF colour)
{
    m_bShowPercent = show ? 1 : 0;
    m_crText = colour;
}

bool CBitmapProgress::SetBackBitmap(unsigned id, int)
{
    // Only the low 16 bits of the id are used, and the slice count argument is ignored. The
    // background's size also sets the size of the fill slices.
    m_bmpBack.LoadBitmap(id & 0xFFFF);
    m_nBackWidth = m_bmpBack.Width();
    m_nBackHeight = m_bmpBack.Height();
    return !m_bmpBack.IsNull();
}

bool CBitmapProgress::SetFillBitmap(unsigned id)
{
    m_bmpFill.LoadBitmap(id & 0xFFFF);
    return !m_bmpFill.IsNull();
}

bool CBitmapProgress::OnEraseBkgnd(Dc&)
{
    return true; // OnPaint covers the client area from its buffer
}

void CBitmapProgress::OnPaint(Dc& paintDc)
{
    const platform::Rect client = GetClientRect();
    if (client.IsEmpty()) return;
    Bitmap buffer;
    platform::Font font; // the window's font, for the percentage
    buffer.CreateBitmap(client.Width(), client.Height());
    {
        Dc dc;
        dc.CreateCompatibleDC(&paintDc);
        dc.SelectObject(&buffer);

        // Each slice is a third of the background width: width 30 on a client 100 wide puts the
        // caps at 0..10 and 90..100, with the middle stretched over 10..90.
        const int w3 = m_nBackWidth / m_nSlices;
        const int h = m_nBackHeight;
        const int W = client.Width();
        auto slice = [&](const Bitmap& bmp, int k, int left, int right) {
            if (bmp.IsNull() || w3 <= 0 || right <= left) return;
            if (right - left == w3)
                dc.BitBlt(left, 0, w3, h, bmp, k * w3, 0, platform::SRCCOPY);
            else
                dc.StretchBlt(left, 0, right - left, h, bmp, k * w3, 0, w3, h, platform::SRCCOPY);
        };

        slice(m_bmpBack, 0, 0, w3);
        slice(m_bmpBack, 1, w3, W - w3);
        slice(m_bmpBack, 2, W - w3, W);
        if (m_nMin < m_nPos) slice(m_bmpFill, 0, 0, w3);
        if (m_nMin + 1 < m_nPos && m_nPos < m_nMax) {
            // min + 1 < pos < max keeps max - min + 2 above 2 here.
            const double frac = (double(m_nPos) - m_nMin) / (double(m_nMax) - m_nMin + 2.0);
            // With a background 30 wide on a client of 100, range 0..10 and pos 5 give frac 5/12
            // and end int(0.4167*90)+10 = 47.
            int end = static_cast<int>(frac * (W - w3)) + w3;
            if (end > W - w3) end = W - w3;
            slice(m_bmpFill, 1, w3, end);
        }
        // At max the middle and the right cap fill completely, because the scaled middle above
        // stops short of max.
        if (m_nPos == m_nMax) {
            slice(m_bmpFill, 1, w3, W - w3);
            slice(m_bmpFill, 2, W - w3, W);
        }
        if (m_bShowPercent) {
            platform::LogFont lf;
            if (GetWindowLogFont(&lf)) font.CreateFontIndirect(lf);
            if (!font.IsNull()) dc.SelectObject(&font);
            dc.SetBkMode(platform::TRANSPARENT);
            dc.SetTextColor(m_crText);
            dc.DrawText(m_strText, client,
                        platform::DT_CENTER | platform::DT_VCENTER | platform::DT_SINGLELINE);
        }
    }
    // The memory DC's scope has already closed when the buffer is copied to the window.
    paintDc.BitBlt(0, 0, client.Width(), client.Height(), buffer, 0, 0, platform::SRCCOPY);
}
