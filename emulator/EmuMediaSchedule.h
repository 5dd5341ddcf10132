#pragma once
// When a live stream's pictures and sound blocks are due. Pictures come at the
// frame rate; sound, as a recorder sends it, at 8000 samples a second in
// 512-sample blocks whatever the frame rate. A picture and a sound block due
// within a little of each other go out together, in one frame; a block with no
// picture near it goes out in a frame of its own. The frame rate may step
// while the stream runs. Times are microseconds of any steady clock, so the
// schedule is tested without waiting.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace emu {

class MediaSchedule {
public:
    static constexpr std::int64_t kAudioPeriodUs = 512 * 1000000LL / 8000; // 64 ms

    // A new frame rate, afterUs after the live start.
    struct RateStep {
        std::int64_t afterUs = 0;
        int fps = 1;
    };

    // The live start is at startUs; the steps, in time order, count from it.
    MediaSchedule(int fps, bool audio, std::int64_t startUs, std::vector<RateStep> steps = {})
        : m_firstFps(std::max(1, fps)), m_fps(m_firstFps), m_videoPeriod(PeriodUs(m_fps)), m_audio(audio),
          m_steps(std::move(steps)), m_liveStart(startUs), m_nextVideo(startUs), m_nextAudio(startUs)
    {
        for (RateStep& step : m_steps)
            step.fps = std::max(1, step.fps);
    }

    struct Due {
        bool video = false;
        bool audio = false;
    };

    std::int64_t NextWakeUs() const
    {
        const std::int64_t media = m_audio ? std::min(m_nextVideo, m_nextAudio) : m_nextVideo;
        return std::min(media, NextStepUs());
    }

    // The stream is asked for again at nowUs: the first rate again, and the
    // steps count from nowUs. Pictures at the first rate keep their pace; after
    // a step the first picture at the first rate is due at nowUs.
    void Restart(std::int64_t nowUs)
    {
        m_liveStart = nowUs;
        m_step = 0;
        SetRate(m_firstFps, nowUs);
    }

    // The rate of the pictures due now (that of the last picture Take gave).
    int Fps() const { return m_fps; }

    // What is due at nowUs; the schedule moves past it. A step of the rate
    // whose time has come applies first: a new rate's first picture is due at
    // the step's time, then one every period.
    Due Take(std::int64_t nowUs)
    {
        while (m_step < m_steps.size() && nowUs + SlackUs() >= NextStepUs()) {
            const std::int64_t at = NextStepUs();
            SetRate(m_steps[m_step++].fps, at);
        }
        // Far behind (a stalled machine): start afresh rather than burst.
        if (nowUs > m_nextVideo + 4 * m_videoPeriod)
            m_nextVideo = nowUs;
        if (nowUs > m_nextAudio + 4 * kAudioPeriodUs)
            m_nextAudio = nowUs;
        const std::int64_t slack = SlackUs();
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
    static std::int64_t PeriodUs(int fps) { return 1000000 / std::max(1, fps); }
    // How early a picture or block may go, to ride in one frame with the other.
    std::int64_t SlackUs() const { return std::min(m_videoPeriod, kAudioPeriodUs) / 8; }
    std::int64_t NextStepUs() const
    {
        return m_step < m_steps.size() ? m_liveStart + m_steps[m_step].afterUs
                                       : std::numeric_limits<std::int64_t>::max();
    }
    // A step to the rate in force changes nothing; another rate's pictures
    // start at atUs.
    void SetRate(int fps, std::int64_t atUs)
    {
        if (fps == m_fps)
            return;
        m_fps = fps;
        m_videoPeriod = PeriodUs(fps);
        m_nextVideo = atUs;
    }

    const int m_firstFps;
    int m_fps;
    std::int64_t m_videoPeriod;
    const bool m_audio;
    std::vector<RateStep> m_steps;
    std::size_t m_step = 0; // the next step
    std::int64_t m_liveStart;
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
        int fps = 0; // the rate the picture was due at (whose clip it comes from)
    };

    JitterQueue(std::int64_t jitterUs, std::uint32_t seed)
        : m_jitterUs(std::max<std::int64_t>(0, jitterUs)), m_random(seed == 0 ? 1 : seed)
    {
    }

    void Push(std::int64_t dueUs, bool video, bool audio, int fps = 0)
    {
        std::int64_t at = dueUs;
        if (video && m_jitterUs > 0)
            at += std::uniform_int_distribution<std::int64_t>(0, m_jitterUs)(m_random);
        at = std::max(at, m_lastUs);
        m_lastUs = at;
        m_items.push_back(Item{at, video, audio, fps});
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
