/*
 * Plays sound buffers through ALSA, or through a device made by a factory installed with
 * SetFactoryForTests, behind the PcmDevice interface. CreateSoundBuffer stops any running feeder,
 * configures the device for the buffer's format and starts one thread running FeedProc on that
 * buffer; Stop sets m_bStop and joins it. FeedProc copies period-sized pieces out of the buffer
 * with Advance and writes them to the device. It keeps about kLatencyMs of sound queued ahead,
 * measured by the device's reported delay or, while the device reports none, by a steady clock.
 */
#include "platform/AudioOut.h"

#include <alsa/asoundlib.h>

#include <chrono>
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

namespace platform {

namespace {

std::mutex g_factoryLock;
AudioOut::Factory g_factory;

void SilentAlsaHandler(const char*, int, const char*, int, const char*, ...) {}

class AlsaPcm : public PcmDevice {
public:
    explicit AlsaPcm(snd_pcm_t* pcm) : m_pcm(pcm) {}
    ~AlsaPcm() override { snd_pcm_close(m_pcm); }

    bool Configure(const WaveFormat& f, unsigned latencyMs) override
    {
        if (f.nChannels == 0 || f.nSamplesPerSec == 0 || (f.wBitsPerSample != 8 && f.wBitsPerSample != 16))
            return false;
        const snd_pcm_format_t format = f.wBitsPerSample == 16 ? SND_PCM_FORMAT_S16_LE : SND_PCM_FORMAT_U8;
        // Write needs the frame size to step through data by frames. For example, 16-bit stereo
        // gives 2 × 2 = 4 bytes.
        m_frameBytes = std::size_t(f.nChannels) * (f.wBitsPerSample / 8);
        // The latency is passed in microseconds, and resampling by the library is allowed.
        return snd_pcm_set_params(m_pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, f.nChannels, f.nSamplesPerSec, 1,
                                  latencyMs * 1000u)
               == 0;
    }

    long Write(const std::uint8_t* data, std::size_t frames) override
    {
        std::size_t done = 0;
        int tries = 0;
        while (done < frames) {
            const snd_pcm_sframes_t n = snd_pcm_writei(m_pcm, data + done * m_frameBytes, frames - done);
            if (n >= 0) {
                done += std::size_t(n);
                continue;
            }
            // An underrun or a suspend is recovered by preparing again.
            if (++tries > 2 || snd_pcm_recover(m_pcm, int(n), 1) < 0)
                return done ? long(done) : -1;
        }
        return long(done);
    }

    long Delay() override
    {
        snd_pcm_sframes_t d = 0;
        // An error or a negative delay reads as 0, which FeedProc does not take as the device
        // keeping time.
        if (snd_pcm_delay(m_pcm, &d) < 0 || d < 0)
            return 0;
        return long(d);
    }

    void Drop() override
    {
        snd_pcm_drop(m_pcm);
        // Drop leaves the stream stopped, so it is prepared again before the next write.
        snd_pcm_prepare(m_pcm);
    }

private:
    snd_pcm_t* m_pcm;
    std::size_t m_frameBytes = 2;
};

std::unique_ptr<PcmDevice> OpenDevice(const std::string& name)
{
    AudioOut::Factory f;
    {
        std::lock_guard<std::mutex> lock(g_factoryLock);
        // The factory is copied under the lock and called outside it, so a slow factory does not
        // hold the lock.
        f = g_factory;
    }
    return f ? f(name) : OpenAlsaPcm(name);
}

} // namespace

void QuietAlsaErrors()
{
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&SilentAlsaHandler); });
}

void ReportNoAudioOnce(const std::string& device)
{
    static std::once_flag once;
    std::call_once(once, [&] {
        // Reported once per process, whichever device failed first.
        std::fprintf(stderr, "kelm-viewer: no sound output (device \"%s\"); audio stays silent\n", device.c_str());
    });
}

std::unique_ptr<PcmDevice> OpenAlsaPcm(const std::string& name)
{
    QuietAlsaErrors();
    snd_pcm_t* pcm = nullptr;
    // An empty name fails without trying to open anything.
    if (name.empty() || snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0)
        return nullptr;
    return std::make_unique<AlsaPcm>(pcm);
}

AudioOut::AudioOut(const std::string& device) : m_device(OpenDevice(device))
{
    if (!m_device)
        ReportNoAudioOnce(device);
}

AudioOut::~AudioOut() { Stop(); }

void AudioOut::Stop()
{
    m_bStop = true;
    if (m_thread.joinable())
        m_thread.join();
    // Reset after the join so that the next feeder thread is not stopped at once.
    m_bStop = false;
}

std::shared_ptr<SoundBuffer> AudioOut::CreateSoundBuffer(const WaveFormat& format, std::size_t bytes)
{
    // A zero rate or block size is refused because FeedProc divides by both. The size must also be
    // a whole number of blocks.
    if (!m_device || bytes == 0 || format.nBlockAlign == 0 || format.nAvgBytesPerSec == 0
        || bytes % format.nBlockAlign != 0)
        return nullptr;
    Stop();
    // The old buffer is released first. If configuring fails, null is returned and no thread is
    // running.
    m_buffer.reset();
    if (!m_device->Configure(format, kLatencyMs))
        return nullptr;
    m_buffer = std::make_shared<SoundBuffer>(format, bytes);
    m_thread = std::thread([this, b = m_buffer] { FeedProc(b); });
    return m_buffer;
}

bool AudioOut::IsDeviceAvailable(const std::string& device) { return OpenDevice(device) != nullptr; }

void AudioOut::SetFactoryForTests(Factory factory)
{
    std::lock_guard<std::mutex> lock(g_factoryLock);
    g_factory = std::move(factory);
}

void AudioOut::FeedProc(std::shared_ptr<SoundBuffer> buffer)
{
    using Clock = std::chrono::steady_clock;
    const WaveFormat f = buffer->Format();
    const std::size_t align = f.nBlockAlign;
    // The largest multiple of the block not above kPeriodBytes, and at least one block. For
    // example, a 6-byte block with 4096 gives 4096 - 4 = 4092.
    const std::size_t period = std::max(align, kPeriodBytes - kPeriodBytes % align);
    const auto periodTime = std::chrono::microseconds(1000000ull * period / f.nAvgBytesPerSec);
    // How many bytes should be queued ahead. For example, 16000 bytes/s with 100 ms gives 1600.
    const std::uint64_t leadBytes = std::uint64_t(f.nAvgBytesPerSec) * kLatencyMs / 1000;
    std::vector<std::uint8_t> piece(period);

    std::uint64_t stopsSeen = buffer->StopCount();
    bool deviceKeepsTime = false; // learnt from the first delay the device reports
    bool clockRunning = false;
    Clock::time_point anchor;
    std::uint64_t handed = 0; // bytes handed since the anchor
    Clock::time_point stoppedSince = Clock::now();
    bool stopped = true;

    while (!m_bStop.load()) {
        if (!buffer->IsPlaying()) {
            if (!stopped) {
                stopped = true;
                stoppedSince = Clock::now();
            }
            buffer->WaitPlaying(std::chrono::milliseconds(20));
            continue;
        }
        if (stopped) {
            // A restart right after the end of the buffer continues the same
            // stream; after a real pause the clock starts again.
            stopped = false;
            // A pause longer than one period restarts the clock, so the gap is not counted as
            // sound already played.
            if (Clock::now() - stoppedSince > periodTime)
                clockRunning = false;
        }
        const std::uint64_t stops = buffer->StopCount();
        if (stops != stopsSeen) {
            // Stopped on purpose (a reset or a clear): what the device still
            // holds is stale.
            stopsSeen = stops;
            m_device->Drop();
            clockRunning = false;
        }

        bool room;
        const long delay = m_device->Delay();
        if (delay > 0)
            deviceKeepsTime = true;
        if (deviceKeepsTime) {
            // The delay is in frames, so it is converted to bytes before comparing with the lead.
            room = std::uint64_t(delay) * align < leadBytes;
        } else {
            const Clock::time_point now = Clock::now();
            if (!clockRunning) {
                clockRunning = true;
                anchor = now;
                handed = 0;
            }
            const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - anchor).count();
            // The bytes due since the anchor, plus the lead. For example, 0.5 s at 16000 bytes/s
            // with a lead of 1600 gives 9600; writing goes on while handed is below that.
            const std::uint64_t due = std::uint64_t(elapsed) * f.nAvgBytesPerSec / 1000000u + leadBytes;
            room = handed < due;
        }
        if (!room) {
            // Half a period keeps the check frequent enough not to let the queue run dry.
            std::this_thread::sleep_for(periodTime / 2);
            continue;
        }
        const std::size_t n = buffer->Advance(period, piece.data());
        // An empty piece is not written; the loop goes back and checks IsPlaying again.
        if (n == 0)
            continue;
        handed += n;
        if (m_device->Write(piece.data(), n / align) < 0)
            std::this_thread::sleep_for(periodTime); // a device that went away: the sound is lost
    }
}

} // namespace platform
