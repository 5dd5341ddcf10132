#pragma once
// What a producer (the connection's receive thread, the local playback) sees
// of a consumer of media records: a channel decoder, the audio player or the
// backup writer, each with a thread and a WorkQueue of its own.
//
// Threads: Feed and the queue queries come from the producer's thread; the
// discard flag, the draw lock and StopAndWait from whoever owns the consumer.
// Implementations are thread-safe.
#include "media/MediaRecord.h"
#include "media/WorkQueue.h"

#include <cstddef>
#include <memory>
#include <mutex>

// How a backup stream came to its end, as the connection tells the backup
// writer before it stops it: only the recorder's own "done" makes it whole.
enum class StreamEnd {
    Whole,           // the recorder sent all it was asked for
    Stopped,         // the operator (or the program) stopped it
    RecorderFailed,  // the recorder broke it off
    ConnectionEnded, // the connection ended under it
};

// A consumer of media records with its own thread: a channel decoder, the audio
// player or the backup writer.
class MediaConsumer {
public:
    virtual ~MediaConsumer() = default;
    // Queues one record (producer side). False when the consumer did not take it.
    virtual bool Feed(std::unique_ptr<MediaRecord> record) = 0;
    // An empty record for the producer to fill and Feed: one the consumer
    // gave back after an earlier frame where it keeps them (so its bytes have
    // room already), else a new one.
    virtual std::unique_ptr<MediaRecord> NewRecord() { return std::make_unique<MediaRecord>(); }
    // Entries waiting, the two fixed entries included.
    virtual int GetQueueCount() const = 0;
    bool IsQueueEmpty() const { return GetQueueCount() <= WorkQueue::kFixedEntries; }
    // The count the producer slows down by (backup writer: its last seen count).
    virtual int GetThrottleCount() const { return GetQueueCount(); }
    // Entries the queue holds before it drops its oldest; 0 when unbounded.
    virtual std::size_t GetQueueLimit() const { return 0; }
    // While set, the consumer frees queued records without processing them and
    // the connection queues nothing to it.
    virtual bool IsDiscarding() const = 0;
    virtual void SetDiscard(bool discard) = 0;
    // The lock under which a decoder draws its tile; the connection changes the
    // channel's video-loss bit under it. Null when the consumer has none.
    virtual std::mutex* GetDrawLock() { return nullptr; }
    // Sets the stop byte and returns once the consumer's thread has ended.
    virtual void StopAndWait() = 0;
    // The audio player of a remote playback away from normal speed: muted
    // (queued blocks dropped, its chunk count reset, its buffer cleared) or
    // heard again. Other consumers ignore it.
    virtual void SetMute(bool mute) { (void)mute; }
    // The backup writer: how its stream ended (before StopAndWait). Others
    // ignore it.
    virtual void SetStreamEnd(StreamEnd end) { (void)end; }
};
