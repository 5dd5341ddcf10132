#pragma once
// The catalogue of downloaded recordings: for one request of the local pages
// (a start time, or a start and end time) it finds the download sets in the
// Download folder, orders them by their earliest start, chains the sets that
// continue one another (a continuation set opens at the time its predecessor
// closed: chaining goes by those times, never by names) and turns every
// recorded segment into a playlist item, marking where playback starts.
//
// Every set is outside input (DownloadSet checks every offset): a set whose
// `.vid` lacks the signature or whose `.idx` lacks the opening tag gives
// nothing; a segment whose first index entry does not name a record of the
// set, or that holds nothing (zero times and no channel), gives no item; the
// segment count is clamped to the table and to the file.
//
// Threads: runs on the UI thread; the playlist it builds is handed to the
// main window before the playback engine starts.
#include "local/DownloadSet.h"
#include "local/LocalPlaylist.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>


class LocalCatalogue {
public:
    // At most this many sets are taken from one folder.
    static constexpr std::size_t kMaxSets = 100000;

    // One download set as found in the folder.
    struct SetInfo {
        std::string base;           // folder + name, without the extension
        std::string idxPath;        // as found (its extension in any case)
        std::uint32_t earliest = 0; // earliest segment start
        std::uint32_t opened = 0;   // opening time of the set
        std::uint32_t closed = 0;   // closing time of the `.idx`
        bool contPrev = false;
        bool contNext = false;
    };

    // folder: the Download folder (a trailing separator is optional).
    explicit LocalCatalogue(std::string folder);

    // Builds the playlist of the request: segments from `start` on, or, with
    // `range`, the segments overlapping [start, end]. True when an item is
    // left to start playback at (the playlist's current item); otherwise the
    // playlist is empty and every item built has been freed.
    bool Request(std::uint32_t start, std::uint32_t end, bool range);

    LocalPlaylist& Playlist() { return m_playlist; }
    // The sets of the last request, ordered and chained.
    const std::vector<SetInfo>& Sets() const { return m_sets; }

    // ---- why a request gave nothing (or nothing of a chosen set)
    // The system's error number when the folder is there but could not be
    // read (0 otherwise).
    int FolderError() const { return m_folderError; }
    // Whether an item of the playlist built comes from the set whose file
    // `path` names.
    bool Gave(const std::string& path) const;
    // The first set of the folder (in name order) that gave no item, whose
    // index span meets the last request (or cannot be read), and that a
    // check of its files and index entries finds damaged or unreadable:
    // false when there is none.
    bool FindDamagedSet(std::string* path, SetCheck* check) const;

private:
    // The bounds of one segment inside its set.
    struct SegmentPlace {
        bool usable = false;
        std::uint32_t firstVih = 0;    // first record
        std::uint32_t endVih = 0;      // just past the last record
        std::uint64_t firstEntry = 0;  // first index entry
        std::uint64_t endEntry = 0;    // just past the last index entry
    };

    void FindSets();
    void OrderSets();
    // Queues the usable segments of one set; `choose` picks each one's range
    // kind (-1: not queued) and may move its play-from time and mark.
    using Chooser = std::function<int(const DownloadSet&, const DownloadSegment&, const SegmentPlace&,
                                      bool lastSegment, std::uint32_t* playFrom, std::uint32_t* mark)>;
    void QueueSet(const SetInfo& set, const Chooser& choose);
    void QueueRecordingFromTime(const SetInfo& set, std::uint32_t t0, bool& found);
    void QueueRecordingRange(const SetInfo& set, std::uint32_t ts, std::uint32_t te, bool& startFound,
                             bool& endFound, bool lastSet);
    // Opens the set for queueing; false when it must give nothing.
    bool OpenForQueue(const SetInfo& set, DownloadSet& ds, std::vector<SegmentPlace>& places) const;
    // Walks a segment's index entries from its first until a record's time
    // is at least `time` (above it with `above`): WALK_FOUND gives that
    // record, WALK_LAST the last one read when none was, WALK_NOTHING means no
    // record of the segment could be read.
    enum Walk { WALK_NOTHING, WALK_LAST, WALK_FOUND };
    Walk WalkEntries(const DownloadSet& ds, const SegmentPlace& place, std::uint32_t time, bool above,
                     std::uint32_t* foundTime, std::uint32_t* foundOffset) const;
    void Append(const SetInfo& set, int k, std::uint32_t start, std::uint32_t playFrom, std::uint32_t end,
                std::uint32_t mark, const SegmentPlace& place, std::uint32_t mask, std::uint8_t audio,
                bool contPrev, bool contNext, int rangeKind);

    // Every index file of the folder, as FindSets found it.
    struct Found {
        std::string idxPath;
        std::uint32_t earliest = 0, latest = 0;
        bool spanKnown = false; // the summary was read
    };

    std::string m_folder;
    std::vector<SetInfo> m_sets;
    std::vector<Found> m_found;
    int m_folderError = 0;
    std::uint32_t m_start = 0, m_end = 0;
    bool m_range = false;
    LocalPlaylist m_playlist;
};
