#pragma once
// The pace of one live channel's pictures as they reach its decoder: how many
// have come, the stream's own cadence, and whether a picture came after a gap
// or inside a burst by that cadence.
//
// A recorder sends each channel at the rate its frame budget gives it (two
// to thirty pictures a second), so no fixed span tells a slow stream from a
// stalled one: a gap is judged against the channel's own cadence. The
// cadence is the mean interval over the last arrivals, taken over a short and
// a long window and the slower of the two kept. A stalled recorder or network
// delivers what it held back at once, so over a window that holds the
// silence and its burst the mean stays the stream's rate; the long window
// covers a burst of several seconds' pictures, the short one follows a
// stream that turned slower within a few pictures. A stream that turned
// faster is judged by its old, slower cadence for a while: it is then seen
// as settled sooner, never later.
//
// Threads: one thread notes a channel's arrivals (the receive thread, or in
// turn the threads that feed it); any thread reads the count and the cadence.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>

class ArrivalPace {
public:
    using Duration = std::chrono::steady_clock::duration;
    using TimePoint = std::chrono::steady_clock::time_point;

    static constexpr int kShortWindow = 16;
    static constexpr int kLongWindow = 128;
    // Fewer intervals than this tell no cadence yet: enough that one picture
    // a network held back and the next it did not shorten the mean by little.
    static constexpr int kMinIntervals = 8;
    // An arrival this many intervals or more after the one before came after
    // a gap: the stream stalled (or turned slower), and what follows it may
    // be the rest of a burst.
    static constexpr int kGapIntervals = 3;
    // This many arrivals within one interval are a burst.
    static constexpr int kBurstArrivals = 4;

    struct Arrival {
        std::uint64_t number = 0; // from 1
        bool afterGap = false;
        bool inBurst = false;
    };

    // Notes an arrival at `now` (never earlier than the one before).
    Arrival Note(TimePoint now);
    std::uint64_t Count() const { return m_count.load(std::memory_order_acquire); }
    // The stream's cadence as of the last arrival; zero while not known.
    Duration Cadence() const { return Duration(m_cadence.load(std::memory_order_relaxed)); }

private:
    // The mean interval over the last `window` arrivals (fewer when fewer
    // came), as of arrival n, in clock ticks; 0 without kMinIntervals.
    std::int64_t MeanInterval(std::uint64_t n, int window) const;

    static constexpr std::size_t kHistory = kLongWindow + 1;
    std::atomic<std::uint64_t> m_count{0};
    std::atomic<std::int64_t> m_cadence{0};
    // Arrival times by number (slot n % kHistory), in clock ticks: written
    // and read by the noting thread only.
    std::array<std::int64_t, kHistory> m_at{};
};
