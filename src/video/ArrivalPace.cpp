#include "video/ArrivalPace.h"

#include <algorithm>

std::int64_t ArrivalPace::MeanSince(std::uint64_t from, std::uint64_t n, int window) const
{
    if (from >= n)
        return 0;
    const std::uint64_t intervals = std::min<std::uint64_t>(n - from, std::uint64_t(window));
    return (m_at[n % kHistory] - m_at[(n - intervals) % kHistory]) / std::int64_t(intervals);
}

ArrivalPace::Arrival ArrivalPace::Note(TimePoint now, bool newStream)
{
    Arrival a;
    a.number = m_count.load(std::memory_order_relaxed) + 1;
    a.cadence = Cadence();
    m_at[a.number % kHistory] = now.time_since_epoch().count();
    if (a.number > 1 && !newStream)
        a.interval = Duration(m_at[a.number % kHistory] - m_at[(a.number - 1) % kHistory]);
    m_cadence.store(Judge(a.number, newStream), std::memory_order_relaxed);
    m_count.store(a.number, std::memory_order_release);
    return a;
}

std::int64_t ArrivalPace::Judge(std::uint64_t n, bool newStream)
{
    const std::int64_t cadence = m_cadence.load(std::memory_order_relaxed);
    if (n == 1 || newStream) {
        m_from = n;
        m_carried = cadence;
        m_gap = 0;
        m_stall = 0;
        return cadence;
    }
    // A gap is judged by the cadence before it (a stall must not make itself
    // look ordinary), and only once the stream has a cadence of its own.
    const std::int64_t interval = m_at[n % kHistory] - m_at[(n - 1) % kHistory];
    if (m_gap == 0) {
        if (cadence > 0 && n - m_from > std::uint64_t(kShortWindow) && interval >= kGapIntervals * cadence) {
            m_gap = n;
            m_gapCadence = cadence;
        }
    } else if (n - 1 > m_gap
               && interval >= kGapIntervals * std::max(m_gapCadence, MeanSince(m_gap, n - 1, kShortWindow))) {
        m_gap = n; // another gap before the first one's verdict: the stream goes on from this one
    }
    if (m_gap != 0) {
        // Meanwhile the cadence stands, unless half a window of arrivals
        // says the stream came slower (fewer are a network's jitter).
        const std::uint64_t since = n - m_gap;
        const std::int64_t after = MeanSince(m_gap, n, kShortWindow);
        if (since < std::uint64_t(kShortWindow))
            return since >= std::uint64_t(kShortWindow / 2) ? std::max(m_gapCadence, after) : m_gapCadence;
        if (4 * after >= 3 * m_gapCadence) {
            m_from = m_gap; // a silence: the stream goes on from the gap
            m_stall = 0;
        } else {
            m_stall = m_gap;
        }
        m_gap = 0;
    }
    if (n - m_from < std::uint64_t(kShortWindow))
        return m_carried > 0 ? std::max(m_carried, MeanSince(m_from, n, kShortWindow)) : 0;
    std::int64_t mean = MeanSince(m_from, n, kShortWindow);
    if (m_stall != 0 && n - m_stall < std::uint64_t(kLongWindow))
        mean = std::max(mean, MeanSince(m_from, n, kLongWindow));
    return mean;
}
