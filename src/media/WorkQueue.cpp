/*
 * A bounded, mutex-guarded FIFO of owned media records that hands entries from producer threads to
 * a consumer. Push appends and trims the oldest entries, Pop and PopWait take from the front, and
 * Wake ends a wait without an entry. The condition variable is signalled only on the
 * empty-to-non-empty step and by Wake.
 */
#include "media/WorkQueue.h"

WorkQueue::WorkQueue(std::size_t limit) : m_limit(limit) {}

std::size_t WorkQueue::Push(std::unique_ptr<MediaRecord> record)
{
    std::size_t dropped = 0;
    bool wasEmpty;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        wasEmpty = m_list.empty();
        m_list.push_back(std::move(record));
        // A limit of 0 leaves the list unbounded. With limit 256 and 256 entries waiting, this
        // push makes 257 and drops the single oldest.
        while (m_limit != 0 && m_list.size() > m_limit) {
            m_list.pop_front();
            ++dropped;
        }
        m_dropped += dropped;
    }
    if (wasEmpty)
        m_ready.notify_one();
    return dropped;
}

std::unique_ptr<MediaRecord> WorkQueue::Pop()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_list.empty())
        return nullptr;
    std::unique_ptr<MediaRecord> r = std::move(m_list.front());
    m_list.pop_front();
    return r;
}

std::unique_ptr<MediaRecord> WorkQueue::PopWait(std::chrono::milliseconds timeout, int* count)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_list.empty() && !m_wake)
        m_ready.wait_for(lock, timeout, [this] { return !m_list.empty() || m_wake; });
    // The wake flag is consumed by whichever call returns next, whether or not that call also
    // takes an entry.
    m_wake = false;
    if (m_list.empty())
        return nullptr;
    if (count)
        *count = static_cast<int>(m_list.size()) + kFixedEntries;
    std::unique_ptr<MediaRecord> r = std::move(m_list.front());
    m_list.pop_front();
    return r;
}

void WorkQueue::Wake()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_wake = true;
    }
    m_ready.notify_all();
}

int WorkQueue::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<int>(m_list.size()) + kFixedEntries;
}

void WorkQueue::Clear()
{
    std::deque<std::unique_ptr<MediaRecord>> gone;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The records are destroyed with `gone` after the lock is released, so producers never
        // wait on their frees; m_dropped is left unchanged.
        gone.swap(m_list);
    }
}

std::size_t WorkQueue::GetLimit() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_limit;
}

void WorkQueue::SetLimit(std::size_t limit)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_limit = limit;
}

std::uint64_t WorkQueue::GetDropped() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_dropped;
}
