/*
 * Reads and checks a downloaded recording set through one DownloadSet, which holds a descriptor
 * and the size taken at opening for each of its `.idx`, `.vih` and `.vid` files. Every read goes
 * through ReadAt, which refuses any range beyond that recorded size and fails on a short read, so
 * the typed readers above it only check offsets and decode little-endian fields.
 * ExamineDownloadSet opens the three files one by one (ExamineFiles), then ExamineContents checks
 * the index, the closing blocks, the index entries and the frames in that order, stopping at the
 * first damage found. A system read error recorded along the way turns that damage into
 * Unreadable.
 */
#include "local/DownloadSet.h"

#include "local/LocalPlaylist.h"
#include "video/BackupFileWriter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace backupfile;

// Only the file's bytes are lowered before the comparison, so the case of the file's characters
// does not matter; the bytes after the fifth are not looked at.
bool DownloadHeadBlock::HasSignature() const
{
    for (int i = 0; i < 5; ++i)
        if (std::tolower(static_cast<unsigned char>(signature[i])) != kSignature[i])
            return false;
    return true;
}

namespace {

// `b` holds one 64-byte head block: 16 signature bytes, the tag at 16, the time at 32 and the last
// record at 36; bytes 20 to 31 are skipped.
void ParseHead(const std::uint8_t* b, DownloadHeadBlock* out)
{
    std::memcpy(out->signature, b, 16);
    out->signature[16] = '\0';
    out->tag = ReadLe32(b + 16);
    out->time = ReadLe32(b + 32);
    out->lastRecord = ReadLe32(b + 36);
}

} // namespace

// Files open in the order idx, vih, vid. On any failure everything is closed again, but OpenError
// still tells why the failing file did not open, because Close does not reset it.
bool DownloadSet::Open(const std::string& path)
{
    Close();
    static const char* const kExt[3] = {"idx", "vih", "vid"};
    for (int k = 0; k < 3; ++k) {
        if (!OpenFile(static_cast<FileKind>(k), ReplaceExtension3(path, kExt[k]))) {
            Close();
            return false;
        }
    }
    return true;
}

// The size is taken once here; ReadAt bounds every later read by it, so growth of the file after
// opening is not seen.
bool DownloadSet::OpenFile(FileKind kind, const std::string& path)
{
    if (m_fd[kind] >= 0) {
        ::close(m_fd[kind]);
        m_fd[kind] = -1;
        m_size[kind] = 0;
    }
    // The cached segment count depends on this `.idx`'s summary and size, so it must be read again
    // for the new file.
    if (kind == IDX)
        m_segmentCount = -1;
    // Not blocking: a pipe of the name must not hold the caller until a
    // writer comes (a regular file reads as ever).
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        m_openError = errno;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_openError = S_ISDIR(st.st_mode) ? EISDIR : kNotAFile;
        ::close(fd);
        return false;
    }
    m_openError = 0;
    m_fd[kind] = fd;
    m_size[kind] = static_cast<std::uint64_t>(st.st_size);
    return true;
}

// The read error is cleared here, but the open error is not.
void DownloadSet::Close()
{
    for (int k = 0; k < 3; ++k) {
        if (m_fd[k] >= 0)
            ::close(m_fd[k]);
        m_fd[k] = -1;
        m_size[k] = 0;
    }
    m_segmentCount = -1;
    m_readError = 0;
    m_readErrorFile = -1;
}

// The bounds test never overflows: with a size of 1000, off 990 and n 20, off <= size passes and
// 20 > 1000 - 990 refuses the read before any byte is fetched.
bool DownloadSet::ReadAt(FileKind kind, std::uint64_t off, std::size_t n, void* out) const
{
    if (m_fd[kind] < 0 || off > m_size[kind] || n > m_size[kind] - off)
        return false;
    auto* p = static_cast<std::uint8_t*>(out);
    std::size_t done = 0;
    while (done < n) {
        // pread may deliver fewer bytes than asked, so the loop continues from where the last read
        // ended.
        const ssize_t r = ::pread(m_fd[kind], p + done, n - done, static_cast<off_t>(off + done));
        // An interrupted read is retried and is not recorded as an error.
        if (r < 0 && errno == EINTR)
            continue;
        // Only a system error is recorded, and only the most recent one; an end of file (r == 0)
        // fails the read without touching ReadError.
        if (r < 0) {
            m_readError = errno;
            m_readErrorFile = kind;
        }
        if (r <= 0)
            return false; // the file shrank or cannot be read: a short read is a failed read
        done += static_cast<std::size_t>(r);
    }
    return true;
}

// An empty file yields 0 rather than -1, because a zero-byte ReadAt on an open file succeeds; -1
// comes from a file that is not open or a failed read.
long DownloadSet::ReadPrefix(FileKind kind, std::size_t n, std::uint8_t* out) const
{
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, m_size[kind]));
    if (!ReadAt(kind, 0, take, out))
        return -1;
    return static_cast<long>(take);
}

bool DownloadSet::ReadOpenBlock(FileKind kind, DownloadHeadBlock* out) const
{
    std::uint8_t b[kHeadBlockSize];
    if (!ReadAt(kind, 0, sizeof b, b))
        return false;
    ParseHead(b, out);
    return true;
}

bool DownloadSet::ReadIdxClosingBlock(DownloadHeadBlock* out) const
{
    // The closing block follows the segment table at the least.
    if (m_size[IDX] < kIndexEntriesOffset + kHeadBlockSize)
        return false;
    std::uint8_t b[kHeadBlockSize];
    if (!ReadAt(IDX, m_size[IDX] - kHeadBlockSize, sizeof b, b))
        return false;
    ParseHead(b, out);
    return true;
}

// The `.idx` needs more room than the other two, because its closing block must come after its
// segment table.
bool DownloadSet::ReadClosingBlock(FileKind kind, DownloadHeadBlock* out) const
{
    if (kind == IDX)
        return ReadIdxClosingBlock(out);
    if (m_size[kind] < 2 * kHeadBlockSize)
        return false;
    std::uint8_t b[kHeadBlockSize];
    if (!ReadAt(kind, m_size[kind] - kHeadBlockSize, sizeof b, b))
        return false;
    ParseHead(b, out);
    return true;
}

// Field offsets are relative to the summary block: tag at 16, earliest at 24, latest at 28, count
// at 32.
bool DownloadSet::ReadSummary(DownloadSummary* out) const
{
    std::uint8_t b[kSummarySize];
    if (!ReadAt(IDX, kSummaryOffset, sizeof b, b))
        return false;
    out->tag = ReadLe32(b + 16);
    out->earliest = ReadLe32(b + 24);
    out->latest = ReadLe32(b + 28);
    out->count = ReadLe32(b + 32);
    return true;
}

// A summary that cannot be read caches 0, so no segment is read until the `.idx` is opened again.
int DownloadSet::SegmentCount() const
{
    if (m_segmentCount >= 0)
        return m_segmentCount;
    DownloadSummary s;
    if (!ReadSummary(&s))
        return m_segmentCount = 0;
    // For example, a stored count of 5000 is first limited to kMaxSegments; if the file then has
    // room for only 3 whole entries after the table start, 3 is cached.
    std::uint64_t count = std::min<std::uint64_t>(s.count, kMaxSegments);
    // Only entries wholly inside the file count.
    const std::uint64_t size = m_size[IDX];
    const std::uint64_t fit = size > kSegmentTableOffset ? (size - kSegmentTableOffset) / kSegmentEntrySize : 0;
    count = std::min(count, fit);
    return m_segmentCount = static_cast<int>(count);
}

bool DownloadSet::ReadSegment(int k, DownloadSegment* out) const
{
    // Going through SegmentCount keeps k within entries that lie wholly inside the file, so the
    // read below can only fail on a system error.
    if (k < 0 || k >= SegmentCount())
        return false;
    std::uint8_t e[kSegmentEntrySize];
    if (!ReadAt(IDX, kSegmentTableOffset + kSegmentEntrySize * static_cast<std::uint64_t>(k), sizeof e, e))
        return false;
    out->start = ReadLe32(e + 24);
    out->end = ReadLe32(e + 28);
    out->firstEntry = ReadLe32(e + 32);
    out->mask = ReadLe32(e + 36) & ReadLe32(e + 44);
    out->audio = static_cast<std::uint8_t>(ReadLe32(e + 40) & 1);
    out->kind = e[50];
    out->checkKind = e[51];
    out->flagWord = static_cast<std::uint16_t>(e[54] | (e[55] << 8));
    out->kind2 = e[60];
    return true;
}

std::uint64_t DownloadSet::EntryAreaBegin() const
{
    return kIndexEntriesOffset;
}

// A file too short for the entry area and a closing block gives an empty area (end equal to
// begin), not a negative one.
std::uint64_t DownloadSet::EntryAreaEnd() const
{
    const std::uint64_t size = m_size[IDX];
    if (size < kIndexEntriesOffset + kHeadBlockSize)
        return kIndexEntriesOffset;
    return size - kHeadBlockSize;
}

// Accepts only the start of an 8-byte entry that ends at or before the closing block.
bool DownloadSet::IsEntryOffset(std::uint64_t off) const
{
    return off >= EntryAreaBegin() && off + kIndexEntrySize <= EntryAreaEnd()
           && (off - kIndexEntriesOffset) % kIndexEntrySize == 0;
}

bool DownloadSet::ReadIndexEntry(std::uint64_t off, std::uint32_t* vihOffset) const
{
    if (!IsEntryOffset(off))
        return false;
    std::uint8_t b[kIndexEntrySize];
    if (!ReadAt(IDX, off, sizeof b, b))
        return false;
    *vihOffset = ReadLe32(b);
    return true;
}

// Bytes that do not form a whole record are left out: a `.vih` of 528 bytes leaves 400 between its
// two blocks, which holds 2 records (384 bytes), so the area ends at 64 + 384 = 448.
std::uint64_t DownloadSet::RecordAreaEnd() const
{
    const std::uint64_t size = m_size[VIH];
    if (size < 2 * kHeadBlockSize)
        return kHeadBlockSize;
    const std::uint64_t whole = (size - 2 * kHeadBlockSize) / RECORD_HEADER_SIZE;
    return kHeadBlockSize + whole * RECORD_HEADER_SIZE;
}

bool DownloadSet::IsRecordOffset(std::uint64_t off) const
{
    return off >= kHeadBlockSize && off + RECORD_HEADER_SIZE <= RecordAreaEnd()
           && (off - kHeadBlockSize) % RECORD_HEADER_SIZE == 0;
}

bool DownloadSet::ReadRecord(std::uint64_t off, RecordHeader* out) const
{
    if (!IsRecordOffset(off))
        return false;
    return ReadAt(VIH, off, RECORD_HEADER_SIZE, out->bytes);
}

bool DownloadSet::ReadRecords(std::uint64_t off, std::size_t n, std::uint8_t* out) const
{
    const std::uint64_t end = RecordAreaEnd();
    // IsRecordOffset has already ensured that off + one record fits, so end - off cannot
    // underflow; n is refused when the records would run past the area.
    if (!IsRecordOffset(off) || n > (end - off) / RECORD_HEADER_SIZE)
        return false;
    return ReadAt(VIH, off, n * RECORD_HEADER_SIZE, out);
}

bool DownloadSet::ReadFrameHeader(std::uint64_t off, FrameHeader* out, FrameFields* fields) const
{
    if (off < kHeadBlockSize)
        return false;
    if (!ReadAt(VID, off, FRAME_HEADER_SIZE, out->bytes))
        return false;
    if (out->Word(0) != FRAME_SIGNATURE)
        return false;
    FrameFields f;
    ParseFrameHeader(out, &f);
    // The sum is formed in 64 bits so that two large stored lengths cannot wrap around and pass
    // the limits.
    const std::uint64_t total = FRAME_HEADER_SIZE + std::uint64_t(f.nVideoBytes) + f.nAudioBytes;
    // ReadAt has just read 40 bytes at off, so m_size[VID] - off cannot underflow here.
    if (total > kLocalFrameBufferBytes || total > m_size[VID] - off)
        return false;
    if (fields)
        *fields = f;
    return true;
}

bool DownloadSet::ReadFrameBytes(std::uint64_t off, std::size_t n, std::uint8_t* out) const
{
    return ReadAt(VID, off, n, out);
}

namespace {

// A file is closed when its last block has the signature and the closing tag.
bool Closed(const DownloadSet& set, DownloadSet::FileKind kind)
{
    DownloadHeadBlock b;
    return set.ReadClosingBlock(kind, &b) && b.HasSignature() && b.tag == kCloseTag;
}

// What an index entry that names `vih` says of the set.
SetDamage CheckRecordOffset(const DownloadSet& set, std::uint64_t vih)
{
    if (set.IsRecordOffset(vih))
        return SetDamage::None;
    if (vih >= set.RecordAreaEnd())
        return SetDamage::IndexPastData;
    return vih >= kHeadBlockSize ? SetDamage::EntryInRecord : SetDamage::BadIndex;
}

// An entry that cannot be read or lies outside the entry area counts as a bad index.
SetDamage CheckEntry(const DownloadSet& set, std::uint64_t entry)
{
    std::uint32_t vih = 0;
    if (!set.ReadIndexEntry(entry, &vih))
        return SetDamage::BadIndex;
    return CheckRecordOffset(set, vih);
}

// Every entry of the entry area (the stop flag is read every 4096 entries).
SetDamage CheckEveryEntry(const DownloadSet& set, const std::atomic<bool>* stop, bool* stopped)
{
    for (std::uint64_t off = set.EntryAreaBegin(); off < set.EntryAreaEnd(); off += kIndexEntrySize) {
        // Entry 0 is the first one whose stop flag is read, then entries 4096, 8192 and so on; a
        // stop returns None and leaves it to the caller to report `stopped`.
        if (stop && (off - set.EntryAreaBegin()) % (4096 * kIndexEntrySize) == 0 && stop->load()) {
            *stopped = true;
            return SetDamage::None;
        }
        if (const SetDamage d = CheckEntry(set, off); d != SetDamage::None)
            return d;
    }
    return SetDamage::None;
}

// Where the frames of the `.vid` end: its closing block.
std::uint64_t FrameAreaEnd(const DownloadSet& set)
{
    // This needs a `.vid` of at least two blocks; the callers reach it only after Closed has
    // confirmed a closing block, which requires that size.
    return set.Size(DownloadSet::VID) - kHeadBlockSize;
}

// The frame that `rec` names: its signature, and that it lies in the
// `.vid`'s frame area. `end` receives where it ends.
SetDamage CheckFrame(const DownloadSet& set, const RecordHeader& rec, std::uint64_t* end)
{
    const std::uint64_t at = rec.Word(RecordHeader::kVidOffset);
    const std::uint64_t area = FrameAreaEnd(set);
    // Because at < area is checked first, area - at below cannot underflow.
    if (at < kHeadBlockSize || at >= area || FRAME_HEADER_SIZE > area - at)
        return SetDamage::VidCut; // it names frame data the file does not hold
    FrameHeader header;
    if (!set.ReadFrameBytes(at, FRAME_HEADER_SIZE, header.bytes))
        return SetDamage::VidCut;
    if (header.Word(0) != FRAME_SIGNATURE)
        return SetDamage::BadFrameSignature;
    FrameFields f;
    ParseFrameHeader(&header, &f);
    const std::uint64_t total = FRAME_HEADER_SIZE + std::uint64_t(f.nVideoBytes) + f.nAudioBytes;
    // A frame longer than playback's buffer is reported as a bad length even when the file would
    // hold it.
    if (total > kLocalFrameBufferBytes)
        return SetDamage::BadFrameLength;
    if (total > area - at)
        return SetDamage::VidCut;
    *end = at + total;
    return SetDamage::None;
}

// The frame of the record at `vih`.
SetDamage CheckFrameOf(const DownloadSet& set, std::uint64_t vih)
{
    RecordHeader rec;
    if (!set.ReadRecord(vih, &rec))
        return SetDamage::VihCut;
    std::uint64_t end = 0;
    return CheckFrame(set, rec, &end);
}

// Every record's frame: frames follow one another from the start of the
// `.vid` in record order, the last one ending at the closing block.
SetDamage CheckEveryFrame(const DownloadSet& set, const std::atomic<bool>* stop, bool* stopped)
{
    // Records are read 1024 at a time into one reused buffer of 1024 × 192 bytes, so the number of
    // reads grows with the `.vih`'s size while memory stays fixed.
    constexpr std::size_t kBlockRecords = 1024;
    std::vector<std::uint8_t> block(kBlockRecords * RECORD_HEADER_SIZE);
    std::uint64_t expected = kHeadBlockSize;
    const std::uint64_t recordEnd = set.RecordAreaEnd();
    for (std::uint64_t off = kHeadBlockSize; off < recordEnd;) {
        if (stop && stop->load()) {
            *stopped = true;
            return SetDamage::None;
        }
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>(kBlockRecords, (recordEnd - off) / RECORD_HEADER_SIZE));
        if (!set.ReadRecords(off, n, block.data()))
            return SetDamage::VihCut;
        for (std::size_t i = 0; i < n; ++i) {
            RecordHeader rec;
            std::memcpy(rec.bytes, block.data() + i * RECORD_HEADER_SIZE, RECORD_HEADER_SIZE);
            std::uint64_t end = 0;
            // CheckFrame runs before the chain test, so a record that names a place outside the
            // `.vid` reports VidCut or a bad signature rather than BadFrameLength.
            if (const SetDamage d = CheckFrame(set, rec, &end); d != SetDamage::None)
                return d;
            // A frame that does not begin where the one before it ended: the
            // one before tells a length that is not its own.
            if (rec.Word(RecordHeader::kVidOffset) != expected)
                return SetDamage::BadFrameLength;
            expected = end;
        }
        off += n * RECORD_HEADER_SIZE;
    }
    // Once the loop ends, the chain must reach exactly the closing block; a chain that stops short
    // means a frame length is wrong.
    if (expected != FrameAreaEnd(set))
        return expected < FrameAreaEnd(set) ? SetDamage::BadFrameLength : SetDamage::VidCut;
    return SetDamage::None;
}

SetCheck Damage(SetDamage d, int file = -1, int sysError = 0)
{
    SetCheck c;
    c.damage = d;
    c.file = file;
    c.sysError = sysError;
    return c;
}

// The files are opened one by one and left open in `set` for ExamineContents. The first failure
// decides the result, so a missing `.vid` is reported only when `.idx` and `.vih` opened and were
// not empty.
SetCheck ExamineFiles(DownloadSet& set, const std::string& path)
{
    static const char* const kExt[3] = {"idx", "vih", "vid"};
    static const SetDamage kMissing[3] = {SetDamage::MissingIdx, SetDamage::MissingVih, SetDamage::MissingVid};
    for (int k = 0; k < 3; ++k) {
        const auto kind = static_cast<DownloadSet::FileKind>(k);
        if (!set.OpenFile(kind, ReplaceExtension3(path, kExt[k]))) {
            const int error = set.OpenError();
            if (error == DownloadSet::kNotAFile || error == EISDIR)
                return Damage(SetDamage::NotAFile, k, error == EISDIR ? EISDIR : 0);
            if (error == ENOENT)
                return Damage(kMissing[k], k);
            // An open failure without an error number is still reported with one, EIO.
            return Damage(SetDamage::Unreadable, k, error != 0 ? error : EIO);
        }
        if (set.Size(kind) == 0)
            return Damage(SetDamage::EmptyFile, k);
    }
    return SetCheck();
}

SetDamage ExamineContents(const DownloadSet& set, SetCheckDepth depth, const std::atomic<bool>* stop, bool* stopped)
{
    DownloadHeadBlock open;
    DownloadSummary summary;
    // The order of these tests decides which damage is named: any fault of the index is BadIndex,
    // ahead of any fault of the `.vih` or `.vid`.
    if (!set.ReadOpenBlock(DownloadSet::IDX, &open) || !open.HasSignature() || open.tag != kOpenTag
        || !Closed(set, DownloadSet::IDX) || !set.ReadSummary(&summary) || summary.tag != kSummaryTag
        || summary.count > std::uint32_t(kMaxSegments)
        || (set.EntryAreaEnd() - set.EntryAreaBegin()) % kIndexEntrySize != 0)
        return SetDamage::BadIndex;
    const std::uint64_t vihSize = set.Size(DownloadSet::VIH);
    // Closed has confirmed at least two blocks, so the subtraction cannot underflow; a remainder
    // means the `.vih` ends inside a record.
    if (!Closed(set, DownloadSet::VIH) || (vihSize - 2 * kHeadBlockSize) % RECORD_HEADER_SIZE != 0)
        return SetDamage::VihCut;
    if (!Closed(set, DownloadSet::VID))
        return SetDamage::VidCut;

    // A set closed before its first frame holds nothing, and nothing is wrong with it.
    if (set.RecordAreaEnd() == kHeadBlockSize)
        return SetDamage::None;
    // Records exist but no index entry names them.
    if (set.EntryAreaEnd() == set.EntryAreaBegin())
        return SetDamage::BadIndex;
    // Each segment's first entry must name a record start; this runs at every depth.
    for (int k = 0; k < set.SegmentCount(); ++k) {
        DownloadSegment s;
        if (!set.ReadSegment(k, &s))
            return SetDamage::BadIndex;
        if (const SetDamage d = CheckEntry(set, s.firstEntry); d != SetDamage::None)
            return d;
    }
    // Quick checks only the last index entry; Entries and Full check all of them.
    const SetDamage entries = depth == SetCheckDepth::Quick
                                  ? CheckEntry(set, set.EntryAreaEnd() - kIndexEntrySize)
                                  : CheckEveryEntry(set, stop, stopped);
    // A stop inside CheckEveryEntry returns None with `stopped` set, and it ends the check here
    // before any frame is read.
    if (entries != SetDamage::None || *stopped)
        return entries;
    // Full replaces the first and last frame checks with the whole chain of frames.
    if (depth == SetCheckDepth::Full)
        return CheckEveryFrame(set, stop, stopped);
    // Quick and Entries both check only the first record's frame and the last one's.
    if (const SetDamage d = CheckFrameOf(set, kHeadBlockSize); d != SetDamage::None)
        return d;
    const std::uint64_t last = set.RecordAreaEnd() - RECORD_HEADER_SIZE;
    RecordHeader rec;
    std::uint64_t end = 0;
    if (!set.ReadRecord(last, &rec))
        return SetDamage::VihCut;
    if (const SetDamage d = CheckFrame(set, rec, &end); d != SetDamage::None)
        return d;
    // The last frame ends where the closing block begins.
    if (end != FrameAreaEnd(set))
        return end < FrameAreaEnd(set) ? SetDamage::BadFrameLength : SetDamage::VidCut;
    return SetDamage::None;
}

} // namespace

// `set` closes its files when it goes out of scope, on every return path.
SetCheck ExamineDownloadSet(const std::string& path, SetCheckDepth depth, const std::atomic<bool>* stop)
{
    DownloadSet set;
    if (SetCheck files = ExamineFiles(set, path); files.Damaged())
        return files;
    bool stopped = false;
    const SetDamage d = ExamineContents(set, depth, stop, &stopped);
    // A stopped check reports no damage, even if a fault had already been found.
    if (stopped) {
        SetCheck c;
        c.stopped = true;
        return c;
    }
    // A read the system refused makes the set unreadable, not damaged.
    if (d != SetDamage::None && set.ReadError() != 0)
        return Damage(SetDamage::Unreadable, set.ReadErrorFile(), set.ReadError());
    // Damage found from the contents names no file and no error number.
    return Damage(d);
}

// No stop flag is passed, so the result never comes from a stopped check; the file and error
// number that ExamineDownloadSet reports are dropped.
SetDamage CheckDownloadSet(const std::string& path, bool everyEntry)
{
    return ExamineDownloadSet(path, everyEntry ? SetCheckDepth::Entries : SetCheckDepth::Quick).damage;
}
