#pragma once
// CLocalPlayThread: the local playback engine. It plays the main window's
// playlist of downloaded segments through 16 channel decoders of its own and
// an audio player, paced by the frames' time stamps at the chosen speed, with
// stepping, seeking from the position slider and the tamper check of every
// frame played at normal speed.
//
// Life: the catalogue's caller constructs it, calls Start and sends command 3
// (forward); the main window drives it with PlaybackCommand and stops it with
// DestroyWindow followed by Stop, then deletes it.
//
// Threads: the user-interface thread calls Start, Stop, DestroyWindow and
// PlaybackCommand; the worker thread runs Run (LocalPlayWorker.cpp) and also
// calls PlaybackCommand (to pause). The words both threads use (mode, speed,
// seek state and target, stop and resync requests, span) are atomics, each
// written and read whole; two commands may interleave and every word ends
// with the last store. m_csAudio serialises creating and destroying the
// audio player. Decoder threads and the display read the mode, speed and
// clock time through the main window.
#include "local/LocalIntegrity.h"
#include "local/LocalPlayHost.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

// Commands of PlaybackCommand, and the values of m_nMode.
enum LocalPlayCommand : int {
    LOCAL_CMD_STEP_BACK = 1,
    LOCAL_CMD_REVERSE = 2,
    LOCAL_CMD_FORWARD = 3,
    LOCAL_CMD_PAUSE = 4,
    LOCAL_CMD_STEP_FORWARD = 7,
    LOCAL_CMD_HALF_REVERSE = 10,
    LOCAL_CMD_HALF_FORWARD = 11,
};

// Position-slider states of m_nSeekState.
enum LocalSeekState : int {
    LOCAL_SEEK_NONE = 0,
    LOCAL_SEEK_PRESSED = 1,
    LOCAL_SEEK_MOVED = 2,
    LOCAL_SEEK_REQUESTED = 3,
    LOCAL_SEEK_SEEKING = 4,
};

class CLocalPlayThread {
public:
    // Main-window buttons the engine drives.
    static constexpr int IDC_LAYOUT_FIRST = 320; // ... 328
    static constexpr int IDC_STEP_BACK = 340;
    static constexpr int IDC_REVERSE = 341;
    static constexpr int IDC_FORWARD = 342;
    static constexpr int IDC_PAUSE = 343;
    static constexpr int IDC_STOP = 345;
    static constexpr int IDC_STEP_FORWARD = 346;
    // Speed steps of m_nSpeed besides 1..6 and -2..-6.
    static constexpr int kSpeedPausedForward = 7;
    // Event-log category of local playback, codes started and ended.
    static constexpr int kLogCategory = 4;
    // Fast and reverse play hand a key picture to a decoder only while its
    // queue holds at most this many entries (the two fixed entries included).
    static constexpr int kFastQueueLimit = 10;
    // The longest wait between two frames: a longer gap in the recording is
    // cut to this and the pacing re-anchors.
    static constexpr int kMaxGapMs = 3000;
    // Pause of a command (other than forward and reverse play) before the
    // display is repainted.
    static constexpr int kCommandSettleMs = 500;

    // clock: null for the real one.
    explicit CLocalPlayThread(LocalPlayHost* owner, LocalPlayClock* clock = nullptr);
    // Stops the worker if the owner has not.
    ~CLocalPlayThread();
    CLocalPlayThread(const CLocalPlayThread&) = delete;
    CLocalPlayThread& operator=(const CLocalPlayThread&) = delete;

    // Prepares the display and the main window, creates the decoders and the
    // playback clock and starts the worker. Always true.
    bool Start();
    // Start without the worker thread: the caller runs Run itself (tests).
    void Prepare();
    // The worker loop; returns 0 when the worker ends.
    int Run();
    // A LocalPlayCommand (other codes change nothing). The result has no meaning.
    int PlaybackCommand(int code);
    // The state of the tiles' speed icon.
    int GetSpeedState() const;
    void StartAudio();
    void StopAudio();
    // Stops the worker and the audio player.
    void DestroyWindow();
    // Tears down what Start built (after DestroyWindow).
    void Stop();

    // The time of the picture played last (the playback clock shows it).
    std::uint32_t GetClockTime() const { return m_nClockTime.load(); }
    // The decoder of a channel (the main window's frame grabs), or null.
    std::shared_ptr<MediaConsumer> GetDecoder(int channel) const;
    bool HasAudioPlayer();
    LocalPlayClock& Clock() { return *m_pClock; }

    // ---- words shared with the user-interface thread
    std::atomic<std::uint8_t> m_bStop{0};
    std::atomic<std::uint32_t> m_nThreadID{0};
    std::atomic<std::int32_t> m_nMode{0};
    std::atomic<std::int32_t> m_nSpeed{0};
    std::atomic<std::uint32_t> m_tSpanStart{0};
    std::atomic<std::uint32_t> m_tSpanEnd{0};
    std::atomic<std::int32_t> m_nSeekState{LOCAL_SEEK_NONE};
    std::atomic<std::uint32_t> m_tSeekTarget{0};
    std::atomic<std::int32_t> m_nResyncCount{0};
    std::atomic<std::uint8_t> m_bResync{1};
    std::atomic<std::uint8_t> m_bReanchor{1};
    std::atomic<std::uint8_t> m_bSeekInStep{0};

private:
    class Worker;
    friend class Worker;

    void SleepUnlessStopped(unsigned ms);

    LocalPlayHost* m_pOwner;
    LocalPlayClock* m_pClock;
    std::thread m_hThread;
    std::mutex m_csAudio;
    std::shared_ptr<MediaConsumer> m_pDecoders[16];
    std::shared_ptr<MediaConsumer> m_pAudio;
    std::atomic<std::uint32_t> m_nClockTime{0};
    bool m_bClockCreated = false;
    // One frame as read from the `.vid`: frame header, video bytes, audio.
    std::unique_ptr<std::uint8_t[]> m_frameBuf;
};
