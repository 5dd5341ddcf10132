/*
 * Plays 16-bit PCM chunks through one sound buffer of kChunks chunks, taken from the owner's
 * output. A notification thread checks the play cursor against the write position at each chunk
 * end and at the buffer's stop. Write places chunks in turn and starts playback on the first one.
 * CheckPositions counts play and write laps and calls Reset on an underrun or overrun, after which
 * the next Write starts playback again. The remote variant is fixed at construction: it starts
 * behind one silent chunk and also resets on a program-wide timer held in RemoteResetMarks. m_lock
 * guards buffer state between the writer and the notification thread.
 */
#include "video/AudioPlayer.h"

#include "platform/AudioOut.h"
#include "video/AudioHost.h"

#include <chrono>

namespace {

// The default tick source for the remote checks, in steady-clock milliseconds.
std::uint64_t SteadyMs()
{
    return std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
}

} // namespace

// Decodes one G.711 mu-law byte. The byte is inverted, then the 4-bit mantissa plus bias 132 is
// shifted by the 3-bit exponent, and the bias is removed with the sign. For example, 0xFF gives u
// 0, t 132 and result 0; 0x00 gives u 0xFF, t 252<<7 = 32256 and result -32124.
int MuLawToLinear(std::uint8_t value)
{
    const unsigned u = static_cast<std::uint8_t>(~value);
    const int t = ((int(u & 0x0F) << 3) + 132) << ((u >> 4) & 0x07);
    return (u & 0x80) ? 132 - t : t - 132;
}

// One set of marks for the whole program, so every remote player shares the forced-reset timer.
RemoteResetMarks& RemoteResetMarks::Program()
{
    static RemoteResetMarks marks;
    return marks;
}

CAudioPlayer::CAudioPlayer(AudioHost* owner) : CAudioPlayer(owner, owner ? owner->OpenAudioOutput() : nullptr) {}

CAudioPlayer::CAudioPlayer(AudioHost* owner, std::unique_ptr<platform::AudioOutput> output, Options options)
    : m_pOutput(std::move(output)), m_pOwner(owner), m_options(std::move(options))
{
    if (m_pOutput && !m_pOutput->IsOpen())
        m_pOutput.reset(); // an output that did not open is not used
    if (!m_options.tickMs)
        m_options.tickMs = &SteadyMs;
    if (!m_options.marks)
        m_options.marks = &RemoteResetMarks::Program();
    // The variant is decided once, as the player starts.
    m_bRemote = m_pOwner && m_pOwner->IsRemotePlayRunning();
    // Set before the thread starts so StopThread waits for it, and cleared on failure so
    // StopThread does not spin.
    m_bThreadRunning = true;
    try {
        m_thread = std::thread([this] { NotifyProc(); });
    } catch (const std::system_error&) {
        m_bThreadRunning = false;
    }
}

CAudioPlayer::~CAudioPlayer()
{
    StopThread();
    Destroy();
}

int CAudioPlayer::Open(const platform::WaveFormat& format, int chunk, int flag)
{
    (void)flag; // always 1: the one buffer of the player
    std::lock_guard<std::mutex> lock(m_lock);
    // The chunk must be whole sample frames: with block align 2, 5120 passes and an odd size
    // fails. On failure m_pBuffer stays as it was.
    if (!m_pOutput || chunk <= 0 || format.nBlockAlign == 0 || chunk % format.nBlockAlign != 0)
        return -1;
    const std::size_t size = std::size_t(chunk) * kChunks;
    std::shared_ptr<platform::SoundBuffer> buffer = m_pOutput->CreateSoundBuffer(format, size);
    if (!buffer)
        return -1;
    std::vector<platform::NotifyPosition> positions;
    for (int k = 0; k < kChunks; ++k)
        positions.push_back({std::uint32_t((k + 1) * std::size_t(chunk) - 1), EVENT_CHUNK});
    positions.push_back({platform::kNotifyStop, EVENT_STOP});
    if (!buffer->SetNotificationPositions(positions, &m_events))
        return -1;
    m_pBuffer = std::move(buffer);
    m_notify = std::move(positions);
    m_nBufferSize = size;
    m_nChunk = std::size_t(chunk);
    return 0;
}

bool CAudioPlayer::Write(int bytes, const void* data)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // A chunk larger than the opened size is refused. A smaller one still advances the write
    // position by a whole chunk.
    if (!m_pBuffer || !data || bytes <= 0 || std::size_t(bytes) > m_nChunk)
        return false;
    if (m_bRemote && m_bFirstWrite) {
        // Each run starts at 0 behind one chunk of silence: playing begins
        // with the last chunk and reaches the first after one chunk's time.
        m_nWritePos = 0;
        m_pBuffer->Fill(0);
    }
    bool ok = false;
    NormalWrite(data, std::size_t(bytes), &ok);
    return ok;
}

void CAudioPlayer::NormalWrite(const void* data, std::size_t bytes, bool* ok)
{
    if (!m_pBuffer->Write(m_nWritePos, data, bytes)) {
        *ok = false; // the chunk is lost; the next one goes to the same place
        return;
    }
    if (m_bFirstWrite) {
        // Playing starts with the chunk just written. The remote variant's run
        // starts at 0 behind the silent last chunk, which its lap count expects;
        // the normal variant's checks do not, so it starts at 0 itself.
        const bool behindSilence = m_bRemote && m_nWritePos == 0;
        m_pBuffer->SetCurrentPosition(behindSilence ? m_nBufferSize - m_nChunk : m_nWritePos);
        m_pBuffer->Play();
        m_bFirstWrite = false;
    }
    // For example, with 16 chunks of 5120 bytes, the write after offset 76800 wraps to 0 and
    // counts a write lap.
    m_nWritePos = (m_nWritePos + m_nChunk) % m_nBufferSize;
    if (m_nWritePos == 0)
        ++m_nWriteLaps;
    *ok = true;
}

// The lap counts and m_bFirstWrite are left as they are, and the next write goes to offset 0.
void CAudioPlayer::Clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_pBuffer)
        return;
    m_pBuffer->Stop();
    m_pBuffer->SetCurrentPosition(0);
    m_nWritePos = 0;
    m_pBuffer->Fill(0);
}

void CAudioPlayer::Reset()
{
    // Expects m_lock held and m_pBuffer set, as CheckPositions ensures. The next Write restarts
    // playback, and in the remote variant it silences the buffer first.
    m_pBuffer->Stop();
    m_bFirstWrite = true;
    m_nPlayLaps = 0;
    m_nWriteLaps = 0;
    ++m_nResets;
}

void CAudioPlayer::NotifyProc()
{
    if (m_bRemote) {
        RemoteResetMarks& marks = *m_options.marks;
        std::lock_guard<std::mutex> lock(marks.lock);
        // The first remote player to start seeds the shared marks, so the forced-reset interval
        // counts from then for all players.
        if (!marks.started) {
            marks.started = true;
            marks.lastForcedMs = marks.lastCheckMs = m_options.tickMs();
        }
    }
    while (!m_bStop.load()) {
        const int event = m_events.Wait();
        // Rechecked after the wait, so the events StopThread sets only wake the thread and trigger
        // no check.
        if (m_bStop.load())
            break;
        const std::uint64_t now = m_bRemote ? m_options.tickMs() : 0;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            CheckPositions(event, now);
        }
        ++m_nHandled;
    }
    m_events.ResetAll();
    m_bThreadRunning = false;
}

void CAudioPlayer::CheckPositions(int event, std::uint64_t now)
{
    if (!m_pBuffer || m_bFirstWrite)
        return;
    std::size_t play = 0, write = 0;
    m_pBuffer->GetCurrentPosition(&play, &write);
    const std::size_t w = m_nWritePos;
    // last is the end of the latest written chunk, which is the buffer's last chunk when the write
    // position has wrapped to 0; lastStart is that chunk's start. For example, w 10240 with chunk
    // 5120 gives last 10240 and lastStart 5120.
    const std::size_t last = w != 0 ? w : m_nBufferSize - m_nChunk;
    const std::size_t lastStart = (w + m_nBufferSize - m_nChunk) % m_nBufferSize;
    if (!m_bRemote) {
        // Resets when playback has lapped the writer, or when it is on the same lap with its write
        // cursor past the written data. It also resets when the writer is more than one lap ahead,
        // or the play cursor is still before the latest chunk's start.
        const bool underrun = m_nPlayLaps > m_nWriteLaps || (m_nPlayLaps == m_nWriteLaps && write > last);
        const bool overrun = m_nWriteLaps - m_nPlayLaps > 1 || lastStart > play;
        if (underrun || overrun)
            Reset();
    } else {
        RemoteResetMarks& marks = *m_options.marks;
        bool forced = false;
        {
            std::lock_guard<std::mutex> lock(marks.lock);
            marks.lastCheckMs = now;
            if (now - marks.lastForcedMs >= kForcedResetMs) {
                marks.lastForcedMs = now;
                forced = true;
            }
        }
        // Once the silent chunk has played, remote play laps lead write laps by one. It resets
        // unless play laps equal write laps or write laps plus one, or when the write cursor is
        // past the data at that lead. The shared timer also forces a reset every kForcedResetMs.
        if (forced || m_nWriteLaps + 1 < m_nPlayLaps || m_nWriteLaps + 1 - m_nPlayLaps > 1
            || (m_nPlayLaps == m_nWriteLaps + 1 && write > last))
            Reset();
    }
    if (event == EVENT_STOP && !m_bFirstWrite) {
        // The end of the buffer: one more lap from the start.
        ++m_nPlayLaps;
        m_pBuffer->SetCurrentPosition(0);
        m_pBuffer->Play();
    }
}

void CAudioPlayer::StopThread()
{
    m_bStop = true;
    // The events are set again each millisecond, since the thread may not be waiting yet when the
    // first ones arrive.
    while (m_bThreadRunning.load()) {
        m_events.Set(EVENT_CHUNK);
        m_events.Set(EVENT_STOP);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (m_thread.joinable())
        m_thread.join();
}

void CAudioPlayer::Destroy()
{
    m_bStop = true;
    std::shared_ptr<platform::SoundBuffer> buffer;
    std::unique_ptr<platform::AudioOutput> output;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Notifications are detached and both objects are moved out under the lock. They are
        // released after it, outside the lock.
        if (m_pBuffer)
            m_pBuffer->SetNotificationPositions({}, nullptr);
        buffer = std::move(m_pBuffer);
        output = std::move(m_pOutput);
        m_notify.clear();
    }
    // The output's feeder ends before the buffer it plays goes.
    output.reset();
    buffer.reset();
}

CAudioPlayer::State CAudioPlayer::GetState() const
{
    // A snapshot of the fields as they were together under the lock.
    std::lock_guard<std::mutex> lock(m_lock);
    State s;
    s.bufferSize = m_nBufferSize;
    s.chunk = m_nChunk;
    s.writePos = m_nWritePos;
    s.playLaps = m_nPlayLaps;
    s.writeLaps = m_nWriteLaps;
    s.firstWrite = m_bFirstWrite;
    s.remote = m_bRemote.load();
    s.resets = m_nResets;
    return s;
}

std::shared_ptr<platform::SoundBuffer> CAudioPlayer::GetBuffer() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Shares ownership, so the caller's buffer outlives Destroy for as long as the caller holds
    // it.
    return m_pBuffer;
}
