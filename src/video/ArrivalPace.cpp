#include "video/ArrivalPace.h"

#include <algorithm>

std::int64_t ArrivalPace::MeanInterval(std::uint64_t n, int window) const
{
    if (n < 1)
        return 0;
    const std::uint64_t intervals = std::min<std::uint64_t>(n - 1, std::uint64_t(window));
    if (intervals < std::uint64_t(kMinIntervals))
        return 0;
    const std::int64_t last = m_at[n % kHistory];
    const std::int64_t first = m_at[(n - intervals) % kHistory];
    return (last - first) / std::int64_t(intervals);
}

ArrivalPace::Arrival ArrivalPace::Note(TimePoint now)
{
    const std::uint64_t previous = m_count.load(std::memory_order_relaxed);
    const std::int64_t at = now.time_since_epoch().count();
    // Judged by the cadence before this arrival: a stall must not make itself
    // look ordinary.
    const std::int64_t cadence = m_cadence.load(std::memory_order_relaxed);
    Arrival a;
    a.number = previous + 1;
    if (cadence > 0) {
        a.afterGap = at - m_at[previous % kHistory] >= kGapIntervals * cadence;
        if (previous + 1 >= std::uint64_t(kBurstArrivals)) {
            const std::int64_t burstStart = m_at[(previous + 1 - (kBurstArrivals - 1)) % kHistory];
            a.inBurst = at - burstStart < cadence;
        }
    }
    m_at[a.number % kHistory] = at;
    m_cadence.store(std::max(MeanInterval(a.number, kShortWindow), MeanInterval(a.number, kLongWindow)),
                    std::memory_order_relaxed);
    m_count.store(a.number, std::memory_order_release);
    return a;
}
