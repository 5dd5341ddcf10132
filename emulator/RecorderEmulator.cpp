#include "RecorderEmulator.h"

#include "TestVideo.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace emu {

namespace {

// Message ids the emulator speaks (code on the wire = id << 7).
enum : int {
    kHello = 1, kBye48 = 4, kHelloAck = 5, kLiveReq = 16, kLiveChannelInfo = 17, kLiveData = 18,
    kLiveStop = 20, kLiveStopAck = 21, kAudioOnOff = 23, kSysEtcInfoEx = 24, kRecOnReq = 32, kRecOnAck = 33,
    kRecOffReq = 35, kRecOffAck = 36, kDstInfo = 125, kNetliveChChange = 153, kRecStatus = 256,
    kDbChange = 258, kSysEtcInfo = 259, kRightChange = 270, kPtzChannelReq = 282, kPtzChannelAck = 283,
    kCamInfoChange = 352, kAlive = 511,
};

constexpr std::uint32_t kLastFragment = 0x40000000u;

void PutBe32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v >> 24); p[1] = std::uint8_t(v >> 16); p[2] = std::uint8_t(v >> 8); p[3] = std::uint8_t(v);
}
std::uint32_t GetBe32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
void PutLe32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v); p[1] = std::uint8_t(v >> 8); p[2] = std::uint8_t(v >> 16); p[3] = std::uint8_t(v >> 24);
}

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s.substr(0, 16);
}

std::string FieldText(const std::uint8_t* p, std::size_t n)
{
    std::size_t len = 0;
    while (len < n && p[len])
        ++len;
    return std::string(reinterpret_cast<const char*>(p), len);
}

} // namespace

struct RecorderEmulator::Session {
    platform::Socket socket;
    std::mutex sendLock;
    std::atomic<bool> closed{false};
    std::atomic<bool> audioOn{false};
    std::atomic<bool> restartClips{false};
    std::thread media;
    std::uint32_t tonePhase[16] = {};
};

RecorderEmulator::RecorderEmulator(EmulatorConfig config) : m_config(std::move(config))
{
    m_config.channels = std::clamp(m_config.channels, 1, 16);
    m_config.fragmentSize = std::clamp(m_config.fragmentSize, 64, 65535);
    m_videoLoss = m_config.videoLossMask;
    m_recordingState = m_config.recordingState;
}

RecorderEmulator::~RecorderEmulator() { Stop(); }

bool RecorderEmulator::Start()
{
    if (m_config.media) {
        // Encoded once, up front, so streaming costs no encoding time.
        for (int ch = 0; ch < m_config.channels; ++ch)
            if (!GetChannelClip(ch, m_config.videoWidth, m_config.videoHeight, m_config.fps, m_config.clipFrames))
                return false;
    }
    if (!m_listener.Listen(m_config.bindAddress, m_config.port))
        return false;
    m_port = m_listener.LocalPort();
    m_stop = false;
    m_acceptThread = std::thread([this] { AcceptLoop(); });
    return true;
}

void RecorderEmulator::Stop()
{
    if (m_stop.exchange(true))
        return;
    m_stopWaker.Wake();
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        threads.swap(m_sessionThreads);
    }
    for (std::thread& t : threads)
        t.join();
    m_listener.Close();
}

void RecorderEmulator::AcceptLoop()
{
    while (!m_stop.load()) {
        platform::Socket client = m_listener.Accept(200, &m_stopWaker);
        if (!client.IsValid())
            continue;
        if (m_config.misbehaviour == Misbehaviour::Refuse) {
            client.Close();
            continue;
        }
        client.SetNoDelay(true);
        auto session = std::make_shared<Session>();
        session->socket = std::move(client);
        std::lock_guard<std::mutex> lock(m_lock);
        m_sessionThreads.emplace_back([this, session] { Serve(session); });
    }
}

std::shared_ptr<RecorderEmulator::Session> RecorderEmulator::Current() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_session;
}

bool RecorderEmulator::WaitForClient(bool connected, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, timeout, [&] { return (m_session != nullptr) == connected; });
}

void RecorderEmulator::Serve(std::shared_ptr<Session> session)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_session = session;
    }
    m_changed.notify_all();

    auto readExact = [&](std::uint8_t* p, std::size_t n) {
        while (n > 0) {
            if (m_stop.load() || session->closed.load())
                return false;
            long got = session->socket.RecvSome(p, n);
            if (got > 0) {
                p += got;
                n -= static_cast<std::size_t>(got);
                continue;
            }
            if (got == 0)
                return false;
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return false;
            if (session->socket.WaitReadable(100, &m_stopWaker) == platform::WaitResult::Error)
                return false;
        }
        return true;
    };

    session->media = std::thread([this, session] { MediaLoop(session); });
    for (;;) {
        ReceivedMessage m;
        m.raw.resize(16);
        if (!readExact(m.raw.data(), 16))
            break;
        for (int i = 0; i < 4; ++i)
            m.words[i] = GetBe32(m.raw.data() + 4 * i);
        const std::size_t len = m.words[1] & 0xFFFF;
        m.raw.resize(16 + len);
        if (len > 0 && !readExact(m.raw.data() + 16, len))
            break;
        m.at = std::chrono::steady_clock::now();
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_received.push_back(m);
        }
        m_changed.notify_all();
        if (!HandleMessage(*session, m))
            break;
    }
    session->closed = true;
    if (session->media.joinable())
        session->media.join();
    {
        std::lock_guard<std::mutex> lock(session->sendLock);
        session->socket.ShutdownBoth();
        session->socket.Close();
    }
    {
        // Only the current session's end stops the stream: a session that ends
        // late must not stop the one a reconnected client has started since.
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_session == session) {
            m_session = nullptr;
            m_streamMask = 0;
        }
    }
    m_changed.notify_all();
}

bool RecorderEmulator::SendTo(Session& s, int id, const std::uint8_t* payload, std::size_t n,
                              std::uint32_t word1Flags, std::uint32_t word3)
{
    std::vector<std::uint8_t> block(16 + n);
    PutBe32(block.data(), (static_cast<std::uint32_t>(id & 0x1FF) << 7) | (s.audioOn.load() ? 0x8u : 0u));
    PutBe32(block.data() + 4, static_cast<std::uint32_t>(n & 0xFFFF) | word1Flags);
    PutBe32(block.data() + 8, 0);
    PutBe32(block.data() + 12, word3);
    if (n > 0)
        std::memcpy(block.data() + 16, payload, n);
    std::lock_guard<std::mutex> lock(s.sendLock);
    if (s.closed.load() && !s.socket.IsValid())
        return false;
    return s.socket.SendAll(block.data(), block.size(), 5000);
}

std::vector<std::uint8_t> RecorderEmulator::BuildHello() const
{
    std::vector<std::uint8_t> p(768, 0);
    p[0] = 1;
    p[1] = 0;
    p[2] = m_config.product;
    p[3] = m_config.versionMajor;
    p[4] = m_config.versionMinor;
    p[5] = 1;
    p[6] = static_cast<std::uint8_t>(m_config.channels);
    p[7] = 0;
    const std::uint8_t mac[6] = {0x00, 0x1B, 0x4C, 0x10, 0x20, 0x30};
    std::memcpy(p.data() + 8, mac, 6);
    p[14] = m_config.subMajor;
    p[15] = m_config.subMinor;
    p[16] = m_config.featureA;
    p[17] = m_config.featureB;
    static const char* const names[6] = {"MAIN", "BOOT", "KERNEL", "FPGA", "FRONT", "WEB"};
    for (int i = 0; i < 6; ++i) {
        std::strncpy(reinterpret_cast<char*>(p.data() + 48 + 32 * i), names[i], 31);
        PutBe32(p.data() + 688 + 4 * i, 1600000000u + static_cast<std::uint32_t>(i) * 1000u);
    }
    return p;
}

void RecorderEmulator::SendLoginRecords(Session& s)
{
    const int channels = m_config.channels;
    std::vector<std::uint8_t> rights(584, 0);
    for (int r = 0; r < 8; ++r)
        rights[static_cast<std::size_t>(8 * r)] = 1; // account 0 holds every right
    rights[64] = 1;
    std::strncpy(reinterpret_cast<char*>(rights.data() + 72), m_config.user.c_str(), 31);
    std::strncpy(reinterpret_cast<char*>(rights.data() + 328), m_config.password.c_str(), 31);
    SendTo(s, kRightChange, rights.data(), rights.size());

    std::vector<std::uint8_t> live(128, 1);
    SendTo(s, kNetliveChChange, live.data(), live.size());

    std::vector<std::uint8_t> db(596, 0);
    PutBe32(db.data(), 1);
    for (int ch = 0; ch < 16; ++ch)
        std::snprintf(reinterpret_cast<char*>(db.data() + 20 + 32 * ch), 32, "CAMERA%d", ch + 1);
    SendTo(s, kDbChange, db.data(), db.size());

    std::vector<std::uint8_t> etc(320, 0);
    etc[0] = 1;
    SendTo(s, kSysEtcInfo, etc.data(), etc.size());

    std::vector<std::uint8_t> etcEx(3200, 0);
    std::strncpy(reinterpret_cast<char*>(etcEx.data()), "English", 15);
    std::strncpy(reinterpret_cast<char*>(etcEx.data() + 1024), "PELCO-D", 15);
    std::strncpy(reinterpret_cast<char*>(etcEx.data() + 1040), "PELCO-P", 15);
    SendTo(s, kSysEtcInfoEx, etcEx.data(), etcEx.size());

    std::vector<std::uint8_t> dst(1204, 0);
    SendTo(s, kDstInfo, dst.data(), dst.size());

    SendRecStatus(s);

    std::vector<std::uint8_t> cams(16, 0);
    for (int ch = 0; ch < channels; ++ch)
        cams[static_cast<std::size_t>(ch)] = 1;
    SendTo(s, kCamInfoChange, cams.data(), cams.size());
}

void RecorderEmulator::SendRecStatus(Session& s)
{
    std::uint8_t status[16] = {};
    PutBe32(status + 4, m_recordingState.load());
    SendTo(s, kRecStatus, status, sizeof(status));
}

void RecorderEmulator::SendChannelInfo(Session& s)
{
    const std::uint32_t all = (1u << m_config.channels) - 1u;
    const std::uint32_t loss = m_videoLoss.load() & all;
    const std::uint32_t sending = m_streamMask.load() & all & ~loss;
    std::uint8_t p[4];
    PutBe32(p, sending | (loss << 16));
    SendTo(s, kLiveChannelInfo, p, sizeof(p));
}

bool RecorderEmulator::HandleMessage(Session& s, const ReceivedMessage& m)
{
    switch (m.Id()) {
    case kHello: {
        switch (m_config.misbehaviour) {
        case Misbehaviour::Stall:
            return true;
        case Misbehaviour::CloseMidMessage: {
            std::vector<std::uint8_t> hello = BuildHello();
            std::vector<std::uint8_t> block(16 + hello.size());
            PutBe32(block.data(), kHelloAck << 7);
            PutBe32(block.data() + 4, static_cast<std::uint32_t>(hello.size()));
            std::memcpy(block.data() + 16, hello.data(), hello.size());
            std::lock_guard<std::mutex> lock(s.sendLock);
            s.socket.SendAll(block.data(), 16 + hello.size() / 2, 5000);
            return false;
        }
        case Misbehaviour::ShortPayload: {
            std::vector<std::uint8_t> hello = BuildHello();
            std::vector<std::uint8_t> block(16 + 100);
            PutBe32(block.data(), kHelloAck << 7);
            PutBe32(block.data() + 4, 768);
            std::memcpy(block.data() + 16, hello.data(), 100);
            std::lock_guard<std::mutex> lock(s.sendLock);
            s.socket.SendAll(block.data(), block.size(), 5000);
            return true; // and then silence
        }
        default:
            break;
        }
        if (!m_config.answerHello)
            return true;
        if (m_config.byeReasonForHello != 0) {
            std::uint8_t reason[4];
            PutBe32(reason, static_cast<std::uint32_t>(m_config.byeReasonForHello));
            SendTo(s, kBye48, reason, sizeof(reason));
            return false;
        }
        const std::string user = m.PayloadSize() >= 32 ? FieldText(m.Payload(), 16) : std::string();
        const std::string pass = m.PayloadSize() >= 32 ? FieldText(m.Payload() + 16, 16) : std::string();
        if (user != Lower(m_config.user) || pass != Lower(m_config.password)) {
            std::uint8_t reason[4];
            PutBe32(reason, static_cast<std::uint32_t>(m_config.badLoginReason));
            SendTo(s, kBye48, reason, sizeof(reason));
            return false;
        }
        std::vector<std::uint8_t> hello = BuildHello();
        hello.resize(static_cast<std::size_t>(std::clamp(m_config.helloLength, 0, 65535)), 0);
        SendTo(s, kHelloAck, hello.data(), hello.size());
        if (m_config.sendLoginRecords)
            SendLoginRecords(s);
        if (m_config.misbehaviour == Misbehaviour::OversizeRecord) {
            std::vector<std::uint8_t> big(60000, 0);
            PutBe32(big.data() + 4, 5);
            SendTo(s, kRecStatus, big.data(), big.size());
            SendRecStatus(s);
        }
        return true;
    }
    case kBye48:
        return false;
    case kAlive:
        SendTo(s, kAlive, nullptr, 0);
        return true;
    case kLiveReq: {
        const std::uint32_t mask = m.PayloadSize() >= 4 ? GetBe32(m.Payload()) : 0;
        m_streamMask = mask & 0xFFFF & ((1u << m_config.channels) - 1u);
        s.restartClips = true; // a key picture first after every request
        SendChannelInfo(s);
        return true;
    }
    case kLiveStop:
        m_streamMask = 0;
        SendTo(s, kLiveStopAck, nullptr, 0);
        return true;
    case kAudioOnOff:
        s.audioOn = (m.words[0] & 0x8) != 0;
        return true;
    case kRecOnReq: {
        m_recordingState = 0;
        std::uint8_t st[4];
        PutBe32(st, 51);
        SendTo(s, kRecOnAck, st, sizeof(st));
        SendRecStatus(s);
        return true;
    }
    case kRecOffReq: {
        m_recordingState = 6;
        std::uint8_t st[4];
        PutBe32(st, 52);
        SendTo(s, kRecOffAck, st, sizeof(st));
        SendRecStatus(s);
        return true;
    }
    case kPtzChannelReq: {
        const int ch = m.PayloadSize() >= 1 ? m.Payload()[0] : 0;
        m_lastPtzChannel = ch;
        std::uint8_t ack[4] = {static_cast<std::uint8_t>(ch < 16 && (m_config.ptzMask & (1u << ch)) ? 1 : 0), 0, 0, 0};
        SendTo(s, kPtzChannelAck, ack, sizeof(ack));
        return true;
    }
    default:
        return true; // recorded; nothing to answer
    }
}

std::vector<std::uint8_t> RecorderEmulator::BuildLiveFrame(int channel, const std::vector<std::uint8_t>& video,
                                                           bool key, bool withAudio, std::uint32_t time,
                                                           std::uint16_t millis)
{
    const std::size_t audioBytes = withAudio ? 2048 : 0;
    std::vector<std::uint8_t> f(40 + video.size() + audioBytes, 0);
    const unsigned sizeClass = m_config.videoWidth >= 704 ? 1 : 0;
    const std::uint32_t ch = static_cast<std::uint32_t>(channel) & 0xF;
    PutLe32(f.data(), 0x1FF);
    PutLe32(f.data() + 8, ch | (ch << 4) | (sizeClass << 8) | (static_cast<std::uint32_t>(f.size()) << 12));
    PutLe32(f.data() + 12, time);
    PutLe32(f.data() + 16, 0);
    PutLe32(f.data() + 20, static_cast<std::uint32_t>(video.size()) | (static_cast<std::uint32_t>(audioBytes) << 20));
    PutLe32(f.data() + 24, (withAudio ? (1u << ch) : 0u) | (static_cast<std::uint32_t>(millis) << 16));
    PutLe32(f.data() + 28, (key ? 1u : 0u) | (1u << 17));
    std::memcpy(f.data() + 40, video.data(), video.size());
    if (withAudio) {
        std::uint8_t block[512];
        auto session = Current();
        std::uint32_t phase = session ? session->tonePhase[ch] : 0;
        MakeToneBlock(channel, &phase, block);
        if (session)
            session->tonePhase[ch] = phase;
        for (int k = 0; k < 4; ++k)
            std::memcpy(f.data() + 40 + video.size() + static_cast<std::size_t>(3 - k) * 512, block, 512);
    }
    return f;
}

bool RecorderEmulator::SendLiveFrame(const std::vector<std::uint8_t>& frame, std::uint32_t time)
{
    auto session = Current();
    if (!session)
        return false;
    const std::size_t step = static_cast<std::size_t>(m_config.fragmentSize);
    for (std::size_t off = 0; off < frame.size(); off += step) {
        const std::size_t n = std::min(step, frame.size() - off);
        const bool last = off + n >= frame.size();
        if (!SendTo(*session, kLiveData, frame.data() + off, n, last ? kLastFragment : 0, time))
            return false;
    }
    return true;
}

void RecorderEmulator::MediaLoop(std::shared_ptr<Session> session)
{
    if (!m_config.media)
        return;
    std::vector<std::shared_ptr<const EncodedClip>> clips;
    for (int ch = 0; ch < m_config.channels; ++ch)
        clips.push_back(GetChannelClip(ch, m_config.videoWidth, m_config.videoHeight, m_config.fps, m_config.clipFrames));
    std::size_t position[16] = {};
    const auto period = std::chrono::microseconds(1000000 / std::max(1, m_config.fps));
    auto next = std::chrono::steady_clock::now();
    while (!m_stop.load() && !session->closed.load()) {
        next += period;
        std::this_thread::sleep_until(next);
        if (std::chrono::steady_clock::now() > next + period * 4)
            next = std::chrono::steady_clock::now(); // fell behind: do not burst
        const std::uint32_t mask = m_streamMask.load() & ~static_cast<std::uint32_t>(m_videoLoss.load());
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
            const EncodedClip& clip = *clips[static_cast<std::size_t>(ch)];
            const EncodedFrame& ef = clip.frames[position[ch] % clip.frames.size()];
            position[ch] = (position[ch] + 1) % clip.frames.size();
            std::vector<std::uint8_t> frame = BuildLiveFrame(ch, ef.bytes, ef.key, m_config.audio, time, millis);
            if (!SendLiveFrame(frame, time))
                return;
            ++m_framesSent[ch];
        }
    }
}

std::vector<ReceivedMessage> RecorderEmulator::Received() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_received;
}

int RecorderEmulator::CountReceived(int id) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<int>(std::count_if(m_received.begin(), m_received.end(),
                                          [id](const ReceivedMessage& m) { return m.Id() == id; }));
}

bool RecorderEmulator::WaitForReceived(int id, int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, timeout, [&] {
        return std::count_if(m_received.begin(), m_received.end(),
                             [id](const ReceivedMessage& m) { return m.Id() == id; }) >= count;
    });
}

bool RecorderEmulator::SendMessage(int id, const std::vector<std::uint8_t>& payload, std::uint32_t word1Flags,
                                   std::uint32_t word3)
{
    auto session = Current();
    return session && SendTo(*session, id, payload.data(), payload.size(), word1Flags, word3);
}

bool RecorderEmulator::SendRaw(const std::vector<std::uint8_t>& bytes)
{
    auto session = Current();
    if (!session)
        return false;
    std::lock_guard<std::mutex> lock(session->sendLock);
    return session->socket.SendAll(bytes.data(), bytes.size(), 5000);
}

void RecorderEmulator::CloseClient()
{
    auto session = Current();
    if (!session)
        return;
    session->closed = true;
    std::lock_guard<std::mutex> lock(session->sendLock);
    session->socket.ShutdownBoth();
}

void RecorderEmulator::SetVideoLoss(std::uint16_t mask)
{
    m_videoLoss = mask;
    if (auto session = Current())
        if (m_streamMask.load() != 0)
            SendChannelInfo(*session);
}

std::uint64_t RecorderEmulator::FramesSent(int channel) const
{
    return channel >= 0 && channel < 16 ? m_framesSent[channel].load() : 0;
}

} // namespace emu
