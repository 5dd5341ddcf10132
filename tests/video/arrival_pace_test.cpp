// A live channel's pace: gaps and bursts judged by the stream's own cadence.
#include "video/ArrivalPace.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Stream {
    ArrivalPace pace;
    Clock::time_point now{Clock::duration(1)};
    ArrivalPace::Arrival After(Clock::duration d)
    {
        now += d;
        return pace.Note(now);
    }
};

Clock::duration Interval(int fps) { return std::chrono::microseconds(1000000 / fps); }

} // namespace

TEST(ArrivalPace, AStallIsAGapAtEveryRateAndTheBurstAfterItLeavesTheCadenceAlone)
{
    // Stalls of one and two seconds, each followed by the pictures it held
    // back all at once (a millisecond apart) and then the steady stream.
    for (int fps : {2, 5, 7, 10, 15, 30}) {
        for (auto stall : {1000ms, 2000ms}) {
            SCOPED_TRACE(testing::Message() << fps << " a second, stall " << stall.count() << " ms");
            Stream s;
            const Clock::duration interval = Interval(fps);
            for (int i = 0; i < 40; ++i) {
                const ArrivalPace::Arrival a = s.After(interval);
                EXPECT_FALSE(a.afterGap || a.inBurst) << i;
                EXPECT_EQ(a.number, std::uint64_t(i + 1));
            }
            EXPECT_NEAR(std::chrono::duration<double>(s.pace.Cadence() - interval).count(), 0, 1e-3);
            const int missed = int(stall / interval);
            const ArrivalPace::Arrival head = s.After(stall + interval);
            // At two a second a one-second stall is two intervals missed:
            // no more than a late picture.
            EXPECT_EQ(head.afterGap, stall + interval >= 3 * interval);
            bool burst = false;
            for (int i = 0; i < missed; ++i)
                burst = s.After(1ms).inBurst || burst;
            EXPECT_EQ(burst, missed >= ArrivalPace::kBurstArrivals - 1);
            // The burst only delivered what the stall held back: the stream
            // goes on at its cadence, never taken for another stall.
            for (int i = 0; i < 40; ++i) {
                const ArrivalPace::Arrival a = s.After(interval);
                EXPECT_FALSE(a.afterGap || a.inBurst) << i;
            }
        }
    }
}

TEST(ArrivalPace, NoCadenceUntilEnoughIntervalsAndAStreamThatTurnsSlowerIsFollowed)
{
    Stream s;
    for (int i = 0; i < ArrivalPace::kMinIntervals; ++i) {
        EXPECT_EQ(s.pace.Cadence(), Clock::duration::zero());
        EXPECT_FALSE(s.After(i == 3 ? 5s : Interval(30)).afterGap); // nothing to judge by yet
    }
    // Thirty a second, then two: the first slow pictures look like gaps, and
    // within a few the slow stream is the stream.
    Stream t;
    for (int i = 0; i < 200; ++i)
        t.After(Interval(30));
    int gaps = 0;
    for (int i = 0; i < 30; ++i) {
        const bool gap = t.After(Interval(2)).afterGap;
        gaps += gap;
        if (i >= 8) {
            EXPECT_FALSE(gap) << i;
        }
    }
    EXPECT_GT(gaps, 0);
}
