// The emulator's live schedule: pictures at the frame rate, sound at 8000
// samples a second in 512-sample blocks whatever the frame rate, walked on a
// clock the test moves.
#include "EmuMediaSchedule.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

TEST(EmulatorSchedule, SoundKeepsEightThousandSamplesASecondAtAnyFrameRate)
{
    const int seconds = 10;
    for (int fps : {1, 5, 15, 25, 30, 60}) {
        SCOPED_TRACE(fps);
        emu::MediaSchedule schedule(fps, true, 0);
        int pictures = 0, blocks = 0, withPicture = 0;
        std::int64_t last = -1;
        while (schedule.NextWakeUs() < seconds * 1000000LL) {
            const std::int64_t now = schedule.NextWakeUs();
            EXPECT_GT(now, last); // the schedule always moves on
            last = now;
            const emu::MediaSchedule::Due due = schedule.Take(now);
            EXPECT_TRUE(due.video || due.audio);
            pictures += due.video;
            blocks += due.audio;
            withPicture += due.video && due.audio;
        }
        EXPECT_NEAR(pictures, fps * seconds, 1);
        EXPECT_NEAR(blocks, seconds * 8000.0 / 512, 1); // 156.25
        EXPECT_GT(withPicture, 0); // a block due with a picture rides in its frame
    }
    // Without sound only pictures are due.
    emu::MediaSchedule quiet(15, false, 0);
    for (int i = 0; i < 30; ++i) {
        const emu::MediaSchedule::Due due = quiet.Take(quiet.NextWakeUs());
        EXPECT_TRUE(due.video);
        EXPECT_FALSE(due.audio);
    }
}

TEST(EmulatorSchedule, AMachineThatFellBehindStartsAfreshInsteadOfBursting)
{
    emu::MediaSchedule schedule(15, true, 0);
    schedule.Take(0);
    // Ten seconds late: one picture and one block, then the normal pace.
    const emu::MediaSchedule::Due due = schedule.Take(10000000);
    EXPECT_TRUE(due.video && due.audio);
    const emu::MediaSchedule::Due next = schedule.Take(10000000);
    EXPECT_FALSE(next.video || next.audio);
    EXPECT_GT(schedule.NextWakeUs(), 10000000);
}

TEST(EmulatorSchedule, JitterDelaysPicturesWithinItsBoundAndKeepsTheChannelsOrder)
{
    const std::int64_t jitter = 40000, period = 33333;
    emu::JitterQueue queue(jitter, 7);
    std::int64_t last = -1, latest = 0, longest = 0;
    bool anyDelayed = false;
    for (int i = 0; i < 300; ++i) {
        const std::int64_t due = i * period;
        // Sound alone between two pictures: never delayed on its own.
        queue.Push(due, true, false);
        queue.Push(due + period / 2, false, true);
        for (int k = 0; k < 2; ++k) {
            const emu::JitterQueue::Item item = queue.Pop();
            EXPECT_GE(item.sendUs, last) << i; // in order
            last = item.sendUs;
            const std::int64_t at = k == 0 ? due : due + period / 2;
            EXPECT_GE(item.sendUs, at);
            if (k == 0) {
                EXPECT_LE(item.sendUs, at + jitter) << i;
                anyDelayed = anyDelayed || item.sendUs > at;
                latest = std::max(latest, item.sendUs - at);
            } else {
                // Right after the picture ahead of it, or at its own time.
                EXPECT_EQ(item.sendUs, std::max(at, latest + due)) << i;
            }
            longest = std::max(longest, item.sendUs - at);
        }
        latest = 0;
    }
    EXPECT_TRUE(anyDelayed);
    EXPECT_GT(longest, jitter / 2); // the delays spread over the bound
    EXPECT_TRUE(queue.Empty());

    // Without jitter every frame goes when due, and only once its time came.
    emu::JitterQueue plain(0, 7);
    plain.Push(1000, true, true);
    EXPECT_FALSE(plain.Ready(999));
    EXPECT_TRUE(plain.Ready(1000));
    EXPECT_EQ(plain.NextUs(), 1000);
    EXPECT_EQ(plain.Pop().sendUs, 1000);
}

namespace {

// Pictures and sound blocks due in each second of `seconds` from fromUs,
// walking the schedule from wake to wake, and when the pictures' rate changed
// (the time of the first picture at the new rate, and that rate).
struct Walk {
    std::vector<int> perSecond;
    std::vector<int> blocksPerSecond;
    std::vector<std::pair<std::int64_t, int>> newRates;
};

Walk WalkSchedule(emu::MediaSchedule& schedule, std::int64_t fromUs, int seconds)
{
    Walk w;
    w.perSecond.assign(std::size_t(seconds), 0);
    w.blocksPerSecond.assign(std::size_t(seconds), 0);
    int fps = schedule.Fps();
    std::int64_t now = fromUs;
    while ((now = std::max(now, schedule.NextWakeUs())) < fromUs + seconds * 1000000LL) {
        const emu::MediaSchedule::Due due = schedule.Take(now);
        const std::size_t second = std::size_t((now - fromUs) / 1000000);
        w.perSecond[second] += due.video;
        w.blocksPerSecond[second] += due.audio;
        if (due.video && schedule.Fps() != fps) {
            fps = schedule.Fps();
            w.newRates.emplace_back(now, fps);
        }
    }
    return w;
}

// Within the little a picture may go early to ride with a sound block.
void ExpectNewRates(const Walk& w, const std::vector<std::pair<std::int64_t, int>>& expected)
{
    ASSERT_EQ(w.newRates.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(double(w.newRates[i].first), double(expected[i].first), 8000) << i;
        EXPECT_EQ(w.newRates[i].second, expected[i].second) << i;
    }
}

} // namespace

TEST(EmulatorSchedule, RatesStepAtTheirTimesFromTheLiveStartAndSoundKeepsItsPace)
{
    // 30, then 2 from 5 s, then 30 again from 12 s after the live start at 1 s.
    const std::int64_t start = 1000000;
    emu::MediaSchedule schedule(30, true, start, {{5000000, 2}, {12000000, 30}});
    const Walk w = WalkSchedule(schedule, start, 16);
    for (int s = 0; s < 16; ++s) {
        SCOPED_TRACE(s);
        EXPECT_NEAR(w.perSecond[std::size_t(s)], s < 5 || s >= 12 ? 30 : 2, 1);
        EXPECT_NEAR(w.blocksPerSecond[std::size_t(s)], 8000.0 / 512, 1);
    }
    // A new rate's first picture is due at its step.
    ExpectNewRates(w, {{start + 5000000, 2}, {start + 12000000, 30}});

    // Asked for again at 7.2 s, in the stretch at 2: the first rate from the
    // request on, and the steps count from there.
    emu::MediaSchedule again(30, true, 0, {{5000000, 2}});
    WalkSchedule(again, 0, 7);
    ASSERT_EQ(again.Fps(), 2);
    again.Restart(7200000);
    EXPECT_EQ(again.Fps(), 30);
    EXPECT_EQ(again.NextVideoUs(), 7200000);
    const Walk after = WalkSchedule(again, 7200000, 7);
    EXPECT_NEAR(after.perSecond[0], 30, 1);
    EXPECT_NEAR(after.perSecond[4], 30, 1);
    EXPECT_NEAR(after.perSecond[5], 2, 1);
    ExpectNewRates(after, {{7200000 + 5000000, 2}});
}

TEST(EmulatorSchedule, AStepToTheRateInForceKeepsThePicturesPace)
{
    // Channel 2 of --fps 30,15 --fps-step 4.01:15: its rate stays 15.
    emu::MediaSchedule stepped(15, false, 0, {{4010000, 15}});
    emu::MediaSchedule plain(15, false, 0);
    std::vector<std::int64_t> a, b;
    for (emu::MediaSchedule* s : {&stepped, &plain}) {
        std::vector<std::int64_t>& times = s == &stepped ? a : b;
        while (s->NextWakeUs() < 8000000) {
            const std::int64_t now = s->NextWakeUs();
            if (s->Take(now).video)
                times.push_back(now);
        }
    }
    EXPECT_EQ(a, b);
    // A restart at the first rate keeps the pace as well.
    const std::int64_t next = plain.NextVideoUs();
    plain.Restart(next - 20000);
    EXPECT_EQ(plain.NextVideoUs(), next);
}
