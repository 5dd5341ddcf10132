#pragma once
// Ids for the program's worker threads: a worker keeps one in its thread-id
// member while it runs and clears it (0, "not running") as its last action.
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

} // namespace platform
