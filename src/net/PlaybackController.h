#pragma once
// PlaybackController: the control of a remote playback, without sockets or
// windows. The recorder streams recorded frames (PLAY_DATA) against a frame
// credit the client grants; the controller decides, for every complete frame,
// whether it counts towards the credit, what its speed code means, whether it
// is shown, dropped while positioning or held back by the pacing against the
// PC's clock; and, for every playback command of the main window's buttons,
// which control messages go to the recorder and what state follows.
//
// Everything it does outside itself goes through the protected virtual
// functions below (the sender, the clock and its sleep, the audio mute, the
// decoders' queues, the playback clock, the buttons). The connection
// (CNetClient) derives from it and implements them over its socket and the
// main window; tests implement them with fakes.
//
// Threads: HandleFrame, the start and the recorder's end and credit requests
// run on the receive thread; Command on the user-interface thread (and on the
// receive thread at the end of the archive); GetPlaySpeedShown on any thread.
// The state both threads write is atomic, each word on its own, as the two
// threads have always shared it; the pacing clock and the last frame are the
// receive thread's alone.
#include "media/MediaRecord.h"
#include "media/MsgHeader.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// The playback commands of the main window's buttons (m_nPlayState holds the
// last of 1, 2, 3, 7; pause keeps the one it interrupts).
enum RemotePlayCommand : int {
    RPLAY_CMD_STEP_BACK = 1,
    RPLAY_CMD_REVERSE = 2,
    RPLAY_CMD_FORWARD = 3,
    RPLAY_CMD_PAUSE = 4,
    RPLAY_CMD_STEP_FORWARD = 7,
};

// m_nPlayMode.
enum RemotePlayMode : int {
    RPLAY_STREAMING = 0,
    RPLAY_PAUSED = 1,
    RPLAY_POSITIONING = 2, // frames are dropped until the last shown one is reached again
};

// m_nTurn: the direction the last command turned the playback to.
enum RemotePlayTurn : int {
    RPLAY_TURN_NONE = 0,
    RPLAY_TURN_TO_FORWARD = 1,  // from 1 or 2 to 3 or 7
    RPLAY_TURN_TO_BACKWARD = 2, // from 3 or 7 to 1 or 2
};

// The frame credit: granted at the start and after reverse and forward, then
// renewed every kCreditRenewal frames counted while not stepping.
constexpr std::uint32_t kPlayCreditStart = 93;
constexpr int kPlayCreditRenewal = 48;
// Size of the position payload of PLAY_REVERSE and PLAY_FORWARD.
constexpr std::size_t kPlayPositionSize = 24;

// The playback speed (-6..6, 0 unknown) of a speed code, for a recorder that
// reports every speed.
int PlaySpeedOfCode(int code);

// The 24-byte position of PLAY_REVERSE and PLAY_FORWARD: the channel mask
// (big-endian), byte 5 the recorder's version flag, the start time (big-endian).
void BuildPlayPosition(std::uint8_t out[kPlayPositionSize], std::uint32_t mask, bool ver11, std::uint32_t time);

// Waits of the controller; the defaults are the program's.
struct PlaybackTimings {
    int nCommandFastMs = 100;     // after a command that leaves reverse or forward play
    int nCommandSlowMs = 500;     // after any other command
    std::int64_t nRebaseMs = 3000; // a frame due later than this re-bases the pacing clock
};

class PlaybackController {
public:
    explicit PlaybackController(PlaybackTimings timings = PlaybackTimings());
    virtual ~PlaybackController() = default;
    PlaybackController(const PlaybackController&) = delete;
    PlaybackController& operator=(const PlaybackController&) = delete;

    // The speed state the display window draws as its speed icon.
    int GetPlaySpeedShown() const;
    // The time the playback clock shows: the last streamed frame's second.
    std::uint32_t GetPlayClockTime() const { return m_nClockTime.load(); }

    // ---- state (the decoders and the main window read it too) ----
    std::atomic<std::int32_t> m_nChannelSeq[16] = {}; // a change makes a decoder wait for a key picture
    std::atomic<int> m_nPlayState{0};
    std::atomic<int> m_nPlaySpeed{0};                 // -6..6, 0 unknown
    std::atomic<int> m_nPrevSpeedCode{-1};            // of the previous video frame; -1 none
    std::atomic<int> m_nFrameCount{0};                // frames counted towards the next renewal
    std::atomic<bool> m_bShownChanged{false};         // renew the pictures of channels that were hidden
    std::atomic<bool> m_bResyncClock{false};          // the next streamed frame restarts the pacing
    std::atomic<int> m_nPlayMode{RPLAY_STREAMING};
    std::atomic<int> m_nTurn{RPLAY_TURN_NONE};
    std::atomic<bool> m_bStepping{false};             // paused: the step buttons apply
    std::atomic<int> m_nCredit{0};                    // frames still expected while positioning

protected:
    // ---- what the connection does with the frames and commands ----
    // PLAY_ON_ACK, once the decoders exist: a new playback begins, streaming
    // forward, and the recorder is granted its first frames.
    void BeginPlayback();
    // A complete PLAY_DATA frame (size bytes) with the header of its last fragment.
    void HandleFrame(const MsgHeader& h, const std::uint8_t* frame, std::size_t size);
    // A playback command; any other value only restarts the pacing.
    void Command(int command);
    // The recorder reached the end of its archive: paused, then streaming again
    // (the step buttons stay usable).
    void OnArchiveEnd();
    // The recorder asks for one more frame (granted only while positioning).
    void OnCreditRequest();
    // The playback ends: every decoder waits for a key picture next time.
    void EndPlayback();

    // ---- injected: sender, clock, outputs ----
    // A control message (id and payload), spaced as the recorder expects.
    virtual void SendControl(int id, const void* payload, std::size_t size) = 0;
    // A monotonic millisecond clock (64-bit: no wrap) and a sleep (0: yield).
    virtual std::int64_t PlayTickMs() = 0;
    virtual void PlaySleep(int ms) = 0;
    // True once the connection or the playback ends: the pacing stops waiting.
    virtual bool PlayWaitEnds() = 0;
    // Mute (true: silence, chunk count 0, buffer cleared) or unmute the audio player, if one exists.
    virtual void MutePlayAudio(bool mute) = 0;
    // The channels the display window shows now, and the main window's copy of them.
    virtual std::uint32_t ShownChannelMask() = 0;
    virtual std::uint32_t GetMainShownMask() = 0;
    virtual void SetMainShownMask(std::uint32_t mask) = 0;
    // The channels the playback was asked for, the recorder's channel count and version flags.
    virtual std::uint32_t PlayChannelMask() const = 0;
    virtual int PlayChannelCount() const = 0;
    virtual bool PlayVer11() const = 0;
    virtual bool PlayVer12() const = 0;
    // A frame for the channel's decoder: header and video bytes (size bytes).
    virtual void QueuePlayFrame(const FrameInfo& info, const MsgHeader& kept, const std::uint8_t* bytes,
                                std::size_t size) = 0;
    // The audio part of a frame (info.nAudioBytes bytes at audio).
    virtual void PlayFrameAudio(const FrameInfo& info, const std::uint8_t* audio) = 0;
    // The playback clock shows `time`.
    virtual void ShowPlayTime(std::uint32_t time) = 0;
    // States of the reverse (341), forward (342) and pause (343) buttons.
    virtual void SetPlayButtons(int reverse, int forward, int pause) = 0;
    // Repaints the display window (without erasing) after a command.
    virtual void RepaintAfterCommand() = 0;

    const PlaybackTimings m_timings;

private:
    // Steps of a frame, each named as the frame's way through them.
    void CountCredit();
    void TakeSpeedCode(int code);
    void Stream(const FrameInfo& info, const MsgHeader& kept, const std::uint8_t* bytes);
    void Pace(const FrameInfo& info);
    void Position(const FrameInfo& info);
    // Halt, one picture (PLAY_STEP_BACK or PLAY_STEP_FORWARD), the shown
    // channels and one frame; a step command also records the shown channels.
    void ShowStepPicture(int step, bool recordShown);
    void GrantCredit(std::uint32_t frames);
    void SendPosition(int id, std::uint32_t time);
    void SendChannels();
    void ApplySpeed(int speed);

    // The last frame queued to a decoder: the target of positioning.
    FrameInfo m_lastFrame;
    // Pacing clock (receive thread): start tick, base media time, due offset (ms).
    std::int64_t m_nStartTick = 0;
    std::int64_t m_nBaseTime = 0;
    std::int64_t m_nDueOffset = 0;
    std::atomic<std::uint32_t> m_nClockTime{0};
};
