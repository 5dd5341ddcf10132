#pragma once
// When a live stream's pictures and sound blocks are due. Pictures come at the
// frame rate; sound, as a recorder sends it, at 8000 samples a second in
// 512-sample blocks whatever the frame rate. A picture and a sound block due
// within a little of each other go out together, in one frame; a block with no
// picture near it goes out in a frame of its own. Times are microseconds of
// any steady clock, so the schedule is tested without waiting.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <random>

namespace emu {

class MediaSchedule {
public:
    static constexpr std::int64_t kAudioPeriodUs = 512 * 1000000LL / 8000; // 64 ms

    MediaSchedule(int fps, bool audio, std::int64_t startUs)
        : m_videoPeriod(1000000 / std::max(1, fps)), m_audio(audio), m_nextVideo(startUs), m_nextAudio(startUs)
    {
    }

    struct Due {
        bool video = false;
        bool audio = false;
    };

    std::int64_t NextWakeUs() const
    {
        return m_audio ? std::min(m_nextVideo, m_nextAudio) : m_nextVideo;
    }

    // What is due at nowUs; the schedule moves past it.
    Due Take(std::int64_t nowUs)
    {
        // Far behind (a stalled machine): start afresh rather than burst.
        if (nowUs > m_nextVideo + 4 * m_videoPeriod)
            m_nextVideo = nowUs;
        if (nowUs > m_nextAudio + 4 * kAudioPeriodUs)
            m_nextAudio = nowUs;
        const std::int64_t slack = std::min(m_videoPeriod, kAudioPeriodUs) / 8;
        Due due;
        if (nowUs + slack >= m_nextVideo) {
            due.video = true;
            m_nextVideo += m_videoPeriod;
        }
        if (m_audio && nowUs + slack >= m_nextAudio) {
            due.audio = true;
            m_nextAudio += kAudioPeriodUs;
        }
        return due;
    }

    // When the next picture is due (microseconds of the schedule's clock).
    std::int64_t NextVideoUs() const { return m_nextVideo; }

private:
    const std::int64_t m_videoPeriod;
    const bool m_audio;
    std::int64_t m_nextVideo;
    std::int64_t m_nextAudio;
};

// When each of one channel's frames goes out over a network that delays
// them: its due time plus a random delay of 0 to the jitter, never before the
// frame ahead of it (one connection keeps a channel's frames in order). Only
// frames with a picture are delayed; a frame of sound alone goes at its time,
// or right after the frame ahead. Without jitter every frame goes when due.
class JitterQueue {
public:
    struct Item {
        std::int64_t sendUs = 0;
        bool video = false;
        bool audio = false;
    };

    JitterQueue(std::int64_t jitterUs, std::uint32_t seed)
        : m_jitterUs(std::max<std::int64_t>(0, jitterUs)), m_random(seed == 0 ? 1 : seed)
    {
    }

    void Push(std::int64_t dueUs, bool video, bool audio)
    {
        std::int64_t at = dueUs;
        if (video && m_jitterUs > 0)
            at += std::uniform_int_distribution<std::int64_t>(0, m_jitterUs)(m_random);
        at = std::max(at, m_lastUs);
        m_lastUs = at;
        m_items.push_back(Item{at, video, audio});
    }
    // When the next frame goes (the largest value when none waits).
    std::int64_t NextUs() const
    {
        return m_items.empty() ? std::numeric_limits<std::int64_t>::max() : m_items.front().sendUs;
    }
    bool Ready(std::int64_t nowUs) const { return !m_items.empty() && m_items.front().sendUs <= nowUs; }
    Item Pop()
    {
        const Item item = m_items.front();
        m_items.pop_front();
        return item;
    }
    // Frames not sent are dropped (the channel stopped streaming).
    void Clear() { m_items.clear(); }
    bool Empty() const { return m_items.empty(); }

private:
    std::int64_t m_jitterUs;
    std::minstd_rand m_random;
    std::int64_t m_lastUs = std::numeric_limits<std::int64_t>::min();
    std::deque<Item> m_items;
};

// What the live media thread reports for each picture time it sent, as
// nanoseconds of the machine's monotonic clock (the one std::chrono::
// steady_clock reads, the same in every process): when the pictures were due,
// when the thread set about sending them, and when the last byte was handed
// to the socket. start - due is the sender's own lateness (it did not get a
// CPU, or slept too long); end - start the time it took to send, which a
// client that does not read makes long.
struct MediaTick {
    std::int64_t dueNs = 0, startNs = 0, endNs = 0;
    std::uint32_t frames = 0; // pictures sent at this time (one per channel)
    std::uint32_t realTime = 0; // 1 when the thread runs real-time
    std::uint32_t channels = 0; // the channels whose pictures went (bit 0 channel 1)
};

} // namespace emu
