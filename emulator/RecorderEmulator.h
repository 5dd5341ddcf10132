#pragma once
// A recorder emulator: speaks the recorder's side of the wire protocol on a TCP
// port, for integration tests (in-process, on an ephemeral loopback port) and
// for trying the client without a recorder (kelm-recorder-emu).
//
// It answers HELLO with a HELLO48_ACK built from its settings (or a BYE48
// reason), sends the records a recorder sends after login, answers ALIVE_REQ,
// honours BYE48, streams live H.264 video and mu-law audio on LIVE_REQ, answers
// the recording and PTZ requests, and records every message it receives with
// its arrival time. It can be told to misbehave.
//
// Like a recorder it serves several clients at once, each with its own live
// channels, playback and backup; a change one client makes to what they share
// (recording, the setup record) is announced to every logged-in client. The
// calls below that act on "the client" (sending, faults, playback counts)
// act on the newest connection.
#include "EmuArchive.h"
#include "EmuOptions.h"
#include "TestVideo.h"
#include "platform/Socket.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace emu {

enum class Misbehaviour {
    None,
    Refuse,          // accept and close at once, before any answer
    CloseMidMessage, // answer HELLO with half a HELLO48_ACK, then close
    Stall,           // read HELLO and never answer; keep the connection open
    ShortPayload,    // HELLO48_ACK that declares 768 bytes but carries 100, then silence
    OversizeRecord,  // after login, a REC_STATUS far longer than its 16-byte record
};

// What a recorder's LIVE_CHANNEL_INFO names: the channels the LIVE_REQ asked
// for, or every channel it has (both without those that lost video). Either
// kind streams only the channels asked for.
enum class LiveAnswer { AskedChannels, AllChannels };

// A request refused with the refusal message the recorder uses for it.
struct RefusalRule {
    int requestId = 0;
    std::uint32_t reason = 1;
    int times = 0;                     // 0: every such request until cleared
    std::vector<std::uint32_t> extra;  // words after the reason (TRANS_ON_NACK 87: needed, available)
};

// A firmware component as the login reply reports it.
struct FirmwareComponent {
    std::string name;          // at most 31 characters
    std::uint32_t version = 0; // a build time, seconds since 1970
};
// The components of a recorder in the order of the login reply: the boot
// loader first (boot images name it by the 11 bytes after their "V"), a loader
// the client does not upgrade, then kernel, application, front panel and file
// system, all built on 2020-09-13.
std::vector<FirmwareComponent> DefaultFirmware();

// A protocol of the recorder's PTZ tables: in SYS_ETC_INFO the slot of the
// client's own name list it stands for (1-64, 0 none), in SYS_ETC_INFO_EX the
// recorder's own name; both with the number of baud rates it offers.
struct PtzProtocolEntry {
    std::uint8_t slot = 0;
    std::uint8_t bauds = 0;
    std::string name;
};

struct EmulatorConfig {
    std::string bindAddress = "127.0.0.1";
    int port = 0; // 0: an ephemeral port
    int channels = 16;
    // Login. The defaults are for trying the emulator; set your own with
    // --user/--password.
    std::string user = "admin";
    std::string password = "admin";
    int badLoginReason = 1; // BYE48 reason for a wrong user or password

    // HELLO48_ACK contents.
    std::uint8_t product = 4;
    std::uint8_t versionMajor = 1;
    std::uint8_t versionMinor = 2;
    std::uint8_t featureA = 0x01;
    std::uint8_t featureB = 0x00;
    std::uint8_t subMajor = 1;
    std::uint8_t subMinor = 0;
    int helloLength = 768;        // another length sends a HELLO48_ACK of that size
    int byeReasonForHello = 0;    // non-zero: answer HELLO with BYE48 of this reason
    bool answerHello = true;      // false: read HELLO and stay silent
    bool sendLoginRecords = true; // RIGHT_CHANGE ... CAM_INFO_CHANGE after HELLO48_ACK
    // The password of the Archive log (at most 8 characters reach the client).
    std::string archivePassword = "archive";

    // SYS_ETC_INFO: the language slots (1-13, the client's languages; 0 none)
    // and the PTZ tables by slot (camera, keyboard; entry k is protocol k).
    // SYS_ETC_INFO_EX is sent only with etcInfoEx: the recorder's own language
    // names and the tables by name. Lists longer than 64 are cut.
    std::vector<std::uint8_t> languageMap = {1};
    std::vector<PtzProtocolEntry> cameraProtocols = {{1, 6, ""}, {2, 6, ""}, {3, 4, ""},
                                                     {4, 4, ""}, {5, 3, ""}, {6, 3, ""}};
    std::vector<PtzProtocolEntry> keyboardProtocols = {{1, 3, ""}, {2, 3, ""}};
    bool etcInfoEx = true;
    std::vector<std::string> languageNames = {"English"};
    std::vector<PtzProtocolEntry> cameraProtocolNames = {{0, 6, "PELCO-D"}, {0, 6, "PELCO-P"}, {0, 2, "DONGYANG"}};
    std::vector<PtzProtocolEntry> keyboardProtocolNames = {{0, 3, "MRK-1000"}, {0, 0, "VISTA-KBD"}};
    // DST_INFO: the preset daylight-saving rules (at most 100), each start
    // month (0-11), week (0-3, 4 last), weekday (0 Sunday), hour, minute and
    // the same for the end.
    std::vector<std::array<std::uint8_t, 10>> dstRules = {{2, 4, 0, 2, 0, 9, 4, 0, 3, 0}};

    Misbehaviour misbehaviour = Misbehaviour::None;

    // Live media.
    bool media = true;
    int videoWidth = 352; // 352x240 (CIF) or 704x480 (D1)
    int videoHeight = 240;
    int fps = 15;
    // Live: each channel's own rate, channel by channel in turn (channel k
    // sends liveFps[k % size] pictures a second), as a recorder whose frame
    // budget is shared out unevenly; empty: fps for every channel. Playback
    // and backup keep fps.
    std::vector<int> liveFps;
    // Live: the rates step while the emulator runs. liveSteps[i].atMs after a
    // channel's live start (the live request that started its sending; a new
    // request starts it again, at the rates above) the channel sends
    // StepFps(i, channel) pictures a second, as a recorder that lowers a
    // channel's rate without a new request. Put in time order at
    // construction (steps of one time in the order given); a step without
    // rates is dropped.
    std::vector<LiveRateStep> liveSteps;
    // Live: every picture's sending is delayed by a random 0 to liveJitterMs
    // milliseconds, each channel's frames staying in order (a network that
    // holds some frames back a little).
    int liveJitterMs = 0;
    int clipFrames = 30;
    ClipTexture texture = ClipTexture::Pattern;
    int fragmentSize = 8192;
    // The live media thread's time slice in microseconds (0: the kernel's default).
    // A recorder is a machine of its own: on a busy test machine a short slice
    // keeps the sending from waiting behind other work.
    int mediaSliceUs = 0;
    // The live media thread runs real-time (first-in-first-out, the lowest
    // priority) where the system allows it: on a test machine whose other
    // cores are busy, the recorder's sending then keeps its schedule.
    bool mediaRealTime = false;
    // A descriptor the live media thread writes one MediaTick (below) to per
    // picture time sent, without ever waiting (-1: none): how the sending kept
    // its schedule, for a benchmark that must tell the recorder's lateness
    // from the client's.
    int scheduleFd = -1;
    // A recorder whose sending stalls now and then: every mediaStallEveryMs
    // the live media thread stops for mediaStallMs, then sends every picture
    // time it missed at once (a burst, as a network that held the frames
    // delivers them). 0: never.
    int mediaStallMs = 0;
    int mediaStallEveryMs = 3000;
    // The size class live frames declare (bits 8 to 11 of their third word):
    // -1 the class of the picture size, another value that class as it is.
    int sizeClass = -1;
    bool audio = true; // mu-law blocks, 8000 samples a second, whatever the frame rate
    std::uint16_t videoLossMask = 0;
    LiveAnswer liveAnswer = LiveAnswer::AskedChannels;
    std::uint16_t ptzMask = 0xFFFF; // channels that report a PTZ camera
    std::uint32_t recordingState = 0; // second word of REC_STATUS (below 6: recording)

    // The archive the search answers come from (and later playback and
    // backup): days with recordings up to today (0 or archive = false: none),
    // the recorder's clock (0: the PC's local time) and the seed of its spans.
    bool archive = true;
    int archiveDays = 7;
    std::uint32_t archiveNow = 0;
    std::uint32_t archiveSeed = 1;

    // STATUS_INFO_ACK in its 28-byte form with storage devices, else 16 bytes.
    bool statusLong = true;
    // The records of the log (LOG_INFO_DATA; 0: the seeded history as it is,
    // see EmuLog.h).
    int logRecords = 0;

    // Requests refused from the start (kelm-recorder-emu --refuse ID:REASON).
    std::vector<RefusalRule> refusals;

    // Backup: TRANS_DATA_REQ streams the archive's frames of the stretch (the
    // channels and kind bits asked for, kind bits 0 meaning every kind) at
    // backupFps a channel, in time order, at most backupFrameLimit of them,
    // then TRANS_ON_DONE; TRANS_ON_REQ answers the kilobytes those frames
    // make. backupSizeKB other than 0 answers that size instead; backupFrames
    // other than 0 sends at most that many frames. keepBackupRecords keeps
    // every record sent (BackupRecordsSent).
    std::uint32_t backupSizeKB = 0;
    int backupFrames = 0;
    int backupFps = 2;
    int backupFrameLimit = 20000;
    bool keepBackupRecords = false;
    // A backup that fails midway: once backupFailAfter frames went out (-1:
    // never) the recorder sends TRANS_ON_FAIL with backupFailReason instead
    // of the next frame, or with backupFailKills closes the connection.
    int backupFailAfter = -1;
    std::uint32_t backupFailReason = 86;
    bool backupFailKills = false;
    // A backup held midway: once backupHoldAfter frames went out (-1: never)
    // the stream waits, before its next frame or its TRANS_ON_DONE, until
    // ReleaseBackupHold or the transfer's end. backupFrameGapMs paces the
    // frames for a person to watch (0: as fast as the connection takes them).
    int backupHoldAfter = -1;
    int backupFrameGapMs = 0;
    // The recorder's clock in DVR_TIME_ACK (0: the PC's clock).
    std::uint32_t dvrTime = 0;
    // Length of the configuration record (CRC excluded) at start: the 8176
    // bytes the client edits and, beyond them, a tail it must send back as is.
    int setupRecordLength = 8176;
    // The firmware version the configuration record gives (its bytes 0 and 1).
    std::uint8_t setupFirmwareMajor = 4;
    std::uint8_t setupFirmwareMinor = 7;

    // Firmware: the components the login reply reports (at most 20; an upload
    // that completes replaces its component's version for the next login) and
    // how long writing a received image takes before FW_UPDATE_DONE.
    std::vector<FirmwareComponent> firmware = DefaultFirmware();
    int firmwareWriteMs = 2000;

    // The live frame rate of a channel.
    int LiveFps(int channel) const
    {
        return liveFps.empty() ? fps : liveFps[static_cast<std::size_t>(channel) % liveFps.size()];
    }
    // The live frame rate of a channel from liveSteps[step] on.
    int StepFps(std::size_t step, int channel) const
    {
        const std::vector<int>& rates = liveSteps[step].rates;
        return rates[static_cast<std::size_t>(channel) % rates.size()];
    }
};

// An image the emulator received whole.
struct ReceivedFirmwareImage {
    int index = 0;             // the component index of the request (the client's order)
    std::uint32_t version = 0; // from the request
    std::string name;          // from the request
    std::vector<std::uint8_t> data;
};

struct ReceivedMessage {
    std::uint32_t words[4] = {};   // header in host order
    std::vector<std::uint8_t> raw; // the 16 header bytes as received, then the payload
    std::chrono::steady_clock::time_point at;
    int Id() const { return static_cast<int>((words[0] >> 7) & 0x1FF); }
    std::size_t PayloadSize() const { return raw.size() - 16; }
    const std::uint8_t* Payload() const { return raw.data() + 16; }
};

class RecorderEmulator {
public:
    explicit RecorderEmulator(EmulatorConfig config = EmulatorConfig());
    ~RecorderEmulator();
    RecorderEmulator(const RecorderEmulator&) = delete;
    RecorderEmulator& operator=(const RecorderEmulator&) = delete;

    // Listens and starts serving. False when the port cannot be opened or the
    // video cannot be encoded.
    bool Start();
    void Stop();
    int Port() const { return m_port; }
    const EmulatorConfig& Config() const { return m_config; }

    // Everything received, in order.
    std::vector<ReceivedMessage> Received() const;
    int CountReceived(int id) const;
    // Waits until at least count messages of the id have arrived (cap: timeout).
    bool WaitForReceived(int id, int count, std::chrono::milliseconds timeout) const;
    // The same, once the emulator has also acted on them (its answer sent, its
    // state changed): what a test waits for before it relies on that state.
    bool WaitForHandled(int id, int count, std::chrono::milliseconds timeout) const;
    // Waits until a client is connected / no client is connected.
    bool WaitForClient(bool connected, std::chrono::milliseconds timeout) const;
    // Clients connected now.
    int ClientCount() const;

    // Sends a message to the connected client (false when none).
    bool SendMessage(int id, const std::vector<std::uint8_t>& payload, std::uint32_t word1Flags = 0,
                     std::uint32_t word3 = 0);
    // Sends raw bytes to the connected client.
    bool SendRaw(const std::vector<std::uint8_t>& bytes);
    // Sends one live frame split into fragments of the configured size.
    bool SendLiveFrame(const std::vector<std::uint8_t>& frame, std::uint32_t time);
    // Builds a live frame (frame header, video, audio) of a channel.
    std::vector<std::uint8_t> BuildLiveFrame(int channel, const std::vector<std::uint8_t>& video, bool key,
                                             bool withAudio, std::uint32_t time, std::uint16_t millis);
    void CloseClient();

    // ---- a recorder failing in the middle of a session (EmuFaults.cpp) ----
    // The recorder dies: the connection is torn down at once, with no farewell,
    // whatever was on its way (the client's next read finds it reset).
    void KillClient();
    // The recorder says goodbye (BYE48 with the reason) and closes.
    void SayGoodbye(std::int32_t reason);
    // How a connection ends in the middle of a firmware write.
    enum class FirmwareCut { Kill, Bye };
    // The connection closes halfway through a message: a LIVE_DATA header and
    // half the payload it announces, then the close.
    void CloseMidFrame();
    // The recorder goes silent with the connection open: nothing more is sent
    // (no media, no answers, no keep-alive replies) until SetStalled(false). What the
    // client sends is still read.
    void SetStalled(bool stalled);
    bool IsStalled() const;
    // The channels of the mask send no live pictures (nor their sound) while
    // set; the connection, the answers and the other channels go on.
    void SetQuietChannels(std::uint16_t mask) { m_quietMask = mask; }
    std::uint16_t QuietChannels() const { return m_quietMask.load(); }

    // Video loss: the next LIVE_CHANNEL_INFO (sent at once while live) carries it.
    void SetVideoLoss(std::uint16_t mask);
    // Frames sent per channel since start.
    std::uint64_t FramesSent(int channel) const;
    // The live channels the newest client asked for.
    bool IsStreaming() const { return StreamMask() != 0; }
    std::uint32_t StreamMask() const;
    bool IsRecording() const { return m_recordingState.load() < 6; }
    int LastPtzChannel() const { return m_lastPtzChannel.load(); }

    // ---- refusals on demand (RecorderEmulator.cpp) ----
    // The next `times` requests of requestId (0: all until cleared) are answered
    // with the refusal message of that request, carrying reason and extra words.
    void RefuseRequests(int requestId, std::uint32_t reason, int times = 1, std::vector<std::uint32_t> extra = {});
    void ClearRefusals();
    // The message that refuses requestId (0 when the request has none).
    static int RefusalIdFor(int requestId);

    // ---- answers to the search window's requests (EmuSearch.cpp) ----
    // From now on requestId (month, day, event, event time, log, status) is
    // answered with these bytes, in fragments of the configured size.
    void SetAnswer(int requestId, std::vector<std::uint8_t> answer);
    // The archive the month, day and event answers come from.
    const Archive& GetArchive() const { return *m_archive; }

    // ---- backup transfer (EmuBackup.cpp) ----
    // The kilobytes TRANS_ON_REQ answers for a stretch: its records (192-byte
    // record header and frame) rounded up to whole kilobytes.
    std::uint32_t BackupSizeKB(std::uint32_t mask, std::uint8_t kindBits, std::uint32_t start,
                               std::uint32_t end) const;
    // The records the last TRANS_DATA_REQ sent, in order (with keepBackupRecords).
    std::vector<std::vector<std::uint8_t>> BackupRecordsSent() const;
    // A transfer is being streamed (to any client).
    bool IsTransferring() const { return m_transfers.load() > 0; }
    // Waits until the backup stream is held (backupHoldAfter); false when not within the timeout.
    bool WaitBackupHeld(std::chrono::milliseconds timeout) const;
    // The held stream goes on.
    void ReleaseBackupHold();

    // ---- remote playback of the archive (EmuPlayback.cpp) ----
    // PLAY_ON_REQ plays the archive from the time it names, for the channels
    // of its mask that PLAY_CHANNELS and PLAY_VIEW_CH leave (all at first),
    // never sending more PLAY_DATA frames than PLAY_CREDIT granted. Each
    // client has its own playback; the calls below concern the one started
    // last. The recorder ends a playback it cannot go on with: PLAY_ON_FAIL
    // with reason.
    void FailPlayback(std::uint32_t reason);
    // The recorder asks the client for one more frame (PLAY_CREDIT_REQ).
    bool RequestPlayCredit();
    // A frame sent, as the playback sent it (newest last; at most the last 20000).
    struct PlayedFrame {
        int channel = 0;
        std::uint32_t time = 0;
        std::uint16_t millis = 0;
        int speedCode = 0;
        bool key = false;
        std::chrono::steady_clock::time_point at;
    };
    struct PlaybackCounts {
        bool active = false;            // between PLAY_ON_ACK and its end
        bool streaming = false;         // not halted
        int speedCode = 0;              // of the frames streamed now
        std::uint64_t framesSent = 0;   // since the last PLAY_ON_REQ
        std::uint64_t creditGranted = 0;
        std::uint64_t creditWaits = 0;  // times a frame was due and held back for lack of credit
        std::uint64_t creditRequests = 0; // PLAY_CREDIT_REQ sent by the stream
    };
    PlaybackCounts Playback() const;
    std::vector<PlayedFrame> PlayedFrames() const;
    // Waits until `count` frames have been sent since the last PLAY_ON_REQ (cap: timeout).
    bool WaitForPlayedFrames(std::uint64_t count, std::chrono::milliseconds timeout) const;

    // ---- recorder state carried by its records (EmuRecords.cpp) ----
    // Account index 0..7; rights bit r = right r.
    void SetAccount(int index, const std::string& name, const std::string& password, std::uint8_t rights,
                    bool enabled = true);
    void SetCovert(std::uint16_t mask);
    void SetLivePermission(int account, std::uint16_t mask);
    void SetCameraTitle(int channel, const std::string& title);
    void SetAudioChannel(std::uint8_t channel);
    void SetArchivePassword(const std::string& password);
    // Sends the record of this id now, built from the state, to the newest
    // client: RIGHT_CHANGE, NETLIVE_CH_CHANGE, DB_CHANGE, SYS_ETC_INFO,
    // SYS_ETC_INFO_EX, DST_INFO, ALARM_NOTICE, REC_STATUS, CAM_INFO_CHANGE,
    // SYSTEM_INFO_ACK, TRANS_ON_DONE. False for another id or without a client.
    bool SendRecord(int id);
    std::vector<std::uint8_t> BuildRecord(int id) const;

    // ---- configuration record (EmuSetup.cpp) ----
    // The record a recorder of this configuration starts with: plausible
    // settings in its 8176 bytes (firmware version, camera names and
    // colours, record rates within the frame budget, the login account,
    // every channel live for everyone), numbers big-endian, and a patterned
    // tail up to the configured length.
    static std::vector<std::uint8_t> SeedSetupRecord(const EmulatorConfig& config);
    // The record (CRC excluded) DB_INFO_REQ returns and DB_UPDATE_REQ replaces.
    // An update from a client also renews what the recorder's own records
    // carry (covert channels, camera titles, audio channel, archive password)
    // and announces them to every logged-in client (DB_CHANGE, CAM_INFO_CHANGE).
    void SetSetupRecord(std::vector<std::uint8_t> record);
    std::vector<std::uint8_t> SetupRecord() const;
    // The next DB_INFO_ACK carries a wrong CRC.
    void CorruptNextSetupCrc() { m_corruptSetupCrc = true; }

    // ---- firmware upload (EmuFirmware.cpp) ----
    // FW_UPDATE_REQ is accepted (refuse it with RefuseRequests(FW_UPDATE_REQ,
    // reason)); FW_DATA is gathered until the message marked last, then
    // FW_DATA_RX_DONE and, after the write time, FW_UPDATE_DONE.
    std::vector<ReceivedFirmwareImage> ReceivedFirmware() const;
    // What the next login reply reports.
    std::vector<FirmwareComponent> FirmwareComponents() const;
    // The next `times` images fail to be written: FW_UPDATE_FAIL with reason.
    void FailFirmwareWrite(std::uint32_t reason, int times = 1);
    // The next image fails to arrive after `chunks` FW_DATA messages:
    // FW_DATA_RX_FAIL with reason, and the rest of it is dropped.
    void FailFirmwareReceive(std::uint32_t reason, int chunks);
    void SetFirmwareWriteMs(int ms);
    // The next `times` images are cut off while they are written: halfway
    // through the write time the uploader's connection ends (Kill: torn down
    // at once, as by a recorder that restarts; Bye: BYE48 with byeReason,
    // then closed), no FW_UPDATE_DONE follows and the component keeps its
    // version.
    void CutFirmwareWrite(FirmwareCut how, std::int32_t byeReason = 0, int times = 1);
    // After the next FW_UPDATE_ACK the emulator stops reading (the client's
    // sends back up) until ReleaseFirmwareHold.
    void HoldAfterFirmwareAck();
    void ReleaseFirmwareHold();

private:
    struct Session;
    struct PlaybackState;

    // The handler table: one entry per message id the emulator answers. Each
    // concern lives in a file of its own (EmuLogin.cpp, EmuLive.cpp,
    // EmuControl.cpp, ...) and adds its rows from its Register function, which
    // the constructor calls. A handler runs on the session's serving thread;
    // false ends the session. Ids without a row are recorded and not answered.
    using Handler = bool (RecorderEmulator::*)(Session&, const ReceivedMessage&);
    struct HandlerEntry {
        int id;
        Handler handler;
    };
    template <std::size_t N>
    void AddHandlers(const HandlerEntry (&table)[N])
    {
        for (const HandlerEntry& e : table)
            m_handlers[static_cast<std::size_t>(e.id & 0x1FF)] = e.handler;
    }
    bool Dispatch(Session& s, const ReceivedMessage& m);

    // Core (RecorderEmulator.cpp).
    void AcceptLoop();
    void Serve(std::shared_ptr<Session> session);
    bool SendTo(Session& s, int id, const std::uint8_t* payload, std::size_t n, std::uint32_t word1Flags = 0,
                std::uint32_t word3 = 0);
    // The newest connection (null when none).
    std::shared_ptr<Session> Current() const;
    // Every logged-in connection.
    std::vector<std::shared_ptr<Session>> LoggedIn() const;
    // A record of the recorder's own, sent to the client whose request
    // caused it (when given) and to every other logged-in client.
    void Announce(int id, Session* requester = nullptr);

    // Login, farewell and keep-alive (EmuLogin.cpp).
    void RegisterLogin();
    bool OnHello(Session& s, const ReceivedMessage& m);
    bool OnBye(Session& s, const ReceivedMessage& m);
    bool OnAlive(Session& s, const ReceivedMessage& m);
    std::vector<std::uint8_t> BuildHello() const;
    void SendLoginRecords(Session& s);

    // Live view and the media stream (EmuLive.cpp).
    void RegisterLive();
    bool OnLiveReq(Session& s, const ReceivedMessage& m);
    bool OnLiveStop(Session& s, const ReceivedMessage& m);
    bool OnAudioOnOff(Session& s, const ReceivedMessage& m);
    void SendChannelInfo(Session& s);
    // The live rates of a channel, each once: its first, then its steps'.
    std::vector<int> LiveRatesOf(int channel) const;
    void MediaLoop(std::shared_ptr<Session> session);
    bool SendLiveFrameTo(Session& s, const std::vector<std::uint8_t>& frame, std::uint32_t time);
    // The same with the messages built in `wire` (kept by the caller, so a
    // stream's frames reuse its room) and sent in one piece.
    bool SendLiveFrameTo(Session& s, const std::vector<std::uint8_t>& frame, std::uint32_t time,
                         std::vector<std::uint8_t>& wire);
    // A frame as BuildLiveFrame makes it; the tone goes on from *phase (its
    // channel's sample position; null: from the start).
    std::vector<std::uint8_t> MakeFrame(int channel, const std::vector<std::uint8_t>& video, bool key,
                                        bool withAudio, std::uint32_t time, std::uint16_t millis,
                                        std::uint32_t* phase) const;
    // The same into f (its room kept).
    void MakeFrameInto(std::vector<std::uint8_t>& f, int channel, const std::vector<std::uint8_t>& video, bool key,
                       bool withAudio, std::uint32_t time, std::uint16_t millis, std::uint32_t* phase) const;

    // Recording and PTZ control (EmuControl.cpp).
    void RegisterControl();
    bool OnRecOn(Session& s, const ReceivedMessage& m);
    bool OnRecOff(Session& s, const ReceivedMessage& m);
    bool OnPtzChannel(Session& s, const ReceivedMessage& m);
    void SendRecStatus(Session& s);

    // The state the records are built from, at start (EmuRecords.cpp).
    void InitRecorderState();
    // Takes what the recorder's records carry from a new setup record.
    void TakeRecordState(const std::vector<std::uint8_t>& record);

    // Refusals (RecorderEmulator.cpp): true when the request was refused.
    bool Refuse(Session& s, const ReceivedMessage& m);

    // Search, log and status answers (EmuSearch.cpp).
    void RegisterSearch();
    bool OnSearchRequest(Session& s, const ReceivedMessage& m);
    std::vector<std::uint8_t> DefaultAnswer(const ReceivedMessage& m) const;
    // word1Flags go into every fragment's header (PLAY_DATA: the speed code).
    void SendFragmented(Session& s, int id, const std::vector<std::uint8_t>& payload, std::uint32_t word1Flags = 0);

    // Backup transfer (EmuBackup.cpp).
    void RegisterBackup();
    bool OnTransOn(Session& s, const ReceivedMessage& m);
    bool OnTransData(Session& s, const ReceivedMessage& m);
    bool OnTransOff(Session& s, const ReceivedMessage& m);
    struct BackupFrame;
    std::vector<BackupFrame> PlanBackup(std::uint32_t mask, std::uint8_t kindBits, std::uint32_t start,
                                        std::uint32_t end, std::size_t limit) const;
    std::vector<std::uint8_t> BuildBackupRecord(const BackupFrame& f, std::uint32_t sequence,
                                                std::uint32_t* tonePhase);
    void StreamBackup(std::shared_ptr<Session> session, std::vector<BackupFrame> frames);
    // Stops a transfer being streamed and waits for its thread.
    void EndTransfer(Session& s);

    // Remote playback (EmuPlayback.cpp).
    void RegisterPlayback();
    bool OnPlayOn(Session& s, const ReceivedMessage& m);
    bool OnPlayControl(Session& s, const ReceivedMessage& m);
    bool OnPlayStop(Session& s, const ReceivedMessage& m);
    struct PlayFrame;
    static std::shared_ptr<PlaybackState> NewPlaybackState();
    bool NextPlayFrame(PlaybackState& p, int direction, bool keysOnly, PlayFrame* out) const;
    const std::vector<PlayFrame>& SecondFrames(PlaybackState& p, std::uint32_t second, std::uint32_t mask,
                                               bool keysOnly) const;
    void PlaybackLoop(std::shared_ptr<Session> session);
    // Ends the playback of this session and waits for its thread.
    void EndPlayback(Session& s);
    // The playback started last (for the calls above), never null.
    std::shared_ptr<PlaybackState> LastPlayback() const;

    // Configuration record and the recorder's own requests: re-initialise,
    // reboot, power off, test mail, clock, listening (EmuSetup.cpp).
    void RegisterSetup();
    bool OnDbInfo(Session& s, const ReceivedMessage& m);
    bool OnDbUpdate(Session& s, const ReceivedMessage& m);
    bool OnSimpleRequest(Session& s, const ReceivedMessage& m);
    bool OnDvrTime(Session& s, const ReceivedMessage& m);
    void AnnounceSetupChange(Session& requester);

    // Firmware upload (EmuFirmware.cpp).
    void RegisterFirmware();
    bool OnFwUpdate(Session& s, const ReceivedMessage& m);
    bool OnFwData(Session& s, const ReceivedMessage& m);
    void StopFirmware();
    // The faults of EmuFaults.cpp on one session.
    void KillSession(Session& session);
    void SayGoodbyeTo(Session& session, std::int32_t reason);
    struct FirmwareState;
    std::shared_ptr<FirmwareState> m_fw; // made by RegisterFirmware

    std::array<Handler, 512> m_handlers{};
    std::unique_ptr<const Archive> m_archive; // made with the configuration, never replaced

    mutable std::mutex m_stateLock; // the state below, set by tests, read by the serving thread
    std::vector<RefusalRule> m_refusals;
    std::map<int, std::vector<std::uint8_t>> m_answers;
    struct Account {
        std::string name, password;
        std::uint8_t rights = 0;
        bool enabled = false;
    };
    Account m_accounts[8];
    std::uint16_t m_covert = 0;
    std::uint16_t m_livePermission[8];
    std::string m_titles[16];
    std::uint8_t m_audioChannel = 0;
    std::string m_archivePassword;
    std::vector<std::uint8_t> m_setupRecord;
    std::atomic<bool> m_corruptSetupCrc{false};
    EmulatorConfig m_config;
    platform::Socket m_listener;
    platform::SocketWaker m_stopWaker;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptThread;
    int m_port = 0;

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<ReceivedMessage> m_received;
    std::array<int, 512> m_handledById{}; // messages of each id acted on
    std::vector<std::shared_ptr<Session>> m_sessions; // connected, oldest first
    std::shared_ptr<PlaybackState> m_lastPlay;         // the playback started last
    std::vector<std::thread> m_sessionThreads;

    std::atomic<std::uint16_t> m_videoLoss{0};
    std::atomic<std::uint16_t> m_quietMask{0};
    std::atomic<std::uint32_t> m_recordingState{0};
    std::atomic<int> m_lastPtzChannel{-1};
    std::atomic<std::uint64_t> m_framesSent[16] = {};
    std::atomic<int> m_transfers{0};
    mutable std::mutex m_backupLock;
    std::vector<std::vector<std::uint8_t>> m_backupSent;
    mutable std::condition_variable m_backupHoldChanged;
    bool m_backupHeld = false;     // a stream waits at its hold
    bool m_backupReleased = false; // the stream's hold was released
};

} // namespace emu
