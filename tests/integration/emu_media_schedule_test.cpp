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
