/*
 * Plays queued mu-law blocks on its own thread. The constructor opens the player's output and then
 * starts PlayProc, which loops CollectChunk, ExpandChunk and the player's Write until the stop
 * flag is seen. Shutdown runs through m_bStop, the queue's Wake and m_dwThreadId, which the thread
 * clears last. DestroyWindow then frees the queue and the player once.
 */
#include "video/AudioPlayThread.h"

#include "platform/ThreadId.h"
#include "video/AudioPlayer.h"

#include <algorithm>
#include <cstring>

// For example, 1 becomes 2 and 100 becomes 64. The constructor adds 3, so AudioBuf 2 gives 5
// blocks, which is 2560 samples, or 320 ms at 8000 per second.
int CAudioPlayThread::ClampAudioBuf(int audioBuf) { return std::clamp(audioBuf, kMinAudioBuf, kMaxAudioBuf); }

// Mono 16-bit at 8000 Hz, which is 2 bytes per frame and 16000 bytes per second.
platform::WaveFormat CAudioPlayThread::SoundFormat()
{
    platform::WaveFormat f;
    f.nChannels = 1;
    f.nSamplesPerSec = kSampleRate;
    f.wBitsPerSample = 16;
    f.nBlockAlign = 2;
    f.nAvgBytesPerSec = kSampleRate * 2;
    return f;
}

CAudioPlayThread::CAudioPlayThread(AudioHost* owner, int audioBuf)
    : CAudioPlayThread(owner, audioBuf, std::make_unique<CAudioPlayer>(owner), Timing())
{
}

// m_nBlocksPerChunk is set before OpenOutput, which sizes m_pcm and the player's chunk from it.
CAudioPlayThread::CAudioPlayThread(AudioHost* owner, int audioBuf, std::unique_ptr<CAudioPlayer> player,
                                   Timing timing)
    : m_pOwner(owner), m_nBlocksPerChunk(ClampAudioBuf(audioBuf) + 3), m_timing(timing),
      m_pPlayer(std::move(player))
{
    OpenOutput();
    // Set before the thread starts. Otherwise the thread could end and clear it first, and a late
    // store would leave it stuck at nonzero. It is zeroed again on failure so DestroyWindow does
    // not loop.
    m_dwThreadId = platform::NewThreadId();
    try {
        m_thread = std::thread([this] { PlayProc(); });
    } catch (const std::system_error&) {
        m_dwThreadId = 0;
    }
}

CAudioPlayThread::~CAudioPlayThread() { DestroyWindow(); }

void CAudioPlayThread::OpenOutput()
{
    // Holds one expanded chunk, for example 5 blocks × 512 × 2 = 5120 bytes.
    m_pcm.assign(GetChunkBytes(), 0);
    // A player that cannot open stays silent: blocks are still taken and dropped.
    if (m_pPlayer)
        m_pPlayer->Open(SoundFormat(), int(GetChunkBytes()), 1);
}

bool CAudioPlayThread::Feed(std::unique_ptr<MediaRecord> record)
{
    if (!record || m_bDestroyed.load())
        return false;
    m_queue.Push(std::move(record));
    return true;
}

void CAudioPlayThread::SetStop()
{
    m_bStop = true;
    m_queue.Wake(); // an idle thread wakes and sees the stop flag
}

bool CAudioPlayThread::WaitForThreadEnd(std::chrono::milliseconds cap)
{
    const auto until = std::chrono::steady_clock::now() + cap;
    // Wakes the thread again in case it is waiting in PopWait. Returns false when cap passes
    // first.
    if (m_bStop)
        m_queue.Wake();
    while (m_dwThreadId.load() != 0) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void CAudioPlayThread::DestroyWindow()
{
    // The exchange makes the teardown run only once, so the destructor after an explicit call
    // returns at once.
    if (m_bDestroyed.exchange(true))
        return;
    while (m_dwThreadId.load() != 0) {
        SetStop();
        WaitForThreadEnd(std::chrono::milliseconds(100));
    }
    // The thread's last action is clearing the id, so this join returns promptly.
    if (m_thread.joinable())
        m_thread.join();
    m_queue.Clear();
    if (m_pPlayer) {
        m_pPlayer->StopThread();
        m_pPlayer->Destroy();
        m_pPlayer.reset();
    }
    m_pcm.clear();
    m_pcm.shrink_to_fit();
}

void CAudioPlayThread::PlayProc()
{
    // The count starts at 0, so the first chunk is followed by firstChunkPause. After an owner
    // zeroes the count, the pause comes again.
    m_bMute = false;
    m_nChunkCount = 0;
    std::vector<std::uint8_t> staging(std::size_t(m_nBlocksPerChunk) * kBlockBytes);
    while (CollectChunk(staging)) {
        ExpandChunk(staging);
        if (m_pPlayer)
            m_pPlayer->Write(int(m_pcm.size()), m_pcm.data());
        ++m_nChunksWritten;
        const int count = ++m_nChunkCount;
        if (count == 1 && m_timing.firstChunkPause.count() > 0)
            std::this_thread::sleep_for(m_timing.firstChunkPause);
        // Capping at 100 keeps the count from overflowing and from reaching 1 again unless it is
        // reset.
        if (count > 1000)
            m_nChunkCount = 100;
    }
    m_bStop = true;
    m_dwThreadId = 0;
}

bool CAudioPlayThread::CollectChunk(std::vector<std::uint8_t>& staging)
{
    int collected = 0;
    while (collected < m_nBlocksPerChunk) {
        // Stop is checked before each wait. An empty wait returns null after m_timing.idle and
        // loops back to this check.
        if (m_bStop.load())
            return false;
        std::unique_ptr<MediaRecord> block = m_queue.PopWait(m_timing.idle);
        if (!block)
            continue;
        if (m_bMute.load()) {
            collected = 0; // the partly collected chunk goes with it
        } else if (block->data.size() == kBlockBytes) {
            std::memcpy(staging.data() + std::size_t(collected) * kBlockBytes, block->data.data(), kBlockBytes);
            ++collected;
        } // anything but a whole block is dropped unread
        block.reset();
        ++m_nBlocksTaken;
    }
    return true;
}

void CAudioPlayThread::ExpandChunk(const std::vector<std::uint8_t>& staging)
{
    // Each mu-law byte becomes a little-endian 16-bit sample, bounded by m_pcm's size. For
    // example, 0x00 decodes to -32124, which is 0x8284, and is stored as bytes 0x84, 0x82.
    for (std::size_t i = 0; i < staging.size() && 2 * i + 1 < m_pcm.size(); ++i) {
        const auto s = static_cast<std::uint16_t>(static_cast<std::int16_t>(MuLawToLinear(staging[i])));
        m_pcm[2 * i] = static_cast<std::uint8_t>(s & 0xFF);
        m_pcm[2 * i + 1] = static_cast<std::uint8_t>(s >> 8);
    }
}
