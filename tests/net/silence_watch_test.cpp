// The receive thread's watch for a recorder that went silent with the
// connection open, on a clock the test moves.
#include "net/NetClient.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(SilenceWatch, CountsFromTheLastMessageOrTheStartOfLiveView)
{
    using T = SilenceWatch::Clock::time_point;
    const T t0{};
    struct Step {
        int atMs;
        bool heard;     // a message arrived at this time
        bool expecting; // live view (or a remote playback) runs
        bool silent;    // what the watch says on the idle poll
    };
    const Step steps[] = {
        {0, true, false, false},
        {5000, false, false, false},  // idle: never silent, however long
        {5100, false, true, false},   // live view starts: counted from here
        {6000, false, true, false},
        {6099, false, true, false},
        {6100, false, true, true},    // the limit (1000 ms) since it started
        {6200, true, true, false},    // a message
        {7199, false, true, false},
        {7200, false, true, true},
        {7300, false, false, false},  // live view stopped
        {9000, false, true, false},   // and started again: counted afresh
        {10000, false, true, true},
    };
    SilenceWatch watch(1000ms);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.atMs);
        const T now = t0 + std::chrono::milliseconds(s.atMs);
        if (s.heard)
            watch.Heard(now);
        EXPECT_EQ(watch.Silent(s.expecting, now), s.silent);
    }
}
