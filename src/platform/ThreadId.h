#pragma once
// Ids for the program's worker threads: a worker keeps one in its thread-id
// member while it runs and clears it (0, "not running") as its last action.
#include <pthread.h>

#include <atomic>
#include <cstdint>

namespace platform {

// A new non-zero id, unique for the life of the program (until it wraps).
inline std::uint32_t NewThreadId()
{
    static std::atomic<std::uint32_t> next{1};
    std::uint32_t id = next.fetch_add(1);
    if (id == 0)
        id = next.fetch_add(1);
    return id;
}

// Names the calling thread for profilers and debuggers (at most 15
// characters are kept).
inline void SetCurrentThreadName(const char* name)
{
    pthread_setname_np(pthread_self(), name);
}

} // namespace platform
