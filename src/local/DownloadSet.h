#pragma once
// Reads one downloaded recording set (`.idx`, `.vih`, `.vid`, as the backup
// file writer writes them). The files are outside input: every offset taken
// from them is checked against the file it points into before anything is
// read, every read must deliver all of its bytes, and a frame is taken only
// when its header begins with the frame signature and its parts fit both the
// file and the playback's frame buffer. A check that fails makes the read
// return false; nothing here trusts a count, offset or length it was given.
//
// Layout (all numbers little-endian): every file opens with a 64-byte head
// block and, once the set is closed, ends with a 64-byte closing block.
// `.idx`: summary at 64, 1024 segment entries of 256 bytes from 192, then
// 8-byte index entries up to the closing block. `.vih`: 192-byte record
// headers from 64. `.vid`: frames (40-byte frame header, video, audio).
//
// Threads: one reader belongs to one thread (the catalogue's UI thread or the
// playback worker).
#include "media/MediaRecord.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

// The largest frame (header, video and audio) playback reads into its buffer.
constexpr std::size_t kLocalFrameBufferBytes = 1244160;

struct DownloadHeadBlock {
    char signature[17] = {};     // the 16 signature bytes, terminated
    std::uint32_t tag = 0;       // opening or closing tag
    std::uint32_t time = 0;      // opening / closing time of the set
    std::uint32_t lastRecord = 0;
    // The first five characters are "kelm1" in any case.
    bool HasSignature() const;
};

struct DownloadSummary {
    std::uint32_t tag = 0;
    std::uint32_t earliest = 0;  // earliest segment start
    std::uint32_t latest = 0;    // latest segment end
    std::uint32_t count = 0;     // segment entries as stored (not trusted)
};

struct DownloadSegment {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t firstEntry = 0; // `.idx` offset of the segment's first index entry
    std::uint32_t mask = 0;       // the AND of the two stored channel masks
    std::uint8_t audio = 0;       // bit 0 of word 40
    std::uint8_t kind = 0;        // byte 50
    std::uint8_t checkKind = 0;   // byte 51
    std::uint16_t flagWord = 0;   // word 54
    std::uint8_t kind2 = 0;       // byte 60
};

class DownloadSet {
public:
    enum FileKind { IDX = 0, VIH = 1, VID = 2 };

    DownloadSet() = default;
    ~DownloadSet() { Close(); }
    DownloadSet(const DownloadSet&) = delete;
    DownloadSet& operator=(const DownloadSet&) = delete;

    // Opens the three files of the set whose file `path` names (any of the
    // three: its last three characters are replaced), read-only. False, with
    // nothing open, when one of them cannot be opened.
    bool Open(const std::string& path);
    // Opens one file of the set only (the others stay closed). Only a regular
    // file opens (a folder or a pipe of that name does not, and opening never
    // waits for one).
    bool OpenFile(FileKind kind, const std::string& path);
    // Why the last OpenFile failed: the system's error number, EISDIR for a
    // folder, or kNotAFile for a name that is there but is no regular file.
    int OpenError() const { return m_openError; }
    static constexpr int kNotAFile = -1;
    // The system's error number of the last read that failed with one (0 when
    // none did): a read that fails for a reason other than the file's size.
    int ReadError() const { return m_readError; }
    // The file that read failed in (a FileKind).
    int ReadErrorFile() const { return m_readErrorFile; }
    void Close();
    bool IsOpen(FileKind kind) const { return m_fd[kind] >= 0; }
    std::uint64_t Size(FileKind kind) const { return m_size[kind]; }

    // ---- head blocks and the index
    bool ReadOpenBlock(FileKind kind, DownloadHeadBlock* out) const;
    // The last 64 bytes of the `.idx`.
    bool ReadIdxClosingBlock(DownloadHeadBlock* out) const;
    // The last 64 bytes of the `.vih` or `.vid` (false when it has no room for
    // an opening and a closing block).
    bool ReadClosingBlock(FileKind kind, DownloadHeadBlock* out) const;
    bool ReadSummary(DownloadSummary* out) const;
    // The number of segment entries that may be read: the stored count,
    // clamped to the table (1024) and to the entries the file holds. Read
    // from the summary once per opening of the `.idx`, like its size.
    int SegmentCount() const;
    bool ReadSegment(int k, DownloadSegment* out) const;
    // Index entries lie from the end of the segment table up to the closing
    // block, 8 bytes each.
    std::uint64_t EntryAreaBegin() const;
    std::uint64_t EntryAreaEnd() const;
    bool IsEntryOffset(std::uint64_t off) const;
    // The `.vih` offset an index entry names (not yet checked as a record).
    bool ReadIndexEntry(std::uint64_t off, std::uint32_t* vihOffset) const;

    // ---- records and frames
    // Records lie from 64 up to the closing block, 192 bytes apart.
    std::uint64_t RecordAreaEnd() const;
    bool IsRecordOffset(std::uint64_t off) const;
    bool ReadRecord(std::uint64_t off, RecordHeader* out) const;
    // n consecutive records from `off` into out (n * 192 bytes).
    bool ReadRecords(std::uint64_t off, std::size_t n, std::uint8_t* out) const;
    // A frame header at `off` of the `.vid` with the frame signature whose
    // header, video and audio lie inside the file and fit the frame buffer.
    bool ReadFrameHeader(std::uint64_t off, FrameHeader* out, FrameFields* fields = nullptr) const;
    // The frame bytes [off, off + n) of the `.vid` when they lie inside it.
    bool ReadFrameBytes(std::uint64_t off, std::size_t n, std::uint8_t* out) const;
    // The first n bytes of a file (fewer when the file is shorter); -1 on error.
    long ReadPrefix(FileKind kind, std::size_t n, std::uint8_t* out) const;

private:
    bool ReadAt(FileKind kind, std::uint64_t off, std::size_t n, void* out) const;

    int m_fd[3] = {-1, -1, -1};
    std::uint64_t m_size[3] = {0, 0, 0};
    int m_openError = 0;
    mutable int m_readError = 0;
    mutable int m_readErrorFile = -1;
    // SegmentCount of the open `.idx`; -1 until it is first asked for. The
    // catalogue asks for it before every segment entry it reads.
    mutable int m_segmentCount = -1;
};

// What is wrong with a download set, as far as its files tell: its three
// files are there, can be read and are not empty, each ends in its closing
// block (the writer adds them when it closes the set), the segments and index
// entries name records that lie in the `.vih`, and every record's frame lies
// in the `.vid` with its signature, right where the frame before it ends.
enum class SetDamage : int {
    None = 0,
    MissingIdx,
    MissingVih,
    MissingVid,
    BadIndex,      // the index cannot be read as one (signature, tags, summary, entry area)
    IndexPastData, // an index entry names a record beyond the end of the `.vih`
    VihCut,        // the `.vih` ends without its closing block, or in the middle of a record
    VidCut,        // the `.vid` ends without its closing block, or before a frame's end
    Unreadable,    // a file cannot be opened or read (SetCheck: which, and why)
    NotAFile,      // a file's name names a folder or something else that is no file
    EmptyFile,     // a file is empty
    EntryInRecord, // an index entry names a place inside a record, not its start
    BadFrameSignature, // a record's frame does not begin with the frame signature
    BadFrameLength,    // a frame's length does not match where the next frame begins
};

// How far a check reads:
// - Quick: the files, their head and closing blocks, the segments' first
//   index entries, the last entry and the first and last records' frames (a
//   few reads, whatever the size);
// - Entries: also every index entry;
// - Full: also every record and its frame header (reads the whole `.vih` and
//   one frame header per record).
enum class SetCheckDepth { Quick, Entries, Full };

struct SetCheck {
    SetDamage damage = SetDamage::None;
    // The file the damage lies in (DownloadSet::FileKind) for a missing,
    // unreadable, empty or non-file one; -1 otherwise.
    int file = -1;
    // Unreadable: the system's error number; NotAFile: EISDIR for a folder.
    int sysError = 0;
    // The check was stopped before it ended (damage is then None).
    bool stopped = false;

    bool Damaged() const { return damage != SetDamage::None; }
    bool Unreadable() const { return damage == SetDamage::Unreadable; }
};

// Checks the set whose file `path` names (any of its three files). `stop`,
// when given, is read between blocks of records: once it is set the check
// ends at once with `stopped`.
SetCheck ExamineDownloadSet(const std::string& path, SetCheckDepth depth,
                            const std::atomic<bool>* stop = nullptr);

// The damage alone: everyEntry chooses the Entries depth, else Quick.
SetDamage CheckDownloadSet(const std::string& path, bool everyEntry);
