#pragma once
// platform::Mixer: the speaker line of the sound card (ALSA simple mixer
// element "Master", else "PCM", else "Speaker" on the card "default").
// Volume is 0-65535 in the program's scale; the card's own range is mapped.
// No card, no mixer, or no such element: every call fails quietly (GetVolume
// answers -1, GetMute false), as a PC without a sound card behaves.
#include <memory>
#include <string>

namespace platform {

class MixerBackend {
public:
    virtual ~MixerBackend() = default;
    virtual bool IsOpen() const = 0;
    virtual long GetVolume() = 0; // 0-65535, -1 when unknown
    virtual bool SetVolume(unsigned value) = 0;
    virtual bool GetMute() = 0; // true when muted
    virtual bool SetMute(bool mute) = 0;
};

class Mixer {
public:
    // Opens the ALSA mixer of `card` ("default" unless the settings name another).
    explicit Mixer(const std::string& card = "default");
    // Uses the given backend (tests hand a fake one).
    explicit Mixer(std::unique_ptr<MixerBackend> backend);
    ~Mixer();

    bool IsOpen() const { return m_backend && m_backend->IsOpen(); }
    long GetVolume() { return IsOpen() ? m_backend->GetVolume() : -1; }
    bool SetVolume(unsigned value) { return IsOpen() && m_backend->SetVolume(value > 65535 ? 65535 : value); }
    bool GetMute() { return IsOpen() && m_backend->GetMute(); }
    bool SetMute(bool mute) { return IsOpen() && m_backend->SetMute(mute); }

    // The backend new mixers get by default (tests install a factory for a fake
    // card so the main window's start and stop can be checked); null restores ALSA.
    using Factory = std::unique_ptr<MixerBackend> (*)();
    static void SetFactoryForTests(Factory f);

private:
    std::unique_ptr<MixerBackend> m_backend;
};

// Number of audio output devices (ALSA playback PCMs on any card); 0 without a card.
int CountWaveOutDevices();

} // namespace platform
