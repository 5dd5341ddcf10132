#pragma once
// The recording spans of one day on the remote time bar: which kind's bitmap
// draws a channel of a span, where its bars go, and the playback request of
// the chosen time.
//
// Threads: the UI thread of the remote search window.
#include "net/SearchRecords.h"
#include "ui/DayView.h"

#include <cstdint>
#include <vector>

// The kind drawn for channel c (0-15) of a span: the lowest of the kind bits
// 0 to 5, where alarm and motion (kinds 1 and 2) draw as kind 0 when bit 16 + c
// of the span's mask is set. -1: no kind bit, no bar.
int SpanKindForChannel(std::uint8_t kindBits, std::uint32_t spanMask, int channel);

// The bars of the day (year, month 0-11, day 0-30) for the channels of
// `channelMask`, in the order of the records (later ones drawn over earlier
// ones). A span that begins on another day begins at 00:00:00, one that ends
// on another day ends at 23:59:59. The rows' right edges start afresh with
// every layout, so a repaint draws the same bars as the first paint.
std::vector<DayView::Bar> LayoutDaySpans(DayView& view, const DaySpanRecord* records, int count,
                                         std::uint32_t channelMask, int year, int month, int day);

// The playback request of the time bar: the chosen channels from the chosen
// time of the day on, kind bits 0, open end.
TimeRangeRequest TimeBarPlayRequest(const DayView& view, int year, int month, int day, std::uint32_t channelMask);
