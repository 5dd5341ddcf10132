#pragma once
// The one-day time bar of the local day page: the shared time-bar state
// (DayView: the part of the day shown, the chosen time, zoom, scroll, the
// cursor and the highlight) and the bars of a day's downloaded segments.
#include "local/LocalPlaylist.h"
#include "ui/DayView.h"

#include <vector>

class LocalDayView : public DayView {
public:
    // The arrow keys (the page's word for DayView::StepCursor).
    void StepTime(int direction) { StepCursor(direction); }

    // The bars of a day's segments (day given by year, month 0-11 and day
    // 0-30): a segment that begins on an earlier day begins at 00:00:00, one
    // that ends on a later day ends at 23:59:59. Every channel of a node's
    // mask gets a bar, drawn with the node's kind; a motion or alarm node
    // (kind 1 or 2) draws the channels whose alternate-colour bit is set with
    // kind 0, and kinds above 5 are drawn as kind 0. A bar shorter than a
    // pixel is one pixel wide; a bar that begins one pixel after the last bar
    // drawn in its row begins on that bar's end instead, so the two touch (the
    // row ends are kept from one layout to the next, as they were drawn).
    // Later nodes come later in the list (they are drawn over earlier ones).
    std::vector<Bar> LayoutBars(const LocalDayNode* nodes, int year, int month, int day);
    // The kind whose bitmap draws channel c of node n.
    static int BarKind(const LocalDayNode& n, int channel);
};
