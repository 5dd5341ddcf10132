/*
 * NotifyEvents keeps one flag per event under a mutex and wakes its waiters through one condition
 * variable, while SoundBuffer keeps its bytes, play position and playing flag under its own mutex.
 * Play sets the flag and wakes WaitPlaying. Advance then copies bytes out and moves the position
 * until the end clears the flag. Advance and Stop gather the event indices to fire while locked
 * and set them on the NotifyEvents only after unlocking, so the two locks are never held together.
 * Write refuses a lost buffer; Read, Fill and the position calls ignore that flag.
 */
#include "platform/SoundBuffer.h"

#include <algorithm>
#include <cstring>

namespace platform {

void NotifyEvents::Set(int index)
{
    // An index outside 0..kCount-1 is dropped without any sign to the caller.
    if (index < 0 || index >= kCount)
        return;
    // Notified under the lock: a waiter that sees the event set may return and
    // end the events at once, so nothing of them is touched after the unlock.
    std::lock_guard<std::mutex> lock(m_lock);
    m_set[index] = true;
    m_cond.notify_all();
}

int NotifyEvents::Wait()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        for (int i = 0; i < kCount; ++i)
            if (m_set[i]) {
                // The lowest index wins: with both flags set, Wait returns 0 and leaves 1 set for
                // the next call.
                m_set[i] = false;
                return i;
            }
        // The flags are checked again after every wake-up, so a spurious wake or a flag taken by
        // another waiter just loops; m_nWaiting is the count IsIdle reads.
        ++m_nWaiting;
        m_cond.wait(lock);
        --m_nWaiting;
    }
}

int NotifyEvents::TryWait()
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (int i = 0; i < kCount; ++i)
        if (m_set[i]) {
            m_set[i] = false;
            return i;
        }
    return -1;
}

bool NotifyEvents::IsIdle() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    // With no waiter blocked, the handling thread is busy or absent, so the events are not idle
    // even when no flag is set.
    if (m_nWaiting == 0)
        return false;
    for (bool s : m_set)
        if (s)
            return false;
    return true;
}

void NotifyEvents::ResetAll()
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (bool& s : m_set)
        s = false;
}

SoundBuffer::SoundBuffer(const WaveFormat& format, std::size_t bytes) : m_format(format), m_data(bytes, 0) {}

bool SoundBuffer::Write(std::size_t offset, const void* data, std::size_t n)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // The range is checked as n > size - offset only after offset <= size holds, so offset + n
    // cannot overflow: size 100, offset 90, n 20 fails because 20 > 10. A zero-length write is
    // refused.
    if (m_bLost || !data || n == 0 || offset > m_data.size() || n > m_data.size() - offset)
        return false;
    std::memcpy(m_data.data() + offset, data, n);
    return true;
}

bool SoundBuffer::Read(std::size_t offset, void* out, std::size_t n) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Unlike Write, a zero-length read succeeds and a lost buffer can still be read.
    if (!out || offset > m_data.size() || n > m_data.size() - offset)
        return false;
    std::memcpy(out, m_data.data() + offset, n);
    return true;
}

void SoundBuffer::Fill(std::uint8_t value)
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::fill(m_data.begin(), m_data.end(), value);
}

bool SoundBuffer::SetCurrentPosition(std::size_t offset)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // An offset equal to the size is refused, so only Advance leaves the position at the end.
    if (offset >= m_data.size())
        return false;
    m_pos = offset;
    return true;
}

void SoundBuffer::GetCurrentPosition(std::size_t* play, std::size_t* write) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (play)
        *play = m_pos;
    if (write)
        *write = m_pos;
}

void SoundBuffer::Play()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // An empty buffer never starts, so Advance is never asked to play from nothing.
        if (m_data.empty())
            return;
        if (m_pos >= m_data.size())
            m_pos = 0; // played to its end before: from the start again
        m_bPlaying = true;
    }
    // WaitPlaying's predicate rechecks m_bPlaying under the lock, so a Play that lands before the
    // wait still returns true.
    m_playCond.notify_all();
}

void SoundBuffer::Stop()
{
    std::vector<int> fire;
    NotifyEvents* events = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_bPlaying)
            return;
        m_bPlaying = false;
        // Only a stop of a playing buffer counts; reaching the end in Advance does not.
        ++m_nStops;
        events = m_pEvents;
        for (const NotifyPosition& p : m_notify)
            if (p.offset == kNotifyStop)
                fire.push_back(p.event);
    }
    if (events)
        for (int e : fire)
            events->Set(e);
}

bool SoundBuffer::IsPlaying() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bPlaying;
}

bool SoundBuffer::SetNotificationPositions(const std::vector<NotifyPosition>& positions, NotifyEvents* events)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // kNotifyStop is the only offset accepted at or beyond the buffer's end.
    for (const NotifyPosition& p : positions)
        if (p.offset != kNotifyStop && p.offset >= m_data.size())
            return false;
    m_notify = positions;
    m_pEvents = events;
    return true;
}

std::size_t SoundBuffer::Advance(std::size_t bytes, std::uint8_t* out)
{
    std::vector<int> fire;
    NotifyEvents* events = nullptr;
    std::size_t n = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_bPlaying)
            return 0;
        const std::size_t from = m_pos;
        // n is clipped to the bytes left: size 1000, position 900 and bytes 256 give n 100 and to
        // 1000, which ends play.
        n = std::min(bytes, m_data.size() - from);
        if (out && n)
            std::memcpy(out, m_data.data() + from, n);
        const std::size_t to = from + n;
        events = m_pEvents;
        for (const NotifyPosition& p : m_notify)
            if (p.offset != kNotifyStop && p.offset >= from && p.offset < to)
                fire.push_back(p.event);
        if (to >= m_data.size()) {
            // The end of a buffer played once: it stops there.
            m_pos = m_data.size();
            m_bPlaying = false;
            for (const NotifyPosition& p : m_notify)
                if (p.offset == kNotifyStop)
                    fire.push_back(p.event);
        } else {
            m_pos = to;
        }
    }
    if (events)
        for (int e : fire)
            events->Set(e);
    return n;
}

bool SoundBuffer::WaitPlaying(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // The predicate is tested before waiting, so a buffer already playing returns true at once;
    // false means the timeout passed while stopped.
    return m_playCond.wait_for(lock, timeout, [this] { return m_bPlaying; });
}

std::uint64_t SoundBuffer::StopCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nStops;
}

void SoundBuffer::SetLost(bool lost)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_bLost = lost;
}

} // namespace platform
