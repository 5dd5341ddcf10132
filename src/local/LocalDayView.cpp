#include "local/LocalDayView.h"

#include "media/TimeHelpers.h"

namespace {

constexpr std::uint32_t kLastSplittable = 0x7FFFFFFFu; // later times do not split into fields

} // namespace

int LocalDayView::BarKind(const LocalDayNode& n, int channel)
{
    // Only motion and alarm bars take the alternate colour: that of kind 0.
    const bool alternate = channel >= 0 && channel < kChannels && (n.mask >> (16 + channel)) & 1u;
    if (alternate && (n.kind == 1 || n.kind == 2))
        return 0;
    return n.kind < kKinds ? n.kind : 0;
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
        int begin = 0, end = 0;
        ClipToDay(s, e, year, month, day, &begin, &end);
        for (int c = 0; c < kChannels; ++c) {
            Bar bar;
            if ((n->mask >> c) & 1u && PlaceBar(c, BarKind(*n, c), begin, end, &bar))
                bars.push_back(bar);
        }
    }
    return bars;
}
