/*
 * Finds silence by comparing each call's arrival counters with the previous call's, so the time of
 * each silence comes from the UI timer and not from the receive thread.
 */
#include "core/LiveQuietWatch.h"

LiveQuietWatch::Result LiveQuietWatch::Check(Clock::time_point now, const Input& in)
{
    if (!in.live) {
        Reset();
        return {};
    }
    // The first check after Reset, or after a new live answer, restarts the silence clock of every
    // expected channel.
    const bool restart = !m_bWatching || in.epoch != m_epoch;
    std::uint64_t total = 0;
    Result r;
    for (int c = 0; c < kChannels; ++c) {
        const auto i = static_cast<std::size_t>(c);
        const auto bit = static_cast<std::uint16_t>(1u << c);
        total += in.arrivals[i];
        const bool arrived = in.arrivals[i] != m_count[i];
        // Counts are stored for every channel, expected or not, so a later arrival is measured
        // against the latest value.
        m_count[i] = in.arrivals[i];
        if (!(in.expected & bit))
            continue;
        if (restart || arrived || !(m_expected & bit))
            m_since[i] = now;
        if (now - m_since[i] >= m_limit)
            r.quiet |= bit;
    }
    if (m_bWatching && total != m_total)
        m_bTold = false; // pictures came: the spell is over
    m_total = total;
    m_bWatching = true;
    m_epoch = in.epoch;
    m_expected = in.expected;
    // The operator is told only when all expected channels are quiet together: with expected
    // 0b101, quiet 0b101 tells, while quiet 0b001 does not.
    if (in.expected != 0 && r.quiet == in.expected && !m_bTold) {
        r.tellRecorder = true;
        m_bTold = true;
    }
    return r;
}

void LiveQuietWatch::Reset()
{
    m_bWatching = false;
    m_bTold = false;
    m_expected = 0;
}
