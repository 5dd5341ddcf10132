// Live audio end to end: the recorder emulator sends each channel's tone as
// mu-law blocks, the real connection picks the blocks of the channel shown
// alone, the real audio player expands and streams them, and the sound output
// hands them to ALSA's "null" device, where a tap keeps what was played.
// What was played must be that channel's tone.
#include "NetFixture.h"

#include "core/MediaAdapters.h"
#include "platform/AudioOut.h"
#include "video/AudioHost.h"
#include "video/AudioPlayThread.h"

#include <cmath>

using namespace nettest;
using namespace std::chrono_literals;

namespace {

// What reached the device, as samples.
struct Tap {
    std::mutex m;
    std::vector<std::int16_t> pcm;
    std::size_t Samples()
    {
        std::lock_guard<std::mutex> l(m);
        return pcm.size();
    }
};

class TappedDevice : public platform::PcmDevice {
public:
    TappedDevice(std::unique_ptr<platform::PcmDevice> real, std::shared_ptr<Tap> tap)
        : m_real(std::move(real)), m_tap(std::move(tap))
    {
    }
    bool Configure(const platform::WaveFormat& f, unsigned ms) override { return m_real->Configure(f, ms); }
    long Write(const std::uint8_t* data, std::size_t frames) override
    {
        {
            std::lock_guard<std::mutex> l(m_tap->m);
            for (std::size_t i = 0; i < frames; ++i)
                m_tap->pcm.push_back(std::int16_t(data[2 * i] | (data[2 * i + 1] << 8)));
        }
        return m_real->Write(data, frames);
    }
    long Delay() override { return m_real->Delay(); }
    void Drop() override { m_real->Drop(); }

private:
    std::unique_ptr<platform::PcmDevice> m_real;
    std::shared_ptr<Tap> m_tap;
};

struct NullOutputHost : AudioHost {
    bool IsRemotePlayRunning() override { return false; }
    std::unique_ptr<platform::AudioOutput> OpenAudioOutput() override
    {
        return std::make_unique<platform::AudioOut>("null");
    }
};

// Power of frequency f in x[from, from + n) (Goertzel).
double Power(const std::vector<std::int16_t>& x, std::size_t from, std::size_t n, double f)
{
    const double k = 2.0 * std::cos(2.0 * M_PI * f / 8000.0);
    double s1 = 0, s2 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double s = x[from + i] + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

} // namespace

TEST(LiveAudio, TheShownChannelsToneReachesTheSoundDevice)
{
    auto tap = std::make_shared<Tap>();
    platform::AudioOut::SetFactoryForTests([tap](const std::string& name) -> std::unique_ptr<platform::PcmDevice> {
        auto real = platform::OpenAlsaPcm(name);
        return real ? std::make_unique<TappedDevice>(std::move(real), tap) : nullptr;
    });
    struct Restore {
        ~Restore() { platform::AudioOut::SetFactoryForTests(nullptr); }
    } restore;

    emu::EmulatorConfig config;
    config.channels = 4;
    Rig rig(config);
    ASSERT_TRUE(rig.started);
    NullOutputHost audioHost;
    rig.host.realAudioPlayer = [&](bool live) {
        EXPECT_TRUE(live);
        return MakeAudioPlayerConsumer(std::make_unique<CAudioPlayThread>(&audioHost, 2));
    };
    ASSERT_TRUE(rig.ConnectAndLogin());
    const int channel = 2; // the emulator's tone: 300 Hz + 100 Hz per channel
    // Shown alone: the main window asks for that channel only.
    rig.host.display.singleView = channel;
    rig.client->SendLiveRequest(1u << channel);
    rig.client->AudioOn();
    ASSERT_TRUE(WaitUntil([&] { return rig.client->m_bAudioOn.load(); }));

    // A second and a half of sound, whatever the ring's restarts made of it.
    ASSERT_TRUE(WaitUntil([&] { return tap->Samples() >= 12000; }, 30s));
    std::vector<std::int16_t> pcm;
    {
        std::lock_guard<std::mutex> l(tap->m);
        pcm = tap->pcm;
    }
    rig.client->DestroyWindow();
    rig.client.reset();

    // Every 100-ms piece that is not silence carries the channel's tone, and
    // no other channel's.
    const std::size_t n = 800;
    int sounding = 0, right = 0;
    for (std::size_t from = 0; from + n <= pcm.size(); from += n) {
        double energy = 0;
        for (std::size_t i = 0; i < n; ++i)
            energy += double(pcm[from + i]) * pcm[from + i];
        if (energy / n < 1e6) // quieter than a tenth of the tone's level
            continue;
        ++sounding;
        int best = -1;
        double bestPower = 0;
        for (int ch = 0; ch < 16; ++ch) {
            const double p = Power(pcm, from, n, 300.0 + 100.0 * ch);
            if (p > bestPower) {
                bestPower = p;
                best = ch;
            }
        }
        if (best == channel)
            ++right;
    }
    EXPECT_GE(sounding, 8);
    EXPECT_EQ(right, sounding);
}
