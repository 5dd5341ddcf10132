#pragma once
// CAudioPlayThread: the audio player. Producers (the connection's receive
// thread, the local playback engine) queue 512-byte blocks of G.711 mu-law
// samples at 8000 samples per second; the player's thread collects
// AudioBuf + 3 blocks into a chunk, expands it to 16-bit linear PCM and writes
// it to its CAudioPlayer. With the default AudioBuf 2 a chunk lasts 320 ms and
// the sound buffer (16 chunks) 5.12 s.
//
// Owners create one when audio starts and stop it with:
//   (connection, where it drains first: wait until IsQueueEmpty())
//   SetStop(); WaitForThreadEnd(); DestroyWindow(); delete
// Remote playback sets m_bMute while it does not play forward at normal speed,
// zeroes m_nChunkCount and clears the player's buffer (GetPlayer()->Clear()).
//
// Threads: Feed from any producer thread; the flags are atomics the owner may
// store from any thread; DestroyWindow from the owner's thread once the thread
// has ended (it also ends the thread itself if the owner has not).
#include "media/WorkQueue.h"
#include "platform/SoundBuffer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class AudioHost;
class CAudioPlayer;

class CAudioPlayThread {
public:
    // The AudioBuf values the local setup offers; others are clamped to them.
    static constexpr int kMinAudioBuf = 2;
    static constexpr int kMaxAudioBuf = 64;
    static constexpr std::size_t kBlockBytes = 512;
    // Samples per second, and so blocks of 512 samples last 64 ms.
    static constexpr std::uint32_t kSampleRate = 8000;

    // Pauses of the thread (tests shorten them; the defaults are the program's).
    struct Timing {
        std::chrono::milliseconds idle{100};            // the longest wait for a block (a stop wakes it)
        std::chrono::milliseconds firstChunkPause{100}; // after the first chunk since a reset of the count
    };

    // The player opens its output and buffer through the owner (AudioHost).
    CAudioPlayThread(AudioHost* owner, int audioBuf);
    // Tests hand their own player (already constructed, not yet opened).
    CAudioPlayThread(AudioHost* owner, int audioBuf, std::unique_ptr<CAudioPlayer> player, Timing timing);
    ~CAudioPlayThread();
    CAudioPlayThread(const CAudioPlayThread&) = delete;
    CAudioPlayThread& operator=(const CAudioPlayThread&) = delete;

    static int ClampAudioBuf(int audioBuf);
    static platform::WaveFormat SoundFormat();

    // Producers: queues one block. False (nothing queued) once destroyed.
    bool Feed(std::unique_ptr<MediaRecord> record);

    // Ends the thread if it still runs, frees every queued block and releases
    // the player and its sound buffer.
    void DestroyWindow();
    // Sets the stop flag: the thread ends without finishing its chunk.
    void SetStop();
    // Waits in 10-ms steps, at most cap, until the thread has ended.
    bool WaitForThreadEnd(std::chrono::milliseconds cap = std::chrono::seconds(10));
    bool IsRunning() const { return m_dwThreadId.load() != 0; }
    // Entries waiting, the queue's two fixed entries included.
    int GetQueueCount() const { return m_queue.GetCount(); }
    bool IsQueueEmpty() const { return m_queue.IsEmpty(); }
    std::size_t GetQueueLimit() const { return m_queue.GetLimit(); }

    int GetBlocksPerChunk() const { return m_nBlocksPerChunk; }
    std::size_t GetChunkBytes() const { return std::size_t(m_nBlocksPerChunk) * kBlockBytes * 2; }
    // The player (null after DestroyWindow).
    CAudioPlayer* GetPlayer() const { return m_pPlayer.get(); }
    // Chunks handed to the player since the thread started (tests).
    std::uint64_t ChunksWritten() const { return m_nChunksWritten.load(); }
    // Blocks taken from the queue and dealt with (collected or dropped) (tests).
    std::uint64_t BlocksTaken() const { return m_nBlocksTaken.load(); }

    // While set, queued blocks are freed and the partly collected chunk dropped.
    std::atomic<bool> m_bMute{false};
    // Chunks written since the last reset of the count.
    std::atomic<int> m_nChunkCount{0};

private:
    void OpenOutput();
    void PlayProc();
    // Collects one chunk into `staging`; false when the thread must end.
    bool CollectChunk(std::vector<std::uint8_t>& staging);
    void ExpandChunk(const std::vector<std::uint8_t>& staging);

    std::atomic<bool> m_bStop{false};
    // Non-zero while the thread runs; cleared by the thread as its last action.
    std::atomic<std::uint32_t> m_dwThreadId{0};
    WorkQueue m_queue;
    AudioHost* m_pOwner;
    int m_nBlocksPerChunk;
    Timing m_timing;
    std::vector<std::uint8_t> m_pcm;
    std::unique_ptr<CAudioPlayer> m_pPlayer;
    std::atomic<bool> m_bDestroyed{false};
    std::atomic<std::uint64_t> m_nChunksWritten{0};
    std::atomic<std::uint64_t> m_nBlocksTaken{0};
    std::thread m_thread;
};
