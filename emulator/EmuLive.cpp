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
#include "platform/ThreadSlice.h"

#include <algorithm>
#include <cstring>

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
    s.restartClips = true; // a key picture first after every request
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
    const std::size_t audioBytes = withAudio ? 2048 : 0;
    std::vector<std::uint8_t> f(40 + video.size() + audioBytes, 0);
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
    return f;
}

bool RecorderEmulator::SendLiveFrame(const std::vector<std::uint8_t>& frame, std::uint32_t time)
{
    auto session = Current();
    return session && SendLiveFrameTo(*session, frame, time);
}

bool RecorderEmulator::SendLiveFrameTo(Session& s, const std::vector<std::uint8_t>& frame, std::uint32_t time)
{
    const std::size_t step = static_cast<std::size_t>(m_config.fragmentSize);
    for (std::size_t off = 0; off < frame.size(); off += step) {
        const std::size_t n = std::min(step, frame.size() - off);
        const bool last = off + n >= frame.size();
        if (!SendTo(s, kLiveData, frame.data() + off, n, last ? kLastFragment : 0, time))
            return false;
    }
    return true;
}

void RecorderEmulator::MediaLoop(std::shared_ptr<Session> session)
{
    if (!m_config.media)
        return;
    if (m_config.mediaSliceUs > 0)
        platform::SetCurrentThreadSlice(std::chrono::microseconds(m_config.mediaSliceUs));
    std::vector<std::shared_ptr<const EncodedClip>> clips;
    for (int ch = 0; ch < m_config.channels; ++ch)
        clips.push_back(GetChannelClip(ch, m_config.videoWidth, m_config.videoHeight, m_config.fps, m_config.clipFrames, m_config.texture));
    std::size_t position[16] = {};
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto sinceStart = [&] {
        return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    };
    MediaSchedule schedule(m_config.fps, m_config.audio, 0);
    while (!m_stop.load() && !session->closed.load()) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(schedule.NextWakeUs()));
        const MediaSchedule::Due due = schedule.Take(sinceStart());
        const std::uint32_t mask = session->streamMask.load() & ~static_cast<std::uint32_t>(m_videoLoss.load())
                                   & ~static_cast<std::uint32_t>(m_quietMask.load());
        if (session->restartClips.exchange(false))
            std::fill(std::begin(position), std::end(position), 0);
        if (mask == 0)
            continue;
        const auto wall = std::chrono::system_clock::now().time_since_epoch();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wall).count();
        const std::uint32_t time = static_cast<std::uint32_t>(ms / 1000);
        const std::uint16_t millis = static_cast<std::uint16_t>(ms % 1000);
        for (int ch = 0; ch < m_config.channels; ++ch) {
            if (!(mask & (1u << ch)) || !clips[static_cast<std::size_t>(ch)])
                continue;
            std::vector<std::uint8_t> frame;
            if (due.video) {
                const EncodedClip& clip = *clips[static_cast<std::size_t>(ch)];
                const EncodedFrame& ef = clip.frames[position[ch] % clip.frames.size()];
                position[ch] = (position[ch] + 1) % clip.frames.size();
                frame = MakeFrame(ch, ef.bytes, ef.key, due.audio, time, millis, &session->tonePhase[ch]);
            } else if (due.audio) {
                frame = MakeFrame(ch, {}, false, true, time, millis, &session->tonePhase[ch]); // sound alone
            } else {
                continue;
            }
            if (!SendLiveFrameTo(*session, frame, time))
                return;
            if (due.video)
                ++m_framesSent[ch];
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
