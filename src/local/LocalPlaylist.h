#pragma once
// The records of local playback that outlive the windows that build them:
// the playlist of recorded segments (LocalPlayItem, owned by a LocalPlaylist),
// the record of the local page a playback was started from (LocalResumeState)
// and the node of a day's segment list (LocalDayNode) that the resume record
// copies.
//
// Ownership: a LocalPlaylist owns every item it ever appended, linked or not,
// and frees them all in Free() and in its destructor; a LocalResumeState owns
// its copy of the day nodes. Nothing here is freed by hand.
//
// Threads: the catalogue builds a playlist on the UI thread. While the local
// playback engine runs, its worker moves the current item and writes the
// items' nAudioMask; the decoder threads read both (for the speaker icons).
// Both are atomics; the items themselves stay put until the engine has
// stopped, and only then may the owner free the list.
#include <atomic>
#include <cstdint>
#include <string>

// Range kinds of a playlist item (how its play-from and mark were chosen).
enum LocalRangeKind : std::int32_t {
    LOCAL_RANGE_FROM_TIME = 0, // queued from a start time
    LOCAL_RANGE_INNER = 1,     // a segment inside a start-end range
    LOCAL_RANGE_FIRST = 2,     // the range's first segment: plays from the mark
    LOCAL_RANGE_LAST = 3,      // the range's last segment: plays up to the mark
};

// One recorded segment of a downloaded set. Times are seconds since 1970 of
// the recorder's wall clock as stored in the files; offsets are `.vih` byte
// offsets of record headers (or the start of the closing block for an end).
struct LocalPlayItem {
    std::uint8_t bAudio = 0;      // the segment's audio bit
    std::int32_t nSegment = 0;    // index of the segment in its `.idx`
    std::string szVihPath;
    std::string szVidPath;        // the `.idx` is this path ending in "idx"
    std::uint32_t tStart = 0;
    std::uint32_t tPlayFrom = 0;
    std::uint32_t tEnd = 0;
    std::uint32_t nVihMark = 0;   // where playback starts (kinds 0-2) or stops (kind 3)
    std::uint32_t dwChannelMask = 0; // bit i: channel i + 1 recorded
    // Audio channel mask of the last audio frame played (0xFFFF for
    // single-channel audio); 0 until an audio frame is played.
    std::atomic<std::int32_t> nAudioMask{0};
    std::uint32_t nFirstVih = 0;  // the segment's first record
    std::uint32_t nEndVih = 0;    // just past the segment's last record
    std::int32_t nRangeKind = LOCAL_RANGE_FROM_TIME;
    std::uint8_t bContPrev = 0;   // continues the item before it
    std::uint8_t bContNext = 0;   // continues into the item after it
    LocalPlayItem* pPrev = nullptr;
    LocalPlayItem* pNext = nullptr;

    LocalPlayItem() = default;
    // Copies the fields; the copy is not linked.
    LocalPlayItem(const LocalPlayItem& other);
    LocalPlayItem& operator=(const LocalPlayItem&) = delete;

    // The `.idx` path of the item's set.
    std::string IdxPath() const;
};

// Replaces the last three characters of a path (the extension of a set's
// file) with ext3, keeping the case of each replaced letter.
std::string ReplaceExtension3(const std::string& path, const char* ext3);

// The playlist: items linked by pPrev/pNext in the order they were appended.
// m_pPlayItem is the current item (the engine moves it); m_pPlayTail is where
// new items are linked.
class LocalPlaylist {
public:
    LocalPlaylist() = default;
    ~LocalPlaylist() { Free(); }
    LocalPlaylist(const LocalPlaylist&) = delete;
    LocalPlaylist& operator=(const LocalPlaylist&) = delete;

    // Links a copy of `fields` behind the tail; the first item appended to an
    // empty list also becomes the current one.
    LocalPlayItem* AppendPlayItem(const LocalPlayItem& fields);

    LocalPlayItem* Current() const { return m_pPlayItem.load(); }
    void SetCurrent(LocalPlayItem* item) { m_pPlayItem.store(item); }
    LocalPlayItem* First() const { return m_pFirst; }
    LocalPlayItem* Tail() const { return m_pPlayTail; }
    bool IsEmpty() const { return m_pFirst == nullptr; }
    int Count() const;

    // Frees every item appended (also those before or after a current item
    // of null) and empties the list.
    void Free();
    // Takes over every item of `other`, freeing this list's own first.
    void TakeFrom(LocalPlaylist& other);

private:
    std::atomic<LocalPlayItem*> m_pPlayItem{nullptr};
    LocalPlayItem* m_pPlayTail = nullptr;
    LocalPlayItem* m_pFirst = nullptr;
};

// One segment of a day as the local calendar hands it to the day page. The
// day page draws a motion or alarm segment's channels whose alternate-colour
// bit is set in the colour of kind 0.
struct LocalDayNode {
    std::uint32_t mask = 0;   // bits 0-15 channels 1-16; bits 16-31 alternate-colour bits
    std::uint8_t kind = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    LocalDayNode* next = nullptr;
};

// Frees a day's list (every node from `first` on).
void FreeDayNodes(LocalDayNode* first);
// A new list of whole copies of the nodes from `first` on, in their order.
LocalDayNode* CloneDayNodes(const LocalDayNode* first);

// Source pages of a local playback.
enum LocalSourcePage : std::uint8_t {
    LOCAL_PAGE_NONE = 0,
    LOCAL_PAGE_EVENTS = 1,
    LOCAL_PAGE_DAY = 2,
    LOCAL_PAGE_FILES = 4,
};

// The local page the running local playback was started from, so the local
// search window can reopen it. Copies of the day's segments are owned here.
struct LocalResumeState {
    std::uint8_t bValid = 0;
    std::uint8_t nSourcePage = LOCAL_PAGE_NONE;
    std::uint8_t nKind = 0;              // event page: 1, 2 or 4
    std::uint32_t tPlayStart = 0;        // day page: the chosen start
    LocalDayNode* pDayNodes = nullptr;   // day page: copied segments, first
    LocalDayNode* pDayNodesTail = nullptr; // and last
    std::int32_t nRow = 0;               // event and file list: the chosen row

    LocalResumeState() = default;
    ~LocalResumeState() { Clear(); }
    LocalResumeState(const LocalResumeState& other) { *this = other; }
    LocalResumeState& operator=(const LocalResumeState& other);

    // Appends a whole copy of `node` (its link is not followed).
    void AppendDayNode(const LocalDayNode& node);
    // Replaces the copied nodes with copies of the list starting at `first`.
    void CopyDayNodes(const LocalDayNode* first);
    int DayNodeCount() const;
    // Frees the copied nodes and zeroes every field.
    void Clear();
};
