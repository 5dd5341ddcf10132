#pragma once
// platform::SoundBuffer: a streaming sound buffer, the ring the audio player
// writes chunks into while the output plays it.
//
// The buffer is played once from its current position to its end (it does not
// loop): at the end it stops, its position stays at the end (Size()) until it
// is moved, and the stop notification fires. Notification positions are byte offsets; a position
// fires when playing passes over it. kNotifyStop fires whenever playing stops,
// at the end or by Stop().
//
// Playing moves only through Advance: the sound output's feeder thread calls
// it as the device takes the sound, and tests call it as a virtual play clock.
// The play and write cursors are the same place here: what has been handed to
// the device has been played as far as the buffer is concerned.
//
// Threads: every operation is safe from any thread. Notifications are set
// after the buffer's own lock is released, so a waiter may take its own lock
// and call back into the buffer.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace platform {

// The sound format, as a wave format block describes it.
struct WaveFormat {
    std::uint16_t nChannels = 1;
    std::uint32_t nSamplesPerSec = 8000;
    std::uint16_t wBitsPerSample = 16;
    std::uint16_t nBlockAlign = 2;
    std::uint32_t nAvgBytesPerSec = 16000;
};

// Two auto-reset events waited on together (notification targets).
class NotifyEvents {
public:
    static constexpr int kCount = 2;
    void Set(int index);
    // Waits until one is set; returns the lowest index set and resets it.
    int Wait();
    // The lowest index set (reset), or -1 when none is: does not wait.
    int TryWait();
    void ResetAll();
    // True while a waiter is blocked and nothing is set: everything signalled
    // so far has been taken and handled (tests wait for this).
    bool IsIdle() const;

private:
    mutable std::mutex m_lock;
    std::condition_variable m_cond;
    bool m_set[kCount] = {};
    int m_nWaiting = 0;
};

constexpr std::uint32_t kNotifyStop = 0xFFFFFFFFu;

struct NotifyPosition {
    std::uint32_t offset; // byte offset, or kNotifyStop
    int event;            // index into the NotifyEvents
};

class SoundBuffer {
public:
    SoundBuffer(const WaveFormat& format, std::size_t bytes);
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    std::size_t Size() const { return m_data.size(); }
    const WaveFormat& Format() const { return m_format; }

    // Copies n bytes to `offset` ("lock, copy, unlock"). False when the range
    // does not lie inside the buffer, or while the buffer is lost.
    bool Write(std::size_t offset, const void* data, std::size_t n);
    // Copies n bytes from `offset` out of the buffer (false outside it).
    bool Read(std::size_t offset, void* out, std::size_t n) const;
    void Fill(std::uint8_t value);
    // Moves the play position (false when beyond the end).
    bool SetCurrentPosition(std::size_t offset);
    void GetCurrentPosition(std::size_t* play, std::size_t* write) const;
    // Starts playing once from the current position; stops at the end.
    void Play();
    // Stops playing where it is; fires the stop notification when it played.
    void Stop();
    bool IsPlaying() const;
    // Replaces the notification positions. False when an offset lies outside
    // the buffer (nothing changes then).
    bool SetNotificationPositions(const std::vector<NotifyPosition>& positions, NotifyEvents* events);

    // ---- the play clock (the output's feeder; tests)
    // Plays up to `bytes` from the current position, copying them into `out`
    // (when not null); stops at the end of the buffer. Returns the bytes
    // played (0 while stopped).
    std::size_t Advance(std::size_t bytes, std::uint8_t* out);
    // Waits until the buffer plays or `timeout` passes; true when it plays.
    bool WaitPlaying(std::chrono::milliseconds timeout);
    // Counts Stop() calls that stopped a playing buffer (the feeder discards
    // what the device still holds when this changes).
    std::uint64_t StopCount() const;
    // A lost buffer refuses writes (a device that went away).
    void SetLost(bool lost);

private:
    WaveFormat m_format;
    mutable std::mutex m_lock;
    std::condition_variable m_playCond;
    std::vector<std::uint8_t> m_data;
    std::size_t m_pos = 0;
    bool m_bPlaying = false;
    bool m_bLost = false;
    std::uint64_t m_nStops = 0;
    std::vector<NotifyPosition> m_notify;
    NotifyEvents* m_pEvents = nullptr;
};

} // namespace platform
