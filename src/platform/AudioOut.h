#pragma once
// platform::AudioOut: the sound output. It opens a playback device (ALSA, by
// the device name the settings give: "default" reaches the desktop's sound
// server; "null" plays into nothing, for tests and machines without sound) and
// plays one streaming SoundBuffer on it.
//
// A feeder thread hands what the buffer plays to the device in small periods.
// Devices that keep time themselves (a sound card, the sound server) pace the
// feeder by what they still hold; a device that takes everything at once (the
// "null" device) is paced by the clock, so the buffer always plays in real
// time.
//
// No device, or a device that cannot be opened: IsOpen() is false and no
// buffer is made; the program stays silent and says so once (ReportNoAudioOnce).
//
// Threads: construct, create the buffer and destroy from one thread; the
// buffer itself may be used from any thread (see SoundBuffer.h).
#include "platform/SoundBuffer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace platform {

// One playback device.
class PcmDevice {
public:
    virtual ~PcmDevice() = default;
    // Sets the format and about `latencyMs` of buffering in the device.
    virtual bool Configure(const WaveFormat& format, unsigned latencyMs) = 0;
    // Writes whole frames; may block while the device is full. Returns the
    // frames taken, or -1 on a failure the device could not recover from.
    virtual long Write(const std::uint8_t* data, std::size_t frames) = 0;
    // Frames written and not yet played (0 for a device that keeps no time).
    virtual long Delay() = 0;
    // Throws away what the device still holds.
    virtual void Drop() = 0;
};

// Opens the ALSA playback device `name`; null when it cannot be opened.
std::unique_ptr<PcmDevice> OpenAlsaPcm(const std::string& name);

// What the audio player needs of a sound output (tests hand a fake one).
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual bool IsOpen() const = 0;
    // A streaming buffer of `bytes` in `format`, played on this output; null
    // when the output is not open or refuses the format.
    virtual std::shared_ptr<SoundBuffer> CreateSoundBuffer(const WaveFormat& format, std::size_t bytes) = 0;
};

class AudioOut : public AudioOutput {
public:
    static constexpr const char* kDefaultDevice = "default";
    // Bytes handed to the device at a time (16 ms of 8-kHz 16-bit mono); the
    // chunks the player writes are multiples of it, so a chunk's end is
    // reached exactly.
    static constexpr std::size_t kPeriodBytes = 256;
    // What the device is kept filled with ahead of the sound heard.
    static constexpr unsigned kLatencyMs = 60;

    explicit AudioOut(const std::string& device = kDefaultDevice);
    ~AudioOut() override;
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;

    bool IsOpen() const override { return m_device != nullptr; }
    // One buffer per output; a second call replaces the first.
    std::shared_ptr<SoundBuffer> CreateSoundBuffer(const WaveFormat& format, std::size_t bytes) override;

    // Whether the device can be opened for playback now.
    static bool IsDeviceAvailable(const std::string& device);

    // The devices new outputs open (tests install one that records what is
    // played); an empty function restores ALSA.
    using Factory = std::function<std::unique_ptr<PcmDevice>(const std::string& name)>;
    static void SetFactoryForTests(Factory factory);

private:
    void Stop();
    void FeedProc(std::shared_ptr<SoundBuffer> buffer);

    std::unique_ptr<PcmDevice> m_device;
    std::shared_ptr<SoundBuffer> m_buffer;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

// Says on stderr, once in the life of the program, that there is no sound
// output and audio stays silent.
void ReportNoAudioOnce(const std::string& device);

// ALSA prints its own errors on stderr; the program keeps it quiet (no card is
// a normal case it reports itself). Safe to call any number of times.
void QuietAlsaErrors();

} // namespace platform
