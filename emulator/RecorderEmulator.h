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
#include "TestVideo.h"
#include "platform/Socket.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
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

    Misbehaviour misbehaviour = Misbehaviour::None;

    // Live media.
    bool media = true;
    int videoWidth = 352; // 352x240 (CIF) or 704x480 (D1)
    int videoHeight = 240;
    int fps = 15;
    int clipFrames = 30;
    ClipTexture texture = ClipTexture::Pattern;
    int fragmentSize = 8192;
    bool audio = true;
    std::uint16_t videoLossMask = 0;
    std::uint16_t ptzMask = 0xFFFF; // channels that report a PTZ camera
    std::uint32_t recordingState = 0; // second word of REC_STATUS (below 6: recording)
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
    // Waits until a client is connected / no client is connected.
    bool WaitForClient(bool connected, std::chrono::milliseconds timeout) const;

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

    // Video loss: the next LIVE_CHANNEL_INFO (sent at once while live) carries it.
    void SetVideoLoss(std::uint16_t mask);
    // Frames sent per channel since start.
    std::uint64_t FramesSent(int channel) const;
    bool IsStreaming() const { return m_streamMask.load() != 0; }
    std::uint32_t StreamMask() const { return m_streamMask.load(); }
    bool IsRecording() const { return m_recordingState.load() < 6; }
    int LastPtzChannel() const { return m_lastPtzChannel.load(); }

private:
    struct Session;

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
    std::shared_ptr<Session> Current() const;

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
    void MediaLoop(std::shared_ptr<Session> session);

    // Recording and PTZ control (EmuControl.cpp).
    void RegisterControl();
    bool OnRecOn(Session& s, const ReceivedMessage& m);
    bool OnRecOff(Session& s, const ReceivedMessage& m);
    bool OnPtzChannel(Session& s, const ReceivedMessage& m);
    void SendRecStatus(Session& s);

    std::array<Handler, 512> m_handlers{};
    EmulatorConfig m_config;
    platform::Socket m_listener;
    platform::SocketWaker m_stopWaker;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptThread;
    int m_port = 0;

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<ReceivedMessage> m_received;
    std::shared_ptr<Session> m_session;
    std::vector<std::thread> m_sessionThreads;

    std::atomic<std::uint32_t> m_streamMask{0};
    std::atomic<std::uint16_t> m_videoLoss{0};
    std::atomic<std::uint32_t> m_recordingState{0};
    std::atomic<int> m_lastPtzChannel{-1};
    std::atomic<std::uint64_t> m_framesSent[16] = {};
};

} // namespace emu
