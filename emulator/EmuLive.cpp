// Live view: LIVE_REQ / LIVE_STOP / AUDIO_ONOFF_REQ, LIVE_CHANNEL_INFO (the
// channels asked for or all of them, with the video-loss mask), and the media
// thread that streams each requested channel's encoded clip with mu-law audio
// in LIVE_DATA fragments. Every client has its own channels, sound and media
// thread, sending through its own connection.
#include "RecorderEmulator.h"

#include "EmuMediaSchedule.h"
#include "EmuSession.h"
#include "EmuWire.h"
#include "TestVideo.h"
#include "platform/ThreadId.h"
#include "platform/ThreadSlice.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace emu {

void RecorderEmulator::RegisterLive()
{
    static const HandlerEntry kTable[] = {
        {kLiveReq, &RecorderEmulator::OnLiveReq},
        {kLiveStop, &RecorderEmulator::OnLiveStop},
        {kAudioOnOff, &RecorderEmulator::OnAudioOnOff},
    };
    AddHandlers(kTable);
}

void RecorderEmulator::SendChannelInfo(Session& s)
{
    const std::uint32_t all = (1u << m_config.channels) - 1u;
    const std::uint32_t loss = m_videoLoss.load() & all;
    const std::uint32_t named = m_config.liveAnswer == LiveAnswer::AllChannels ? all : s.streamMask.load() & all;
    const std::uint32_t sending = named & ~loss;
    std::uint8_t p[4];
    PutBe32(p, sending | (loss << 16));
    SendTo(s, kLiveChannelInfo, p, sizeof(p));
}

bool RecorderEmulator::OnLiveReq(Session& s, const ReceivedMessage& m)
{
    const std::uint32_t mask = m.PayloadSize() >= 4 ? GetBe32(m.Payload()) : 0;
    s.streamMask = mask & 0xFFFF & ((1u << m_config.channels) - 1u);
    // A key picture first after every request, and the rates from their start.
    s.liveRequestNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
    s.restartClips = true;
    SendChannelInfo(s);
    return true;
}

bool RecorderEmulator::OnLiveStop(Session& s, const ReceivedMessage&)
{
    s.streamMask = 0;
    SendTo(s, kLiveStopAck, nullptr, 0);
    return true;
}

bool RecorderEmulator::OnAudioOnOff(Session& s, const ReceivedMessage& m)
{
    s.audioOn = (m.words[0] & kAudioFlag) != 0;
    return true;
}

std::vector<std::uint8_t> RecorderEmulator::BuildLiveFrame(int channel, const std::vector<std::uint8_t>& video,
                                                           bool key, bool withAudio, std::uint32_t time,
                                                           std::uint16_t millis)
{
    return MakeFrame(channel, video, key, withAudio, time, millis, nullptr);
}

std::vector<std::uint8_t> RecorderEmulator::MakeFrame(int channel, const std::vector<std::uint8_t>& video, bool key,
                                                      bool withAudio, std::uint32_t time, std::uint16_t millis,
                                                      std::uint32_t* phase) const
{
    std::vector<std::uint8_t> f;
    MakeFrameInto(f, channel, video, key, withAudio, time, millis, phase);
    return f;
}

void RecorderEmulator::MakeFrameInto(std::vector<std::uint8_t>& f, int channel, const std::vector<std::uint8_t>& video,
                                     bool key, bool withAudio, std::uint32_t time, std::uint16_t millis,
                                     std::uint32_t* phase) const
{
    const std::size_t audioBytes = withAudio ? 2048 : 0;
    f.assign(40 + video.size() + audioBytes, 0);
    const unsigned sizeClass =
        m_config.sizeClass >= 0 ? unsigned(m_config.sizeClass) & 0xF : m_config.videoWidth >= 704 ? 1 : 0;
    const std::uint32_t ch = static_cast<std::uint32_t>(channel) & 0xF;
    PutLe32(f.data(), 0x1FF);
    PutLe32(f.data() + 8, ch | (ch << 4) | (sizeClass << 8) | (static_cast<std::uint32_t>(f.size()) << 12));
    PutLe32(f.data() + 12, time);
    PutLe32(f.data() + 16, 0);
    PutLe32(f.data() + 20, static_cast<std::uint32_t>(video.size()) | (static_cast<std::uint32_t>(audioBytes) << 20));
    PutLe32(f.data() + 24, (withAudio ? (1u << ch) : 0u) | (static_cast<std::uint32_t>(millis) << 16));
    PutLe32(f.data() + 28, (key ? 1u : 0u) | (1u << 17));
    if (!video.empty()) // a frame of sound alone has no picture bytes
        std::memcpy(f.data() + 40, video.data(), video.size());
    if (withAudio) {
        std::uint8_t block[512];
        std::uint32_t start = 0;
        MakeToneBlock(channel, phase ? phase : &start, block);
        for (int k = 0; k < 4; ++k)
            std::memcpy(f.data() + 40 + video.size() + static_cast<std::size_t>(3 - k) * 512, block, 512);
    }
}

bool RecorderEmulator::SendLiveFrame(const std::vector<std::uint8_t>& frame, std::uint32_t time)
{
    auto session = Current();
    return session && SendLiveFrameTo(*session, frame, time);
}

bool RecorderEmulator::SendLiveFrameTo(Session& s, const std::vector<std::uint8_t>& frame, std::uint32_t time)
{
    std::vector<std::uint8_t> wire;
    return SendLiveFrameTo(s, frame, time, wire);
}

bool RecorderEmulator::SendLiveFrameTo(Session& s, const std::vector<std::uint8_t>& frame, std::uint32_t time,
                                       std::vector<std::uint8_t>& wire)
{
    // Every fragment's message, one after the other, sent at once: a frame
    // costs the sender one copy and one send rather than one of each per
    // fragment.
    const std::size_t step = static_cast<std::size_t>(std::max(1, m_config.fragmentSize));
    const std::size_t fragments = std::max<std::size_t>(1, (frame.size() + step - 1) / step);
    wire.resize(frame.size() + 16 * fragments);
    const std::uint32_t word0 = (static_cast<std::uint32_t>(kLiveData & 0x1FF) << 7) | (s.audioOn.load() ? kAudioFlag : 0u);
    std::uint8_t* out = wire.data();
    for (std::size_t off = 0, i = 0; i < fragments; ++i, off += step) {
        const std::size_t n = std::min(step, frame.size() - off);
        const bool last = i + 1 == fragments;
        PutBe32(out, word0);
        PutBe32(out + 4, static_cast<std::uint32_t>(n & 0xFFFF) | (last ? kLastFragment : 0u));
        PutBe32(out + 8, 0);
        PutBe32(out + 12, time);
        if (n > 0)
            std::memcpy(out + 16, frame.data() + off, n);
        out += 16 + n;
    }
    std::lock_guard<std::mutex> lock(s.sendLock);
    if (s.closed.load() && !s.socket.IsValid())
        return false;
    if (s.stalled.load())
        return true; // a silent recorder: taken and never sent
    return s.socket.SendAll(wire.data(), wire.size(), 5000);
}

namespace {

std::int64_t SteadyNs(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// Asks for the lowest real-time priority for the calling thread; false when
// the system refuses (an ordinary user, a container without the right).
bool AskRealTime()
{
    sched_param p{};
    p.sched_priority = 1;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0;
}

} // namespace

std::vector<int> RecorderEmulator::LiveRatesOf(int channel) const
{
    std::vector<int> rates{m_config.LiveFps(channel)};
    for (std::size_t i = 0; i < m_config.liveSteps.size(); ++i) {
        const int fps = m_config.StepFps(i, channel);
        if (std::find(rates.begin(), rates.end(), fps) == rates.end())
            rates.push_back(fps);
    }
    return rates;
}

void RecorderEmulator::MediaLoop(std::shared_ptr<Session> session)
{
    if (!m_config.media)
        return;
    platform::SetCurrentThreadName("emu-media");
    if (m_config.mediaSliceUs > 0)
        platform::SetCurrentThreadSlice(std::chrono::microseconds(m_config.mediaSliceUs));
    const int channels = m_config.channels;
    // Each channel's clip of every rate it sends at, at hand before the first
    // picture: a step of the rate never waits for an encoder.
    struct RateClip {
        int fps = 0;
        std::shared_ptr<const EncodedClip> clip;
    };
    std::vector<std::vector<RateClip>> rateClips(static_cast<std::size_t>(channels));
    for (int ch = 0; ch < channels; ++ch)
        for (int fps : LiveRatesOf(ch))
            rateClips[std::size_t(ch)].push_back(RateClip{
                fps, GetChannelClip(ch, m_config.videoWidth, m_config.videoHeight, fps, m_config.clipFrames,
                                    m_config.texture)});
    // The clip each channel sends from now (its first rate's, to begin with).
    std::vector<RateClip> clips;
    for (int ch = 0; ch < channels; ++ch)
        clips.push_back(rateClips[std::size_t(ch)].front());
    // Only now: the clips are encoded first, which takes a while.
    const bool realTime = m_config.mediaRealTime && AskRealTime();
    std::size_t position[16] = {};
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto sinceStart = [&] {
        return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    };
    // Kept from frame to frame: building and sending a frame allocates nothing.
    std::vector<std::uint8_t> frame, wire;
    // Each channel keeps its own time: its rate, and the frames due but not
    // yet sent (held back by the jitter).
    struct Pace {
        MediaSchedule schedule;
        JitterQueue sends;
        int burst = 0; // picture times still to send at once after a stall
    };
    std::vector<Pace> pace;
    pace.reserve(static_cast<std::size_t>(channels));
    for (int ch = 0; ch < channels; ++ch) {
        std::vector<MediaSchedule::RateStep> steps;
        for (std::size_t i = 0; i < m_config.liveSteps.size(); ++i)
            steps.push_back({m_config.liveSteps[i].atMs * 1000, m_config.StepFps(i, ch)});
        pace.push_back(Pace{MediaSchedule(m_config.LiveFps(ch), m_config.audio, 0, std::move(steps)),
                            JitterQueue(std::int64_t(m_config.liveJitterMs) * 1000, 0x9E3779B9u + unsigned(ch)), 0});
    }
    const auto stallEvery = std::chrono::milliseconds(std::max(1, m_config.mediaStallEveryMs));
    auto nextStall = start + stallEvery;
    while (!m_stop.load() && !session->closed.load()) {
        const bool bursting = std::any_of(pace.begin(), pace.end(), [](const Pace& p) { return p.burst > 0; });
        if (!bursting) {
            std::int64_t wake = std::numeric_limits<std::int64_t>::max();
            for (const Pace& p : pace)
                wake = std::min({wake, p.schedule.NextWakeUs(), p.sends.NextUs()});
            std::this_thread::sleep_until(start + std::chrono::microseconds(wake));
        }
        if (m_config.mediaStallMs > 0 && Clock::now() >= nextStall) {
            std::this_thread::sleep_for(std::chrono::milliseconds(m_config.mediaStallMs));
            for (Pace& p : pace)
                p.burst = m_config.mediaStallMs * p.schedule.Fps() / 1000;
            nextStall = Clock::now() + stallEvery;
        }
        const std::uint32_t mask = session->streamMask.load() & ~static_cast<std::uint32_t>(m_videoLoss.load())
                                   & ~static_cast<std::uint32_t>(m_quietMask.load());
        if (session->restartClips.exchange(false)) {
            std::fill(std::begin(position), std::end(position), 0);
            // The rates start again from the request, as a recorder restarts
            // its frame budget (a request older than the thread: from now).
            const std::int64_t requestUs = (session->liveRequestNs.load() - SteadyNs(start)) / 1000;
            for (Pace& p : pace)
                p.schedule.Restart(std::max<std::int64_t>(0, requestUs));
        }
        // What is due now goes into each channel's queue (a stall's burst:
        // one picture time a pass, as fast as the connection takes them).
        const std::int64_t now = sinceStart();
        for (int ch = 0; ch < channels; ++ch) {
            Pace& p = pace[std::size_t(ch)];
            MediaSchedule::Due due;
            std::int64_t dueUs = now; // when the frame was due: its lateness is the sender's
            if (p.burst > 0) {
                --p.burst;
                due.video = true;
            } else {
                dueUs = std::min(now, p.schedule.NextWakeUs());
                due = p.schedule.Take(now);
            }
            if (!(mask & (1u << ch)) || !clips[static_cast<std::size_t>(ch)].clip) {
                p.sends.Clear();
                continue;
            }
            if (due.video || due.audio)
                p.sends.Push(dueUs, due.video, due.audio, p.schedule.Fps());
        }
        // Then every frame whose time has come, channel by channel.
        MediaTick tick;
        tick.dueNs = std::numeric_limits<std::int64_t>::max();
        tick.startNs = SteadyNs(Clock::now());
        tick.realTime = realTime ? 1 : 0;
        const auto wall = std::chrono::system_clock::now().time_since_epoch();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wall).count();
        const std::uint32_t time = static_cast<std::uint32_t>(ms / 1000);
        const std::uint16_t millis = static_cast<std::uint16_t>(ms % 1000);
        const std::int64_t sendNow = sinceStart();
        for (int ch = 0; ch < channels; ++ch) {
            Pace& p = pace[std::size_t(ch)];
            while (p.sends.Ready(sendNow)) {
                const JitterQueue::Item item = p.sends.Pop();
                RateClip& current = clips[static_cast<std::size_t>(ch)];
                if (item.video && item.fps != current.fps) {
                    // A new rate: its clip from its key picture on, in the
                    // same stream (the client decodes on, as after a loop).
                    for (const RateClip& c : rateClips[std::size_t(ch)])
                        if (c.fps == item.fps)
                            current = c;
                    position[ch] = 0;
                }
                if (item.video && !current.clip)
                    continue; // a rate the encoder could not make: no picture
                if (item.video) {
                    const EncodedClip& clip = *current.clip;
                    const EncodedFrame& ef = clip.frames[position[ch] % clip.frames.size()];
                    position[ch] = (position[ch] + 1) % clip.frames.size();
                    MakeFrameInto(frame, ch, ef.bytes, ef.key, item.audio, time, millis, &session->tonePhase[ch]);
                } else {
                    MakeFrameInto(frame, ch, {}, false, true, time, millis, &session->tonePhase[ch]); // sound alone
                }
                if (!SendLiveFrameTo(*session, frame, time, wire))
                    return;
                if (item.video) {
                    ++m_framesSent[ch];
                    ++tick.frames;
                    tick.channels |= 1u << ch;
                    tick.dueNs = std::min(tick.dueNs, SteadyNs(start + std::chrono::microseconds(item.sendUs)));
                }
            }
        }
        if (tick.frames > 0 && m_config.scheduleFd >= 0) {
            tick.endNs = SteadyNs(Clock::now());
            // Never waits: a reader that falls behind loses ticks, not the schedule.
            [[maybe_unused]] const auto written = write(m_config.scheduleFd, &tick, sizeof tick);
        }
    }
}

void RecorderEmulator::SetVideoLoss(std::uint16_t mask)
{
    m_videoLoss = mask;
    for (const auto& session : LoggedIn())
        if (session->streamMask.load() != 0)
            SendChannelInfo(*session);
}

std::uint64_t RecorderEmulator::FramesSent(int channel) const
{
    return channel >= 0 && channel < 16 ? m_framesSent[channel].load() : 0;
}

} // namespace emu
