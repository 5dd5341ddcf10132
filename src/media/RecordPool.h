#pragma once
// Records kept for reuse between a producer and the consumer it feeds: a
// consumer gives back each record it has done with, the producer takes one
// to fill with the next frame. A record taken again keeps the room its bytes
// had, so a stream's frames stop costing an allocation once the largest has
// come by.
//
// The pool keeps at most a few records; one given back beyond that is freed.
// A record in the pool belongs to nobody else, and one taken out belongs to
// its taker alone: Take never hands out a record twice.
//
// Threads: every member may be called from any thread.
#include "media/MediaRecord.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

class RecordPool {
public:
    static constexpr std::size_t kDefaultKeep = 4;

    explicit RecordPool(std::size_t keep = kDefaultKeep);
    RecordPool(const RecordPool&) = delete;
    RecordPool& operator=(const RecordPool&) = delete;

    // A kept record, emptied (its bytes' room kept), or a new one.
    std::unique_ptr<MediaRecord> Take();
    // Keeps the record for reuse, or frees it when the pool is full.
    void Give(std::unique_ptr<MediaRecord> record);
    std::size_t Kept() const;

private:
    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<MediaRecord>> m_kept;
    std::size_t m_keep;
};
