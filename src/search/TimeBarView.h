#pragma once
// The backup time bar as plain state: the day view shared with the search
// pages (view, zoom, scroll, axis labels, bars; DayView) and the two cursors
// that mark the stretch to back up, a start and an end cursor on the page's
// day, one of them active.
//
// The backup bar area is 288 pixels wide, x 113 to 400 (a bar that runs past
// the view ends at 401); the cursors may stand on 401, where 24:00:00 lies
// at the whole day. Cursor times are seconds of the day, 0 to 86400; the end
// never lies before the start (they may be equal). Every refused move leaves
// both cursors as they were.
//
// Threads: the UI thread of the page that owns it.
#include "net/SearchRecords.h"
#include "ui/DayView.h"

#include <string>

class TimeBarView : public DayView {
public:
    static constexpr int kAreaRight = 401; // exclusive
    enum Cursor { CURSOR_START = 0, CURSOR_END = 1 };

    TimeBarView() : DayView(kAreaRight) {}

    // A press point inside the bar area, and x held inside it (113 .. 400).
    static bool InArea(int x, int y) { return x >= kBarLeft && x < kAreaRight && y >= kBarTop && y <= kBarBottom; }
    static int ClampAreaX(int x);

    int StartTime() const { return m_nStart; }
    int EndTime() const { return m_nEnd; }
    int Active() const { return m_nActive; }
    void SetActive(int cursor) { m_nActive = cursor == CURSOR_END ? CURSOR_END : CURSOR_START; }
    int ActiveTime() const { return m_nActive == CURSOR_END ? m_nEnd : m_nStart; }

    // A click at x (held inside the area): the active cursor moves to the
    // time of that pixel. Refused when the start would pass the end or the
    // end would fall before the start.
    bool ClickCursor(int x);
    // A time from the time picker for the active cursor: refused when it is
    // the cursor's time already, or when it would pass the other cursor.
    bool PickCursorTime(int hour, int minute, int second);
    // The arrow keys: the active cursor moves one pixel's worth of seconds
    // (+1 later, -1 earlier); refused below 0, past 86400 or past the other cursor.
    bool StepActiveCursor(int direction);

    // Where the cursors stand; a cursor is drawn only inside 113 .. 401.
    int StartX() const { return XOf(m_nStart); }
    int EndX() const { return XOf(m_nEnd); }
    static bool CursorShown(int x) { return x >= kBarLeft && x <= kAreaRight; }
    // The highlighted stretch between the cursors, [left, right); empty when
    // right <= left.
    int HighlightLeft() const;
    int HighlightRight() const;

    // "%02d : %02d : %02d" of a time of the day (86400 reads 24 : 00 : 00).
    static std::string TimeText(int seconds);

    // The backup request of the stretch on the day (year, month 0-11, day
    // 0-30): the channels, kind bits 0x3F, the two cursor times of that day
    // as recorder times (24:00:00 is the next midnight).
    TimeRangeRequest Request(int year, int month, int day, std::uint32_t channelMask) const;

private:
    bool Move(int cursor, int t);

    int m_nStart = 0;
    int m_nEnd = kDaySeconds - 1;
    int m_nActive = CURSOR_START;
};
