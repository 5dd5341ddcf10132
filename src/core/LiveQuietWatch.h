#pragma once
// Which live channels have sent no pictures for a while, and when the whole
// recorder has gone quiet though the connection is open. Pure logic: the main
// window feeds it from a timer of its UI thread with the connection's
// per-channel picture counts (which the receive thread bumps per picture,
// without a lock or a clock on that path), marks the quiet tiles and tells the
// operator once a quiet spell.
#include <array>
#include <chrono>
#include <cstdint>

class LiveQuietWatch {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kChannels = 16;

    explicit LiveQuietWatch(Clock::duration limit) : m_limit(limit) {}

    struct Input {
        bool live = false;          // live view runs on an open connection
        std::uint16_t expected = 0; // channels that should be sending pictures now
        std::uint32_t epoch = 0;    // changes whenever the recorder answers a live request
        std::array<std::uint32_t, kChannels> arrivals{}; // pictures received per channel (only grows)
    };
    struct Result {
        std::uint16_t quiet = 0;    // expected channels without a picture for the limit
        bool tellRecorder = false;  // every expected channel is quiet: tell the operator now
    };

    // A channel's silence counts from its last picture, or from when it
    // became expected or the recorder last answered a live request, whichever
    // is later. The recorder is told quiet once; a picture from any channel
    // ends the spell, so a later one is told again.
    Result Check(Clock::time_point now, const Input& in);
    // Live view ended: nothing is quiet and nothing has been told.
    void Reset();

private:
    Clock::duration m_limit;
    bool m_bWatching = false;
    std::uint32_t m_epoch = 0;
    std::uint16_t m_expected = 0;
    std::uint64_t m_total = 0; // all pictures received, to see any arrival
    bool m_bTold = false;
    std::array<std::uint32_t, kChannels> m_count{};
    std::array<Clock::time_point, kChannels> m_since{};
};
