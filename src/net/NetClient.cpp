/*
 * Runs a client session with a recorder over one socket, using up to three threads. The connect
 * thread opens the socket and sends HELLO with the lower-cased user name and password. It then
 * starts a receive thread, which reads each header and calls the handler registered for that
 * message id. A keep-alive thread, started by the login answer, sends ALIVE_REQ at a fixed
 * interval. DestroyWindow runs on the user-interface thread and tears everything down in a fixed
 * order; m_threadLock guards the thread objects, m_slotLock guards the media and window slots, and
 * flags shared between threads are atomics.
 */
#include "net/NetClient.h"

#include "platform/Message.h"
#include "platform/ThreadId.h"
#include "platform/ThreadSlice.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Posted to helper windows to ask them to close.
constexpr unsigned kWmClose = 0x0010;

// The kernel thread id, kept in the m_n*ThreadId fields, where 0 means no thread of that kind is
// running.
std::uint32_t CurrentThreadId()
{
    return static_cast<std::uint32_t>(gettid());
}

// A zero or negative time means no pause, so nSkipSleepMs of 0 turns off the pause after an
// unknown message.
void SleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Clears a buffer that held the password. explicit_bzero, because a plain
// memset just before the buffer goes out of scope may be dropped by the compiler.
void WipeSecret(void* p, std::size_t n)
{
    explicit_bzero(p, n);
}

} // namespace

// The caller must supply at least HELLO_INFO_SIZE bytes; RecvFn_Hello48Ack decodes only a payload
// of exactly that size. Firmware entries are moved so that stored slot `to` takes received slot
// kFrom[to]. For example, stored slot 4 gets received slot 5. Stored slots 1 and 2 stay zero, and
// received slots 1 and 6 are dropped.
HelloInfo DecodeHelloInfo(const std::uint8_t* payload)
{
    HelloInfo received;
    std::memcpy(&received, payload, HELLO_INFO_SIZE);
    // Each version is turned from big-endian bytes into a host value in place.
    for (std::uint32_t& v : received.FirmVer)
        v = ReadBe32(reinterpret_cast<const std::uint8_t*>(&v));

    HelloInfo stored = received;
    std::memset(stored.FirmName, 0, sizeof(stored.FirmName));
    std::memset(stored.FirmVer, 0, sizeof(stored.FirmVer));
    // The firmware upgrade relies on this order of components.
    static constexpr int kFrom[7] = {0, -1, -1, 2, 5, 3, 4};
    for (int to = 0; to < 7; ++to) {
        int from = kFrom[to];
        if (from < 0)
            continue;
        std::memcpy(stored.FirmName[to], received.FirmName[from], sizeof(stored.FirmName[to]));
        stored.FirmVer[to] = received.FirmVer[from];
    }
    return stored;
}

// True only while something is expected and the limit has passed since m_lastHeard. A call with
// expecting false resets the watch, so the next expected period starts counting at its own first
// call. Example: with a 5000 ms limit, expecting first seen at 10 s and nothing heard, the call at
// 14.9 s gives false and the call at 15 s gives true.
bool SilenceWatch::Silent(bool expecting, Clock::time_point now)
{
    if (!expecting) {
        m_bExpecting = false;
        return false;
    }
    if (!m_bExpecting) {
        // Counted from the start of what is expected, not from an idle time before it.
        m_bExpecting = true;
        m_lastHeard = now;
    }
    return now - m_lastHeard >= m_limit;
}

// Number 4 maps to family 3, numbers 2 and 3 to family 2, and anything else, 0 included, to family
// 1. RecvFn_Hello48Ack accepts only family 3.
int ProductFamilyOf(std::uint8_t productNumber)
{
    if (productNumber == 4)
        return 3;
    if (productNumber == 2 || productNumber == 3)
        return 2;
    return 1;
}

// Reasons 1 to 3 map to sub-codes 0 to 2, reasons 33 to 36 to 3 to 6, reason -2 to 7, and reason
// 37 to the no-permission code. Any other reason gives -1, and RecvFn_Bye48 then posts nothing.
std::intptr_t ByeReasonNotify(std::int32_t reason)
{
    switch (reason) {
    case 1: return MakeNotify(NOTIFY_BYE, 0);
    case 2: return MakeNotify(NOTIFY_BYE, 1);
    case 3: return MakeNotify(NOTIFY_BYE, 2);
    case 33: return MakeNotify(NOTIFY_BYE, 3);
    case 34: return MakeNotify(NOTIFY_BYE, 4);
    case 35: return MakeNotify(NOTIFY_BYE, 5);
    case 36: return MakeNotify(NOTIFY_BYE, 6);
    case -2: return MakeNotify(NOTIFY_BYE, 7);
    case 37: return MakeNotify(NOTIFY_BYE, NOTIFY_BYE_NO_PERMISSION);
    default: return -1;
    }
}

CNetClient::CNetClient(platform::MessageTarget* owner, NetClientHost* host, NetTimeouts timeouts)
    : CNetClient(owner, host, timeouts, std::make_shared<NetSocket>())
{
}

// A null host is replaced by m_nullHost, so m_pHost is never null and is called without checks. A
// null socket is replaced by a new one.
CNetClient::CNetClient(platform::MessageTarget* owner, NetClientHost* host, NetTimeouts timeouts, NetSocketPtr sock)
    : PlaybackController(PlaybackTimings{timeouts.nPlayCommandFastMs, timeouts.nPlayCommandSlowMs,
                                         timeouts.nPlayRebaseMs}),
      m_pOwner(owner), m_pHost(host ? host : &m_nullHost), m_timeouts(timeouts),
      m_sock(sock ? std::move(sock) : std::make_shared<NetSocket>())
{
    for (auto& present : m_camPresent)
        present = 1;
    m_sock->m_nReadTimeoutMs = m_timeouts.nReadMs;
    m_sock->m_nSendTimeoutMs = m_timeouts.nSendMs;
    // Left uninitialised; it is sized so that any payload length the header's length mask can
    // express fits in it.
    m_pScratch = std::make_unique_for_overwrite<std::uint8_t[]>(MSG_LENGTH_MASK + 1);

    // Handlers run on the receive thread. Each one must consume its whole payload so the next
    // header lines up, and returns false to end the session.
    SetHandler(BYE48, &CNetClient::RecvFn_Bye48);
    SetHandler(HELLO48_ACK, &CNetClient::RecvFn_Hello48Ack);
    SetHandler(LIVE_CHANNEL_INFO, &CNetClient::RecvFn_LiveChannelInfo);
    SetHandler(LIVE_DATA, &CNetClient::RecvFn_LiveData);
    SetHandler(REC_ON_ACK, &CNetClient::RecvFn_RecOnAck);
    SetHandler(REC_OFF_ACK, &CNetClient::RecvFn_RecOffAck);
    SetHandler(REC_STATUS, &CNetClient::RecvFn_RecStatus);
    SetHandler(PLAY_DATA, &CNetClient::RecvFn_PlayData);
    SetHandler(PTZ_CHANNEL_ACK, &CNetClient::RecvFn_PtzChannelAck);
    SetHandler(TRANS_ON_DATA, &CNetClient::RecvFn_TransOnData);
    SetHandler(CAM_INFO_CHANGE, &CNetClient::RecvFn_CamInfoChange);
    SetHandler(ALIVE_REQ, &CNetClient::RecvFn_Alive);
    InstallCatalogueHandlers();
    InstallPlaybackHandlers();

    m_pHost->SetButtonState(IDC_BTN_CONNECT, 1);
}

// The abort flag is set before the joins. ConnectProc checks it right after raw.Connect returns,
// so a connect thread still running then gives up quietly instead of starting a receiver.
CNetClient::~CNetClient()
{
    if (!m_bDestroyed.load())
        DestroyWindow();
    m_bAbortConnect = true;
    JoinThread(m_connectThread);
    JoinThread(m_recvThread);
    JoinThread(m_aliveThread);
    ForgetSearchResume();
    WipeSecrets();
}

// Runs under m_recordLock. The configuration buffer is cleared up to the larger of the recorded
// length and its count. m_nDbLength is then zeroed, so a second call, as from the destructor after
// DestroyWindow, clears only count bytes.
void CNetClient::WipeSecrets()
{
    std::lock_guard<std::mutex> lock(m_recordLock);
    explicit_bzero(m_szPassword, sizeof m_szPassword);
    explicit_bzero(m_szArchivePass, sizeof m_szArchivePass);
    explicit_bzero(&m_rightChange, sizeof m_rightChange);
    explicit_bzero(m_dbChange.archive_pass, sizeof m_dbChange.archive_pass);
    // The configuration record kept for the update holds the account passwords.
    if (m_buf[2].data)
        explicit_bzero(m_buf[2].data.get(), std::max<std::size_t>(m_nDbLength.load(), m_buf[2].count));
    m_nDbLength = 0;
}

// Ids outside 0..MSG_ID_COUNT-1 are ignored without any error.
void CNetClient::SetHandler(int id, Handler handler)
{
    if (id >= 0 && id < MSG_ID_COUNT)
        m_handlers[static_cast<std::size_t>(id)] = handler;
}

// The thread object is moved out under m_threadLock and joined after the lock is released. The
// thread being joined may itself need that lock, as ConnectProc and StartAliveThread do. A thread
// that asks to join itself simply returns, since std::thread::join from the same thread throws.
void CNetClient::JoinThread(std::thread& t)
{
    std::thread local;
    {
        std::lock_guard<std::mutex> lock(m_threadLock);
        if (!t.joinable() || t.get_id() == std::this_thread::get_id())
            return;
        local = std::move(t);
    }
    local.join();
}

// The owner pointer goes in as wParam, and the category and code are packed into lParam; without
// an owner nothing is posted.
void CNetClient::PostNotify(int category, int code)
{
    if (m_pOwner)
        m_pOwner->PostMessage(WM_VIEWER_NOTIFY, reinterpret_cast<platform::WPARAM>(m_pOwner),
                              MakeNotify(category, code));
}

void CNetClient::WriteLog(int code, bool lowerUser)
{
    // The user field is bounded to the 16-byte name; the password never goes here.
    std::string user(m_szUser, strnlen(m_szUser, sizeof(m_szUser)));
    if (lowerUser)
        std::transform(user.begin(), user.end(), user.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    std::string host(m_szHost, strnlen(m_szHost, sizeof(m_szHost)));
    m_pHost->WriteEventLog(EVENTLOG_CAT_CONNECTION, code, user.c_str(), host.c_str());
}

// Always returns true. Nothing starts if the client is destroyed or a connect thread was started
// and not yet joined.
bool CNetClient::Connect()
{
    std::lock_guard<std::mutex> lock(m_threadLock);
    if (m_connectThread.joinable() || m_bDestroyed.load())
        return true;
    m_connectThread = std::thread([this] { ConnectProc(); });
    return true;
}

// Every exit path clears m_nConnectThreadId. Socket creation and connect failures disconnect the
// host and post a notification, except when the failure comes from an abort.
void CNetClient::ConnectProc()
{
    m_nConnectThreadId = CurrentThreadId();
    platform::Socket& raw = m_sock->Raw();
    if (!raw.Create()) {
        m_pHost->Disconnect();
        PostNotify(NOTIFY_SOCKET_ERROR, 0);
        m_nConnectThreadId = 0;
        return;
    }
    raw.SetKeepAlive(m_timeouts.nKeepAliveIdleMs, m_timeouts.nKeepAliveIntervalMs);

    char address[257] = {};
    std::memcpy(address, m_szHost, strnlen(m_szHost, sizeof(m_szHost)));
    NormalizeDottedIp(address);

    // The HELLO payload: user name and password, lower case, 16 bytes each.
    std::uint8_t hello[HELLO_PAYLOAD_SIZE] = {};
    // Both fields stop at the first NUL or at 16 characters, so a longer password is cut to 16,
    // and unused bytes stay zero.
    for (std::size_t i = 0; i < 16 && m_szUser[i]; ++i)
        hello[i] = static_cast<std::uint8_t>(std::tolower(static_cast<unsigned char>(m_szUser[i])));
    for (std::size_t i = 0; i < 16 && m_szPassword[i]; ++i)
        hello[16 + i] = static_cast<std::uint8_t>(std::tolower(static_cast<unsigned char>(m_szPassword[i])));

    int err = raw.Connect(address, m_nPort, m_timeouts.nConnectMs, &m_bAbortConnect);
    // The abort flag is checked even after a successful connect. A destroy that came during the
    // connect then closes the socket with no notification and no log entry.
    if (err != 0 || m_bAbortConnect.load()) {
        m_sock->Close();
        WipeSecret(hello, sizeof(hello));
        if (!m_bAbortConnect.load()) {
            int code;
            // Common errors map to codes 0 to 3; any other errno is passed on unchanged as the
            // code.
            switch (err) {
            case ETIMEDOUT: code = 0; break;
            case ECONNREFUSED: code = 1; break;
            case EADDRNOTAVAIL: code = 2; break;
            case EHOSTUNREACH: case ENETUNREACH: code = 3; break;
            default: code = err; break;
            }
            DebugTrace("Connect failed... code %d\n", code);
            m_pHost->Disconnect();
            PostNotify(NOTIFY_CONNECT_FAILED, code);
            WriteLog(EVENTLOG_CONNECT_FAILED, true);
        }
        m_nConnectThreadId = 0;
        return;
    }

    {
        // This runs under the lock DestroyWindow takes. Either the destroy is seen here and no
        // receiver starts, or m_recvThread is set before DestroyWindow goes on to join it.
        std::lock_guard<std::mutex> lock(m_threadLock);
        if (m_bDestroyed.load()) {
            WipeSecret(hello, sizeof(hello));
            m_nConnectThreadId = 0;
            return;
        }
        m_bStopRecv = false;
        m_sock->ClearStop();
        m_nRecvThreadId = 1; // running from here on; the thread stores its own id
        m_recvThread = std::thread([this] { Thread_Connecting(); });
    }
    // The login timer is armed before HELLO goes out: the receive thread
    // kills it when the answer comes, which may be before the send returns,
    // and a timer armed after that would end a healthy session.
    m_pHost->SetLoginTimer(static_cast<unsigned>(m_timeouts.nLoginMs));
    DebugTrace("Send... HELLO\n");
    MsgHeader h = MakeMsgHeader(HELLO, HELLO_PAYLOAD_SIZE);
    SendPacket(m_sock.get(), &h, hello, HELLO_PAYLOAD_SIZE);
    WipeSecret(hello, sizeof(hello));
    // An optional hook called once HELLO has been handed to the socket.
    if (m_afterHelloSent)
        m_afterHelloSent();
    m_nConnectThreadId = 0;
}

// Each pass waits up to nIdlePollMs. A timeout or a wake only checks for silence, an error ends
// the loop, and readable data is handed to ReceiveMessage. A wake caused by RequestStop lets the
// loop see m_bStopRecv at once.
void CNetClient::Thread_Connecting()
{
    platform::SetCurrentThreadName("kelm-recv");
    platform::AskThreadSlice(platform::SliceRole::Receive); // frames reach their decoders soon after they come
    m_nRecvThreadId = CurrentThreadId();
    DebugTrace("Thread_Connecting...Start...\n");
    platform::Socket& raw = m_sock->Raw();
    // The silence limit equals the socket read timeout.
    SilenceWatch silence(std::chrono::milliseconds(m_timeouts.nReadMs));
    while (!m_bStopRecv.load()) {
        // A message already read along with the one before needs no wait.
        platform::WaitResult r =
            m_sock->Buffered() > 0 ? platform::WaitResult::Readable
                                   : raw.WaitReadable(m_timeouts.nIdlePollMs, &m_sock->Waker());
        if (r == platform::WaitResult::Timeout || r == platform::WaitResult::Woken) {
            // While pictures are expected the recorder is never quiet for long:
            // it sends media and answers every keep-alive. Nothing at all for
            // the read limit means it is gone, though the connection looks open.
            const bool expecting = m_bLive.load() || m_bLiveRequested.load() || m_bRemotePlay.load();
            if (silence.Silent(expecting, std::chrono::steady_clock::now())) {
                DebugTrace("Thread_Connecting... nothing received for %d ms, recorder gone\n", m_timeouts.nReadMs);
                break;
            }
            continue;
        }
        if (r == platform::WaitResult::Error)
            break;
        silence.Heard(std::chrono::steady_clock::now());
        // Data or a close: whatever is pending is read first, so a farewell
        // message sent just before the close is still handled.
        if (!ReceiveMessage())
            break;
    }
    // Cleanup runs whatever ended the loop: the socket closes, audio and recording indicators go
    // off, and the owner is told of the disconnect. The thread id is cleared last.
    m_sock->Close();
    m_bStopRecv = true;
    m_bAudioOn = false;
    m_pHost->SetButtonState(IDC_BTN_AUDIO, 0);
    // Nothing says the recorder records once it is gone; its REC_STATUS at
    // the next login tells again. After every state the handlers above set.
    m_bRecording = false;
    m_pHost->SetButtonState(IDC_BTN_RECORD, 0);
    PostNotify(NOTIFY_DISCONNECTED, 0);
    DebugTrace("Thread_Connecting...End...\n");
    m_nRecvThreadId = 0;
}

// The audio flag in each header turns the audio player on or off, but only during live view or
// remote playback. It acts only when the flag differs from m_bAudio, so a run of headers with the
// same flag changes nothing.
bool CNetClient::ReceiveMessage()
{
    std::uint8_t raw16[MSG_HEADER_SIZE];
    if (!LoopReceive(m_sock.get(), raw16, MSG_HEADER_SIZE))
        return false;
    MsgHeader h = DecodeMsgHeader(raw16);

    const bool audio = MsgAudioFlag(h);
    if (audio != m_bAudio.load() && (m_bLive.load() || m_bRemotePlay.load())) {
        m_bAudio = audio;
        if (audio) {
            StartAudio(m_bLive.load());
            m_bAudioOn = true;
            m_pHost->SetButtonState(IDC_BTN_AUDIO, 1);
        } else {
            StopAudio();
            m_nAudioMask = 0;
            m_bAudioOn = false;
            m_pHost->SetButtonState(IDC_BTN_AUDIO, 0);
        }
    }
    return Dispatch(h);
}

// A handler decides how much payload to read. Unknown ids have their payload skipped so the stream
// stays aligned, then the thread pauses for nSkipSleepMs.
bool CNetClient::Dispatch(const MsgHeader& h)
{
    const int id = MsgId(h);
    Handler handler = m_handlers[static_cast<std::size_t>(id)];
    if (handler)
        return (this->*handler)(h);
    DebugTrace("Unknown message...0x%x\n", h.nCode);
    if (!SkipPayload(m_sock.get(), MsgPayloadLength(h)))
        return false;
    SleepMs(m_timeouts.nSkipSleepMs);
    return true;
}

// The whole payload is always consumed, then copied into a fixed-size record with any tail zeroed.
// Example: with size 64 and len 40, bytes 40 to 63 are zero; with len 100, the first 64 bytes are
// kept and the other 36 are read and discarded.
bool CNetClient::ReadRecord(const MsgHeader& h, void* dst, std::size_t size)
{
    const std::uint32_t len = MsgPayloadLength(h);
    std::vector<std::uint8_t> body(len);
    if (len > 0 && !LoopReceive(m_sock.get(), body.data(), len))
        return false;
    std::memset(dst, 0, size);
    // An empty body has no bytes (and no buffer) to copy.
    if (len > 0)
        std::memcpy(dst, body.data(), std::min<std::size_t>(size, len));
    return true;
}

// The reply carries nothing of use. Its arrival still counts as traffic for the silence watch in
// Thread_Connecting.
bool CNetClient::RecvFn_Alive(const MsgHeader& h)
{
    return SkipPayload(m_sock.get(), MsgPayloadLength(h));
}

// A payload of any other size leaves m_hello as it was. The login timer is killed either way. A
// recorder that is not family 3, or that sets the refusal bit, gets a fatal message and a
// disconnect notice. The handler still returns true, so reading goes on until the recorder or
// DestroyWindow ends the session.
bool CNetClient::RecvFn_Hello48Ack(const MsgHeader& h)
{
    m_bLoggedIn = true;
    const std::uint32_t len = MsgPayloadLength(h);
    if (len != 0) {
        std::vector<std::uint8_t> body(len);
        if (!LoopReceive(m_sock.get(), body.data(), len))
            return false;
        if (len == HELLO_INFO_SIZE)
            m_hello = DecodeHelloInfo(body.data());
        else
            DebugTrace("hello size : %d, Payload size : %d\n", int(HELLO_INFO_SIZE), int(len));
    }
    m_pHost->KillLoginTimer();

    m_nProductFamily = ProductFamilyOf(m_hello.product_number);
    m_bRefused = (m_hello.feature_b & 0x04) != 0;
    if (m_nProductFamily.load() != 3 || m_bRefused.load()) {
        // Shown by the UI thread; this thread goes on reading.
        m_pHost->ShowFatalMessage("Not KELM1000 !");
        PostNotify(NOTIFY_DISCONNECTED, 0);
        return true;
    }
    const std::uint8_t ch = m_hello.channel_num;
    // Any channel count other than 4, 8 or 16 is treated as 16.
    if (ch != 4 && ch != 8 && ch != 16)
        m_hello.channel_num = 16;

    m_pHost->EnableButton(IDC_BTN_LIVE, true);
    m_pHost->SetButtonState(IDC_BTN_LIVE, 0);
    // Live view starts by itself unless local playback holds the display.
    if (!m_pHost->IsLocalPlayRunning())
        StartLive();
    WriteLog(EVENTLOG_LOGIN, false);

    const int major = m_hello.product_major_ver, minor = m_hello.product_minor_ver;
    const std::uint8_t a = m_hello.feature_a, b = m_hello.feature_b;
    const std::uint8_t subMajor = m_hello.sub_product_num_major, subMinor = m_hello.sub_product_num_minor;
    // Version 1.1 sets m_bVer11 only; 1.2 and any 2.x set both flags.
    m_bVer11 = major > 1 || (major == 1 && minor > 0);
    m_bVer12 = major > 1 || (major == 1 && minor > 1);
    m_bFeatureA0 = (a & 0x01) != 0;
    m_bFeatureA1 = (a & 0x02) != 0;
    m_bSubProduct6 = subMajor == 6;
    // Bit 0x04 of feature_a counts only when the sub-product major is not 6.
    m_nFeatureA2 = ((a & 0x04) != 0 && subMajor != 6) ? 1 : 0;
    m_bFeatureA3 = (a & 0x08) != 0;
    m_bSub52 = subMajor == 5 && subMinor == 2;
    StartAliveThread();
    m_bSubOther = subMajor != 5 && subMajor != 6;
    m_bFeatureB0 = (b & 0x01) != 0;
    m_bFeatureB1 = (b & 0x02) != 0;
    m_nFeatureA6 = (a & 0x40) != 0 ? 1 : 0;
    return true;
}

bool CNetClient::RecvFn_Bye48(const MsgHeader& h)
{
    m_bLoggedIn = false;
    std::uint8_t extra[8] = {};
    bool read = false;
    // `read` tells whether the reason bytes were read in full.
    const std::int32_t reason = RecvReply(m_sock.get(), &h, extra, &read);
    DebugTrace("Recv...BYE48... reason %d\n", reason);
    const std::intptr_t notify = ByeReasonNotify(reason);
    // Only reasons known to ByeReasonNotify are posted, but every BYE48 is logged as a failed
    // connection.
    if (notify >= 0 && m_pOwner)
        m_pOwner->PostMessage(WM_VIEWER_NOTIFY, reinterpret_cast<platform::WPARAM>(m_pOwner), notify);
    WriteLog(EVENTLOG_CONNECT_FAILED, false);
    m_pHost->KillLoginTimer();
    // A failed read of the reason is a broken stream: end here.
    return read;
}

// One keep-alive thread per session, with the same guard as Connect. The stop flag and wake event
// are reset first, so the new loop does not end at once.
void CNetClient::StartAliveThread()
{
    std::lock_guard<std::mutex> lock(m_threadLock);
    if (m_aliveThread.joinable() || m_bDestroyed.load())
        return;
    m_bStopAlive = false;
    m_aliveWake.Reset();
    m_nAliveThreadId = 1;
    m_aliveThread = std::thread([this] { AliveProc(); });
}

// The first ALIVE_REQ goes out straight away, then one after each wait of nAliveIntervalMs.
// DestroyWindow sets the stop flag and the event to end a wait early. Send results are not
// checked, so the loop runs until it is told to stop.
void CNetClient::AliveProc()
{
    m_nAliveThreadId = CurrentThreadId();
    while (!m_bStopAlive.load()) {
        MsgHeader h = MakeMsgHeader(ALIVE_REQ, 0);
        SendPacket(m_sock.get(), &h, nullptr, 0);
        m_aliveWake.Wait(std::chrono::milliseconds(m_timeouts.nAliveIntervalMs));
    }
    m_nAliveThreadId = 0;
}

// A second call returns at once.
void CNetClient::DestroyWindow()
{
    if (m_bDestroyed.exchange(true))
        return;
    // Runs on the user-interface thread: the farewell messages below go out if
    // the socket takes them at once, and no send (ours or the keep-alive
    // thread's) waits for a recorder that stopped reading. Under the thread lock,
    // so a connect thread that is just starting the receiver cannot clear it.
    {
        std::lock_guard<std::mutex> lock(m_threadLock);
        m_sock->AbortWaitingSends();
    }
    m_bAbortConnect = true;
    m_pHost->SetButtonState(IDC_BTN_CONNECT, 0);

    if (m_bLive.load() || m_bLiveRequested.load())
        StopLive();
    else if (m_bRemotePlay.load())
        StopPlayback();
    // A backup may run beside live view: it ends here too, and is told it
    // ended with the connection, not whole.
    if (m_bTransfer.load()) {
        StopTransfer(StreamEnd::ConnectionEnded);
        PostToSlot(SLOT_PROGRESS, kWmClose);
    }

    m_pHost->ClosePasswordPrompt();
    if (platform::MessageTarget* search = GetWindowSlot(SLOT_SEARCH))
        search->PostMessage(kWmClose);
    if (platform::MessageTarget* setup = GetWindowSlot(SLOT_SETUP))
        setup->PostMessage(kWmClose);

    if (NetDisplay* display = m_pHost->GetDisplay())
        display->ResetChannelState();

    m_bDbBusy = false;
    m_bDbRequested = false;
    m_bLiveRequested = false;
    m_bPlayRequested = false;
    // The keep-alive thread is joined before BYE48 is sent, so BYE48 is the last message this
    // client writes.
    m_bStopAlive = true;
    m_aliveWake.Set();
    JoinThread(m_aliveThread);

    // An already closed socket, such as one the receive thread closed when the recorder left, gets
    // no BYE48.
    if (m_sock->IsOpen()) {
        MsgHeader bye = MakeMsgHeader(BYE48, 0);
        SendPacket(m_sock.get(), &bye, nullptr, 0);
    }

    // The receive thread is joined before the media slots are emptied, so no handler runs while
    // consumers are being stopped.
    m_bStopRecv = true;
    m_sock->RequestStop();
    JoinThread(m_recvThread);

    // The receive thread closes the socket when it ends. This closes a socket left open by a
    // connect that saw the destroy and started no receiver.
    if (m_sock->IsOpen()) {
        m_sock->ShutdownSend();
        m_sock->Close();
    }

    for (int slot : {SLOT_FIRMWARE, SLOT_PTZ_KEYPAD, SLOT_DOME_MENU, SLOT_PTZ_PANEL})
        if (platform::MessageTarget* w = GetWindowSlot(slot))
            w->PostMessage(kWmClose);

    StopAudio();
    // Each consumer is taken out of its slot before it is stopped, so no other caller can fetch
    // it, and it is set to discard before StopAndWait.
    for (int ch = 0; ch < 16; ++ch)
        if (auto d = GetMediaSlot(ch)) {
            SetMediaSlot(ch, nullptr);
            d->SetDiscard(true);
            d->StopAndWait();
        }

    ForgetSearchResume();
    // A logout is logged only for a session whose login was answered.
    if (m_bLoggedIn.load())
        WriteLog(EVENTLOG_LOGOUT, false);
    m_bLoggedIn = false;
    WipeSecrets();
}

// Returns a shared copy, so the caller's consumer stays alive even if the slot is cleared
// meanwhile.
std::shared_ptr<MediaConsumer> CNetClient::GetMediaSlot(int slot) const
{
    if (slot < 0 || slot >= static_cast<int>(m_mediaSlots.size()))
        return nullptr;
    std::lock_guard<std::mutex> lock(m_slotLock);
    return m_mediaSlots[static_cast<std::size_t>(slot)];
}

// The replaced consumer is released only after m_slotLock is let go, so its destructor never runs
// under that lock.
void CNetClient::SetMediaSlot(int slot, std::shared_ptr<MediaConsumer> consumer)
{
    if (slot < 0 || slot >= static_cast<int>(m_mediaSlots.size()))
        return;
    std::shared_ptr<MediaConsumer> old;
    {
        std::lock_guard<std::mutex> lock(m_slotLock);
        old = std::exchange(m_mediaSlots[static_cast<std::size_t>(slot)], std::move(consumer));
    }
}

// Valid window slots run from SLOT_FIRMWARE up to, but not including, SLOT_COUNT.
platform::MessageTarget* CNetClient::GetWindowSlot(int slot) const
{
    if (slot < SLOT_FIRMWARE || slot >= SLOT_COUNT)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_slotLock);
    return m_windowSlots[static_cast<std::size_t>(slot)];
}

void CNetClient::SetWindowSlot(int slot, platform::MessageTarget* window)
{
    if (slot < SLOT_FIRMWARE || slot >= SLOT_COUNT)
        return;
    // Lock order is m_windowLock, then m_slotLock.
    std::lock_guard<std::mutex> use(m_windowLock); // waits for a receive thread that uses the window
    std::lock_guard<std::mutex> lock(m_slotLock);
    m_windowSlots[static_cast<std::size_t>(slot)] = window;
}

// Each counter is loaded on its own with relaxed order, so the copy is not one consistent snapshot
// across channels.
std::array<std::uint32_t, 16> CNetClient::GetLiveArrivals() const
{
    std::array<std::uint32_t, 16> out{};
    for (std::size_t c = 0; c < out.size(); ++c)
        out[c] = m_liveArrivals[c].load(std::memory_order_relaxed);
    return out;
}

// Clears the audio channel (-1) and mask and stops any old player. Without an audio device it
// leaves the slot empty.
void CNetClient::StartAudio(bool live)
{
    m_pHost->SetAudioChannel(-1);
    m_nAudioMask = 0;
    StopAudio();
    if (!m_pHost->HasAudioDevice())
        return;
    std::shared_ptr<MediaConsumer> player = m_pHost->CreateAudioPlayer(live);
    // A remote playback is heard at normal speed only.
    if (player && !live && m_bRemotePlay.load() && m_nPlaySpeed.load() != 1)
        player->SetMute(true);
    SetMediaSlot(SLOT_AUDIO, std::move(player));
}

// The player is moved out under the lock and stopped after it is released, so StopAndWait never
// blocks other slot users.
void CNetClient::StopAudio()
{
    std::shared_ptr<MediaConsumer> player;
    {
        std::lock_guard<std::mutex> lock(m_slotLock);
        player = std::move(m_mediaSlots[SLOT_AUDIO]);
    }
    if (player)
        player->StopAndWait();
}
