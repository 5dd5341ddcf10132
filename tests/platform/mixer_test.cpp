/*
 * Tests that the Mixer passes volume and mute through to its MixerBackend, caps the volume, and
 * reports failure without touching a backend that is not open. It also tests that ScreenSaver
 * inhibits and releases without a session bus. FakeCard keeps what it is given so the test can
 * read it back through a raw pointer after ownership moves into the Mixer.
 */
#include "platform/Mixer.h"
#include "platform/ScreenSaver.h"

#include <gtest/gtest.h>

namespace {

struct FakeCard : platform::MixerBackend {
    long volume = 123;
    bool muted = true;
    bool IsOpen() const override { return true; }
    long GetVolume() override { return volume; }
    bool SetVolume(unsigned v) override { volume = v; return true; }
    bool GetMute() override { return muted; }
    bool SetMute(bool m) override { muted = m; return true; }
};

struct NoCard : platform::MixerBackend {
    bool IsOpen() const override { return false; }
    long GetVolume() override { return 7; }
    bool SetVolume(unsigned) override { return true; }
    bool GetMute() override { return true; }
    bool SetMute(bool) override { return true; }
};

TEST(Mixer, PassesVolumeAndMuteToTheCardAndCapsTheVolume)
{
    auto card = std::make_unique<FakeCard>();
    FakeCard* raw = card.get();
    platform::Mixer mixer(std::move(card));
    EXPECT_EQ(mixer.GetVolume(), 123);
    EXPECT_TRUE(mixer.GetMute());
    EXPECT_TRUE(mixer.SetMute(false));
    // 70000 is above the 16-bit range, and the card is expected to receive 65535, so the Mixer
    // caps the value before passing it on.
    EXPECT_TRUE(mixer.SetVolume(70000));
    EXPECT_EQ(raw->volume, 65535);
    EXPECT_FALSE(raw->muted);
}

TEST(Mixer, WithoutACardEveryCallFailsQuietly)
{
    platform::Mixer mixer(std::make_unique<NoCard>());
    EXPECT_FALSE(mixer.IsOpen());
    // NoCard answers 7 and true, yet the Mixer is expected to report -1 and false. A closed
    // backend's answers never reach the caller.
    EXPECT_EQ(mixer.GetVolume(), -1);
    EXPECT_FALSE(mixer.GetMute());
    EXPECT_FALSE(mixer.SetVolume(1000));
    EXPECT_FALSE(mixer.SetMute(true));
    // The real ALSA mixer on a machine without a card behaves the same and never crashes.
    platform::Mixer real("no-such-card-here");
    EXPECT_FALSE(real.IsOpen());
    EXPECT_EQ(real.GetVolume(), -1);
}

TEST(ScreenSaver, InhibitAndReleasePairUpWithoutASessionBus)
{
    // SetActive(false) inhibits the screen saver and SetActive(true) releases it. Both calls
    // succeed here with no session bus, and IsInhibited reflects the last call.
    platform::ScreenSaver::SetActive(false);
    EXPECT_TRUE(platform::ScreenSaver::IsInhibited());
    platform::ScreenSaver::SetActive(false); // a second inhibit does not stack
    platform::ScreenSaver::SetActive(true);
    EXPECT_FALSE(platform::ScreenSaver::IsInhibited());
}

} // namespace
