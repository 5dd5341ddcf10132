// The main window's watch over live pictures, on a clock the test moves: which
// tiles say they get no pictures, and when the operator is told the recorder
// has gone quiet.
#include "core/LiveQuietWatch.h"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace std::chrono_literals;

namespace {

struct Feed {
    int atMs;
    bool live;
    std::uint16_t expected;
    std::uint32_t epoch;
    std::initializer_list<int> pictures; // channels that received one more picture since the last step
    std::uint16_t quiet;                 // what the tiles say
    bool tell;                           // the operator is told now
};

void RunSteps(std::initializer_list<Feed> steps)
{
    LiveQuietWatch watch(1000ms);
    LiveQuietWatch::Input in;
    const LiveQuietWatch::Clock::time_point t0{};
    for (const Feed& s : steps) {
        SCOPED_TRACE(testing::Message() << "at " << s.atMs << " ms");
        for (int c : s.pictures)
            ++in.arrivals[std::size_t(c)];
        in.live = s.live;
        in.expected = s.expected;
        in.epoch = s.epoch;
        const LiveQuietWatch::Result r = watch.Check(t0 + std::chrono::milliseconds(s.atMs), in);
        EXPECT_EQ(r.quiet, s.quiet);
        EXPECT_EQ(r.tellRecorder, s.tell);
    }
}

} // namespace

TEST(LiveQuietWatch, OneChannelStopsWhileTheOthersSend)
{
    RunSteps({
        {0, true, 0x3, 1, {}, 0, false},          // live view starts: counted from here
        {999, true, 0x3, 1, {0}, 0, false},
        {1000, true, 0x3, 1, {0}, 0x2, false},    // channel 2 never sent: its tile says so
        {1500, true, 0x3, 1, {0}, 0x2, false},    // channel 1 sends: the recorder is not quiet
        {1600, true, 0x3, 1, {1}, 0, false},      // channel 2 comes back
        {2600, true, 0x3, 1, {0}, 0x2, false},
    });
}

TEST(LiveQuietWatch, TheRecorderIsToldOnceASpell)
{
    RunSteps({
        {0, true, 0x3, 1, {}, 0, false},
        {500, true, 0x3, 1, {0, 1}, 0, false},
        {1499, true, 0x3, 1, {}, 0, false},
        {1500, true, 0x3, 1, {}, 0x3, true},      // nothing from any channel for the limit
        {3000, true, 0x3, 1, {}, 0x3, false},     // told once
        {5000, true, 0x3, 1, {}, 0x3, false},
        {5100, true, 0x3, 1, {0}, 0x2, false},    // pictures resume: the spell is over
        {5200, true, 0x3, 1, {1}, 0, false},
        {6200, true, 0x3, 1, {}, 0x3, true},      // a later spell is told again
    });
}

TEST(LiveQuietWatch, CountsAfreshWhereTheRecorderWasAskedAgain)
{
    RunSteps({
        {0, true, 0x1, 1, {}, 0, false},
        {1000, true, 0x1, 1, {}, 0x1, true},
        // Another page: channel 2 is expected from now on, and the recorder
        // answered the new request (a new epoch) for channel 1 as well.
        {1200, true, 0x3, 1, {}, 0x1, false},
        {1300, true, 0x3, 2, {}, 0, false},
        {2299, true, 0x3, 2, {}, 0, false},
        {2300, true, 0x3, 2, {}, 0x3, false},     // the same spell: no second notice
        // A channel that is not expected (lost, hidden, off the page) is never quiet.
        {2400, true, 0x2, 2, {}, 0x2, false},
    });
}

TEST(LiveQuietWatch, NothingIsQuietWithoutLiveViewOrExpectedChannels)
{
    RunSteps({
        {0, true, 0, 1, {}, 0, false},
        {5000, true, 0, 1, {}, 0, false},         // no channel expected: nothing to tell
        {5000, false, 0x1, 1, {}, 0, false},      // live view stopped
        {9000, false, 0x1, 1, {}, 0, false},
        {9000, true, 0x1, 1, {}, 0, false},       // started again: counted from its start
        {9999, true, 0x1, 1, {}, 0, false},
        {10000, true, 0x1, 1, {}, 0x1, true},
    });
}
