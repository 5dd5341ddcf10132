/*
 * A mutex-guarded stack of spare records: Take pops the most recently given record or allocates,
 * Give pushes until m_keep records are held.
 */
#include "media/RecordPool.h"

RecordPool::RecordPool(std::size_t keep) : m_keep(keep)
{
    m_kept.reserve(keep);
}

std::unique_ptr<MediaRecord> RecordPool::Take()
{
    std::unique_ptr<MediaRecord> r;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_kept.empty()) {
            r = std::move(m_kept.back());
            m_kept.pop_back();
        }
    }
    if (!r)
        return std::make_unique<MediaRecord>();
    // Data is cleared rather than replaced, so its capacity from the earlier frame carries over.
    r->info = FrameInfo{};
    r->header = MsgHeader{};
    r->data.clear();
    r->backlog = false;
    return r;
}

void RecordPool::Give(std::unique_ptr<MediaRecord> record)
{
    if (!record)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    // With a keep of 0, every record given back is freed.
    if (m_kept.size() < m_keep)
        m_kept.push_back(std::move(record));
    // else it is freed as it goes out of scope, after the lock
}

std::size_t RecordPool::Kept() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_kept.size();
}
