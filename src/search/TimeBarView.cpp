/*
 * Keeps the cursor rules of the backup time bar. Every cursor change, whether a click, a picked
 * time or an arrow step, goes through Move. Move checks the time against the day and the other
 * cursor, and a refused change leaves both cursors as they were. DayView supplies the conversions
 * between pixels and times (TimeAt, XOf, SecPerPixel). The highlight clips the cursor x to the bar
 * area, and Request turns the two seconds of the day into recorder times.
 */
#include "search/TimeBarView.h"

#include "media/TimeHelpers.h"

#include <algorithm>
#include <cstdio>

// kAreaRight is exclusive, so x is held to kBarLeft .. 400.
int TimeBarView::ClampAreaX(int x) { return std::clamp(x, int(kBarLeft), kAreaRight - 1); }

bool TimeBarView::Move(int cursor, int t)
{
    // The times decide, not the pixels: a pixel spans several seconds, and
    // the end must never come to lie before the start.
    if (t < 0 || t > kDaySeconds)
        return false;
    // Equal times pass both checks, so the start and end cursors may meet.
    if (cursor == CURSOR_START) {
        if (t > m_nEnd)
            return false;
        m_nStart = t;
    } else {
        if (t < m_nStart)
            return false;
        m_nEnd = t;
    }
    return true;
}

bool TimeBarView::ClickCursor(int x) { return Move(m_nActive, TimeAt(ClampAreaX(x))); }

bool TimeBarView::PickCursorTime(int hour, int minute, int second)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    const int t = 3600 * hour + 60 * minute + second;
    // Picking the time the cursor already has returns false, so no change is signalled.
    if (t == ActiveTime())
        return false;
    return Move(m_nActive, t);
}

bool TimeBarView::StepActiveCursor(int direction)
{
    // For example, at 300 seconds per pixel an end cursor at 86100 steps to 86400; the next step
    // would reach 86700 and is refused.
    const int step = direction > 0 ? SecPerPixel() : -SecPerPixel();
    return Move(m_nActive, ActiveTime() + step);
}

int TimeBarView::HighlightLeft() const { return std::max(StartX(), int(kBarLeft)); }

int TimeBarView::HighlightRight() const { return std::min(EndX(), kAreaRight); }

std::string TimeBarView::TimeText(int seconds)
{
    seconds = std::clamp(seconds, 0, int(kDaySeconds));
    char text[32];
    std::snprintf(text, sizeof text, "%02d : %02d : %02d", seconds / 3600, seconds % 3600 / 60, seconds % 60);
    return text;
}

TimeRangeRequest TimeBarView::Request(int year, int month, int day, std::uint32_t channelMask) const
{
    const auto at = [&](int t) {
        // 24:00:00 carries over into the next day's midnight.
        DvrDateTime d{year, month, day, t / 3600, t % 3600 / 60, t % 60};
        return UsertimeToTime_t(&d);
    };
    TimeRangeRequest r;
    r.channelMask = channelMask;
    r.kindBits = SPAN_KIND_ALL;
    r.start = at(m_nStart);
    r.end = at(m_nEnd);
    return r;
}
