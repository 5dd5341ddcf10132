/*
 * Carries out the day bar's arithmetic on the integer mapping between time and x: the chosen time,
 * the view's start, end and seconds per pixel, and where recording bars go. The zoom, scroll and
 * step calls change only these members. PlaceBar also keeps each row's last right edge until
 * ResetRowEdges clears it, so a bar joins only the bar placed just before it in its row.
 */
#include "ui/DayView.h"

#include <algorithm>
#include <cstdio>

void DayView::SetTimeOfDay(int t)
{
    // 86400 itself is allowed and reads 24:00:00.
    t = std::clamp(t, 0, kDaySeconds);
    m_nHour = t / 3600;
    m_nMinute = (t % 3600) / 60;
    m_nSecond = t % 60;
}

void DayView::SetTime(int hour, int minute, int second)
{
    m_nHour = hour;
    m_nMinute = minute;
    m_nSecond = second;
}

int DayView::ClampX(int x) { return std::clamp(x, kBarLeft, kBarRight - 1); }

// Clicks left or right of the bar take the time of the first or last column.
void DayView::ClickAt(int x) { SetTimeOfDay(TimeAt(ClampX(x))); }

void DayView::StepCursor(int direction)
{
    int t = TimeOfDay();
    // One pixel's worth: 300 seconds at the whole day.
    if (direction > 0)
        t = std::min(t + m_nSecPerPixel, kDaySeconds);
    else
        t = std::max(t - m_nSecPerPixel, 0);
    SetTimeOfDay(t);
}

bool DayView::ZoomIn(int pressX, int releaseX)
{
    // A view of 288 seconds or less is already at 1 second a pixel.
    if (m_nViewEnd - m_nViewStart <= kPixels)
        return false;
    // Ordering the ends lets a drag run either way.
    const int a = std::min(pressX, releaseX), b = std::max(pressX, releaseX);
    const int s = TimeAt(a), e = TimeAt(b);
    const int span = e - s;
    const bool toRight = releaseX > pressX;
    // A short drag widens to the least view of its scale, kept at the end
    // where the drag began and inside the day.
    const auto widen = [&](int seconds) {
        if (toRight) {
            m_nViewStart = s;
            m_nViewEnd = s + seconds;
            if (m_nViewEnd > kDaySeconds) {
                m_nViewEnd = kDaySeconds;
                m_nViewStart = kDaySeconds - seconds;
            }
        } else {
            m_nViewEnd = e;
            m_nViewStart = e - seconds;
            if (m_nViewStart < 0) {
                m_nViewStart = 0;
                m_nViewEnd = seconds;
            }
        }
    };
    // Example: at the whole day a drag from x 113 to 123 gives s 0, e 3000, span 3000, hence a
    // view of 0 to 3000 at 3000 / 288 = 10 seconds a pixel.
    if (span >= 2 * kPixels) {
        m_nViewStart = s;
        m_nViewEnd = e;
        m_nSecPerPixel = span / kPixels;
    } else if (span >= 3 * kPixels / 2) {
        m_nSecPerPixel = 2;
        widen(2 * kPixels);
    } else {
        m_nSecPerPixel = 1;
        widen(kPixels);
    }
    return true;
}

bool DayView::ZoomOut()
{
    if (IsWholeDay())
        return false;
    // Half the span goes on each side; what crosses one end of the day is moved to the other side,
    // capped at the day. Example: 0 to 3600 becomes -1800 to 5400, then 0 to 7200 at 25 seconds a
    // pixel.
    const int h = (m_nViewEnd - m_nViewStart) / 2;
    m_nViewStart -= h;
    m_nViewEnd += h;
    if (m_nViewStart < 0) {
        m_nViewEnd = std::min(m_nViewEnd - m_nViewStart, kDaySeconds);
        m_nViewStart = 0;
    } else if (m_nViewEnd > kDaySeconds) {
        m_nViewStart = std::max(m_nViewStart - (m_nViewEnd - kDaySeconds), 0);
        m_nViewEnd = kDaySeconds;
    }
    // At least 1, so XOf and TimeAt never divide or multiply by zero.
    m_nSecPerPixel = std::max((m_nViewEnd - m_nViewStart) / kPixels, 1);
    return true;
}

void DayView::Scroll(int direction)
{
    const int span = m_nViewEnd - m_nViewStart;
    if (direction > 0) {
        // Near an end the view stops at that end with its span kept.
        if (m_nViewEnd + m_nSecPerPixel > kDaySeconds) {
            m_nViewEnd = kDaySeconds;
            m_nViewStart = kDaySeconds - span;
        } else {
            m_nViewStart += m_nSecPerPixel;
            m_nViewEnd += m_nSecPerPixel;
        }
    } else {
        if (m_nViewStart - m_nSecPerPixel < 0) {
            m_nViewStart = 0;
            m_nViewEnd = span;
        } else {
            m_nViewStart -= m_nSecPerPixel;
            m_nViewEnd -= m_nSecPerPixel;
        }
    }
}

std::array<std::string, DayView::kAxisLabels> DayView::AxisLabels() const
{
    std::array<std::string, kAxisLabels> out;
    for (int k = 0; k < kAxisLabels; ++k) {
        // Every 72 pixels, a quarter of the bar: at the whole day 21600 seconds apart, so 0, 6, 12
        // and 18.
        const int t = m_nViewStart + 72 * k * m_nSecPerPixel;
        const int h = t / 3600, m = (t % 3600) / 60, s = t % 60;
        char text[32];
        if (m == 0 && s == 0)
            std::snprintf(text, sizeof text, "%d", h);
        else if (s == 0)
            std::snprintf(text, sizeof text, "%d:%d", h, m);
        else
            std::snprintf(text, sizeof text, "%d:%d:%d", h, m, s);
        out[std::size_t(k)] = text;
    }
    return out;
}

int DayView::HighlightLeft() const
{
    const int x = CursorX();
    // A chosen time before the view highlights the whole bar; one after it gives kBarRight,
    // nothing.
    if (x < kBarLeft)
        return kBarLeft;
    return std::min(x, kBarRight);
}

bool DayView::CursorVisible() const
{
    const int x = CursorX();
    return x >= kBarLeft && x < kBarRight;
}

void DayView::ClipToDay(const DvrDateTime& start, const DvrDateTime& end, int year, int month, int day, int* begin,
                        int* finish)
{
    // Only the date is compared; a start on another day reads 0 and an end 86399.
    const auto sameDay = [&](const DvrDateTime& t) { return t.year == year && t.month == month && t.day == day; };
    *begin = sameDay(start) ? 3600 * start.hour + 60 * start.minute + start.second : 0;
    *finish = sameDay(end) ? 3600 * end.hour + 60 * end.minute + end.second : kDaySeconds - 1;
}

bool DayView::PlaceBar(int channel, int kind, int begin, int end, Bar* out)
{
    if (channel < 0 || channel >= kChannels)
        return false;
    // A start before the view begins at the bar's left edge; otherwise XOf is used, clamped to the
    // left edge as well.
    int x1 = begin < m_nViewStart ? kBarLeft : XOf(begin);
    x1 = std::max(x1, kBarLeft);
    // m_nBarRightEdge is kBarRight unless a derived view sets a narrower bar area.
    int x2 = end > m_nViewEnd ? m_nBarRightEdge : XOf(end);
    x2 = std::min(x2, m_nBarRightEdge);
    // An empty extent still draws one pixel.
    if (x1 == x2)
        x2 = x1 + 1;
    int& last = m_nLastBarEnd[std::size_t(channel)];
    // Example: the row's last bar ended at 150 (exclusive) and this one starts at 151; column 150
    // would stay empty, so the bar starts at 150.
    if (last + 1 == x1)
        x1 -= 1;
    // The edge is remembered even for a bar that is then refused.
    last = x2;
    // Happens when the whole recording lies after the view: x1 lands past the right edge.
    if (x1 > x2)
        return false;
    *out = Bar{channel, kind, x1, x2};
    return true;
}
