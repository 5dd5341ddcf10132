#pragma once
// The hand-over queue between one producer side and one consumer thread.
// Thread rules: every member may be called from any thread.
#include "media/MediaRecord.h"
#include "platform/Event.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

// Hand-over from a producer thread (the receive thread, the local playback) to
// one consumer thread. A producer appends under the lock and sets the event; the
// consumer waits on the event with a short time-out and takes the oldest entry.
//
// The queue counts two fixed entries besides the data, so GetCount() is 2 when
// it is empty: consumers and throttles written against that count (the backup
// throttle sleeps count / 8 ms) keep their meaning.
//
// It is bounded: when more than the limit of data entries wait, Push drops the
// oldest ones, so a stalled consumer cannot make memory grow without end.
class WorkQueue {
public:
    static constexpr int kFixedEntries = 2;
    static constexpr std::size_t kDefaultLimit = 256;

    explicit WorkQueue(std::size_t limit = kDefaultLimit);
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    // Appends at the tail, drops the oldest entries above the limit, sets the
    // event and yields. Returns the number of entries dropped.
    std::size_t Push(std::unique_ptr<MediaRecord> record);
    // Takes the oldest entry, or null when there is none.
    std::unique_ptr<MediaRecord> Pop();
    // Data entries plus the two fixed entries.
    int GetCount() const;
    bool IsEmpty() const { return GetCount() <= kFixedEntries; }
    // Removes and frees every data entry.
    void Clear();

    // Waits for the event; true when it is set.
    bool Wait(std::chrono::milliseconds timeout) { return m_event.Wait(timeout); }
    void SetEvent() { m_event.Set(); }
    void ResetEvent() { m_event.Reset(); }
    platform::Event& GetEvent() { return m_event; }

    std::size_t GetLimit() const;
    void SetLimit(std::size_t limit);
    // Total entries dropped because the queue was full.
    std::uint64_t GetDropped() const;

private:
    mutable std::mutex m_lock;
    platform::Event m_event;
    std::deque<std::unique_ptr<MediaRecord>> m_list;
    std::size_t m_limit;
    std::uint64_t m_dropped = 0;
};

