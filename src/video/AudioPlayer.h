#pragma once
// CAudioPlayer: streams 16-bit PCM chunks through a sound buffer of 16 chunks
// on the sound output, and MuLawToLinear, the G.711 mu-law expansion.
//
// The buffer is played once through and restarted from 0 at its end by the
// player's notification thread, which counts the laps of the player and of the
// writer and resets the buffer when they drift apart:
//   - normal variant (live view, local playback): an underrun (playing has
//     passed the last chunk written) or an overrun (the writer is more than a
//     chunk ahead) stops the buffer; the next chunk written starts it again;
//   - remote variant (remote playback, decided once as the thread starts): the
//     writer starts each run at 0 with a buffer of silence, the player is one
//     lap ahead by design, and the buffer is reset every 30 s whatever its state.
//
// Threads: Write is called by the audio thread (CAudioPlayThread), Clear by the
// connection's receive thread, the checks run on the notification thread; all
// of them under the player's lock. StopThread and Destroy are the owner's, once.
#include "platform/SoundBuffer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class AudioHost;
namespace platform { class AudioOutput; }

// G.711 mu-law byte to a 16-bit linear sample (-32124 .. 32124).
int MuLawToLinear(std::uint8_t value);

// The two program-wide tick marks of the remote variant: the last forced
// reset and the last check, started at the first remote run of the program.
struct RemoteResetMarks {
    std::mutex lock;
    bool started = false;
    std::uint64_t lastForcedMs = 0;
    std::uint64_t lastCheckMs = 0;
    static RemoteResetMarks& Program();
};

// Injected for tests: the tick clock of the remote variant and its marks.
struct AudioPlayerOptions {
    std::function<std::uint64_t()> tickMs; // default: a monotonic clock
    RemoteResetMarks* marks = nullptr;      // default: RemoteResetMarks::Program()
};

class CAudioPlayer {
public:
    using Options = AudioPlayerOptions;
    static constexpr int kChunks = 16;
    // The remote variant resets the buffer when this much time has passed.
    static constexpr std::uint64_t kForcedResetMs = 30001;
    enum NotifyEvent { EVENT_CHUNK = 0, EVENT_STOP = 1 };

    // Opens the owner's sound output and starts the notification thread. A
    // missing output leaves the player silent (every write fails).
    CAudioPlayer(AudioHost* owner, std::unique_ptr<platform::AudioOutput> output,
                 Options options = Options());
    explicit CAudioPlayer(AudioHost* owner);
    ~CAudioPlayer();
    CAudioPlayer(const CAudioPlayer&) = delete;
    CAudioPlayer& operator=(const CAudioPlayer&) = delete;

    // Creates the buffer of 16 chunks and its 17 notification positions.
    // 0 on success, -1 on failure (no output, refused format, bad chunk).
    int Open(const platform::WaveFormat& format, int chunk, int flag);
    // Writes one chunk at the write position (the remote or the normal write).
    bool Write(int bytes, const void* data);
    // Stops the buffer, rewinds both positions and fills it with silence.
    void Clear();
    // Ends the notification thread (waking it until it has gone).
    void StopThread();
    // Releases the buffer and the output.
    void Destroy();

    // ---- state, read under the lock (tests, diagnostics)
    struct State {
        std::size_t bufferSize = 0, chunk = 0, writePos = 0;
        int playLaps = 0, writeLaps = 0;
        bool firstWrite = true, remote = false;
        std::uint64_t resets = 0;
    };
    State GetState() const;
    // Notifications the thread has handled so far.
    std::uint64_t HandledNotifications() const { return m_nHandled.load(); }
    // The sound buffer (null until a successful Open).
    std::shared_ptr<platform::SoundBuffer> GetBuffer() const;
    bool IsThreadRunning() const { return m_bThreadRunning.load(); }
    // True once every notification so far has been handled and the thread
    // waits for the next one (tests driving a virtual play clock wait for it).
    bool IsNotifyIdle() const { return m_events.IsIdle(); }

private:
    void NotifyProc();
    void CheckPositions(int event, std::uint64_t now);
    void NormalWrite(const void* data, std::size_t bytes, bool* ok);
    void Reset();

    std::unique_ptr<platform::AudioOutput> m_pOutput;
    std::shared_ptr<platform::SoundBuffer> m_pBuffer;
    std::vector<platform::NotifyPosition> m_notify;
    std::size_t m_nBufferSize = 0;
    std::size_t m_nChunk = 0;
    std::size_t m_nWritePos = 0;
    int m_nPlayLaps = 0;
    int m_nWriteLaps = 0;
    bool m_bFirstWrite = true;
    std::atomic<bool> m_bRemote{false};
    std::atomic<bool> m_bStop{false};
    AudioHost* m_pOwner;
    std::atomic<bool> m_bThreadRunning{false};
    mutable std::mutex m_lock;
    platform::NotifyEvents m_events;
    Options m_options;
    std::uint64_t m_nResets = 0;
    std::atomic<std::uint64_t> m_nHandled{0};
    std::thread m_thread;
};
