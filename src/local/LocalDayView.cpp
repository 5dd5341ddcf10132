#include "local/LocalDayView.h"

#include "media/TimeHelpers.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::uint32_t kLastSplittable = 0x7FFFFFFFu; // later times do not split into fields

bool SameDay(const DvrDateTime& t, int year, int month, int day)
{
    return t.year == year && t.month == month && t.day == day;
}

} // namespace

void LocalDayView::SetTimeOfDay(int t)
{
    t = std::clamp(t, 0, kDaySeconds);
    m_nHour = t / 3600;
    m_nMinute = (t % 3600) / 60;
    m_nSecond = t % 60;
}

void LocalDayView::SetTime(int hour, int minute, int second)
{
    m_nHour = hour;
    m_nMinute = minute;
    m_nSecond = second;
}

int LocalDayView::ClampX(int x) { return std::clamp(x, kBarLeft, kBarRight - 1); }

void LocalDayView::ClickAt(int x) { SetTimeOfDay(TimeAt(ClampX(x))); }

void LocalDayView::StepTime(int direction)
{
    int t = TimeOfDay();
    if (direction > 0)
        t = std::min(t + m_nSecPerPixel, kDaySeconds);
    else
        t = std::max(t - m_nSecPerPixel, 0);
    SetTimeOfDay(t);
}

bool LocalDayView::ZoomIn(int pressX, int releaseX)
{
    if (m_nViewEnd - m_nViewStart <= kPixels)
        return false;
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

bool LocalDayView::ZoomOut()
{
    if (IsWholeDay())
        return false;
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
    m_nSecPerPixel = std::max((m_nViewEnd - m_nViewStart) / kPixels, 1);
    return true;
}

void LocalDayView::Scroll(int direction)
{
    const int span = m_nViewEnd - m_nViewStart;
    if (direction > 0) {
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

std::array<std::string, LocalDayView::kAxisLabels> LocalDayView::AxisLabels() const
{
    std::array<std::string, kAxisLabels> out;
    for (int k = 0; k < kAxisLabels; ++k) {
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

int LocalDayView::CursorX() const { return kBarLeft + (TimeOfDay() - m_nViewStart) / m_nSecPerPixel; }

int LocalDayView::HighlightLeft() const
{
    const int x = CursorX();
    if (x < kBarLeft)
        return kBarLeft;
    return std::min(x, kBarRight);
}

bool LocalDayView::CursorVisible() const
{
    const int x = CursorX();
    return x >= kBarLeft && x < kBarRight;
}

int LocalDayView::BarKind(const LocalDayNode& n, int channel)
{
    const bool alternate = channel >= 0 && channel < kChannels && (n.mask >> (16 + channel)) & 1u;
    const int kind = alternate ? n.altKind : n.kind;
    return kind < kKinds ? kind : 0;
}

void LocalDayView::AddBar(std::vector<Bar>& out, int channel, int kind, int begin, int end)
{
    int x1 = begin < m_nViewStart ? kBarLeft : kBarLeft + (begin - m_nViewStart) / m_nSecPerPixel;
    x1 = std::max(x1, kBarLeft);
    int x2 = end > m_nViewEnd ? kBarRight : kBarLeft + (end - m_nViewStart) / m_nSecPerPixel;
    x2 = std::min(x2, kBarRight);
    if (x1 == x2)
        x2 = x1 + 1;
    int& last = m_nLastBarEnd[std::size_t(channel)];
    if (last + 1 == x1)
        x1 -= 1;
    last = x2;
    if (x1 <= x2)
        out.push_back(Bar{channel, kind, x1, x2});
}

std::vector<LocalDayView::Bar> LocalDayView::LayoutBars(const LocalDayNode* nodes, int year, int month, int day)
{
    std::vector<Bar> bars;
    for (const LocalDayNode* n = nodes; n; n = n->next) {
        // Times from 2^31 seconds on cannot be split into fields.
        if (n->start > kLastSplittable || n->end > kLastSplittable)
            continue;
        DvrDateTime s, e;
        GetTime_tToUsertime(static_cast<std::int32_t>(n->start), &s);
        GetTime_tToUsertime(static_cast<std::int32_t>(n->end), &e);
        const int begin = SameDay(s, year, month, day) ? 3600 * s.hour + 60 * s.minute + s.second : 0;
        const int end = SameDay(e, year, month, day) ? 3600 * e.hour + 60 * e.minute + e.second : kDaySeconds - 1;
        for (int c = 0; c < kChannels; ++c)
            if ((n->mask >> c) & 1u)
                AddBar(bars, c, BarKind(*n, c), begin, end);
    }
    return bars;
}
