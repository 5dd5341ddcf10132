/*
 * Turns one day's recording-span records into time-bar bars, picking per channel which kind's
 * bitmap draws. It also builds the time bar's playback request from the view's cursor time.
 */
#include "search/SearchDaySpans.h"

#include "media/TimeHelpers.h"

int SpanKindForChannel(std::uint8_t kindBits, std::uint32_t spanMask, int channel)
{
    // The lowest set kind bit decides the kind. Kind bits 0b0110 give k = 1, drawn as 0 when
    // SpanDrawsAsKind0 holds for the channel. Kind bits 0 fall through to -1.
    for (int k = 0; k < DayView::kKinds; ++k) {
        if (!((kindBits >> k) & 1u))
            continue;
        if ((k == 1 || k == 2) && SpanDrawsAsKind0(spanMask, channel))
            return 0;
        return k;
    }
    return -1;
}

std::vector<DayView::Bar> LayoutDaySpans(DayView& view, const DaySpanRecord* records, int count,
                                         std::uint32_t channelMask, int year, int month, int day)
{
    std::vector<DayView::Bar> bars;
    // Row edges are reset before the null check, so even an empty layout starts afresh.
    view.ResetRowEdges();
    if (records == nullptr)
        return bars;
    for (int i = 0; i < count; ++i) {
        const DaySpanRecord& r = records[i];
        DvrDateTime s, e;
        GetTime_tToUsertime(std::int32_t(r.Start()), &s);
        GetTime_tToUsertime(std::int32_t(r.End()), &e);
        int begin = 0, end = 0;
        // Each span is clipped to the requested day, giving begin and end positions on the bar.
        DayView::ClipToDay(s, e, year, month, day, &begin, &end);
        const std::uint32_t mask = r.ChannelMask();
        for (int c = 0; c < DayView::kChannels; ++c) {
            // A channel is drawn only when its bit is set in both the record's mask and the
            // window's mask.
            if (!((mask & channelMask) >> c & 1u))
                continue;
            const int kind = SpanKindForChannel(r.Kind(), mask, c);
            DayView::Bar bar;
            // A kind of -1, or a bar that PlaceBar refuses, adds nothing.
            if (kind >= 0 && view.PlaceBar(c, kind, begin, end, &bar))
                bars.push_back(bar);
        }
    }
    return bars;
}

TimeRangeRequest TimeBarPlayRequest(const DayView& view, int year, int month, int day, std::uint32_t channelMask)
{
    DvrDateTime t{year, month, day, view.Hour(), view.Minute(), view.Second()};
    TimeRangeRequest r;
    r.channelMask = channelMask;
    r.kindBits = 0;
    r.start = UsertimeToTime_t(&t);
    r.end = 0;
    return r;
}
