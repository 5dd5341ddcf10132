// What the recorder sends, as a byte stream: a real connection (CNetClient)
// connects over loopback, its receive thread reads the stream exactly as it
// would read a recorder's, and the stream ends with the recorder closing.
// This covers the message header decoding, the dispatcher, the login reply,
// the farewell and status replies, the fragment reassembly of live and backup
// frames, the frame header checks and the choice of the audio block.
//
// The decoders, the audio player and the backup writer are stand-ins that check
// every record they are handed against the frame it was cut from.
#include "FuzzTarget.h"
#include "NetFuzzDisplay.h"

#include "net/NetClient.h"
#include "platform/Message.h"
#include "platform/Socket.h"

#include <bit>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <sys/socket.h>
#include <sys/time.h>

namespace {

class CheckingConsumer : public MediaConsumer {
public:
    enum Kind { DECODER, AUDIO, BACKUP };
    CheckingConsumer(Kind kind, int channel) : m_kind(kind), m_channel(channel) {}

    bool Feed(std::unique_ptr<MediaRecord> record) override
    {
        FUZZ_CHECK(record != nullptr);
        if (!record)
            return false;
        switch (m_kind) {
        case DECODER: CheckVideo(*record); break;
        case AUDIO: FUZZ_CHECK(record->data.size() == AUDIO_BLOCK_SIZE); break;
        case BACKUP: CheckBackup(*record); break;
        }
        return true;
    }
    int GetQueueCount() const override { return WorkQueue::kFixedEntries; }
    bool IsDiscarding() const override { return m_bDiscard.load(); }
    void SetDiscard(bool discard) override { m_bDiscard = discard; }
    std::mutex* GetDrawLock() override { return &m_drawLock; }
    void StopAndWait() override {}

private:
    // A decoder gets the frame header and the video bytes, of its own channel.
    void CheckVideo(const MediaRecord& r) const
    {
        const FrameInfo& info = r.info;
        FUZZ_CHECK(info.nVideoBytes > 0);
        FUZZ_CHECK(info.nFrameBytes == info.nVideoBytes + FRAME_HEADER_SIZE);
        FUZZ_CHECK(r.data.size() == info.nFrameBytes);
        FUZZ_CHECK(r.data.size() <= REASSEMBLY_BUFFER_SIZE);
        FUZZ_CHECK(info.nChannel == m_channel);
        FUZZ_CHECK(((r.header.nLength >> MSG_CHANNEL_SHIFT) & MSG_CHANNEL_MASK) == std::uint32_t(m_channel));
        if (r.data.size() < FRAME_HEADER_SIZE)
            return;
        FrameHeader header;
        std::memcpy(header.bytes, r.data.data(), FRAME_HEADER_SIZE);
        FUZZ_CHECK(header.Word(0) == FRAME_SIGNATURE);
        FrameFields fields;
        ParseFrameHeader(&header, &fields);
        FUZZ_CHECK(fields.nVideoBytes == info.nVideoBytes && fields.nWidth == info.nWidth
                   && fields.nHeight == info.nHeight);
        FUZZ_CHECK(FRAME_HEADER_SIZE + fields.nVideoBytes + fields.nAudioBytes <= fields.nFrameLength);
    }

    // The backup writer gets the record header and the whole frame.
    void CheckBackup(const MediaRecord& r) const
    {
        FUZZ_CHECK(r.data.size() >= RECORD_HEADER_SIZE + FRAME_HEADER_SIZE);
        if (r.data.size() < RECORD_HEADER_SIZE + FRAME_HEADER_SIZE)
            return;
        FrameHeader header;
        std::memcpy(header.bytes, r.data.data() + RECORD_HEADER_SIZE, FRAME_HEADER_SIZE);
        FUZZ_CHECK(header.Word(0) == FRAME_SIGNATURE);
        FrameFields fields;
        ParseFrameHeader(&header, &fields);
        FUZZ_CHECK(r.data.size() == RECORD_HEADER_SIZE + fields.nFrameLength);
        FUZZ_CHECK(FRAME_HEADER_SIZE + fields.nVideoBytes + fields.nAudioBytes <= fields.nFrameLength);
        FUZZ_CHECK(r.info.nVideoBytes == fields.nVideoBytes && r.info.nAudioBytes == fields.nAudioBytes);
    }

    const Kind m_kind;
    const int m_channel;
    std::atomic<bool> m_bDiscard{false};
    std::mutex m_drawLock;
};

class CheckingHost : public NetClientHost {
public:
    NetDisplay* GetDisplay() override { return &m_display; }
    std::shared_ptr<MediaConsumer> CreateChannelDecoder(int channel) override
    {
        FUZZ_CHECK(channel >= 0 && channel < 16);
        return std::make_shared<CheckingConsumer>(CheckingConsumer::DECODER, channel);
    }
    std::shared_ptr<MediaConsumer> CreateAudioPlayer(bool) override
    {
        return std::make_shared<CheckingConsumer>(CheckingConsumer::AUDIO, -1);
    }

private:
    fuzz::ShowingDisplay m_display;
};

// Learns that the receive thread has ended: its last act is a disconnect
// notice posted after the stop flag is set.
class EndWatcher : public platform::MessageTarget {
public:
    void PostMessage(unsigned msg, platform::WPARAM, platform::LPARAM l) override
    {
        if (msg != WM_VIEWER_NOTIFY || l != MakeNotify(NOTIFY_DISCONNECTED, 0) || !m_pClient
            || !m_pClient->m_bStopRecv.load())
            return;
        std::lock_guard<std::mutex> lock(m_lock);
        m_bEnded = true;
        m_changed.notify_all();
    }
    platform::LRESULT SendMessage(unsigned, platform::WPARAM, platform::LPARAM) override { return 0; }

    bool WaitEnded(std::chrono::milliseconds cap)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, cap, [this] { return m_bEnded; });
    }
    CNetClient* m_pClient = nullptr;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_bEnded = false;
};

// Generous caps: reaching one means the connection hung, never that a machine is slow.
constexpr int kCapMs = 20000;

platform::Socket& Listener()
{
    static platform::Socket listener;
    static const bool listening = listener.Listen("127.0.0.1", 0);
    FUZZ_CHECK(listening);
    return listener;
}

// Sends the whole stream. False when the connection stopped reading it while
// still open (a hang); a connection that ended and closed is fine.
bool SendStream(int fd, const std::uint8_t* data, std::size_t size)
{
    timeval limit{kCapMs / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
    }
    return true;
}

} // namespace

KELM_FUZZ_TARGET(net_stream)
{
    platform::Socket& listener = Listener();
    if (!listener.IsValid())
        return;

    NetTimeouts timeouts;
    timeouts.nAliveIntervalMs = 3600 * 1000; // one ALIVE_REQ per run
    timeouts.nSkipSleepMs = 0;
    timeouts.nDrainMs = 100;
    timeouts.nReadMs = kCapMs;
    timeouts.nSendMs = kCapMs;
    CheckingHost host;
    EndWatcher owner;
    auto client = std::make_unique<CNetClient>(&owner, &host, timeouts);
    owner.m_pClient = client.get();
    client->SetMediaSlot(SLOT_BACKUP, std::make_shared<CheckingConsumer>(CheckingConsumer::BACKUP, -1));
    std::snprintf(client->m_szHost, sizeof client->m_szHost, "127.0.0.1");
    client->m_nPort = listener.LocalPort();
    std::snprintf(client->m_szUser, sizeof client->m_szUser, "admin");
    client->Connect();

    // A signal (the fuzzer's own timer) may end one wait early.
    platform::Socket recorder;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCapMs);
    while (!recorder.IsValid() && std::chrono::steady_clock::now() < deadline)
        recorder = listener.Accept(kCapMs);
    FUZZ_CHECK(recorder.IsValid());
    if (!recorder.IsValid())
        return;
    FUZZ_CHECK(SendStream(recorder.Fd(), data, size));
    recorder.ShutdownSend();
    FUZZ_CHECK(owner.WaitEnded(std::chrono::milliseconds(kCapMs)));

    // An accepted login leaves a usable channel count, whatever the reply said.
    if (client->m_nProductFamily.load() == 3 && !client->m_bRefused.load()) {
        const int channels = client->m_hello.channel_num;
        FUZZ_CHECK(channels == 4 || channels == 8 || channels == 16);
    }
    client.reset();
    recorder.Close();
}
