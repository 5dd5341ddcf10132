// The emulator's core: listening, one serving thread per client, the message
// loop that records every message and hands it to the handler table, sending,
// and what tests read back. The answers themselves live in one file per
// concern (EmuLogin.cpp, EmuLive.cpp, EmuControl.cpp, ...).
#include "RecorderEmulator.h"

#include "EmuSession.h"
#include "EmuWire.h"
#include "TestVideo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace emu {

// The configuration is clamped first, so every handler sees 1 to 16 channels, fragments of 64 to
// 65535 bytes (which fit SendTo's 16-bit length), rates of 1 to 60 fps and jitter of 0 to 10000
// ms.
RecorderEmulator::RecorderEmulator(EmulatorConfig config) : m_config(std::move(config))
{
    m_config.channels = std::clamp(m_config.channels, 1, 16);
    m_config.fragmentSize = std::clamp(m_config.fragmentSize, 64, 65535);
    for (int& fps : m_config.liveFps)
        fps = std::clamp(fps, 1, 60);
    // Steps with no rates are dropped and negative start times become 0; stable_sort then orders
    // steps by start time while keeping steps with the same time in their given order.
    std::erase_if(m_config.liveSteps, [](const LiveRateStep& step) { return step.rates.empty(); });
    for (LiveRateStep& step : m_config.liveSteps) {
        step.atMs = std::max<std::int64_t>(0, step.atMs);
        for (int& fps : step.rates)
            fps = std::clamp(fps, 1, 60);
    }
    std::stable_sort(m_config.liveSteps.begin(), m_config.liveSteps.end(),
                     [](const LiveRateStep& a, const LiveRateStep& b) { return a.atMs < b.atMs; });
    m_config.liveJitterMs = std::clamp(m_config.liveJitterMs, 0, 10000);
    m_videoLoss = m_config.videoLossMask;
    m_recordingState = m_config.recordingState;
    m_refusals = m_config.refusals;
    // The handler tables are filled here, once, before Start accepts any client, so Dispatch never
    // sees a table still being built.
    InitRecorderState();
    RegisterLogin();
    RegisterLive();
    RegisterControl();
    RegisterSearch();
    RegisterBackup();
    RegisterPlayback();
    RegisterSetup();
    RegisterFirmware();
}

RecorderEmulator::~RecorderEmulator() { Stop(); }

bool RecorderEmulator::Start()
{
    // A clip that cannot be made fails Start before the listener opens, so no client ever connects
    // to an emulator without its media.
    if (m_config.media) {
        // Encoded once, up front, so streaming costs no encoding time: every
        // rate a channel sends at, its steps' among them.
        for (int ch = 0; ch < m_config.channels; ++ch)
            for (int fps : LiveRatesOf(ch))
                if (!GetChannelClip(ch, m_config.videoWidth, m_config.videoHeight, fps, m_config.clipFrames,
                                    m_config.texture))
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
    // exchange makes Stop run once, whether called by a test or by the destructor.
    if (m_stop.exchange(true))
        return;
    // Waking first ends the accept wait and every serving thread's wait for input, so the joins
    // below do not sit out a timeout.
    m_stopWaker.Wake();
    StopFirmware();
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
        // Accept waits at most 200 ms, so the loop notices m_stop between clients; an invalid
        // socket simply retries.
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
        session->play = NewPlaybackState();
        std::lock_guard<std::mutex> lock(m_lock);
        // The thread holds its own reference to the session, which enters m_sessions only once
        // Serve runs; the thread is kept for Stop to join.
        m_sessionThreads.emplace_back([this, session] { Serve(session); });
    }
}

std::shared_ptr<RecorderEmulator::Session> RecorderEmulator::Current() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    // The most recently registered session stands for the client in the test helpers; null when
    // none is connected.
    return m_sessions.empty() ? nullptr : m_sessions.back();
}

std::vector<std::shared_ptr<RecorderEmulator::Session>> RecorderEmulator::LoggedIn() const
{
    // A copy of the list, so callers send without holding m_lock; closed sessions and ones not
    // logged in are left out.
    std::vector<std::shared_ptr<Session>> out;
    std::lock_guard<std::mutex> lock(m_lock);
    for (const auto& s : m_sessions)
        if (s->loggedIn.load() && !s->closed.load())
            out.push_back(s);
    return out;
}

void RecorderEmulator::Announce(int id, Session* requester)
{
    // The record is built once and sent to the requester first, even if it is not logged in, then
    // to each other logged-in client.
    const std::vector<std::uint8_t> record = BuildRecord(id);
    if (requester)
        SendTo(*requester, id, record.data(), record.size());
    for (const auto& s : LoggedIn())
        if (s.get() != requester)
            SendTo(*s, id, record.data(), record.size());
}

bool RecorderEmulator::WaitForClient(bool connected, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_lock);
    // With connected true this waits for at least one session, with false for none; it returns
    // false on timeout.
    return m_changed.wait_for(lock, timeout, [&] { return m_sessions.empty() != connected; });
}

int RecorderEmulator::ClientCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<int>(m_sessions.size());
}

std::uint32_t RecorderEmulator::StreamMask() const
{
    const auto session = Current();
    return session ? session->streamMask.load() : 0;
}

void RecorderEmulator::Serve(std::shared_ptr<Session> session)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_sessions.push_back(session);
    }
    // Every change to the sessions, the received list or the handled counts notifies m_changed,
    // which all the Wait methods watch.
    m_changed.notify_all();

    // Reads exactly n bytes or gives up on stop, on a closed session, at end of stream, on a hard
    // error or when waiting fails; a would-block or interrupted read waits up to 100 ms and checks
    // stop and closed again.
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
        // Each message is a 16-byte header of four big-endian words, then a payload whose length
        // is the low 16 bits of word 1, so at most 65535 bytes.
        const std::size_t len = m.words[1] & 0xFFFF;
        m.raw.resize(16 + len);
        if (len > 0 && !readExact(m.raw.data() + 16, len))
            break;
        m.at = std::chrono::steady_clock::now();
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // The message is recorded before it is handled, so a test waiting on it wakes even
            // while its handler runs; the handled count follows after.
            m_received.push_back(m);
        }
        m_changed.notify_all();
        const bool goOn = Dispatch(*session, m);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            ++m_handledById[static_cast<std::size_t>(m.Id())];
        }
        m_changed.notify_all();
        if (!goOn)
            break;
    }
    // Closed is set first; transfer and playback end and the media thread is joined before the
    // socket closes under sendLock, so no other thread of this session is left writing when it
    // does.
    session->closed = true;
    EndTransfer(*session);
    EndPlayback(*session);
    if (session->media.joinable())
        session->media.join();
    {
        std::lock_guard<std::mutex> lock(session->sendLock);
        if (!session->killed.load()) // a killed one goes without an orderly end
            session->socket.ShutdownBoth();
        session->socket.Close();
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        session->streamMask = 0;
        m_sessions.erase(std::remove(m_sessions.begin(), m_sessions.end(), session), m_sessions.end());
    }
    m_changed.notify_all();
}

bool RecorderEmulator::Dispatch(Session& s, const ReceivedMessage& m)
{
    // A matching refusal rule answers in place of the handler, and the connection stays open.
    if (Refuse(s, m))
        return true;
    const Handler handler = m_handlers[static_cast<std::size_t>(m.Id())];
    // An id with no handler is recorded and ignored; a handler returning false ends the
    // connection.
    return handler ? (this->*handler)(s, m) : true;
}

int RecorderEmulator::RefusalIdFor(int requestId)
{
    // 0 means the request is never refused; both event requests share kEventInfoNack.
    switch (requestId) {
    case kLiveReq: return kLiveNack;
    case kLiveStop: return kLiveStopNack;
    case kRecOnReq: return kRecOnNack;
    case kRecOffReq: return kRecOffNack;
    case kPlayOnReq: return kPlayOnNack;
    case kRplayStop: return kPlayOffNack;
    case kTransOnReq: return kTransOnNack;
    case kTransOffReq: return kTransOffNack;
    case kDbInfoReq: return kDb48InfoNack;
    case kDbUpdateReq: return kDbUpdateNack;
    case kFwUpdateReq: return kFwUpdateNack;
    case kFwData: return kFwDataRxFail;
    case kPlayInfoMonthReq: return kPlayInfoMonthNack;
    case kPlayInfoDayReq: return kPlayInfoDayNack;
    case kAListenReq: return kAListenNack;
    case kTransInfoMonthReq: return kTransInfoMonthNack;
    case kTransInfoDayReq: return kTransInfoDayNack;
    case kTransDataReq: return kTransOnFail;
    case kLogInfoReq: return kLogInfoNack;
    case kStatusInfoReq: return kStatusInfoNack;
    case kEventInfoReq:
    case kEventTimeReq: return kEventInfoNack;
    case kDbInitReq: return kDbInitNack;
    case kSendTestMailReq: return kSendTestMailNack;
    case kRebootReq: return kRebootNack;
    case kPowerOffReq: return kPowerOffNack;
    default: return 0;
    }
}

void RecorderEmulator::RefuseRequests(int requestId, std::uint32_t reason, int times, std::vector<std::uint32_t> extra)
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    // Rules are appended and Refuse takes the first match, so an earlier rule for the same id is
    // used up before this one.
    m_refusals.push_back(RefusalRule{requestId, reason, times, std::move(extra)});
}

void RecorderEmulator::ClearRefusals()
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_refusals.clear();
}

bool RecorderEmulator::Refuse(Session& s, const ReceivedMessage& m)
{
    const int refusal = RefusalIdFor(m.Id());
    if (refusal == 0)
        return false;
    std::vector<std::uint8_t> payload;
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        // With reason 1, extra {5, 6} and times 2, two requests get a 12-byte refusal of the words
        // 1, 5, 6 and then the rule is removed; a rule with times 0 or less stays for good.
        auto it = std::find_if(m_refusals.begin(), m_refusals.end(),
                               [&](const RefusalRule& r) { return r.requestId == m.Id(); });
        if (it == m_refusals.end())
            return false;
        payload.resize(4 * (1 + it->extra.size()));
        PutBe32(payload.data(), it->reason);
        for (std::size_t i = 0; i < it->extra.size(); ++i)
            PutBe32(payload.data() + 4 * (i + 1), it->extra[i]);
        if (it->times > 0 && --it->times == 0)
            m_refusals.erase(it);
    }
    SendTo(s, refusal, payload.data(), payload.size());
    return true;
}

bool RecorderEmulator::SendTo(Session& s, int id, const std::uint8_t* payload, std::size_t n,
                              std::uint32_t word1Flags, std::uint32_t word3)
{
    // Header as Serve reads it: word 0 is the id's low 9 bits shifted left 7 plus the audio flag,
    // so id 261 becomes 0x8280; word 1 holds the length in its low 16 bits with the flags; word 2
    // is zero.
    std::vector<std::uint8_t> block(16 + n);
    PutBe32(block.data(), (static_cast<std::uint32_t>(id & 0x1FF) << 7) | (s.audioOn.load() ? kAudioFlag : 0u));
    PutBe32(block.data() + 4, static_cast<std::uint32_t>(n & 0xFFFF) | word1Flags);
    PutBe32(block.data() + 8, 0);
    PutBe32(block.data() + 12, word3);
    if (n > 0)
        std::memcpy(block.data() + 16, payload, n);
    // The block is built before taking sendLock, so the lock covers only the write and whole
    // messages never interleave.
    std::lock_guard<std::mutex> lock(s.sendLock);
    // Fails only when the session is closed and its socket already invalid.
    if (s.closed.load() && !s.socket.IsValid())
        return false;
    if (s.stalled.load())
        return true; // a silent recorder: taken and never sent
    return s.socket.SendAll(block.data(), block.size(), 5000);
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
    // The count is redone at each notification and covers messages from every session.
    return m_changed.wait_for(lock, timeout, [&] {
        return std::count_if(m_received.begin(), m_received.end(),
                             [id](const ReceivedMessage& m) { return m.Id() == id; }) >= count;
    });
}

bool RecorderEmulator::WaitForHandled(int id, int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_lock);
    // Ids outside 0 to 511 never match, so the wait runs to its timeout.
    return m_changed.wait_for(lock, timeout,
                              [&] { return id >= 0 && id < 512 && m_handledById[static_cast<std::size_t>(id)] >= count; });
}

bool RecorderEmulator::SendMessage(int id, const std::vector<std::uint8_t>& payload, std::uint32_t word1Flags,
                                   std::uint32_t word3)
{
    // Sent to the most recent session with the usual framing; false when no client is connected.
    auto session = Current();
    return session && SendTo(*session, id, payload.data(), payload.size(), word1Flags, word3);
}

bool RecorderEmulator::SendRaw(const std::vector<std::uint8_t>& bytes)
{
    // Unframed bytes, under sendLock so they land between whole messages; a stalled session
    // swallows them as SendTo does.
    auto session = Current();
    if (!session)
        return false;
    std::lock_guard<std::mutex> lock(session->sendLock);
    if (session->stalled.load())
        return true;
    return session->socket.SendAll(bytes.data(), bytes.size(), 5000);
}

void RecorderEmulator::CloseClient()
{
    auto session = Current();
    if (!session)
        return;
    // Marks the session closed and shuts its socket down; the serving thread then leaves its read
    // loop and runs the teardown in Serve.
    session->closed = true;
    std::lock_guard<std::mutex> lock(session->sendLock);
    session->socket.ShutdownBoth();
}

} // namespace emu
