// The streaming sound buffer (positions, notifications, the end of a run) and
// the sound output that plays it on a device: a recording device, and ALSA's
// "null" device.
#include "platform/AudioOut.h"
#include "platform/SoundBuffer.h"

#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <thread>

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Which events are set (each taken once), without waiting.
std::vector<int> Taken(NotifyEvents& e)
{
    std::vector<int> out;
    for (int i; (i = e.TryWait()) >= 0;)
        out.push_back(i);
    return out;
}

std::vector<std::uint8_t> Ramp(std::size_t n)
{
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = std::uint8_t(i * 7 + 3);
    return v;
}

} // namespace

TEST(SoundBuffer, PlaysOnceNotifyingEachPositionItPasses)
{
    SoundBuffer b(WaveFormat(), 1024);
    NotifyEvents events;
    ASSERT_TRUE(b.SetNotificationPositions({{255, 0}, {1023, 0}, {kNotifyStop, 1}}, &events));
    EXPECT_FALSE(b.SetNotificationPositions({{1024, 0}}, &events)); // outside: refused, old ones kept
    const auto ramp = Ramp(1024);
    ASSERT_TRUE(b.Write(0, ramp.data(), ramp.size()));

    std::vector<std::uint8_t> out(1024);
    EXPECT_EQ(b.Advance(100, out.data()), 0u); // stopped: nothing plays
    ASSERT_TRUE(b.SetCurrentPosition(200));
    b.Play();
    EXPECT_EQ(b.Advance(55, out.data()), 55u); // 200..254: no position passed
    EXPECT_TRUE(Taken(events).empty());
    EXPECT_EQ(b.Advance(1, out.data()), 1u); // 255 itself
    EXPECT_EQ(Taken(events), std::vector<int>{0});
    EXPECT_EQ(b.Advance(5000, out.data()), 1024u - 256u); // to the end, no further
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 768),
              std::vector<std::uint8_t>(ramp.begin() + 256, ramp.end()));
    EXPECT_EQ(Taken(events), (std::vector<int>{0, 1}));
    EXPECT_FALSE(b.IsPlaying());
    std::size_t play = 0, write = 0;
    b.GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 1024u); // stays at the end until moved
    EXPECT_EQ(write, 1024u);
    b.Play(); // from the start again
    EXPECT_EQ(b.Advance(4, out.data()), 4u);
    EXPECT_EQ(out[0], ramp[0]);

    b.Stop(); // a stop of a playing buffer notifies; of a stopped one not
    EXPECT_EQ(Taken(events), std::vector<int>{1});
    b.Stop();
    EXPECT_TRUE(Taken(events).empty());
}

TEST(SoundBuffer, RefusesWritesOutsideItself)
{
    SoundBuffer b(WaveFormat(), 64);
    std::uint8_t data[65] = {};
    EXPECT_TRUE(b.Write(0, data, 64));
    EXPECT_TRUE(b.Write(63, data, 1));
    EXPECT_FALSE(b.Write(0, data, 65));
    EXPECT_FALSE(b.Write(64, data, 1));
    EXPECT_FALSE(b.Write(SIZE_MAX, data, 2)); // no wrap-around of offset + size
    EXPECT_FALSE(b.Write(0, data, 0));
    EXPECT_FALSE(b.Read(60, data, 5));
    EXPECT_FALSE(b.SetCurrentPosition(64));
}

namespace {

// A device that takes everything at once (as "null" does) and keeps it.
struct RecordingDevice : PcmDevice {
    struct Log {
        std::mutex m;
        std::vector<std::uint8_t> played;
        int drops = 0;
        bool configured = false;
    };
    explicit RecordingDevice(std::shared_ptr<Log> l) : log(std::move(l)) {}
    bool Configure(const WaveFormat&, unsigned) override
    {
        std::lock_guard<std::mutex> g(log->m);
        log->configured = true;
        return true;
    }
    long Write(const std::uint8_t* data, std::size_t frames) override
    {
        std::lock_guard<std::mutex> g(log->m);
        log->played.insert(log->played.end(), data, data + frames * 2);
        return long(frames);
    }
    long Delay() override { return 0; }
    void Drop() override
    {
        std::lock_guard<std::mutex> g(log->m);
        ++log->drops;
    }
    std::shared_ptr<Log> log;
};

struct FactoryGuard {
    ~FactoryGuard() { AudioOut::SetFactoryForTests(nullptr); }
};

} // namespace

TEST(AudioOut, FeedsWhatTheBufferPlaysToTheDevice)
{
    FactoryGuard guard;
    auto log = std::make_shared<RecordingDevice::Log>();
    AudioOut::SetFactoryForTests([log](const std::string& name) -> std::unique_ptr<PcmDevice> {
        if (name != "rec")
            return nullptr;
        return std::make_unique<RecordingDevice>(log);
    });
    EXPECT_FALSE(AudioOut("missing").IsOpen());
    EXPECT_FALSE(AudioOut("missing").CreateSoundBuffer(WaveFormat(), 1024));
    EXPECT_TRUE(AudioOut::IsDeviceAvailable("rec"));
    EXPECT_FALSE(AudioOut::IsDeviceAvailable("missing"));

    AudioOut out("rec");
    ASSERT_TRUE(out.IsOpen());
    EXPECT_FALSE(out.CreateSoundBuffer(WaveFormat(), 1023)); // not whole samples
    auto b = out.CreateSoundBuffer(WaveFormat(), 3200);      // 100 ms
    ASSERT_TRUE(b);
    NotifyEvents events;
    ASSERT_TRUE(b->SetNotificationPositions({{kNotifyStop, 1}}, &events));
    const auto ramp = Ramp(3200);
    ASSERT_TRUE(b->Write(0, ramp.data(), ramp.size()));
    ASSERT_TRUE(b->SetCurrentPosition(512));
    b->Play();
    EXPECT_EQ(events.Wait(), 1); // it played to its end and stopped
    const std::vector<std::uint8_t> expected(ramp.begin() + 512, ramp.end());
    // The last piece reaches the device just after the buffer has let it go.
    EXPECT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> g(log->m);
        return log->played.size() >= expected.size();
    }));
    {
        std::lock_guard<std::mutex> g(log->m);
        EXPECT_TRUE(log->configured);
        EXPECT_EQ(log->played, expected);
    }
    // Stopped on purpose, the device drops what it still holds.
    b->SetCurrentPosition(0);
    b->Play();
    b->Stop();
    b->Play();
    EXPECT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> g(log->m);
        return log->drops > 0;
    }));
}

TEST(AudioOut, PlaysOnAlsaNullDevice)
{
    AudioOut out("null");
    ASSERT_TRUE(out.IsOpen()) << "ALSA's null device should always open";
    auto b = out.CreateSoundBuffer(WaveFormat(), 1600); // 50 ms
    ASSERT_TRUE(b);
    NotifyEvents events;
    ASSERT_TRUE(b->SetNotificationPositions({{799, 0}, {kNotifyStop, 1}}, &events));
    b->Play();
    EXPECT_EQ(events.Wait(), 0);
    EXPECT_EQ(events.Wait(), 1);
    EXPECT_FALSE(b->IsPlaying());
}
