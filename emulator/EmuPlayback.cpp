// Remote playback of the archive: PLAY_ON_REQ plays the recordings of its
// channels from the second it names (PLAY_ON_NACK 83 when nothing is recorded
// from there on), PLAY_ON_ACK and PLAY_CHANNEL_INFO, then PLAY_DATA frames on
// a thread of the playback, each a 192-byte record header (with the camera's
// title when the channel has one) and the frame (frame header, the channel's
// test clip, mu-law audio); every fragment's header carries the speed code in
// bits 16 to 21 of its word 1.
//
// Each client has a playback of its own, streamed through its connection.
// The stream sends only what the client's PLAY_CREDIT granted (additive; a
// stream out of credit asks once with PLAY_CREDIT_REQ and waits) and only for
// the channels of the request that PLAY_CHANNELS and PLAY_VIEW_CH leave.
// The recordings' pictures are fixed, as a recorder's disk holds them: every
// recorded second of a channel is one group of pictures, the test clip from
// its key picture on, so a picture is the same whenever it is played and
// follows the one before it.
// The recorder's choices where the client does not say:
// - forward plays every frame of the archive's grid, in time order, starting
//   with a key picture per channel; speed code 11 (normal);
// - frames go out at the pace of their speed, up to a second ahead (the
//   client paces them exactly), so a command takes effect soon;
// - a bare PLAY_FORWARD while streaming forward steps the speed up to code
//   16, a bare PLAY_REVERSE while streaming in reverse steps it down to 4;
//   reverse starts at code 8, and in reverse and forward from code 13 on only
//   one key picture a second per channel is sent;
// - PLAY_FORWARD / PLAY_REVERSE with a position restart there at normal speed
//   (forward from that second, reverse before it);
// - PLAY_HALT stops the stream and drops the credit left, as does a restart
//   at a position: what follows is sent against the client's new grants, so
//   positioning after a pause goes picture by picture;
// - PLAY_STEP_FORWARD sends the picture after the last one sent,
//   PLAY_STEP_BACK the key picture before it (the start of its group, or of
//   the group before); speed code 10. A stepped picture is sent whole (as a
//   key picture), so it shows whatever the client decoded before it: after a
//   pause the client waits for a key picture;
// - the end of the recordings in the direction of play sends PLAY_ON_DONE and
//   halts; RPLAY_STOP ends the playback and is acknowledged (PLAY_OFF_ACK).
#include "RecorderEmulator.h"

#include "EmuSession.h"
#include "EmuWire.h"
#include "TestVideo.h"

#include <algorithm>
#include <cstring>

namespace emu {

namespace {

constexpr std::size_t kRecordHeaderSize = 192;
constexpr std::size_t kStandInVideo = 100; // without media: bytes that stand in for a picture
constexpr std::uint32_t kNoDataReason = 83;
constexpr int kCodeReverseSlowest = 8, kCodeReverseFastest = 4;
constexpr int kCodeStep = 10;
constexpr int kCodeNormal = 11, kCodeForwardFastest = 16, kCodeKeysOnly = 13;
constexpr std::uint32_t kCreditCap = 1u << 20; // a grant beyond this is taken as this
constexpr std::size_t kPlayedKept = 20000;
constexpr int kAudioBlockMs = 256; // one 2048-byte mu-law block of a frame: four 512-sample blocks
constexpr int kSearchSeconds = 200000; // bound of the walk to the next recorded second
// The stream runs this far (wall-clock milliseconds) ahead of its speed.
constexpr int kPaceLeadMs = 1000;

// Media milliseconds per wall-clock millisecond at a speed code (the client's
// pacing: 1, 2, 4, 16, 64 and 256 times as fast either way).
std::uint64_t PaceFactor(int code)
{
    static constexpr std::uint64_t kFactor[7] = {1, 1, 2, 4, 16, 64, 256};
    const int speed = code >= 4 && code <= 9 ? 10 - code : code >= 11 && code <= 16 ? code - 10 : 1;
    return kFactor[speed];
}

// A frame's place in the stream: time first, then channel; -1 before every channel.
std::int64_t Order(std::uint64_t ms, int channel) { return std::int64_t(ms) * 17 + (channel + 1); }

} // namespace

struct RecorderEmulator::PlayFrame {
    int channel = 0;
    std::uint32_t time = 0;
    std::uint16_t millis = 0;
    int picture = 0; // its place in its second's group of pictures: 0 the key picture
    std::uint64_t Ms() const { return std::uint64_t(time) * 1000u + millis; }
};

struct RecorderEmulator::PlaybackState {
    std::mutex lock;
    std::condition_variable changed;
    std::thread thread;
    std::shared_ptr<Session> session;
    bool quit = false;

    bool active = false;
    bool streaming = false;
    int direction = 1;  // +1 forward, -1 reverse
    int speedCode = kCodeNormal;
    int step = 0;       // a single frame asked for: +1 forward, -1 back
    std::uint32_t requestMask = 0;
    std::uint32_t channelMask = 0xFFFF;
    std::uint32_t viewMask = 0xFFFF;
    std::int64_t cursor = 0; // Order of the last frame sent (or of the restart point)
    std::int64_t audioBlock[16] = {};

    std::int64_t credit = 0;
    bool creditAsked = false;
    // Pacing: the wall-clock time and media time of the first frame since the
    // stream last changed; every change of the stream raises the generation.
    bool paceValid = false;
    std::chrono::steady_clock::time_point paceStart;
    std::uint64_t paceMs = 0;
    std::uint64_t generation = 0;
    PlaybackCounts counts;
    std::vector<PlayedFrame> played;

    // The frames of one second (SecondFrames).
    bool cacheValid = false;
    std::uint32_t cacheSecond = 0, cacheMask = 0;
    bool cacheKeys = false;
    std::vector<PlayFrame> cache;

    void Restart(std::uint32_t second, int dir, int code)
    {
        direction = dir;
        speedCode = code;
        streaming = true;
        step = 0;
        credit = 0;
        cursor = Order(std::uint64_t(second) * 1000u, -1);
        Changed();
    }
    // The stream changed: pacing starts anew, a frame chosen before is chosen again.
    void Changed()
    {
        ++generation;
        paceValid = false;
    }
    std::uint32_t Mask(int channels) const
    {
        return requestMask & channelMask & viewMask & ((1u << channels) - 1u);
    }
};

std::shared_ptr<RecorderEmulator::PlaybackState> RecorderEmulator::NewPlaybackState()
{
    return std::make_shared<PlaybackState>();
}

std::shared_ptr<RecorderEmulator::PlaybackState> RecorderEmulator::LastPlayback() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lastPlay;
}

void RecorderEmulator::RegisterPlayback()
{
    m_lastPlay = NewPlaybackState();
    static const HandlerEntry kTable[] = {
        {kPlayOnReq, &RecorderEmulator::OnPlayOn},
        {kRplayStop, &RecorderEmulator::OnPlayStop},
        {kPlayStepBack, &RecorderEmulator::OnPlayControl},
        {kPlayReverse, &RecorderEmulator::OnPlayControl},
        {kPlayForward, &RecorderEmulator::OnPlayControl},
        {kPlayHalt, &RecorderEmulator::OnPlayControl},
        {kPlayStepForward, &RecorderEmulator::OnPlayControl},
        {kPlayCredit, &RecorderEmulator::OnPlayControl},
        {kPlayChannels, &RecorderEmulator::OnPlayControl},
        {kPlayViewCh, &RecorderEmulator::OnPlayControl},
    };
    AddHandlers(kTable);
}

// ---------------------------------------------------------------------------
// Requests

bool RecorderEmulator::OnPlayOn(Session& s, const ReceivedMessage& m)
{
    EndPlayback(s);
    std::uint32_t mask = 0, start = 0;
    if (m.PayloadSize() >= 24) {
        mask = GetBe32(m.Payload());
        start = GetBe32(m.Payload() + 16);
    }
    mask &= (1u << m_config.channels) - 1u;
    if (mask == 0 || m_archive->Spans(mask, start, 0).empty() || start >= m_archive->Now()) {
        std::uint8_t reason[4];
        PutBe32(reason, kNoDataReason);
        SendTo(s, kPlayOnNack, reason, sizeof reason);
        return true;
    }
    std::shared_ptr<Session> session = s.shared_from_this();
    SendTo(s, kPlayOnAck, nullptr, 0);
    std::uint8_t channels[4];
    PutBe32(channels, mask);
    SendTo(s, kPlayChannelInfo, channels, sizeof channels);

    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lastPlay = s.play;
    }
    PlaybackState& p = *s.play;
    std::lock_guard<std::mutex> lock(p.lock);
    p.quit = false;
    p.session = session;
    p.active = true;
    p.requestMask = mask;
    p.channelMask = p.viewMask = 0xFFFF;
    p.Restart(start, 1, kCodeNormal);
    p.creditAsked = false;
    p.counts = PlaybackCounts();
    p.played.clear();
    p.cacheValid = false;
    p.thread = std::thread([this, session] { PlaybackLoop(session); });
    return true;
}

bool RecorderEmulator::OnPlayControl(Session& s, const ReceivedMessage& m)
{
    PlaybackState& p = *s.play;
    const bool hasWord = m.PayloadSize() >= 4;
    const std::uint32_t word = hasWord ? GetBe32(m.Payload()) : 0;
    std::lock_guard<std::mutex> lock(p.lock);
    switch (m.Id()) {
    case kPlayCredit:
        if (hasWord) {
            const std::uint32_t n = std::min(word, kCreditCap);
            p.credit += n;
            p.counts.creditGranted += n;
            p.creditAsked = false;
        }
        break;
    case kPlayChannels:
        if (hasWord)
            p.channelMask = word;
        break;
    case kPlayViewCh:
        if (hasWord)
            p.viewMask = word;
        break;
    case kPlayHalt:
        p.streaming = false;
        p.step = 0;
        p.credit = 0;
        break;
    case kPlayStepForward:
    case kPlayStepBack:
        p.streaming = false;
        p.step = m.Id() == kPlayStepForward ? 1 : -1;
        break;
    case kPlayForward:
    case kPlayReverse: {
        const int dir = m.Id() == kPlayForward ? 1 : -1;
        if (m.PayloadSize() >= 24) {
            // A position: the stream restarts at that second.
            p.channelMask = GetBe32(m.Payload());
            p.Restart(GetBe32(m.Payload() + 16), dir, dir > 0 ? kCodeNormal : kCodeReverseSlowest);
        } else if (p.streaming && p.direction == dir) {
            p.speedCode = dir > 0 ? std::min(p.speedCode + 1, kCodeForwardFastest)
                                  : std::max(p.speedCode - 1, kCodeReverseFastest);
        } else {
            p.direction = dir;
            p.speedCode = dir > 0 ? kCodeNormal : kCodeReverseSlowest;
            p.streaming = true;
            p.step = 0;
        }
        break;
    }
    default:
        break;
    }
    if (m.Id() != kPlayCredit)
        p.Changed();
    p.changed.notify_all();
    return true;
}

bool RecorderEmulator::OnPlayStop(Session& s, const ReceivedMessage&)
{
    EndPlayback(s);
    SendTo(s, kPlayOffAck, nullptr, 0);
    return true;
}

void RecorderEmulator::EndPlayback(Session& s)
{
    PlaybackState& p = *s.play;
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(p.lock);
        p.quit = true;
        p.active = false;
        p.streaming = false;
        p.step = 0;
        p.counts.active = false;
        thread = std::move(p.thread);
        p.changed.notify_all();
    }
    if (thread.joinable())
        thread.join();
    std::lock_guard<std::mutex> lock(p.lock);
    p.session.reset();
}

void RecorderEmulator::FailPlayback(std::uint32_t reason)
{
    const std::shared_ptr<PlaybackState> play = LastPlayback();
    std::shared_ptr<Session> session;
    {
        std::lock_guard<std::mutex> lock(play->lock);
        session = play->session;
    }
    if (session)
        EndPlayback(*session);
    else
        session = Current();
    if (!session)
        return;
    std::uint8_t payload[4];
    PutBe32(payload, reason);
    SendTo(*session, kPlayOnFail, payload, sizeof payload);
}

bool RecorderEmulator::RequestPlayCredit()
{
    const std::shared_ptr<PlaybackState> play = LastPlayback();
    std::shared_ptr<Session> session;
    {
        std::lock_guard<std::mutex> lock(play->lock);
        session = play->session;
    }
    if (!session)
        session = Current();
    const std::uint8_t payload[4] = {0, 0, 0, 1};
    return session && SendTo(*session, kPlayCreditReq, payload, sizeof payload);
}

RecorderEmulator::PlaybackCounts RecorderEmulator::Playback() const
{
    const std::shared_ptr<PlaybackState> play = LastPlayback();
    std::lock_guard<std::mutex> lock(play->lock);
    PlaybackCounts c = play->counts;
    c.active = play->active;
    c.streaming = play->streaming;
    c.speedCode = play->speedCode;
    return c;
}

std::vector<RecorderEmulator::PlayedFrame> RecorderEmulator::PlayedFrames() const
{
    const std::shared_ptr<PlaybackState> play = LastPlayback();
    std::lock_guard<std::mutex> lock(play->lock);
    return play->played;
}

bool RecorderEmulator::WaitForPlayedFrames(std::uint64_t count, std::chrono::milliseconds timeout) const
{
    const std::shared_ptr<PlaybackState> play = LastPlayback();
    std::unique_lock<std::mutex> lock(play->lock);
    return play->changed.wait_for(lock, timeout, [&] { return play->counts.framesSent >= count; });
}

// ---------------------------------------------------------------------------
// The frames of the archive in the order of play

const std::vector<RecorderEmulator::PlayFrame>& RecorderEmulator::SecondFrames(PlaybackState& p,
                                                                               std::uint32_t second,
                                                                               std::uint32_t mask,
                                                                               bool keysOnly) const
{
    if (p.cacheValid && p.cacheSecond == second && p.cacheMask == mask && p.cacheKeys == keysOnly)
        return p.cache;
    p.cache.clear();
    const int fps = std::clamp(m_config.fps, 1, 1000);
    const int stepMs = 1000 / fps;
    const int groupLength = std::max(m_config.clipFrames, 1);
    for (int ch = 0; ch < m_config.channels; ++ch) {
        if (!((mask >> ch) & 1u))
            continue;
        for (const ArchiveFrame& a : m_archive->Frames(ch, second, second + 1, fps, std::size_t(fps))) {
            const int picture = a.millis / stepMs;
            if (!keysOnly || picture % groupLength == 0)
                p.cache.push_back({ch, a.time, a.millis, picture});
        }
    }
    std::sort(p.cache.begin(), p.cache.end(),
              [](const PlayFrame& a, const PlayFrame& b) { return Order(a.Ms(), a.channel) < Order(b.Ms(), b.channel); });
    p.cacheValid = true;
    p.cacheSecond = second;
    p.cacheMask = mask;
    p.cacheKeys = keysOnly;
    return p.cache;
}

bool RecorderEmulator::NextPlayFrame(PlaybackState& p, int direction, bool keysOnly, PlayFrame* out) const
{
    const std::uint32_t mask = p.Mask(m_config.channels);
    const Archive& archive = *m_archive;
    if (mask == 0 || archive.IsEmpty())
        return false;
    std::int64_t second = p.cursor / 17 / 1000;
    for (int walked = 0; walked < kSearchSeconds; ++walked) {
        if (second < 0 || second >= std::int64_t(archive.Now()))
            return false;
        const std::vector<PlayFrame>& frames = SecondFrames(p, std::uint32_t(second), mask, keysOnly);
        if (direction > 0) {
            for (const PlayFrame& f : frames)
                if (Order(f.Ms(), f.channel) > p.cursor) {
                    *out = f;
                    return true;
                }
            ++second;
            // Over a gap at once: to the next second any channel recorded.
            const std::vector<ArchiveSpan> later = archive.Spans(mask, std::uint32_t(second), 0);
            if (later.empty())
                return false;
            second = std::max<std::int64_t>(second, later.front().start);
        } else {
            for (auto it = frames.rbegin(); it != frames.rend(); ++it)
                if (Order(it->Ms(), it->channel) < p.cursor) {
                    *out = *it;
                    return true;
                }
            if (second == 0)
                return false;
            const std::vector<ArchiveSpan> earlier = archive.Spans(mask, 0, std::uint32_t(second));
            if (earlier.empty())
                return false;
            std::uint32_t lastEnd = 0;
            for (const ArchiveSpan& s : earlier)
                lastEnd = std::max(lastEnd, s.end);
            second = std::min<std::int64_t>(second - 1, std::int64_t(lastEnd) - 1);
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// The stream

void RecorderEmulator::PlaybackLoop(std::shared_ptr<Session> session)
{
    PlaybackState& p = *session->play;
    const int groupLength = std::max(m_config.clipFrames, 1);
    std::uint32_t tonePhase[16] = {};
    std::shared_ptr<const EncodedClip> clips[16], stills[16];
    if (m_config.media)
        for (int ch = 0; ch < m_config.channels; ++ch)
            clips[ch] = GetChannelClip(ch, m_config.videoWidth, m_config.videoHeight, m_config.fps,
                                       m_config.clipFrames, m_config.texture);
    auto ends = [&] { return p.quit || m_stop.load() || session->closed.load(); };

    std::unique_lock<std::mutex> lock(p.lock);
    for (;;) {
        p.changed.wait(lock, [&] { return ends() || ((p.streaming || p.step != 0) && p.Mask(m_config.channels)); });
        if (ends())
            break;
        if (p.credit <= 0) {
            ++p.counts.creditWaits;
            if (!p.creditAsked) {
                p.creditAsked = true;
                ++p.counts.creditRequests;
                lock.unlock();
                const std::uint8_t one[4] = {0, 0, 0, 1};
                SendTo(*session, kPlayCreditReq, one, sizeof one);
                lock.lock();
            }
            p.changed.wait(lock, [&] { return ends() || p.credit > 0 || !(p.streaming || p.step != 0); });
            continue;
        }
        const bool single = p.step != 0;
        const int direction = single ? p.step : p.direction;
        const int code = single ? kCodeStep : p.speedCode;
        const bool keysOnly = direction < 0 || code >= kCodeKeysOnly;
        PlayFrame f;
        if (!NextPlayFrame(p, direction, keysOnly, &f)) {
            // The end of the recordings this way.
            p.streaming = false;
            p.step = 0;
            lock.unlock();
            SendTo(*session, kPlayOnDone, nullptr, 0);
            lock.lock();
            continue;
        }
        if (!single) {
            // At the pace of the speed, a little ahead: what the client holds
            // when a command changes the stream is soon shown.
            if (!p.paceValid) {
                p.paceValid = true;
                p.paceStart = std::chrono::steady_clock::now();
                p.paceMs = f.Ms();
            }
            const std::uint64_t media = f.Ms() > p.paceMs ? f.Ms() - p.paceMs : p.paceMs - f.Ms();
            const auto due = p.paceStart + std::chrono::milliseconds(media / PaceFactor(code))
                           - std::chrono::milliseconds(kPaceLeadMs);
            const std::uint64_t generation = p.generation;
            if (p.changed.wait_until(lock, due, [&] { return ends() || p.generation != generation; }))
                continue; // the stream changed meanwhile: choose again
        }
        const int ch = f.channel;
        const std::int64_t block = std::int64_t(f.Ms() / kAudioBlockMs);
        const bool audio = m_config.audio && code == kCodeNormal && direction > 0 && p.audioBlock[ch] != block;
        if (audio)
            p.audioBlock[ch] = block;
        p.cursor = Order(f.Ms(), ch);
        --p.credit;
        p.step = 0;
        lock.unlock();

        // The picture the recording holds at that moment: the one after the
        // group's key picture that its place says.
        std::vector<std::uint8_t> video;
        bool key = single || f.picture % groupLength == 0;
        if (single && clips[ch] && !stills[ch]) // encoded when first asked for
            stills[ch] = GetChannelStills(ch, m_config.videoWidth, m_config.videoHeight, m_config.fps,
                                          m_config.clipFrames, m_config.texture);
        const EncodedClip* clip = single && stills[ch] ? stills[ch].get() : clips[ch].get();
        if (clip && !clip->frames.empty()) {
            const EncodedFrame& ef = clip->frames[std::size_t(f.picture) % clip->frames.size()];
            video = ef.bytes;
            key = ef.key;
        } else {
            video.assign(kStandInVideo, static_cast<std::uint8_t>(f.picture));
        }
        std::vector<std::uint8_t> frame = MakeFrame(ch, video, key, audio, f.time, f.millis, &tonePhase[ch]);
        std::vector<std::uint8_t> record(kRecordHeaderSize + frame.size(), 0);
        std::memcpy(record.data(), "kelm1040", 8);
        PutLe32(record.data() + 24, f.time);
        record[48] = static_cast<std::uint8_t>(ch);
        {
            std::lock_guard<std::mutex> state(m_stateLock);
            const std::string& title = m_titles[ch];
            if (!title.empty()) {
                PutLe32(record.data() + 20, 1); // the title is valid
                std::memcpy(record.data() + 96, title.data(), std::min<std::size_t>(title.size(), 32));
            }
        }
        std::memcpy(record.data() + kRecordHeaderSize, frame.data(), frame.size());
        SendFragmented(*session, kPlayData, record, static_cast<std::uint32_t>(code & 0x3F) << 16);

        lock.lock();
        ++p.counts.framesSent;
        if (p.played.size() >= kPlayedKept)
            p.played.erase(p.played.begin(), p.played.begin() + kPlayedKept / 2);
        p.played.push_back({ch, f.time, f.millis, code, key, std::chrono::steady_clock::now()});
        p.changed.notify_all();
    }
}

} // namespace emu
