#include "platform/ThreadSlice.h"
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;
using platform::SliceRole;

namespace {

// Runs `f` in a thread of its own, so the test runner's thread keeps its slice.
template <class F> void InThread(F f)
{
    std::thread t(f);
    t.join();
}

// Whether this kernel keeps a slice asked for (Linux 6.6 and later); older
// ones accept or refuse the call and keep their default.
bool KernelKeepsSlices()
{
    bool kept = false;
    InThread([&] { kept = platform::SetCurrentThreadSlice(700us) && platform::CurrentThreadSlice() == 700us; });
    return kept;
}

// Restores the roles a test changed.
struct RolesGuard {
    unsigned saved = platform::ShortSliceRoles();
    ~RolesGuard() { platform::SetShortSliceRoles(saved); }
};

} // namespace

TEST(ThreadSlice, EachRoleAsksForItsSliceOnlyWhileItsRoleIsOn)
{
    if (!KernelKeepsSlices())
        GTEST_SKIP() << "this kernel has no slices per thread";
    RolesGuard guard;
    struct Case {
        unsigned roles;
        SliceRole role;
        bool shortened;
    };
    const Case cases[] = {
        {platform::kAllSliceRoles, SliceRole::Ui, true},
        {platform::kAllSliceRoles, SliceRole::Receive, true},
        {platform::kAllSliceRoles, SliceRole::Decoder, true},
        {unsigned(SliceRole::Receive), SliceRole::Receive, true},
        {unsigned(SliceRole::Receive), SliceRole::Decoder, false},
        {0, SliceRole::Ui, false},
    };
    for (const Case& c : cases) {
        platform::SetShortSliceRoles(c.roles);
        std::chrono::microseconds before{}, after{};
        bool asked = false;
        InThread([&] {
            before = platform::CurrentThreadSlice();
            // A thread that asked before keeps no short slice once its role is off.
            platform::SetCurrentThreadSlice(300us);
            asked = platform::AskThreadSlice(c.role);
            after = platform::CurrentThreadSlice();
        });
        SCOPED_TRACE(testing::Message() << "roles " << c.roles << ", role " << unsigned(c.role));
        EXPECT_TRUE(asked);
        if (c.shortened) {
            EXPECT_EQ(after, platform::SliceFor(c.role));
        } else {
            EXPECT_EQ(after, before); // the kernel's default again
        }
    }
}

TEST(ThreadSlice, ThreadsStartedByAThreadWithAShortSliceGetTheDefault)
{
    if (!KernelKeepsSlices())
        GTEST_SKIP() << "this kernel has no slices per thread";
    std::chrono::microseconds fresh{}, asked{}, child{};
    InThread([&] { fresh = platform::CurrentThreadSlice(); });
    InThread([&] {
        platform::SetCurrentThreadSlice(400us);
        asked = platform::CurrentThreadSlice();
        InThread([&] { child = platform::CurrentThreadSlice(); });
    });
    EXPECT_EQ(asked, 400us);
    EXPECT_EQ(child, fresh);
}

TEST(ThreadSlice, RolesOutsideTheKnownOnesAreIgnored)
{
    RolesGuard guard;
    platform::SetShortSliceRoles(0xFFu);
    EXPECT_EQ(platform::ShortSliceRoles(), platform::kAllSliceRoles);
}
