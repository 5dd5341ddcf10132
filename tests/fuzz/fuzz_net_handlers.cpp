// Every receive handler of the connection, fed message by message: the bytes
// become messages of the recorder (any id the recorder sends, or a header taken
// as it comes off the wire), each payload is handed to the connection's
// receive buffer as if read from its socket, and the message goes to the
// connection's dispatcher as the receive thread would hand it over, in the
// fuzzer's own thread (see NetFuzzClient.h). Between messages the bytes may
// also act as the program does: ask for the setup record and send it back,
// start and stop live view, open and close the windows the answers feed, begin
// a search request, start and stop a transfer or the audio.
//
// Rules: a handler reads exactly its payload (the stream keeps its framing) and
// never gives up on a payload that is all there; the search window's buffer
// never holds more than it can; the records handed to it are what its buffer
// held; the setup record handed to the main window fits its copy and is only
// handed over when asked for; an update sent back carries a CRC-32 that
// matches it; every notice is one of the dispatcher's categories.
//
// Input: one byte of starting state, then steps (see Step below).
#include "FuzzTarget.h"
#include "NetFuzzClient.h"
#include "NetFuzzDisplay.h"

#include "net/NetClient.h"
#include "platform/Message.h"
#include "video/Crc32.h"

#include <mutex>
#include <optional>

namespace {

// The ids the recorder sends, for the steps that name one by index.
constexpr int kIncoming[] = {
    BYE48, HELLO48_ACK, LIVE_CHANNEL_INFO, LIVE_DATA, LIVE_NACK, LIVE_STOP_ACK, LIVE_STOP_NACK, SYS_ETC_INFO_EX,
    REC_ON_ACK, REC_ON_NACK, REC_OFF_ACK, REC_OFF_NACK, PLAY_CHANNEL_INFO, PLAY_ON_ACK, PLAY_ON_NACK, PLAY_OFF_ACK,
    PLAY_OFF_NACK, 63, TRANS_ON_ACK, TRANS_ON_NACK, TRANS_OFF_ACK, TRANS_OFF_NACK, DB_INFO_ACK, DB48_INFO_NACK,
    DB_UPDATE_ACK, DB_UPDATE_NACK, DST_INFO, DVR_TIME_ACK, FW_UPDATE_ACK, NETLIVE_CH_CHANGE, REC_STATUS,
    ALARM_NOTICE, DB_CHANGE, SYS_ETC_INFO, PLAY_INFO_MONTH_ACK, PLAY_INFO_MONTH_NACK, PLAY_INFO_DAY_ACK,
    PLAY_INFO_DAY_NACK, PLAY_DATA, PLAY_ON_FAIL, PLAY_ON_DONE, RIGHT_CHANGE, A_LISTEN_ACK, A_LISTEN_NACK,
    A_LISTEN_STOP_ACK, PTZ_CHANNEL_ACK, TRANS_INFO_MONTH_ACK, TRANS_INFO_MONTH_NACK, TRANS_INFO_DAY_ACK,
    TRANS_INFO_DAY_NACK, TRANS_ON_DATA, TRANS_ON_DONE, TRANS_ON_FAIL, FW_UPDATE_NACK, FW_DATA_RX_DONE,
    FW_DATA_RX_FAIL, FW_UPDATE_DONE, FW_UPDATE_FAIL, LOG_INFO_DATA, LOG_INFO_NACK, SYSTEM_INFO_ACK,
    SYSTEM_INFO_NACK, STATUS_INFO_ACK, STATUS_INFO_NACK, EVENT_INFO_ACK, EVENT_INFO_NACK, DB_INIT_ACK, DB_INIT_NACK,
    SEND_TEST_MAIL_ACK, SEND_TEST_MAIL_NACK, REBOOT_ACK, REBOOT_NACK, POWEROFF_ACK, POWEROFF_NACK, CAM_INFO_CHANGE,
    ALIVE_REQ,
};
constexpr int kIncomingCount = int(sizeof kIncoming / sizeof kIncoming[0]);

// Steps. A byte below kRawHeader names a message by its index into kIncoming
// (modulo), followed by a flags byte (bit 0 last fragment, bit 1 audio flag),
// a 16-bit length and the payload. kRawHeader: 16 header bytes as on the wire,
// then the payload they announce. From kFirstAction on: what the program does.
enum Step : std::uint8_t {
    kRawHeader = 0xE0,
    kFirstAction = 0xF0,
    kRequestSetupDb = 0xF0,
    kSendSetupDb,
    kStartLive,
    kStopLive,
    kBeginSearch,      // the search window asks: its buffer emptied, busy
    kToggleSearch,     // the search window opens or closes
    kToggleSetup,      // the setup window opens or closes (with its DST page)
    kToggleFirmware,   // the firmware window opens or closes
    kStartTransfer,    // a backup writer takes frames
    kStopTransfer,
    kAudioOn,          // the recorder's audio flag came on (or went off)
    kAudioOff,
    kTogglePlayback,   // a remote playback runs, or not
    kShowPtzPanel,
    kClosePtzPanel,
    kForgetResume,
};

// A window that records what the connection posts to it.
class Target : public platform::MessageTarget {
public:
    void PostMessage(unsigned msg, platform::WPARAM, platform::LPARAM) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_last = msg;
        ++m_count;
    }
    platform::LRESULT SendMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override
    {
        PostMessage(msg, w, l);
        return 0;
    }

private:
    std::mutex m_lock;
    unsigned m_last = 0;
    int m_count = 0;
};

// The remote search window: whatever it is handed must fit what it holds.
class SearchWindow : public platform::MessageTarget, public RemoteSearchWindow {
public:
    platform::MessageTarget* SearchTarget() override { return this; }
    void PostMessage(unsigned msg, platform::WPARAM, platform::LPARAM) override
    {
        FUZZ_CHECK(AnswerLength() <= kSearchAnswerBufferSize);
        switch (msg) {
        case WM_PLAY_MONTH_READY:
        case WM_TRANS_MONTH_READY: {
            // Records are whole records of the answer; the buffer is read.
            std::lock_guard<std::mutex> lock(m_answerLock);
            FUZZ_CHECK(m_nYearRecords >= 0 && (m_nYearRecords == 0) == (m_pYearRecords == nullptr));
            break;
        }
        case WM_PLAY_DAY_READY:
        case WM_TRANS_DAY_READY:
        case WM_EVENT_LIST_READY: {
            std::lock_guard<std::mutex> lock(m_answerLock);
            FUZZ_CHECK(m_nSpanRecords >= 0 && (m_nSpanRecords == 0) == (m_pSpanRecords == nullptr));
            break;
        }
        default:
            break;
        }
        // A ready message comes once the connection has handed the buffer back.
        FUZZ_CHECK(!IsAnswerAwaited() || msg == WM_RIGHTS_CHANGED || msg == platform::WM_CLOSE);
    }
    platform::LRESULT SendMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override
    {
        PostMessage(msg, w, l);
        return 0;
    }
    bool ShowBackupSize(std::uint32_t) override { return true; }
    void BeginRequest()
    {
        RemoteSearchWindow::BeginRequest();
        m_bBusy = true;
    }
    std::size_t AnswerLength() const
    {
        return ReadAnswer([](const std::uint8_t*, std::size_t length) { return length; });
    }
    // As a window that has just been opened.
    void Reset()
    {
        EndAnswer(false);
        ClearAnswer();
        m_bBusy = false;
        ReleaseRecords();
    }
};

class SetupWindow : public Target, public RemoteSetupWindow {
public:
    platform::MessageTarget* GetDstPage() override { return &m_dstPage; }

private:
    Target m_dstPage;
};

class Consumer : public MediaConsumer {
public:
    explicit Consumer(int channel) : m_channel(channel) {}
    bool Feed(std::unique_ptr<MediaRecord> record) override
    {
        FUZZ_CHECK(record != nullptr);
        if (record && m_channel >= 0)
            FUZZ_CHECK(record->info.nChannel == m_channel);
        if (record)
            FUZZ_CHECK(record->data.size() <= REASSEMBLY_BUFFER_SIZE);
        return true;
    }
    int GetQueueCount() const override { return WorkQueue::kFixedEntries; }
    bool IsDiscarding() const override { return m_bDiscard.load(); }
    void SetDiscard(bool discard) override { m_bDiscard = discard; }
    std::mutex* GetDrawLock() override { return &m_drawLock; }
    void StopAndWait() override {}

private:
    const int m_channel;
    std::atomic<bool> m_bDiscard{false};
    std::mutex m_drawLock;
};

class Host : public NetClientHost {
public:
    NetDisplay* GetDisplay() override { return &m_display; }
    std::shared_ptr<MediaConsumer> CreateChannelDecoder(int channel) override
    {
        FUZZ_CHECK(channel >= 0 && channel < 16);
        return std::make_shared<Consumer>(channel);
    }
    std::shared_ptr<MediaConsumer> CreateAudioPlayer(bool) override { return std::make_shared<Consumer>(-1); }
    bool IsLocalPlayRunning() override { return localPlay; }
    void StoreSetupDb(const std::uint8_t* data, std::size_t n) override
    {
        FUZZ_CHECK(data != nullptr && n <= sizeof m_setupDb);
        FUZZ_CHECK(setupAsked); // only an answer that was asked for is taken
        std::memcpy(m_setupDb, data, std::min(n, sizeof m_setupDb));
        ++stores;
    }
    void ReadSetupDb(std::uint8_t* out, std::size_t n) override
    {
        FUZZ_CHECK(n <= sizeof m_setupDb);
        std::memcpy(out, m_setupDb, std::min(n, sizeof m_setupDb));
    }
    platform::MessageTarget* CreatePtzPanel(int) override { return &m_panel; }

    // As at the start of a connection.
    void Reset()
    {
        localPlay = setupAsked = false;
        stores = 0;
        m_display.ResetChannelState();
        std::memset(m_setupDb, 0, sizeof m_setupDb);
    }

    bool localPlay = false;
    bool setupAsked = false;
    int stores = 0;

private:
    fuzz::ShowingDisplay m_display;
    Target m_panel;
    std::uint8_t m_setupDb[8176] = {};
};

// The main window: every notice must be one the dispatcher knows (the
// connection's own categories, and the end of a remote playback it ran).
class Owner : public platform::MessageTarget {
public:
    void PostMessage(unsigned msg, platform::WPARAM, platform::LPARAM l) override
    {
        if (msg == WM_VIEWER_NOTIFY) {
            const std::uint32_t category = std::uint32_t(l) >> 16;
            FUZZ_CHECK(category <= NOTIFY_REBOOT || category == NOTIFY_PLAYBACK_ENDED);
        }
        if (msg == WM_SETUP_DB_READY)
            ++setupReady;
    }
    platform::LRESULT SendMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override
    {
        PostMessage(msg, w, l);
        return 0;
    }
    std::atomic<int> setupReady{0};
};

// What the connection sent, taken off the recorder's end and checked.
class Outgoing {
public:
    explicit Outgoing(fuzz::SocketPair& pair) : m_pair(pair) {}
    void Drain()
    {
        const std::vector<std::uint8_t> sent = m_pair.TakeSent();
        m_bytes.insert(m_bytes.end(), sent.begin(), sent.end());
        while (m_bytes.size() >= MSG_HEADER_SIZE) {
            const MsgHeader h = DecodeMsgHeader(m_bytes.data());
            const std::size_t len = MsgPayloadLength(h);
            if (m_bytes.size() < MSG_HEADER_SIZE + len)
                break;
            Check(h, m_bytes.data() + MSG_HEADER_SIZE, len);
            m_bytes.erase(m_bytes.begin(), m_bytes.begin() + std::ptrdiff_t(MSG_HEADER_SIZE + len));
        }
    }

private:
    static void Check(const MsgHeader& h, const std::uint8_t* payload, std::size_t len)
    {
        // The client's own headers: words 2 and 3 zero, no flags in word 1.
        FUZZ_CHECK(h.nReserved == 0 && h.nTime == 0);
        FUZZ_CHECK((h.nLength & ~MSG_LENGTH_MASK) == 0);
        if (MsgId(h) == DB_UPDATE_REQ) {
            FUZZ_CHECK(len >= 4);
            if (len >= 4)
                FUZZ_CHECK(ReadBe32(payload) == CalcCrc32(0, payload + 4, len - 4));
        }
    }
    fuzz::SocketPair& m_pair;
    std::vector<std::uint8_t> m_bytes;
};

} // namespace

KELM_FUZZ_TARGET(net_handlers)
{
    // One of each for the whole run, put back as new before each input.
    static fuzz::SocketPair pair;
    static fuzz::KeptConnection carried;
    static Host host;
    static Owner owner;
    static SearchWindow search;
    static SetupWindow setup;
    static Target firmware;
    if (!pair.IsValid())
        return;
    host.Reset();
    owner.setupReady = 0;
    search.Reset();
    fuzz::Input in(data, size);
    Outgoing outgoing(pair);

    std::optional<fuzz::FuzzClient> client; // on the stack: an input sets aside no memory for it
    client.emplace(&owner, &host, carried);
    if (!pair.Lend(*client))
        return;
    std::snprintf(client->m_szUser, sizeof client->m_szUser, "admin");
    std::snprintf(client->m_szHost, sizeof client->m_szHost, "127.0.0.1");
    client->m_bStopRecv = false; // as while the receive thread runs
    NetSocket& socket = *client->GetSocket();

    // The starting state.
    const std::uint8_t start = in.Byte();
    bool searchOpen = start & 0x01, setupOpen = start & 0x02, firmwareOpen = start & 0x04;
    if (searchOpen)
        client->SetWindowSlot(SLOT_SEARCH, &search);
    if (setupOpen)
        client->SetWindowSlot(SLOT_SETUP, &setup);
    if (firmwareOpen)
        client->SetWindowSlot(SLOT_FIRMWARE, &firmware);
    host.localPlay = (start & 0x08) != 0;
    if (start & 0x10) {
        // Logged in to a recorder of the right kind.
        client->m_hello.product_number = 4;
        client->m_hello.channel_num = (start & 0x20) ? 4 : 16;
        client->m_bLoggedIn = true;
    }

    int setupReadyBefore = 0;
    unsigned messages = 0;
    while (in.Left() > 0) {
        const std::uint8_t step = in.Byte();
        if (step >= kFirstAction) {
            switch (step) {
            case kRequestSetupDb:
                host.setupAsked = true;
                client->RequestSetupDb();
                break;
            case kSendSetupDb: client->SendSetupDb(); break;
            case kStartLive: client->StartLive(); break;
            case kStopLive: client->StopLive(); break;
            case kBeginSearch: search.BeginRequest(); break;
            case kToggleSearch:
                searchOpen = !searchOpen;
                client->SetWindowSlot(SLOT_SEARCH, searchOpen ? &search : nullptr);
                break;
            case kToggleSetup:
                setupOpen = !setupOpen;
                client->SetWindowSlot(SLOT_SETUP, setupOpen ? &setup : nullptr);
                break;
            case kToggleFirmware:
                firmwareOpen = !firmwareOpen;
                client->SetWindowSlot(SLOT_FIRMWARE, firmwareOpen ? &firmware : nullptr);
                break;
            case kStartTransfer:
                client->m_bTransfer = true;
                client->SetMediaSlot(SLOT_BACKUP, std::make_shared<Consumer>(-1));
                break;
            case kStopTransfer: client->StopTransfer(); break;
            case kAudioOn:
                client->StartAudio(client->m_bLive.load());
                client->m_bAudioOn = true;
                break;
            case kAudioOff:
                client->StopAudio();
                client->m_bAudioOn = false;
                break;
            case kTogglePlayback: client->m_bRemotePlay = !client->m_bRemotePlay.load(); break;
            case kShowPtzPanel: client->ShowPtzPanel(in.Byte() & 1); break;
            case kClosePtzPanel:
                client->ClosePtzPanel();
                client->SetWindowSlot(SLOT_PTZ_PANEL, nullptr);
                break;
            default: client->ForgetSearchResume(); break;
            }
            outgoing.Drain();
            continue;
        }

        MsgHeader h;
        if (step == kRawHeader) {
            const std::vector<std::uint8_t> raw = in.Bytes(MSG_HEADER_SIZE);
            std::uint8_t bytes[MSG_HEADER_SIZE] = {};
            if (!raw.empty()) // the input may end inside the header
                std::memcpy(bytes, raw.data(), raw.size());
            h = DecodeMsgHeader(bytes);
        } else {
            const int id = kIncoming[step % kIncomingCount];
            const std::uint8_t flags = in.Byte();
            h = MakeMsgHeader(id, in.U16(), (flags & 2) != 0);
            if (flags & 1)
                h.nLength |= MSG_LAST_FRAGMENT;
            h.nTime = 1700000000u;
        }
        // The payload, all of it there before the handler reads (zeros past
        // the input's end), as if read from the connection's socket.
        static const std::uint8_t zeros[MSG_LENGTH_MASK + 1] = {};
        const std::vector<std::uint8_t> payload = in.Bytes(MsgPayloadLength(h));
        if (!socket.Feed(payload.data(), payload.size())
            || !socket.Feed(zeros, MsgPayloadLength(h) - payload.size())) {
            FUZZ_CHECK(false); // the connection's buffer took nothing
            break;
        }
        const bool kept = client->Dispatch(h);
        FUZZ_CHECK(kept);                    // never gives up on a payload that is all there
        FUZZ_CHECK(socket.Buffered() == 0);  // and reads exactly it
        FUZZ_CHECK(search.AnswerLength() <= kSearchAnswerBufferSize);
        const int ready = owner.setupReady.load();
        FUZZ_CHECK(ready - setupReadyBefore <= 1);
        if (ready != setupReadyBefore)
            host.setupAsked = false; // one answer per request
        setupReadyBefore = ready;
        // What the connection answers is checked every few messages (a
        // read of the recorder's end each time would cost more than the
        // message), long before it could fill the socket.
        if (++messages % 16 == 0)
            outgoing.Drain();
        if (!kept || client->m_bStopRecv.load())
            break; // the receive thread would end here
    }

    client->SetWindowSlot(SLOT_SEARCH, nullptr);
    client->SetWindowSlot(SLOT_SETUP, nullptr);
    client->SetWindowSlot(SLOT_FIRMWARE, nullptr);
    client->SetWindowSlot(SLOT_PTZ_PANEL, nullptr);
    client->End();
    outgoing.Drain();
    client.reset();
    pair.Clean();
}
