// The emulator's live schedule: pictures at the frame rate, sound at 8000
// samples a second in 512-sample blocks whatever the frame rate, walked on a
// clock the test moves.
#include "EmuMediaSchedule.h"

#include <gtest/gtest.h>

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
