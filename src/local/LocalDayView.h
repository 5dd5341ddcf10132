#pragma once
// The one-day time bar of the local day page as plain state: the part of the
// day shown (view start, view end, seconds per pixel), the chosen time of day,
// and the rules by which clicks, drags, the wheel, the arrow keys and the
// right button change them, plus where the bars, the cursor and the
// highlight go. The page only turns mouse and key events into these calls and
// paints what they say.
//
// The bar area is x 113 to 401 (288 pixels wide, its right edge 402) and y 70
// to 359; channel c (0 to 15) owns the row y 76 + 18c to 84 + 18c. Time t of
// the day maps to x = 113 + (t - viewStart) / secPerPixel, pixel x back to
// t = (x - 113) * secPerPixel + viewStart (integer division truncating toward
// zero), so the whole day is 288 pixels at 300 seconds a pixel.
//
// Invariants: 0 <= viewStart < viewEnd <= 86400, secPerPixel >= 1.
#include "local/LocalPlaylist.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class LocalDayView {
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
    // x extent [x1, x2) in the row y 76 + 18c to 84 + 18c.
    struct Bar {
        int channel = 0;
        int kind = 0;
        int x1 = 0, x2 = 0;
    };

    int ViewStart() const { return m_nViewStart; }
    int ViewEnd() const { return m_nViewEnd; }
    int SecPerPixel() const { return m_nSecPerPixel; }
    bool IsWholeDay() const { return m_nViewStart == 0 && m_nViewEnd == kDaySeconds; }

    int Hour() const { return m_nHour; }
    int Minute() const { return m_nMinute; }
    int Second() const { return m_nSecond; }
    int TimeOfDay() const { return 3600 * m_nHour + 60 * m_nMinute + m_nSecond; }
    // Sets the chosen time from seconds of the day (86400 reads 24:00:00).
    void SetTimeOfDay(int t);
    void SetTime(int hour, int minute, int second);

    static bool InBarArea(int x, int y) { return x >= kBarLeft && x < kBarRight && y >= kBarTop && y <= kBarBottom; }
    static int ClampX(int x);
    int TimeAt(int x) const { return (x - kBarLeft) * m_nSecPerPixel + m_nViewStart; }

    // A click at x: the chosen time becomes the time there.
    void ClickAt(int x);
    // The arrow keys: the chosen time moves one pixel's worth of seconds
    // (direction +1 later, -1 earlier), staying within 0 .. 86400. The view
    // does not follow.
    void StepTime(int direction);
    // The end of a drag from pressX to releaseX: the view zooms into the
    // dragged stretch (at least 288 seconds at 1 second a pixel, or 576 at 2).
    // Returns whether the view changed; a view of 288 seconds or less stays.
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
    int CursorX() const;
    // Where the highlight of the stretch from the chosen time on begins:
    // kBarLeft when the chosen time is before the view, kBarRight (nothing)
    // when it is after it.
    int HighlightLeft() const;
    bool CursorVisible() const;

    // The bars of a day's segments (day given by year, month 0-11 and day
    // 0-30): a segment that begins on an earlier day begins at 00:00:00, one
    // that ends on a later day ends at 23:59:59. Every channel of a node's
    // mask gets a bar, drawn with the node's kind, or with its alternate kind
    // where the channel's alternate-colour bit is set; kinds above 5 are drawn
    // as kind 0. A bar shorter than a pixel is one pixel wide; a bar that
    // begins one pixel after the last bar drawn in its row begins on that
    // bar's end instead, so the two touch (the row ends are kept from one
    // layout to the next, as they were drawn). Later nodes come later in the
    // list (they are drawn over earlier ones).
    std::vector<Bar> LayoutBars(const LocalDayNode* nodes, int year, int month, int day);
    // The kind whose bitmap draws channel c of node n.
    static int BarKind(const LocalDayNode& n, int channel);

private:
    void AddBar(std::vector<Bar>& out, int channel, int kind, int begin, int end);

    int m_nViewStart = 0;
    int m_nViewEnd = kDaySeconds;
    int m_nSecPerPixel = 300;
    int m_nHour = 0, m_nMinute = 0, m_nSecond = 0;
    std::array<int, kChannels> m_nLastBarEnd{};
};
