#include "platform/ThreadSlice.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// The kernel's sched_attr (its first version, which every kernel that knows
// the call accepts); the C library has no wrapper for the call.
struct SchedAttr {
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime, deadline, period;
};

constexpr std::uint64_t kResetOnFork = 0x01; // SCHED_FLAG_RESET_ON_FORK

std::atomic<unsigned> g_roles{kDefaultSliceRoles};

bool ReadAttr(SchedAttr& a)
{
#ifdef SYS_sched_getattr
    std::memset(&a, 0, sizeof a);
    return syscall(SYS_sched_getattr, 0, &a, sizeof a, 0) == 0;
#else
    (void)a;
    return false;
#endif
}

} // namespace

std::chrono::microseconds SliceFor(SliceRole role)
{
    // A paint of the page takes up to about a millisecond (and a decoder's
    // picture about as much); the receive thread's step for a burst of
    // frames less.
    return role == SliceRole::Receive ? std::chrono::microseconds(500) : std::chrono::microseconds(1000);
}

void SetShortSliceRoles(unsigned roles) { g_roles = roles & kAllSliceRoles; }
unsigned ShortSliceRoles() { return g_roles.load(); }

bool AskThreadSlice(SliceRole role)
{
    const bool asks = (g_roles.load() & unsigned(role)) != 0;
    return SetCurrentThreadSlice(asks ? SliceFor(role) : std::chrono::microseconds(0));
}

bool SetCurrentThreadSlice(std::chrono::microseconds slice)
{
#ifdef SYS_sched_setattr
    SchedAttr a;
    // Only a thread of the normal policy changes its slice: one the user
    // gave another policy keeps it.
    if (!ReadAttr(a) || a.policy != SCHED_OTHER)
        return false;
    a.size = sizeof a;
    // The slice stays with this thread: threads it starts get the default.
    a.flags = kResetOnFork;
    a.runtime = slice.count() > 0 ? std::uint64_t(slice.count()) * 1000u : 0u;
    a.deadline = a.period = 0;
    return syscall(SYS_sched_setattr, 0, &a, 0) == 0;
#else
    (void)slice;
    return false;
#endif
}

std::chrono::microseconds CurrentThreadSlice()
{
    SchedAttr a;
    if (!ReadAttr(a))
        return std::chrono::microseconds(0);
    return std::chrono::microseconds(a.runtime / 1000u);
}

} // namespace platform
