#pragma once
// The pace of one live channel's pictures as they reach its decoder: how many
// have come and the cadence of the stream they are in now.
//
// A recorder sends each channel at the rate its frame budget gives it (two
// to thirty pictures a second), so no fixed span tells how many pictures a
// stretch of time holds: the display and the decoder judge "how far behind"
// by the channel's own cadence (see CDisplayDlg::kPaintBehindSpan).
//
// The cadence is the mean interval over the last kShortWindow arrivals of
// the stream. What else may come, and what it does to the cadence:
// - A new stream (NoteArrival's newStream: a new decoder, a live view asked
//   for anew, a playback sought): nothing before it counts. Until the new
//   stream has kShortWindow intervals of its own the cadence of the stream
//   before stands, or the new one's mean where that is slower (a stream is
//   never judged faster than it has shown itself to be).
// - A gap (an arrival kGapIntervals or more of the cadence after the one
//   before): a silence (the channel off the page, a paused playback, video
//   loss) or a stall (the recorder or the network held the pictures back and
//   delivers them at once). Until kShortWindow more have come, the cadence
//   stands (from half as many on it follows a slower stream: a stream that
//   turned slower comes after a gap). Then the pace of those arrivals
//   tells: at three quarters of the cadence or slower, the stream went on
//   after a silence, which then does not count (the stream restarts at the
//   gap); faster, a burst delivered what a stall held back. Another gap
//   before the verdict (by the cadence, or by the slower pace since) is
//   judged in its place.
// - A stall's burst: while the stall lies within the last kLongWindow
//   arrivals, the cadence is the slower of the short mean and the mean over
//   those arrivals. Over a window holding the stall and its burst the mean
//   is the stream's own interval, while the short window holds the burst
//   alone (a cadence of a millisecond or so, which would let a picture far
//   in the past count as recent).
// A stream that turns faster or slower is followed within kShortWindow
// pictures; one that turns slower after a gap within half as many, and a
// new stream that is slower than the one before at once. (A faster stream
// after a silence that nothing flagged as a new stream looks like a stall's
// burst: it is followed once the silence has left the long window. The
// safe way round: a stream judged slower than it is has fewer of its
// pictures counted as recent, never more.)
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

    // Enough that one picture a network held back and the next it did not
    // move the mean by little, few enough that a stream that changed its
    // rate is followed within a quarter to a half second at 15-30 a second.
    static constexpr int kShortWindow = 8;
    // Covers a stall and the burst of several seconds' pictures after it.
    static constexpr int kLongWindow = 128;
    // An arrival this many intervals or more after the one before came after
    // a gap: less is a late picture of a network's jitter.
    static constexpr int kGapIntervals = 3;

    struct Arrival {
        std::uint64_t number = 0; // from 1
        Duration interval{};      // since the arrival before (zero for a new stream's first)
        Duration cadence{};       // the stream's cadence before it (zero while not known)
    };
    // Notes an arrival at `now` (never earlier than the one before).
    // newStream: the first picture of a new stream.
    Arrival Note(TimePoint now, bool newStream = false);
    std::uint64_t Count() const { return m_count.load(std::memory_order_acquire); }
    // The stream's cadence as of the last arrival; zero while not known.
    Duration Cadence() const { return Duration(m_cadence.load(std::memory_order_relaxed)); }

private:
    // The mean interval from arrival `from` to arrival n, over at most
    // `window` intervals, in clock ticks (0 when from >= n).
    std::int64_t MeanSince(std::uint64_t from, std::uint64_t n, int window) const;
    // The cadence as of arrival n, its time noted.
    std::int64_t Judge(std::uint64_t n, bool newStream);

    static constexpr std::size_t kHistory = kLongWindow + 1;
    std::atomic<std::uint64_t> m_count{0};
    std::atomic<std::int64_t> m_cadence{0};
    // Written and read by the noting thread only: arrival times by number
    // (slot n % kHistory), in clock ticks; the arrival the stream's windows
    // start at and the cadence that stood when it started; a gap waiting for
    // its verdict and the cadence before it; the last stall's gap.
    std::array<std::int64_t, kHistory> m_at{};
    std::uint64_t m_from = 1;
    std::int64_t m_carried = 0;
    std::uint64_t m_gap = 0;
    std::int64_t m_gapCadence = 0;
    std::uint64_t m_stall = 0;
};
