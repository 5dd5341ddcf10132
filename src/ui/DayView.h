#pragma once
// The one-day time bar of the search pages as plain state: the part of the
// day shown (view start, view end, seconds per pixel), the chosen time of day
// (the cursor), the rules by which clicks, drags, the wheel, the arrow keys
// and the right button change them, and where a recording's bar goes. The
// pages (remote and local) only turn mouse and key events into these calls
// and paint what they say.
//
// The bar area is x 113 to 401 (288 pixels wide, its right edge 402) and y 70
// to 359; channel c (0 to 15) owns the row y 76 + 18c to 84 + 18c. Time t of
// the day maps to x = 113 + (t - viewStart) / secPerPixel, pixel x back to
// t = (x - 113) * secPerPixel + viewStart (integer division truncating toward
// zero), so the whole day is 288 pixels at 300 seconds a pixel.
//
// Invariants: 0 <= viewStart < viewEnd <= 86400, secPerPixel >= 1.
//
// Threads: the UI thread of the page that owns it.
#include "media/TimeHelpers.h"

#include <array>
#include <string>

class DayView {
public:
    static constexpr int kBarLeft = 113;
    static constexpr int kBarRight = 402;  // exclusive: the last column is 401
    static constexpr int kBarTop = 70;
    static constexpr int kBarBottom = 359; // inclusive
    static constexpr int kPixels = 288;
    static constexpr int kDaySeconds = 86400;
    static constexpr int kChannels = 16;
    static constexpr int kKinds = 6;        // bar bitmaps exist for the kinds 0 to 5
    static constexpr int kAxisLabels = 4;

    // One bar: channel row, the kind whose bitmap it is drawn with, and its
    // x extent [x1, x2) in the row y RowTop(c) to RowBottom(c).
    struct Bar {
        int channel = 0;
        int kind = 0;
        int x1 = 0, x2 = 0;
    };
    static int RowTop(int channel) { return 76 + 18 * channel; }
    static int RowBottom(int channel) { return 84 + 18 * channel; }

    int ViewStart() const { return m_nViewStart; }
    int ViewEnd() const { return m_nViewEnd; }
    int SecPerPixel() const { return m_nSecPerPixel; }
    bool IsWholeDay() const { return m_nViewStart == 0 && m_nViewEnd == kDaySeconds; }

    int Hour() const { return m_nHour; }
    int Minute() const { return m_nMinute; }
    int Second() const { return m_nSecond; }
    int TimeOfDay() const { return 3600 * m_nHour + 60 * m_nMinute + m_nSecond; }
    // Sets the chosen time from seconds of the day, kept within 0 .. 86400
    // (86400 reads 24:00:00).
    void SetTimeOfDay(int t);
    void SetTime(int hour, int minute, int second);

    static bool InBarArea(int x, int y) { return x >= kBarLeft && x < kBarRight && y >= kBarTop && y <= kBarBottom; }
    static int ClampX(int x);
    int TimeAt(int x) const { return (x - kBarLeft) * m_nSecPerPixel + m_nViewStart; }
    int XOf(int t) const { return kBarLeft + (t - m_nViewStart) / m_nSecPerPixel; }

    // A click at x: the chosen time becomes the time there.
    void ClickAt(int x);
    // The arrow keys: the chosen time moves one pixel's worth of seconds
    // (direction +1 later, -1 earlier), staying within 0 .. 86400. The view
    // does not follow.
    void StepCursor(int direction);
    // The end of a drag from pressX to releaseX: the view zooms into the
    // dragged stretch (at least 288 seconds at 1 second a pixel, or 576 at 2),
    // kept at the end where the drag began and inside the day. Returns whether
    // the view changed; a view of 288 seconds or less stays.
    bool ZoomIn(int pressX, int releaseX);
    // The right button: the view doubles around its centre, kept inside the
    // day. Returns whether it changed (not at the whole day).
    bool ZoomOut();
    // One wheel step (direction +1 later, -1 earlier): the view moves by one
    // pixel's worth of seconds, keeping its span; at an end of the day it
    // stops at that end.
    void Scroll(int direction);

    // The axis texts at x 113, 185, 257 and 329: "%d" hours on the hour,
    // "%d:%d" with minutes, else "%d:%d:%d".
    std::array<std::string, kAxisLabels> AxisLabels() const;

    // x of the chosen time (may lie outside the bar area).
    int CursorX() const { return XOf(TimeOfDay()); }
    // Where the rest of the day from the chosen time on begins: kBarLeft when
    // the chosen time is before the view, kBarRight (nothing) after it.
    int HighlightLeft() const;
    bool CursorVisible() const;

    // The seconds of the day a recording covers on the given day (year, month
    // 0-11, day 0-30): a start on another day reads 00:00:00, an end on
    // another day 23:59:59.
    static void ClipToDay(const DvrDateTime& start, const DvrDateTime& end, int year, int month, int day,
                          int* begin, int* finish);

    // Forgets the right edges of the bars placed so far.
    void ResetRowEdges() { m_nLastBarEnd.fill(0); }
    // Where the bar of channel c from `begin` to `end` (seconds of the day)
    // goes: clipped to the view, at least one pixel wide, and pulled back by
    // one pixel onto the last bar of its row when it would leave a one-pixel
    // gap, so touching recordings join. The row remembers the bar's right
    // edge. False when there is nothing to draw.
    bool PlaceBar(int channel, int kind, int begin, int end, Bar* out);

    DayView() = default;

protected:
    // A bar area whose bars end at `barRightEdge` (exclusive) instead of kBarRight.
    explicit DayView(int barRightEdge) : m_nBarRightEdge(barRightEdge) {}

private:
    int m_nBarRightEdge = kBarRight;
    int m_nViewStart = 0;
    int m_nViewEnd = kDaySeconds;
    int m_nSecPerPixel = 300;
    int m_nHour = 0, m_nMinute = 0, m_nSecond = 0;
    std::array<int, kChannels> m_nLastBarEnd{};
};
