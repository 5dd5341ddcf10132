#pragma once
// One camera channel's decoder: a worker thread that takes the channel's
// compressed frames from its queue, admits pictures (a key picture first after
// every reset), has the decoder library write them into the display window's
// picture buffer of the channel and hands the display one tile update per
// decoded picture.
//
// Run is a short loop of named steps: wait for a record, admit it, decode it,
// build the tile's status, present it, give the record back for reuse.
//
// Owners (the connection, the local playback engine) create one per channel
// after setting the display mode, feed it with Feed, and stop it with:
//   SetDiscard(true); wait until IsQueueEmpty()       (connection only)
//   SetStop(); WaitForThreadEnd(); DestroyWindow(); delete
//
// Threads: Feed and NewRecord from the producer's thread, the rest from the
// owner's; the decoding runs on the decoder's own thread.
#include "media/RecordPool.h"
#include "media/WorkQueue.h"
#include "video/DecoderDisplay.h"
#include "video/DecoderHost.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct DecoderFunctions;

class CChannelDecoder {
public:
    static constexpr std::size_t kFrameBufferBytes = 1244160;
    static constexpr int kLabelBytes = 30;
    // Resource texts of the status line: live view, remote playback, local playback.
    static constexpr int kLabelIds[3] = {5013, 5125, 5528};
    // Above this queue length (two fixed entries included) the decoder skips
    // forward to the next key picture; behind a stream's first pictures,
    // until its queue first drains, above twice that.
    static constexpr int kSkipQueueLength = 30;
    static constexpr int kStartSkipQueueLength = 2 * kSkipQueueLength;
    // After a stall or a burst the queue holds pictures that are already
    // behind the present, and showing them one by one would replay the past.
    // A decoded picture is shown only while at most ShowBehind records wait
    // behind it: kShowBehind (the one before the newest is still within a
    // frame time of the present), or in live view one below the display's
    // limit for painting a picture behind its channel's newest
    // (DecoderDisplay::PaintBehindLimit, which follows the channel's rate:
    // three at thirty pictures a second, one at ten and below), so that the
    // pictures a network bunched are each shown, and one shown as another
    // arrives is still painted. The older ones are decoded, so that the
    // pictures after them have their references, but not shown, and once
    // one was passed over the decoder catches up to kShowBehind before it
    // shows another. While more than that many wait and a key picture is
    // among them, nothing before that key picture is even decoded: the tile
    // goes straight to the newest picture it can. The limits count the
    // records waiting: a picture goes unshown only when newer ones are
    // already here, whatever the stream's rate.
    static constexpr int kShowBehind = 1;
    // A decoder that cannot keep up at all (starved of CPU) would then show
    // nothing for as long as that lasts. After this long of pictures decoded
    // and not shown, one is shown again if it is at most ShowBehind (in
    // playback kStaleShowBehind) pictures behind: the tile moves on a little
    // behind the present rather than freeze. (A burst is caught up far
    // sooner, and its pictures are further behind.)
    static constexpr std::chrono::milliseconds kHiddenLimit{100};
    static constexpr int kStaleShowBehind = 3;
    // Live view: a picture that came close behind the one the tile still
    // has to paint waits for that paint this long at most (two of the
    // display's ticks), so both are seen.
    static constexpr std::chrono::milliseconds kPaintWait{20};
    // A library that keeps asking to be called again, or to be reset, gets
    // this many more calls for one frame; then the frame is dropped.
    static constexpr int kMaxCallAgain = 8;
    static constexpr int kMaxResets = 2;
    // What the main window shows (once) when the library cannot be set up.
    static constexpr const char* kInitErrorText = "H.264 Decoder Init Error !";
    // The longest an idle thread sleeps before it looks at the stop flag again
    // (a stop wakes it at once; this only bounds a stop set some other way).
    static constexpr std::chrono::milliseconds kIdleWait{500};

    CChannelDecoder(DecoderHost* owner, int channel);
    // Stops the thread if the owner has not (waiting for the frame in hand).
    ~CChannelDecoder();
    CChannelDecoder(const CChannelDecoder&) = delete;
    CChannelDecoder& operator=(const CChannelDecoder&) = delete;

    // Producers: queues a record unless the decoder discards or is destroyed.
    // Returns false when the record was not taken.
    bool Feed(std::unique_ptr<MediaRecord> record);
    // Producers: an empty record to fill and Feed. The decoder gives back
    // every record it has done with, so a stream's records are reused.
    std::unique_ptr<MediaRecord> NewRecord() { return m_records.Take(); }
    std::size_t KeptRecords() const { return m_records.Kept(); }
    // Records the thread has taken and done with (shown, passed over or
    // discarded), for owners and tests.
    std::uint64_t HandledRecords() const { return m_nHandled.load(); }

    // Frees every record still queued and refuses further records. Does not
    // wait for the thread: owners stop it first.
    void DestroyWindow();
    // Waits in 10-ms steps, at most cap, until the thread has ended.
    bool WaitForThreadEnd(std::chrono::milliseconds cap = std::chrono::seconds(10));

    int GetChannel() const { return m_nChannel; }

    // Sets the stop flag: the thread ends after the record in hand.
    void SetStop();
    bool IsRunning() const { return m_dwThreadId.load() != 0; }
    // While set, every record taken from the queue is freed unseen and Feed
    // takes nothing.
    void SetDiscard(bool discard) { m_bDiscard = discard; }
    bool IsDiscarding() const { return m_bDiscard.load(); }
    // Entries waiting, the queue's two fixed entries included.
    int GetQueueCount() const { return m_queue.GetCount(); }
    bool IsQueueEmpty() const { return m_queue.IsEmpty(); }
    std::size_t GetQueueLimit() const { return m_queue.GetLimit(); }
    // Held by the connection while it records that this channel is flagged.
    std::mutex& GetFlagLock() { return m_flagLock; }
    // Held around every library call; the main window's frame grabs take it
    // to copy a consistent picture.
    std::mutex& GetDecodeLock() { return m_decodeLock; }
    bool IsWaitingForKey() const { return m_bWaitKey.load(); }
    // How long pictures may be decoded and not shown (kHiddenLimit unless
    // changed; tests set it long, or zero). Set before records are fed.
    void SetHiddenLimit(std::chrono::milliseconds limit) { m_hiddenLimit = limit; }

private:
    // What the thread keeps from one record to the next.
    struct StreamState {
        DisplayMode mode = DISPLAY_IDLE; // captured at the start
        PictureKind kind = PictureKind::Rgb;
        std::string label;       // the status label of the mode
        std::int32_t lastSeq = 0;
        int lastWidth = 352, lastHeight = 240;
        bool keySeen = false;
        // A stream's first pictures cost far more than the others (the
        // library's and the scaler's set-up), so records queue up behind
        // them. Until the queue first drains they are caught up, not
        // skipped, unless the channel falls twice as far behind.
        bool starting = false;
        int lastResult = 0;      // the library's last answer (stands while it is missing)
        // Since when the pictures decoded have not been shown (none: the
        // last one was), and whether the last one was passed over (the
        // decoder is catching up).
        std::optional<std::chrono::steady_clock::time_point> hiddenSince;
        bool catchingUp = false;
        DecoderSnapshot host;    // this record's view of the program
        TileUpdate update;       // what the tile is told
        CDecodedFrame frame;     // the picture, when the library hands it out
    };

    void DecodeProc();
    void Run(DecoderDisplay* display, const DecoderFunctions* lib);
    void StartStreamState(DecoderDisplay& display, StreamState& st);
    // One record: admitted, decoded, its picture presented.
    void Handle(StreamState& st, const MediaRecord& rec, int count, DecoderDisplay& display,
                const DecoderFunctions* lib);
    // The steps of one pass.
    std::unique_ptr<MediaRecord> WaitForRecord(int* count);
    bool Admit(StreamState& st, const MediaRecord& rec, int count, DecoderDisplay& display);
    bool PassChannelFilter(StreamState& st, const MediaRecord& rec, DecoderDisplay& display);
    bool AdmitStream(StreamState& st, const FrameInfo& info, DecoderDisplay& display);
    bool Decode(StreamState& st, const MediaRecord& rec, DecoderDisplay& display, const DecoderFunctions* lib);
    // How many records may wait behind a picture that is shown (see kShowBehind).
    int ShowBehind(const StreamState& st, DecoderDisplay& display) const;
    // Whether the picture just decoded stays unshown: more records wait
    // behind it than a shown picture may have, and pictures have not gone
    // unshown long enough for one a little behind to be shown.
    bool KeepHidden(StreamState& st, DecoderDisplay& display) const;
    void BuildTileStatus(StreamState& st, const MediaRecord& rec);
    void Present(StreamState& st, DecoderDisplay& display);

    // Set by the owner to end the thread; the thread sets it as it ends.
    std::atomic<bool> m_bStop{false};
    // Non-zero while the thread runs; cleared by the thread as its last action.
    std::atomic<std::uint32_t> m_dwThreadId{0};
    std::atomic<bool> m_bDiscard{false};
    std::mutex m_flagLock;
    WorkQueue m_queue;
    RecordPool m_records;
    std::mutex m_decodeLock;
    // While set, only a key picture is decoded.
    std::atomic<bool> m_bWaitKey{true};
    std::chrono::milliseconds m_hiddenLimit{kHiddenLimit};

    DecoderHost* m_pOwner;
    int m_nChannel;
    unsigned char m_context[48] = {};
    char m_szLabel[3][kLabelBytes] = {};
    std::atomic<bool> m_bDestroyed{false};
    std::atomic<std::uint64_t> m_nHandled{0};
    // The producer's: whether a record was fed, and the sequence value of the last.
    bool m_bFedAny = false;
    std::int32_t m_nFedSequence = 0;
    std::thread m_thread;
};
