// What the recorder sends, as a byte stream: a real connection (CNetClient)
// reads it message by message, with the receive thread's own step, in the
// fuzzer's thread (see NetFuzzClient.h), from the login reply on until the
// stream ends (a message cut short by the end ends the connection, as a
// recorder that closes does). This covers the message header decoding, the
// dispatcher, the login reply, the farewell and status replies, the fragment
// reassembly of live and backup frames, the frame header checks and the choice
// of the audio block.
//
// The decoders, the audio player and the backup writer are stand-ins that check
// every record they are handed against the frame it was cut from.
#include "FuzzTarget.h"
#include "NetFuzzClient.h"
#include "NetFuzzDisplay.h"

#include "net/NetClient.h"
#include "platform/Message.h"

#include <algorithm>
#include <bit>
#include <mutex>
#include <optional>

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

// The main window: takes the connection's notices.
class Owner : public platform::MessageTarget {
public:
    void PostMessage(unsigned, platform::WPARAM, platform::LPARAM) override {}
    platform::LRESULT SendMessage(unsigned, platform::WPARAM, platform::LPARAM) override { return 0; }
};

} // namespace

KELM_FUZZ_TARGET(net_stream)
{
    static fuzz::SocketPair pair;
    static fuzz::KeptConnection carried;
    if (!pair.IsValid())
        return;
    CheckingHost host;
    Owner owner;
    std::optional<fuzz::FuzzClient> client; // on the stack: an input sets aside no memory for it
    client.emplace(&owner, &host, carried);
    client->SetMediaSlot(SLOT_BACKUP, std::make_shared<CheckingConsumer>(CheckingConsumer::BACKUP, -1));
    std::snprintf(client->m_szHost, sizeof client->m_szHost, "127.0.0.1");
    std::snprintf(client->m_szUser, sizeof client->m_szUser, "admin");
    if (!pair.Lend(*client))
        return;
    client->m_bStopRecv = false; // as once connected

    // The stream reaches the connection as if read from its socket, as much
    // at a time as its receive buffer takes; a message cut short by the end
    // finds the socket empty and ends the connection.
    NetSocket& socket = *client->GetSocket();
    std::size_t fed = 0;
    do {
        const std::size_t take = std::min(size - fed, NetSocket::kReceiveBufferBytes - socket.Buffered());
        FUZZ_CHECK(socket.Feed(data + fed, take));
        fed += take;
        pair.TakeSent(); // what the connection answers goes nowhere
    } while (socket.Buffered() > 0 && client->ReceiveMessage() && !client->m_bStopRecv.load());

    // An accepted login leaves a usable channel count, whatever the reply said.
    if (client->m_nProductFamily.load() == 3 && !client->m_bRefused.load()) {
        const int channels = client->m_hello.channel_num;
        FUZZ_CHECK(channels == 4 || channels == 8 || channels == 16);
    }
    client->End();
    client.reset();
    pair.Clean();
}
