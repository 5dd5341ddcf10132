#pragma once
// CNetClient: the one connection to one recorder.
//
// The main window creates it, fills the login data (m_szHost, m_nPort, m_szUser,
// m_szPassword, m_szDescription) and calls Connect. Three threads then run on
// it: the connect thread (one shot: TCP connect, HELLO), the receive thread
// (reads every message and dispatches it by id) and, once logged in, the
// keep-alive thread (ALIVE_REQ every 10 s). DestroyWindow ends the connection
// in order; the object itself may be deleted afterwards from the UI thread (its
// destructor waits for any thread that is still finishing).
#include "media/MediaRecord.h"
#include "net/HelloInfo.h"
#include "net/NetClientHost.h"
#include "net/NetNotify.h"
#include "net/NetSocket.h"
#include "net/NetWindows.h"
#include "net/PlaybackController.h"
#include "platform/Event.h"
#include "net/LogRecord.h"
#include "net/SearchRecords.h"
#include "net/SetupDbRecord.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Message.h"


// DB_CHANGE: the recorder's camera record, kept whole; only the first word is
// turned to host order on receipt.
struct DbChangeRecord {
    std::uint32_t firstWord = 0;
    std::uint8_t covert[16] = {};    // 1: the channel is covert
    char title[16][32] = {};         // camera titles, zero-padded (maybe unterminated)
    std::uint8_t reserved1[8] = {};
    std::uint8_t audioChannel = 0;   // the channel whose audio is played
    char archive_pass[8] = {};       // protects the remote logs
    std::uint8_t reserved2[47] = {};
};
static_assert(sizeof(DbChangeRecord) == DB_CHANGE_SIZE);

// DST_INFO: the count (host order after receipt) and the preset rules as received.
struct DstInfoRecord {
    std::uint32_t count = 0;
    std::uint8_t rules[100][12] = {}; // start month, week, weekday, hour, minute; end the same; 2 more
};
static_assert(sizeof(DstInfoRecord) == DST_INFO_SIZE);

// Product family of a product number: 4 gives 3, 2 and 3 give 2, others 1.
int ProductFamilyOf(std::uint8_t productNumber);
// The notification a BYE48 reason becomes: category * 65536 + code, or -1 for none.
// Every reason that is told says that the session ended, then why.
std::intptr_t ByeReasonNotify(std::int32_t reason);

// Tells when a recorder that should be sending has sent nothing for a limit:
// the receive thread reports each message (Heard) and asks on every idle poll
// whether live view or a remote playback, which keep data coming, has gone
// silent. The silence counts from the last message or from the start of what
// is expected, whichever is later.
class SilenceWatch {
public:
    using Clock = std::chrono::steady_clock;
    explicit SilenceWatch(Clock::duration limit) : m_limit(limit) {}
    void Heard(Clock::time_point now) { m_lastHeard = now; }
    bool Silent(bool expecting, Clock::time_point now);

private:
    Clock::duration m_limit;
    Clock::time_point m_lastHeard{};
    bool m_bExpecting = false;
};

// The time limits of the connection; the defaults are the design's values.
struct NetTimeouts {
    int nLoginMs = 60000;         // HELLO48_ACK must arrive within this
    int nReadMs = 180000;         // one LoopReceive; the silence that ends live view
    int nSendMs = 180000;         // one whole message handed to the socket
    int nConnectMs = 21000;       // TCP connect
    int nAliveIntervalMs = 10000; // ALIVE_REQ period
    int nIdlePollMs = 100;        // receive thread's wait for data
    int nSkipSleepMs = 1;         // pause after dropping an unknown message
    int nDrainMs = 5000;          // longest wait for a consumer's queue to drain
    int nKeepAliveIdleMs = 3000;  // TCP keep-alive values
    int nKeepAliveIntervalMs = 2000;
    int nSendByIdPauseMs = 50;    // SendById's spacing, which remote playback relies on
    int nInitDbPauseMs = 50;      // InitDvrDb: before the setup window is closed
    int nTransferEndPauseMs = 100; // StopTransfer: after the transfer has ended
    int nRepaintPauseMs = 50;     // DB_CHANGE: before the display repaints changed tiles
    // Remote playback: the pause after a command that leaves reverse or forward
    // play and after any other, the longest pacing wait for one frame, and the
    // pause between a failed playback and live view again.
    int nPlayCommandFastMs = 100;
    int nPlayCommandSlowMs = 500;
    int nPlayRebaseMs = 3000;
    int nPlayFailPauseMs = 100;
};

// Object slots of the connection.
enum NetObjectSlot {
    SLOT_DECODER_FIRST = 0, // 0..15: channel decoders of channels 1..16
    SLOT_AUDIO = 16,
    SLOT_BACKUP = 17,
    SLOT_FIRMWARE = 18,
    SLOT_SEARCH = 19,
    SLOT_SETUP = 20,
    SLOT_PLAY_CLOCK = 21,
    SLOT_PTZ_PANEL = 22,
    SLOT_PTZ_KEYPAD = 23,
    SLOT_DOME_MENU = 24,
    SLOT_PROGRESS = 25,
    SLOT_COUNT = 26,
};

// The connection is also the controller of its remote playback
// (PlaybackController): the playback state is the connection's, which the
// main window's buttons and the decoders read.
class CNetClient : public PlaybackController {
public:
    // owner receives the posted notifications; host is the rest of the main window.
    CNetClient(platform::MessageTarget* owner, NetClientHost* host, NetTimeouts timeouts = NetTimeouts());
    virtual ~CNetClient();
    CNetClient(const CNetClient&) = delete;
    CNetClient& operator=(const CNetClient&) = delete;

    // Starts the connect thread. Always true.
    bool Connect();
    // Tests: run on the connect thread once the HELLO send has returned
    // (set before Connect), so the answer can be handled before it goes on.
    std::function<void()> m_afterHelloSent;
    // The orderly end of the connection.
    virtual void DestroyWindow();

    // The socket the program's windows send their own requests on.
    NetSocket* GetSocket() const { return m_sock.get(); }
    NetSocketPtr GetSocketPtr() const { return m_sock; }

    // Audio player (slot 16).
    void StartAudio(bool live);
    void StopAudio();

    // Live view, recording and PTZ.
    void StartLive();
    void StopLive();
    void AudioOn();
    void AudioOff();
    void RecordOn();
    void RecordOff();
    void ShowPtzPanel(int mode);
    void ClosePtzPanel();
    void SelectPtzChannel();
    void PtzMove(int stop, int direction);
    void PtzPreset(int action, int number);
    void ShowPtzKeypad(int keypadMode);
    void OnPtzCentre(int pressed);
    void ShowDomeMenu();
    void CloseKeypad();
    void CloseDomeMenu();
    // Sends LIVE_REQ with a channel mask (the main window's layout and channel commands).
    void SendLiveRequest(std::uint32_t mask);
    // Sends PLAY_VIEW_CH: of the channels in `mask`, those the remote playback plays.
    void SendPlayViewChannels(std::uint32_t mask);

    // Remote playback, as the main window's playback buttons, Stop and Quit
    // drive it (NetPlayback.cpp): a playback command (1 step back, 2 reverse,
    // 3 forward, 4 pause, 7 step forward) and the end of the playback, which
    // does nothing when none runs. The receive thread ends a playback the
    // recorder refused or failed the same way.
    virtual void PlaybackCommand(int command);
    virtual void StopPlayback();
    // A remote playback the operator stopped: a valid search resume is
    // forgotten with the copies of the year answers, so no search page reopens.
    void EndSearchResume();

    // ---- requests of the message catalogue (any thread) ----
    // A backup download starts (unless one runs): m_bTransfer set, and what
    // the backup reassembly buffer still holds of an earlier download is
    // dropped before the next TRANS_ON_DATA is gathered.
    void BeginTransfer();
    // Ends a backup transfer: TRANS_OFF_REQ, the writer told how the stream
    // ended, drained and stopped, WM_TRANSFER_END to the main window.
    void StopTransfer(StreamEnd end = StreamEnd::Stopped);
    // DB_INFO_REQ, unless a configuration request is outstanding.
    void RequestSetupDb();
    // DB_UPDATE_REQ with the main window's edited record.
    void SendSetupDb();
    // DB_INIT_REQ, then WM_CLOSE to the remote setup window.
    void InitDvrDb();
    // DVR_TIME_REQ (the header alone); DVR_TIME_ACK answers with the recorder's clock.
    void RequestDvrTime();
    void RebootDvr();
    void PowerOffDvr();
    void AudioListen();
    // A message with code id << 7 and the payload, then a short pause.
    void SendById(int id, const void* payload, std::int32_t length);

    // ---- records kept from the recorder (any thread) ----
    // AccountRight r of the logged-in account.
    bool HasAccountRight(int right) const;
    std::string GetCameraTitle(int channel) const;
    // The channel is covert and the account may not see covert channels.
    bool IsCovertHidden(int channel) const;
    int GetCameraPresence(int channel) const;
    DbChangeRecord GetDbChange() const;
    AccountBlock GetRightChange() const;
    LiveChannelTable GetLivePermissions() const;
    std::array<std::uint8_t, SYS_ETC_INFO_SIZE> GetSysEtcInfo() const;
    std::array<std::uint8_t, SYS_ETC_INFO_EX_SIZE> GetSysEtcInfoEx() const;
    DstInfoRecord GetDstInfo() const;
    // Exact comparison with the login password (over the whole field).
    bool CheckPassword(const std::string& typed) const;
    // Exact comparison with the archive password of DB_CHANGE.
    bool CheckArchivePassword(const std::string& typed) const;

    // ---- the remote search window's resume (UI thread; the receive thread
    // clears it when the search right goes), under m_answerLock ----
    bool IsSearchResumeValid() const;
    // Forgets the resume: its 16 bytes, the four answer copies and the kept
    // log records.
    void ForgetSearchResume();
    mutable std::mutex m_answerLock;
    SearchResumeState m_searchResume{};
    SearchAnswerCopies m_answerCopies;
    LogRecord* m_pKeptLogRecords[kMaxLogRecords] = {};
    int m_nKeptLogRecords = 0;
    // What the last log answer held (its notice reads it).
    LogAnswerSummary m_lastLogAnswer;

    // Object slots. Media slots (0..17) hold shared consumers; the receive thread
    // takes its own reference under the slot lock, so a consumer the UI thread
    // removes stays alive until the receive thread has let go of it.
    std::shared_ptr<MediaConsumer> GetMediaSlot(int slot) const;
    void SetMediaSlot(int slot, std::shared_ptr<MediaConsumer> consumer);
    // Window slots (18..25): windows owned by the UI thread.
    // Emptying a slot waits until the receive thread has let go of the window
    // it held, so the window may be deleted right after. A window that the
    // connection feeds implements its interface of net/NetWindows.h.
    platform::MessageTarget* GetWindowSlot(int slot) const;
    void SetWindowSlot(int slot, platform::MessageTarget* window);

    const NetTimeouts& Timeouts() const { return m_timeouts; }
    // Thread states, for the owner and tests.
    bool IsReceiving() const { return m_nRecvThreadId.load() != 0; }
    bool IsAliveRunning() const { return m_nAliveThreadId.load() != 0; }
    // What the decoders and the display read of the connection, from any thread.
    bool IsLive() const { return m_bLive.load(); }
    bool IsRemotePlay() const { return m_bRemotePlay.load(); }
    bool IsSubOther() const { return m_bSubOther.load(); }
    std::uint16_t GetChannelFlagMask() const { return m_dwChannelFlagMask.load(); }
    std::int32_t GetAudioMask() const { return m_nAudioMask.load(); }
    // Live pictures received per channel since the connection began (they
    // only grow): the main window's quiet-channel check compares readings.
    std::array<std::uint32_t, 16> GetLiveArrivals() const;

    // ---- state (members as the rest of the program names them) ----
    HelloInfo m_hello;
    std::atomic<int> m_nProductFamily{1};

    std::atomic<bool> m_bStopRecv{true};
    std::atomic<std::uint32_t> m_nRecvThreadId{0};
    std::atomic<std::uint32_t> m_nConnectThreadId{0};
    std::atomic<bool> m_bStopAlive{true};
    std::atomic<std::uint32_t> m_nAliveThreadId{0};

    std::atomic<int> m_nLiveCounter{0};
    std::atomic<bool> m_bLoggedIn{false};
    std::atomic<bool> m_bLive{false};
    std::atomic<bool> m_bRemotePlay{false};
    // The channels a remote playback was asked for (the remote search window sets it).
    std::atomic<std::uint32_t> m_dwPlayChannelMask{0};
    std::atomic<bool> m_bTransfer{false};
    // Backup frames handed to the writer since the transfer began.
    std::atomic<std::uint64_t> m_nTransferFrames{0};
    std::atomic<bool> m_bRecording{false};
    std::atomic<bool> m_bAudioOn{false};
    std::atomic<bool> m_bLiveRequested{false};
    std::atomic<bool> m_bPlayRequested{false};
    std::atomic<bool> m_bDbBusy{false};
    // DB_UPDATE_REQ went out and neither DB_UPDATE_ACK nor DB_UPDATE_NACK has
    // come: a connection lost now leaves open whether the recorder stored it.
    std::atomic<bool> m_bDbUpdateSent{false};

    char m_szHost[128] = {};
    std::int32_t m_nPort = 2000;
    char m_szUser[16] = {};
    char m_szPassword[16] = {};
    char m_szDescription[260] = {};

    std::atomic<bool> m_bAudio{false};
    std::atomic<std::int32_t> m_nAudioMask{0};
    std::atomic<std::uint16_t> m_dwChannelFlagMask{0};
    std::atomic<std::uint8_t> m_camPresent[16];
    std::atomic<int> m_nPtzChannel{0};
    std::atomic<int> m_nPtzState{0};
    std::atomic<int> m_nPtzMode{0};
    std::atomic<int> m_nLearnNumber{0};
    std::atomic<bool> m_bLearn{false};

    // Capability switches (set by an accepted HELLO48_ACK).
    std::atomic<bool> m_bVer11{false};
    std::atomic<bool> m_bVer12{false};
    std::atomic<bool> m_bFeatureA0{false};
    std::atomic<bool> m_bFeatureA1{false};
    std::atomic<std::int32_t> m_nFeatureA2{0};
    std::atomic<bool> m_bFeatureA3{false};
    std::atomic<std::int32_t> m_nFeatureA6{0};
    std::atomic<bool> m_bFeatureB0{false};
    std::atomic<bool> m_bFeatureB1{false};
    std::atomic<bool> m_bSub52{false};
    std::atomic<bool> m_bSubProduct6{false};
    std::atomic<bool> m_bSubOther{false};
    std::atomic<bool> m_bRefused{false};

    // Message catalogue state.
    std::atomic<int> m_nAccount{0};           // index of the logged-in account
    std::atomic<bool> m_bEtcInfoEx{false};    // SYS_ETC_INFO_EX has arrived
    // Sizes (kilobytes) of a transfer refused for lack of space, shown by the
    // notice and then cleared by it.
    std::atomic<std::uint32_t> m_dwNeededSize{0};
    std::atomic<std::uint32_t> m_dwAvailableSize{0};
    // The free megabytes of the download drive a backup found too small, told
    // by the disk-space notice with the two sizes above; -1 when none is held.
    std::atomic<std::int32_t> m_nDiskFreeMB{-1};
    // The covert flags last applied by a RIGHT_CHANGE, for the whole process.
    static void ResetAppliedCovertFlags();

protected:
    // A connection on a socket object that outlives it: ConnectProc makes the
    // object ready for each connect (NetSocket::ClearStop), so one may serve a
    // connection after another.
    CNetClient(platform::MessageTarget* owner, NetClientHost* host, NetTimeouts timeouts, NetSocketPtr sock);

    using Handler = bool (CNetClient::*)(const MsgHeader&);
    // Installs a handler for a message id (later message groups add theirs).
    void SetHandler(int id, Handler handler);

    // Reads the whole payload; copies at most size bytes of it into dst and
    // zero-fills the rest of dst. False when the read fails.
    bool ReadRecord(const MsgHeader& h, void* dst, std::size_t size);

    void PostNotify(int category, int code);
    void WriteLog(int code, bool lowerUser);

    // Reads a refusal's reason (RecvReply) into *reason. False when the read
    // failed; a reason word that happens to equal RecvReply's failure value
    // is still a reason.
    bool ReadReason(const MsgHeader& h, std::int32_t* reason, std::uint8_t extra[8] = nullptr);
    // Posts the notice a refusal of message id with reason becomes, if any.
    void PostRefusal(int id, std::int32_t reason);
    // Reads the whole payload into out. False when the read failed.
    bool ReadPayload(const MsgHeader& h, std::vector<std::uint8_t>& out);
    // Posts a message to the window in a slot while holding the window lock.
    void PostToSlot(int slot, unsigned msg, platform::WPARAM w = 0, platform::LPARAM l = 0);
    void PostToOwner(unsigned msg, platform::WPARAM w = 0, platform::LPARAM l = 0);
    void InstallCatalogueHandlers();
    void WipeSecrets();

    // Handlers.
    bool RecvFn_Hello48Ack(const MsgHeader& h);
    bool RecvFn_Bye48(const MsgHeader& h);
    bool RecvFn_Alive(const MsgHeader& h);
    bool RecvFn_LiveChannelInfo(const MsgHeader& h);
    bool RecvFn_LiveData(const MsgHeader& h);
    bool RecvFn_PlayData(const MsgHeader& h);
    bool RecvFn_TransOnData(const MsgHeader& h);
    bool RecvFn_RecOnAck(const MsgHeader& h);
    bool RecvFn_RecOffAck(const MsgHeader& h);
    bool RecvFn_RecStatus(const MsgHeader& h);
    bool RecvFn_CamInfoChange(const MsgHeader& h);
    bool RecvFn_PtzChannelAck(const MsgHeader& h);

    // Message catalogue (NetCatalogue.cpp).
    bool RecvFn_Ignore(const MsgHeader& h);
    bool RecvFn_Refusal(const MsgHeader& h);
    bool RecvFn_LiveNack(const MsgHeader& h);
    bool RecvFn_AlarmNotice(const MsgHeader& h);
    bool RecvFn_DbChange(const MsgHeader& h);
    bool RecvFn_RightChange(const MsgHeader& h);
    bool RecvFn_NetliveChChange(const MsgHeader& h);
    bool RecvFn_SysEtcInfo(const MsgHeader& h);
    bool RecvFn_SysEtcInfoEx(const MsgHeader& h);
    bool RecvFn_DstInfo(const MsgHeader& h);
    bool RecvFn_DvrTimeAck(const MsgHeader& h);
    bool RecvFn_AListenAck(const MsgHeader& h);
    bool RecvFn_AListenNack(const MsgHeader& h);
    bool RecvFn_Firmware(const MsgHeader& h);
    void ApplyAccountRights(const AccountBlock& rights);
    // Search, log, status and backup answers (NetSearch.cpp).
    bool RecvFn_SearchAnswer(const MsgHeader& h);
    bool RecvFn_SearchNack(const MsgHeader& h);
    bool RecvFn_TransOnAck(const MsgHeader& h);
    bool RecvFn_TransOnNack(const MsgHeader& h);
    bool RecvFn_TransOnDone(const MsgHeader& h);
    bool RecvFn_TransOnFail(const MsgHeader& h);
    void FinishSearchAnswer(int id, RemoteSearchWindow* window);
    // The last fragment left no whole record: the request ends, with the
    // ready message (a backup day answer: the no-data notice instead).
    void FinishEmptyAnswer(int id, RemoteSearchWindow* window);
    // What a refusal (or an empty answer, as reason 83) of a search request does.
    void OnSearchRefused(int id, std::int32_t reason, RemoteSearchWindow* window);
    // The configuration record (NetSetup.cpp).
    bool RecvFn_DbInfoAck(const MsgHeader& h);
    bool RecvFn_Db48InfoNack(const MsgHeader& h);
    bool RecvFn_DbUpdateAck(const MsgHeader& h);
    bool RecvFn_DbUpdateNack(const MsgHeader& h);

    // A complete PLAY_DATA frame in the first buffer.
    virtual void OnPlayFrame(const MsgHeader& h, const std::uint8_t* frame, std::size_t size);
    // Remote playback (NetPlayback.cpp).
    bool RecvFn_PlayOnAck(const MsgHeader& h);
    bool RecvFn_PlayOnNack(const MsgHeader& h);
    bool RecvFn_PlayOnFail(const MsgHeader& h);
    bool RecvFn_PlayOnDone(const MsgHeader& h);
    bool RecvFn_PlayChannelInfo(const MsgHeader& h);
    bool RecvFn_PlayCreditReq(const MsgHeader& h);
    void InstallPlaybackHandlers();

    // PlaybackController's sender, clock and outputs (NetPlayback.cpp).
    void SendControl(int id, const void* payload, std::size_t size) override;
    std::int64_t PlayTickMs() override;
    void PlaySleep(int ms) override;
    bool PlayWaitEnds() override;
    void MutePlayAudio(bool mute) override;
    std::uint32_t ShownChannelMask() override;
    std::uint32_t GetMainShownMask() override;
    void SetMainShownMask(std::uint32_t mask) override;
    std::uint32_t PlayChannelMask() const override { return m_dwPlayChannelMask.load(); }
    int PlayChannelCount() const override { return m_hello.channel_num; }
    bool PlayVer11() const override { return m_bVer11.load(); }
    bool PlayVer12() const override { return m_bVer12.load(); }
    void QueuePlayFrame(const FrameInfo& info, const MsgHeader& kept, const std::uint8_t* bytes,
                        std::size_t size) override;
    void PlayFrameAudio(const FrameInfo& info, const std::uint8_t* audio) override;
    void ShowPlayTime(std::uint32_t time) override;
    void SetPlayButtons(int reverse, int forward, int pause) override;
    void RepaintAfterCommand() override;

    // Media of one frame in a reassembly buffer.
    void HandleLiveFrame(const MsgHeader& h, const std::uint8_t* frame, std::size_t size);
    void HandleTransFrame(const MsgHeader& h, const std::uint8_t* frame, std::size_t size);
    void HandleFrameAudio(const FrameInfo& info, const std::uint8_t* audio, bool live);

    // A frame (or the configuration record) collected from its fragments. The
    // memory is set aside with the first fragment: a connection that never
    // takes a backup or the configuration record never needs those buffers.
    // Only the bytes that count covers are ever read.
    struct Reassembly {
        std::unique_ptr<std::uint8_t[]> data;
        std::size_t count = 0;
        bool overflow = false; // the frame being collected did not fit; drop it whole
        std::uint8_t* Data()
        {
            if (!data)
                data = std::make_unique_for_overwrite<std::uint8_t[]>(REASSEMBLY_BUFFER_SIZE);
            return data.get();
        }
    };
    // Appends one fragment; true when a whole frame is ready in buf.
    // *ok is false when the read failed.
    bool ReadFragment(const MsgHeader& h, Reassembly& buf, bool keep, bool* ok);

    Reassembly m_buf[3]; // 0 live/play, 1 backup, 2 configuration record
    // Set by BeginTransfer: the receive thread, which alone touches the
    // buffers, empties the backup buffer before it gathers the next fragment.
    std::atomic<bool> m_bEmptyTransBuffer{false};

    // Records kept from the recorder, guarded by m_recordLock: the receive
    // thread writes them, decoders and windows read them.
    mutable std::mutex m_recordLock;
    DbChangeRecord m_dbChange;
    AccountBlock m_rightChange{};
    LiveChannelTable m_livePermission{};
    std::array<std::uint8_t, SYS_ETC_INFO_SIZE> m_sysEtcInfo{};
    std::array<std::uint8_t, SYS_ETC_INFO_EX_SIZE> m_sysEtcInfoEx{};
    DstInfoRecord m_dstInfo;
    char m_szArchivePass[9] = {};
    int m_hiddenMemory[16] = {}; // the hidden state DB_CHANGE last gave each tile

    // Search answers (receive thread only): a fragment that is not the last
    // leaves the next one inside the same answer; an answer nobody asked for
    // (the window did not hand its buffer over, or there is no window) and one
    // that outgrew the window's buffer are read to their end and dropped.
    bool m_bSearchMidAnswer = false;
    bool m_bSearchUnasked = false;
    bool m_bSearchOverflow = false;
    std::unique_ptr<std::uint8_t[]> m_pScratch; // one fragment on its way to a window
    // Configuration record: a DB_INFO_REQ waits for its answer; the length of
    // the record received (CRC included), kept in m_buf[2] for the update.
    std::atomic<bool> m_bDbRequested{false};
    std::atomic<std::size_t> m_nDbLength{0};

    // Hands one message, whose header has been read, to its handler; the
    // handler reads the payload. False ends the connection. (The receive
    // thread's step; tests feed a connection message by message through it.)
    bool Dispatch(const MsgHeader& h);
    // Reads one message from the socket and handles it: the header, the
    // switch of the audio the recorder's flag asks for, the handler. False
    // ends the connection. (The receive thread's step once data has come.)
    bool ReceiveMessage();
    // Starts the keep-alive thread, once logged in.
    virtual void StartAliveThread();

private:
    void ConnectProc();
    void Thread_Connecting();
    void AliveProc();
    void JoinThread(std::thread& t);
    bool WaitDrained(MediaConsumer& c);
    void SetLayoutForChannels(int channels);
    // The display's active channels become those the recorder says send,
    // without the hidden ones; true when they changed.
    bool ApplyLiveChannels(NetDisplay& display);
    // Live view's and remote playback's end: every decoder discards, drains
    // and stops, and its slot is emptied.
    void StopChannelDecoders();
    // The display and buttons of no playback and no live view: idle, 16 tiles.
    void ShowIdleLayout();

    platform::MessageTarget* m_pOwner;
    NetClientHost* m_pHost;
    NetClientHost m_nullHost;
    NetTimeouts m_timeouts;
    NetSocketPtr m_sock;

    std::array<Handler, MSG_ID_COUNT> m_handlers{};

    mutable std::mutex m_slotLock;
    // Held while the receive thread uses a window from a slot, and by
    // SetWindowSlot, so a window is never used after its slot was emptied.
    mutable std::mutex m_windowLock;
    std::array<std::shared_ptr<MediaConsumer>, 18> m_mediaSlots;
    std::array<platform::MessageTarget*, SLOT_COUNT> m_windowSlots{};

    std::mutex m_liveLock; // StartLive / StopLive from the UI and receive threads
    // The channels the recorder last said send (LIVE_CHANNEL_INFO, CAM_INFO_CHANGE),
    // hidden ones included, and the channels the last LIVE_REQ asked for. A
    // recorder may answer a narrowed request with the channels asked for alone;
    // the others keep what it said of them before (their video loss too), so
    // every channel it has stays within reach of pages and single view.
    std::atomic<std::uint16_t> m_wLiveChannels{0};
    std::atomic<std::uint16_t> m_wLiveAsked{0xFFFF};
    std::thread m_connectThread;
    std::thread m_recvThread;
    std::thread m_aliveThread;
    std::mutex m_threadLock;
    platform::Event m_aliveWake;
    std::atomic<bool> m_bDestroyed{false};
    std::atomic<bool> m_bAbortConnect{false};
    // Bumped by the receive thread for every live picture, without a lock.
    std::array<std::atomic<std::uint32_t>, 16> m_liveArrivals{};
};
