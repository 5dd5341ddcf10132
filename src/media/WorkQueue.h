#pragma once
// The hand-over queue between producers (the receive thread, the local
// playback) and one consumer thread, in the manner of a packet queue with a
// blocking get.
//
// A producer appends with Push; the consumer takes the oldest entry with
// PopWait, which blocks while the queue is empty. A consumer is woken only
// when the queue goes from empty to non-empty (or by Wake), never once per
// entry, and Push never yields: a consumer that is busy finds the next entry
// waiting when it comes back, at no cost to the producer.
//
// The queue counts two fixed entries besides the data, so GetCount() is 2 when
// it is empty: consumers and throttles written against that count (the backup
// throttle sleeps count / 8 ms, the decoder skips ahead above 30) keep their
// meaning.
//
// It is bounded: when more than the limit of data entries wait, Push drops the
// oldest ones, so a stalled consumer cannot make memory grow without end.
//
// Threads: every member may be called from any thread.
#include "media/MediaRecord.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

class WorkQueue {
public:
    static constexpr int kFixedEntries = 2;
    static constexpr std::size_t kDefaultLimit = 256;

    explicit WorkQueue(std::size_t limit = kDefaultLimit);
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    // Appends at the tail and drops the oldest entries above the limit; wakes
    // the consumer when the queue was empty. Returns the number dropped.
    std::size_t Push(std::unique_ptr<MediaRecord> record);
    // Takes the oldest entry, or null when there is none. Never blocks.
    std::unique_ptr<MediaRecord> Pop();
    // Takes the oldest entry, waiting at most `timeout` for one to arrive.
    // Null after the time-out or when Wake was called. `count`, when given,
    // receives GetCount() as it was just before the entry was taken.
    std::unique_ptr<MediaRecord> PopWait(std::chrono::milliseconds timeout, int* count = nullptr);
    // Ends the current (or the next) PopWait at once, with or without an
    // entry: owners call it after setting their consumer's stop flag.
    void Wake();

    // Data entries plus the two fixed entries.
    int GetCount() const;
    // Whether any entry waiting satisfies f (called under the queue's lock
    // with each entry, oldest first; it must not call back into the queue).
    template <class F> bool AnyEntry(F f) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const std::unique_ptr<MediaRecord>& r : m_list)
            if (r && f(*r))
                return true;
        return false;
    }
    bool IsEmpty() const { return GetCount() <= kFixedEntries; }
    // Removes and frees every data entry.
    void Clear();

    std::size_t GetLimit() const;
    void SetLimit(std::size_t limit);
    // Total entries dropped because the queue was full.
    std::uint64_t GetDropped() const;

private:
    mutable std::mutex m_lock;
    std::condition_variable m_ready;
    std::deque<std::unique_ptr<MediaRecord>> m_list;
    std::size_t m_limit;
    std::uint64_t m_dropped = 0;
    bool m_wake = false;
};
