/*
 * Tests platform::Event as a manual-reset event: a zero timeout only polls, Set holds until Reset,
 * and a Set from another thread releases an untimed Wait.
 */
#include "platform/Event.h"
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

TEST(Event, ManualResetStaysSetUntilReset)
{
    platform::Event ev;
    EXPECT_FALSE(ev.Wait(0ms));
    ev.Set();
    EXPECT_TRUE(ev.Wait(0ms));
    EXPECT_TRUE(ev.Wait(0ms)); // a wait does not consume it
    ev.Reset();
    EXPECT_FALSE(ev.Wait(0ms));
}

TEST(Event, SetFromAnotherThreadWakesWaiter)
{
    platform::Event ev;
    std::thread t([&] { ev.Set(); });
    // Wait has no timeout here, so the test hangs instead of failing if the cross-thread Set never
    // wakes it.
    ev.Wait();
    t.join();
    EXPECT_TRUE(ev.IsSet());
}
