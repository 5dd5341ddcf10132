#pragma once
// Writes a backup downloaded from the recorder into the download file set:
// `.vid` holds the frames, `.vih` one 192-byte record header per frame and
// `.idx` an index of segments and seconds. A set that grows past its size
// limit (or fills its segment table) is closed and the backup goes on in the
// next numbered set. All numbers in the three files are little-endian.
//
// The receive thread appends backup records; the writer's own thread writes
// them. A folder or file that cannot be created, written or closed ends the
// backup: the frame in hand is taken back out of the files, the set is closed,
// later records are discarded and the owner learns what failed, where and
// why. Closing needs room for the closing blocks: when they do not fit, the
// set's last frames are taken back one by one (shortening needs no room) until
// they do; a set that still cannot be closed is removed, never kept half
// written. A backup that does not end whole (a failure, a
// stop, the recorder breaking it off, the connection ending) keeps what was
// written under names that say so ("_partial" after the base name); one that
// wrote no frame leaves no set at all.
//
// The files can lose their names while they are written (the Download folder
// or the set's files removed or renamed by another program): every frame
// looks whether the folder still stands and the files are still linked, and
// every set switch and the end whether each path still names its open file.
// That ends the backup as a failed write. A Download folder renamed or moved
// whole took the set along under its own names: the set is closed where it
// now lies and kept there as partial, and the owner learns that folder.
// Otherwise the set that lost its names is not closed and its files that
// still carry their own names go, wherever their folder went (none of them
// would look finished; a file someone gave another name stays theirs), and
// the owner learns which folder or set it was.
//
// The Download folder also holds the operator's own files, other backups
// among them: a set is never opened over, nor renamed onto, a file that is
// there. A later set whose name is taken ends the backup as a full disk
// does, the set before it closed as the backup's last; a set kept as partial
// whose partial name is taken keeps its own. Replacing an earlier backup of
// the same name removes that backup alone, told by its sets (see
// EarlierBackupSets).
#include "media/MediaConsumer.h"
#include "media/WorkQueue.h"
#include "platform/Message.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <sys/types.h>
#include <string>
#include <thread>
#include <vector>

// Progress messages to the owner (w: total kilobytes / kilobytes received / error code).
constexpr unsigned WM_TRANSFER_BEGIN = 0x5248;
constexpr unsigned WM_TRANSFER_PROGRESS = 0x5249;
constexpr unsigned WM_TRANSFER_END = 0x524A;

// First parameter of WM_TRANSFER_END: 0 when nothing failed.
enum BackupError : int {
    BACKUP_OK = 0,
    BACKUP_CREATE_FAILED = 1, // the folder or a file of a set could not be created
    BACKUP_WRITE_FAILED = 2,  // a write failed (disk full, device gone, ...)
    BACKUP_CLOSE_FAILED = 3,  // a file would not close (its last data may be lost)
    BACKUP_FOLDER_REMOVED = 4, // the Download folder was removed or renamed while the backup ran
    BACKUP_FILES_REMOVED = 5,  // files of the open set were removed or renamed while written
    BACKUP_NAME_TAKEN = 6,     // a file stands under a name the next set would take
};

// What a backup left behind, as the writer reports it when its thread ends.
struct BackupOutcome {
    StreamEnd end = StreamEnd::Whole; // as the connection said the stream ended
    BackupError error = BACKUP_OK;
    int sysError = 0;                 // the system's error number of the failed call
    std::string folder;               // the Download folder, without its last '/'
    std::string lostSet;              // the set whose files lost their names (no folder, no extension)
    std::string inTheWay;             // the file under the next set's name (BACKUP_NAME_TAKEN), its path
    // The folder the Download folder was renamed or moved to, without its last
    // '/', when the sets were closed and kept there; empty otherwise.
    std::string movedTo;
    std::uint64_t frames = 0;         // frames written into the sets kept
    std::uint32_t lastTime = 0;       // time of the last frame written into them
    std::uint64_t bytes = 0;          // bytes received, less those of sets not kept
    std::int32_t totalKB = 0;         // the size the recorder announced
    std::vector<std::string> sets;    // the kept sets' names (no folder, no extension), in order,
                                      // in movedTo when that is set
    bool unclosed = false;            // a set that held frames could not be closed and was removed
    // Not whole: the sets carry the partial name (when any was kept).
    bool Partial() const { return error != BACKUP_OK || end != StreamEnd::Whole; }
};

// The name a set of a backup that did not end whole gets: the base name's
// part of `stem` (the set number, when any, stays last) with "_partial".
std::string PartialSetName(const std::string& stem, const std::string& baseName);

// Layout of the download file set.
namespace backupfile {
constexpr char kSignature[] = "kelm1040";
constexpr std::uint32_t kOpenTag = 0x20070516;
constexpr std::uint32_t kCloseTag = 0x19720505;
constexpr std::uint32_t kSummaryTag = 0xCAFECAFE;
constexpr std::uint32_t kSegmentTag = 0xBC987302;
constexpr std::size_t kHeadBlockSize = 64;
constexpr std::size_t kSummaryOffset = 64;
constexpr std::size_t kSummarySize = 128;
constexpr std::size_t kSegmentTableOffset = 192;
constexpr std::size_t kSegmentEntrySize = 256;
constexpr int kMaxSegments = 1024;
constexpr std::size_t kIndexEntriesOffset = kSegmentTableOffset + kMaxSegments * kSegmentEntrySize; // 262,336
constexpr std::size_t kIndexEntrySize = 8;
constexpr std::uint64_t kSetSizeLimit = 681574400; // 650 MiB of .vih and .vid data
} // namespace backupfile

// The writer's calls on the files of a set, each as the system call of its
// name (-1 with errno set when it fails). The program uses the system's;
// tests put in their place a disk that fills up or fails, or a file system
// that folds case. Names are always asked of the file system itself, never
// compared with a listing of the folder: on one that folds case the name
// "DUP.idx" is the file "dup.idx".
class BackupFileCalls {
public:
    virtual ~BackupFileCalls() = default;
    // On the open files.
    virtual ssize_t Write(int fd, const void* data, std::size_t n);
    virtual ssize_t WriteAt(int fd, const void* data, std::size_t n, off_t offset);
    virtual int Truncate(int fd, off_t length);
    virtual int Close(int fd);
    // On names.
    virtual int Open(const char* path, int flags, mode_t mode);
    virtual int Stat(const char* path, struct stat* st); // the name itself: a link is not followed
    virtual int Unlink(const char* path);
    // Gives `from` the name `to`, unless a file is there already (EEXIST).
    virtual int RenameNoReplace(const char* from, const char* to);
};

// What Yes to the Replace question did to the earlier backup.
struct BackupRemoval {
    bool done = true;        // every file of it is gone (or there was none)
    std::string failedPath;  // else: the file (or the folder) that stopped it
    int sysError = 0;        // and the system's reason
    std::size_t removed = 0; // files of it removed before that
    std::size_t total = 0;   // files of it found
};

class CBackupFileWriter {
public:
    struct Options {
        std::uint64_t setSizeLimit = backupfile::kSetSizeLimit;
        // Seconds since 1970 (set names of an empty base name, set times).
        std::function<std::uint32_t()> clock;
        // Called on the writer's thread as it ends, before WM_TRANSFER_END.
        std::function<void(const BackupOutcome&)> onEnd;
        // The calls on the set's files; null: the system's.
        std::shared_ptr<BackupFileCalls> calls;
    };

    // The longest the idle thread sleeps before it looks at its stop flag again
    // (a stop wakes it at once; this only bounds a stop set some other way).
    static constexpr std::chrono::milliseconds kIdleWait{500};

    // owner: gets the transfer messages. location: the save location; the sets
    // go into its Download folder. baseName: as the operator typed it, may be
    // empty; path separators and ".." in it are replaced, so the sets always
    // land inside the Download folder.
    CBackupFileWriter(platform::MessageTarget* owner, std::int32_t totalKB, const std::string& baseName,
                      const std::string& location, Options options);
    CBackupFileWriter(platform::MessageTarget* owner, std::int32_t totalKB, const std::string& baseName,
                      const std::string& location);
    ~CBackupFileWriter();
    CBackupFileWriter(const CBackupFileWriter&) = delete;
    CBackupFileWriter& operator=(const CBackupFileWriter&) = delete;

    // Receive thread: queues one backup record (record header, frame header,
    // video, audio). Discarded once the writer has stopped or failed.
    void AppendRecord(std::unique_ptr<MediaRecord> record);
    // Queue count the writer last saw, the two fixed entries included (the
    // receive thread sleeps count / 8 ms after each frame).
    int GetLastQueueCount() const { return m_nLastQueueCount.load(); }
    // Entries waiting now, fixed entries included.
    int GetQueueCount() const { return m_queue.GetCount(); }

    // How the stream ended, told before SetStop. Until told Whole, the stream
    // counts as stopped short: only the recorder says a backup is complete.
    void SetStreamEnd(StreamEnd end) { m_nStreamEnd.store(static_cast<int>(end)); }
    // The owner's stop: the thread closes the set and ends after its current frame.
    void SetStop()
    {
        m_bStop.store(true);
        m_queue.Wake();
    }
    // False once the thread has ended (its last store).
    bool IsThreadRunning() const { return m_bRunning.load(); }
    // Stops the thread without waiting for queued records, frees them and joins.
    void DestroyWindow();

    BackupError GetError() const { return static_cast<BackupError>(m_nError.load()); }
    const std::string& GetFolder() const { return m_folder; }

    // The base name as it is used in file names.
    static std::string SafeBaseName(const std::string& baseName);
    // The sets (names without folder and extension) of the earlier backup
    // under `baseName` in `location`'s Download folder, in order. Told by the
    // sets themselves, not by their names alone: the first is `baseName` when
    // a file of that set is there, else `baseName`_partial (that backup kept
    // as partial); set k follows when `baseName`_k (or its partial name,
    // k = 001, 002, ... without a hole) opens with the time its predecessor's
    // index closes with, and that time is not 0. A set that opens with 0
    // begins a backup of its own (one the operator named dup_2019 is not part
    // of dup). A first set whose index cannot be read counts for its own
    // names and links no further. An empty name (named by the time) has none.
    // `calls`: null for the system's.
    static std::vector<std::string> EarlierBackupSets(const std::string& location, const std::string& baseName,
                                                      BackupFileCalls* calls = nullptr);
    // Whether a backup under `baseName` finds an earlier one there: a file
    // under a name of its first set, or the earlier backup kept as partial.
    static bool NameInUse(const std::string& location, const std::string& baseName,
                          BackupFileCalls* calls = nullptr);
    // Removes the earlier backup (EarlierBackupSets, each set's files that
    // are there) before a backup of that name replaces it; nothing else is
    // touched. First it makes sure every file of it can go (the folder may be
    // written to, no folder stands under a file's name); when one cannot,
    // none goes. A removal that still fails stops there and says how far it
    // got.
    static BackupRemoval RemoveSets(const std::string& location, const std::string& baseName,
                                    BackupFileCalls* calls = nullptr);

private:
    struct File {
        int fd = -1;
        std::uint64_t pos = 0;
        int err = 0; // errno of the last call that failed
        std::string path;
        dev_t dev = 0;
        ino_t ino = 0;
        BackupFileCalls* calls = nullptr;
        // The file has a name still (none once it is removed).
        bool Linked() const;
        // Its path names this very file.
        bool Named() const;
        // Where the file lies now, wherever it was renamed or moved to ("" when
        // it has no name any more or cannot be found).
        std::string CurrentPath() const;
        bool Write(const void* data, std::size_t n);
        bool WriteAt(std::uint64_t offset, const void* data, std::size_t n);
        // Cuts the file back to pos (what a failed write may have added).
        bool Rewind();
        bool Close();
    };
    struct Segment {
        bool open = false;
        std::int64_t key = -1;
        std::uint32_t start = 0;
        std::uint8_t first = 0;    // F: kind of the segment's first frame
        std::uint8_t last = 0;     // V: last kind that differed from F
        std::uint32_t mask = 0;    // channels that sent video
        std::uint32_t differ = 0;  // D: channels that sent a kind other than F
        std::uint64_t sums[16] = {};
        std::uint32_t firstIndexEntry = 0;
    };

    void WriterProc();
    // Makes the Download folder (with its parents) and notes which it is.
    bool MakeFolder();
    // Begins the next set in `files`: creates its three files under names
    // no file has and writes their opening blocks (time: the set time).
    // False, the backup failed and nothing of the set left, when it cannot.
    bool MakeFileOpen(File (&files)[3], std::string* stem);
    enum class Created { Yes, Taken, Failed };
    // Creates the three files of `stem` (none opened over a file that is
    // there); on failure none of them is left and `failed` names the path.
    Created CreateSetFiles(const std::string& stem, File (&files)[3], std::string* failed, int* sysError);
    // Closes and removes a set just begun (a file only while its name is
    // still its own).
    void DiscardSet(File (&files)[3]);
    void DiscardFile(File& file);
    // Makes the set begun the open one.
    void UseSet(File (&files)[3], const std::string& stem);
    bool MakeFileClose(const RecordHeader& last);
    // The file whose write failed, or null.
    const File* WriteFrame(RecordHeader& header, const std::uint8_t* frame, std::size_t frameBytes);
    bool WriteSegmentEntry(const RecordHeader& last);
    bool WriteRecord(MediaRecord& record);
    void OpenSegment(const RecordHeader& h);
    bool RollOver();
    // Closes the open set, taking back its last frames while the closing
    // blocks do not fit. False, with its files closed, when it could not be
    // closed: the set is then not to be kept.
    bool CloseSet();
    // Whether the folder and the open set keep their names (paths: also each
    // file's path, not only its link count). When not, the backup fails.
    bool NamesHeld(bool paths);
    bool FolderNamed() const;
    void DropLostSet();
    // The lost set's three files still linked together, under their own
    // names, in one folder other than the Download folder: that folder.
    std::string FolderMovedTo() const;
    // Closes the lost set where its folder went; false (the set removed
    // there) when it cannot be closed whole.
    bool CloseWhereMoved(const std::string& where);
    void Fail(BackupError error, int sysError);
    void FailOn(BackupError error, const File& file) { Fail(error, file.err); }
    void CloseFilesOnly();
    bool AnyFileOpen() const { return m_idx.fd >= 0 || m_vih.fd >= 0 || m_vid.fd >= 0; }
    void Finish();
    void KeepAsPartial();
    // Gives the set's three files its partial name, all or none (a name
    // taken keeps the set under its own).
    bool RenameSet(const std::string& folder, const std::string& stem, const std::string& to);
    std::uint32_t Now() const;

    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bDiscard{false};
    std::atomic<bool> m_bRunning{false};
    std::atomic<int> m_nError{BACKUP_OK};
    std::atomic<int> m_nSysError{0};
    std::atomic<int> m_nStreamEnd{static_cast<int>(StreamEnd::Stopped)};
    std::thread m_thread;
    platform::MessageTarget* m_pOwner;
    WorkQueue m_queue{0}; // unbounded: a backup never drops a frame
    std::int32_t m_nTotalKB;
    std::uint64_t m_nBytesReceived = 0;
    File m_idx, m_vih, m_vid;
    std::uint64_t m_nLastRecordOffset = 0;
    std::uint64_t m_nNextIndexEntry = 0;
    std::uint64_t m_nBackLink = 64;
    std::atomic<int> m_nLastQueueCount{WorkQueue::kFixedEntries};
    std::uint32_t m_nSetTime = 0;
    std::string m_baseName;
    int m_nSetNumber = 0;
    std::string m_folder;
    std::set<std::string> m_usedStems; // names of the sets of this backup, without extension
    std::vector<std::string> m_setStems; // the same, in the order the sets were opened
    struct SetTally {
        std::uint64_t frames = 0; // frames written into the set
        std::uint64_t bytes = 0;  // their bytes as received
        std::uint32_t lastTime = 0;
        bool closed = false;      // closed with its closing blocks
    };
    std::vector<SetTally> m_setTallies; // per set, in the same order
    dev_t m_folderDev = 0;
    ino_t m_folderIno = 0;
    bool m_bNamesLost = false; // the open set lost its names: it is not closed
    std::string m_movedTo;     // where the folder went, when the sets were closed there
    Options m_options;
    BackupFileCalls* m_pCalls = nullptr; // m_options.calls or the system's
    BackupOutcome m_outcome;

    // Writer thread state.
    Segment m_seg;
    RecordHeader m_previous{};
    int m_nSegments = 0;
    // Entries of the set's table written so far, also those of segments
    // since taken back (cleared when the set closes).
    int m_nSegmentSlots = 0;
    bool m_bIndexRequest = false;
    std::uint32_t m_nLastIndexTime = 0;
    std::uint64_t m_nSetBytes = 0;
    bool m_bFrameInSet = false;
    std::uint64_t m_nFrames = 0;      // frames written, all sets
    std::uint32_t m_nLastFrameTime = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_segmentTimes; // start, end per entry of the set

    // What writing a frame changes, taken before it: restored, the set is as
    // it was without the frame.
    struct FrameMark {
        std::uint64_t idx, vih, vid, backLink, lastRecord, nextIndexEntry;
        Segment seg;
        int segments;
        std::size_t times;
        bool indexRequest, frameInSet;
        std::uint32_t lastIndexTime, lastFrameTime;
        std::uint64_t frames;
        SetTally tally;
        RecordHeader previous;
    };
    FrameMark Mark() const;
    void Restore(const FrameMark& mark);
    // The marks of the open set's last frames, newest last: how far a close
    // that finds no room may take the set back.
    static constexpr std::size_t kMaxTakenBack = 64;
    std::deque<FrameMark> m_marks;
};
