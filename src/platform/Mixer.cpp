/*
 * Gives the program a volume and mute control for one ALSA simple mixer element, and counts the
 * playback devices. Mixer owns a MixerBackend, which is the AlsaMixer here unless a test factory
 * was installed. Mixer's wrappers call the backend only when IsOpen is true, so AlsaMixer's
 * methods never see a null element or an empty range. Volume is mapped linearly between 0-65535
 * and the element's own range.
 */
#include "platform/Mixer.h"

#include "platform/AudioOut.h"

#include <alsa/asoundlib.h>

namespace platform {

namespace {

Mixer::Factory g_factory = nullptr;

class AlsaMixer : public MixerBackend {
public:
    explicit AlsaMixer(const std::string& card)
    {
        // When the card cannot be opened, the handle stays or becomes null and no element is
        // found. IsOpen is then false and every Mixer call fails quietly.
        QuietAlsaErrors(); // no card is normal; the program says so itself
        if (snd_mixer_open(&m_handle, 0) < 0) {
            m_handle = nullptr;
            return;
        }
        if (snd_mixer_attach(m_handle, card.c_str()) < 0 || snd_mixer_selem_register(m_handle, nullptr, nullptr) < 0
            || snd_mixer_load(m_handle) < 0) {
            // The handle is closed and cleared here, so the destructor does not close it a second
            // time.
            snd_mixer_close(m_handle);
            m_handle = nullptr;
            return;
        }
        // Takes the first of these names that exists and has a playback volume; m_elem is null
        // when none does.
        for (const char* name : {"Master", "PCM", "Speaker"}) {
            snd_mixer_selem_id_t* sid;
            snd_mixer_selem_id_alloca(&sid);
            snd_mixer_selem_id_set_index(sid, 0);
            snd_mixer_selem_id_set_name(sid, name);
            m_elem = snd_mixer_find_selem(m_handle, sid);
            if (m_elem && snd_mixer_selem_has_playback_volume(m_elem))
                break;
            m_elem = nullptr;
        }
        if (m_elem)
            snd_mixer_selem_get_playback_volume_range(m_elem, &m_min, &m_max);
    }
    ~AlsaMixer() override
    {
        if (m_handle)
            snd_mixer_close(m_handle);
    }
    // An empty or reversed range counts as closed, which keeps the divisions below from dividing
    // by zero.
    bool IsOpen() const override { return m_elem != nullptr && m_max > m_min; }
    long GetVolume() override
    {
        long v = 0;
        // Reads the front-left channel only. For example, a range of 0..87 with v = 87 answers
        // 65535.
        if (snd_mixer_selem_get_playback_volume(m_elem, SND_MIXER_SCHN_FRONT_LEFT, &v) < 0)
            return -1;
        return (v - m_min) * 65535 / (m_max - m_min);
    }
    bool SetVolume(unsigned value) override
    {
        // For example, a range of 0..87 and value 32768 give 32768 * 87 / 65535 = 43, and the
        // value is applied to all channels.
        const long v = m_min + static_cast<long>(value) * (m_max - m_min) / 65535;
        return snd_mixer_selem_set_playback_volume_all(m_elem, v) == 0;
    }
    bool GetMute() override
    {
        // Without a playback switch the element reports not muted and refuses to mute.
        if (!snd_mixer_selem_has_playback_switch(m_elem))
            return false;
        int on = 1;
        if (snd_mixer_selem_get_playback_switch(m_elem, SND_MIXER_SCHN_FRONT_LEFT, &on) < 0)
            return false;
        return on == 0; // the switch is "sound on"
    }
    bool SetMute(bool mute) override
    {
        if (!snd_mixer_selem_has_playback_switch(m_elem))
            return false;
        return snd_mixer_selem_set_playback_switch_all(m_elem, mute ? 0 : 1) == 0;
    }

private:
    snd_mixer_t* m_handle = nullptr;
    snd_mixer_elem_t* m_elem = nullptr;
    long m_min = 0, m_max = 0;
};

} // namespace

// An installed test factory takes the place of ALSA for every Mixer built this way; `card` is then
// not used.
Mixer::Mixer(const std::string& card)
    : m_backend(g_factory ? g_factory() : std::make_unique<AlsaMixer>(card))
{
}

Mixer::Mixer(std::unique_ptr<MixerBackend> backend) : m_backend(std::move(backend)) {}

Mixer::~Mixer() = default;

void Mixer::SetFactoryForTests(Factory f) { g_factory = f; }

int CountWaveOutDevices()
{
    int count = 0;
    int card = -1;
    // snd_card_next sets the card to -1 after the last card. Cards whose control interface fails
    // to open are skipped.
    while (snd_card_next(&card) == 0 && card >= 0) {
        char name[32];
        snprintf(name, sizeof name, "hw:%d", card);
        snd_ctl_t* ctl = nullptr;
        if (snd_ctl_open(&ctl, name, 0) < 0)
            continue;
        int dev = -1;
        while (snd_ctl_pcm_next_device(ctl, &dev) == 0 && dev >= 0) {
            snd_pcm_info_t* info;
            snd_pcm_info_alloca(&info);
            snd_pcm_info_set_device(info, static_cast<unsigned>(dev));
            snd_pcm_info_set_subdevice(info, 0);
            snd_pcm_info_set_stream(info, SND_PCM_STREAM_PLAYBACK);
            // Counts each device on the card that has a playback stream.
            if (snd_ctl_pcm_info(ctl, info) >= 0)
                ++count;
        }
        snd_ctl_close(ctl);
    }
    return count;
}

} // namespace platform
