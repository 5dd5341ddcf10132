#include "video/BackupFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

using namespace backupfile;

void PutLe32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

void PutLe16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

void PutSignature(std::uint8_t* p)
{
    std::memcpy(p, kSignature, sizeof kSignature - 1); // zero-padded to 16 by the caller's zeroing
}

std::array<std::uint8_t, kHeadBlockSize> HeadBlock(std::uint32_t tag, std::uint32_t time, std::uint32_t lastRecord)
{
    std::array<std::uint8_t, kHeadBlockSize> b{};
    PutSignature(b.data());
    PutLe32(b.data() + 16, tag);
    PutLe32(b.data() + 32, time);
    PutLe32(b.data() + 36, lastRecord);
    return b;
}

} // namespace

bool CBackupFileWriter::File::Write(const void* data, std::size_t n)
{
    if (fd < 0)
        return false;
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(fd, p + done, n - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        done += static_cast<std::size_t>(w);
    }
    pos += n;
    return true;
}

bool CBackupFileWriter::File::WriteAt(std::uint64_t offset, const void* data, std::size_t n)
{
    if (fd < 0)
        return false;
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t w = ::pwrite(fd, p + done, n - done, static_cast<off_t>(offset + done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        done += static_cast<std::size_t>(w);
    }
    return true;
}

bool CBackupFileWriter::File::Close()
{
    if (fd < 0)
        return true;
    const int rc = ::close(fd);
    fd = -1;
    pos = 0;
    return rc == 0;
}

std::string CBackupFileWriter::SafeBaseName(const std::string& baseName)
{
    std::string out;
    out.reserve(baseName.size());
    for (char c : baseName)
        out.push_back((c == '/' || c == '\\' || c == '\0') ? '_' : c);
    for (std::size_t p = out.find(".."); p != std::string::npos; p = out.find("..", p))
        out.replace(p, 2, "__");
    return out;
}

CBackupFileWriter::CBackupFileWriter(platform::MessageTarget* owner, std::int32_t totalKB,
                                     const std::string& baseName, const std::string& location)
    : CBackupFileWriter(owner, totalKB, baseName, location, Options{})
{
}

CBackupFileWriter::CBackupFileWriter(platform::MessageTarget* owner, std::int32_t totalKB,
                                     const std::string& baseName, const std::string& location, Options options)
    : m_pOwner(owner), m_nTotalKB(totalKB), m_baseName(SafeBaseName(baseName)), m_options(std::move(options))
{
    m_folder = location;
    if (!m_folder.empty() && m_folder.back() != '/')
        m_folder += '/';
    m_folder += "Download/";
    if (m_pOwner)
        m_pOwner->PostMessage(WM_TRANSFER_BEGIN, static_cast<platform::WPARAM>(m_nTotalKB), 0);
    m_bRunning.store(true);
    m_thread = std::thread(&CBackupFileWriter::WriterProc, this);
}

CBackupFileWriter::~CBackupFileWriter()
{
    DestroyWindow();
}

void CBackupFileWriter::AppendRecord(std::unique_ptr<MediaRecord> record)
{
    if (!record || m_bDiscard.load() || !m_bRunning.load())
        return;
    m_queue.Push(std::move(record));
}

void CBackupFileWriter::DestroyWindow()
{
    m_bStop.store(true);
    m_bDiscard.store(true);
    m_queue.Clear();
    m_queue.Wake();
    if (m_thread.joinable())
        m_thread.join();
    m_queue.Clear();
}

std::uint32_t CBackupFileWriter::Now() const
{
    if (m_options.clock)
        return m_options.clock();
    return static_cast<std::uint32_t>(std::time(nullptr));
}

void CBackupFileWriter::Fail(BackupError error)
{
    int expected = BACKUP_OK;
    m_nError.compare_exchange_strong(expected, error);
    m_bDiscard.store(true);
    m_bStop.store(true);
    m_queue.Wake();
}

void CBackupFileWriter::WriterProc()
{
    RecordHeader current{};
    m_nSetTime = 0;
    m_seg = Segment{};
    m_nLastIndexTime = 0;
    m_nSegments = 0;
    m_nSetBytes = 0;
    if (!MakeFileOpen())
        Fail(BACKUP_CREATE_FAILED);

    while (!m_bStop.load()) {
        // A backlog drains at disk speed: the wait only blocks while nothing is queued.
        int count = WorkQueue::kFixedEntries;
        std::unique_ptr<MediaRecord> record = m_queue.PopWait(kIdleWait, &count);
        m_nLastQueueCount.store(record ? count : WorkQueue::kFixedEntries);
        if (!record)
            continue;
        if (!WriteRecord(*record))
            break;
        std::memcpy(current.bytes, record->data.data(), std::min(record->data.size(), RECORD_HEADER_SIZE));
    }

    if (GetError() == BACKUP_OK) {
        m_nSetTime = 0;
        if (!MakeFileClose(m_bFrameInSet ? current : RecordHeader{}))
            Fail(BACKUP_WRITE_FAILED);
    }
    CloseFilesOnly();
    m_queue.Clear();
    m_nLastQueueCount.store(WorkQueue::kFixedEntries);
    if (m_pOwner)
        m_pOwner->PostMessage(WM_TRANSFER_END, static_cast<platform::WPARAM>(GetError()), 0);
    m_bStop.store(true);
    m_bRunning.store(false);
}

void CBackupFileWriter::OpenSegment(const RecordHeader& h)
{
    m_seg = Segment{};
    m_seg.open = true;
    m_seg.key = h.Word(RecordHeader::kSegmentKey);
    m_seg.start = h.Word(RecordHeader::kTime);
    m_seg.first = m_seg.last = h.bytes[RecordHeader::kKind];
    m_seg.firstIndexEntry = static_cast<std::uint32_t>(m_nNextIndexEntry);
}

bool CBackupFileWriter::RollOver(const RecordHeader& last)
{
    m_nSetBytes = 0;
    m_nSetTime = Now();
    if (!MakeFileClose(last)) {
        Fail(BACKUP_WRITE_FAILED);
        return false;
    }
    if (!MakeFileOpen()) {
        Fail(BACKUP_CREATE_FAILED);
        return false;
    }
    m_seg = Segment{};
    m_nLastIndexTime = 0;
    return true;
}

bool CBackupFileWriter::WriteRecord(MediaRecord& record)
{
    // The frame size comes from the descriptor, but never reaches past the record.
    std::uint64_t n = RECORD_HEADER_SIZE + FRAME_HEADER_SIZE + std::uint64_t(record.info.nVideoBytes)
                      + record.info.nAudioBytes;
    n = std::min<std::uint64_t>(n, record.data.size());
    RecordHeader h{};
    std::memcpy(h.bytes, record.data.data(), std::min<std::size_t>(record.data.size(), RECORD_HEADER_SIZE));
    const std::uint8_t* frame = record.data.data() + std::min<std::size_t>(record.data.size(), RECORD_HEADER_SIZE);
    const std::size_t frameBytes = n > RECORD_HEADER_SIZE ? static_cast<std::size_t>(n - RECORD_HEADER_SIZE) : 0;
    const std::uint64_t counted = RECORD_HEADER_SIZE + frameBytes;

    m_nBytesReceived += counted;
    m_nSetBytes += counted;
    if (m_pOwner)
        m_pOwner->PostMessage(WM_TRANSFER_PROGRESS, static_cast<platform::WPARAM>(m_nBytesReceived / 1024), 0);

    const std::uint32_t key = h.Word(RecordHeader::kSegmentKey);
    if (!m_seg.open || static_cast<std::int64_t>(key) != m_seg.key) {
        if (!m_seg.open) {
            OpenSegment(h);
        } else if (m_nSegments >= kMaxSegments - 1) {
            // The segment table is full once the current segment is entered:
            // close this set early and begin the new segment in the next one.
            if (!RollOver(m_previous))
                return false;
            OpenSegment(h);
            m_bIndexRequest = true;
        } else {
            if (!WriteSegmentEntry(m_previous)) {
                Fail(BACKUP_WRITE_FAILED);
                return false;
            }
            OpenSegment(h);
            m_bIndexRequest = true;
        }
    }

    const std::uint8_t channel = record.info.nChannel;
    if (record.info.nVideoBytes > 0) {
        const std::uint8_t kind = h.bytes[RecordHeader::kKind];
        if (channel < 32)
            m_seg.mask |= 1u << channel;
        if (kind != m_seg.first) {
            m_seg.last = kind;
            if (channel < 32)
                m_seg.differ |= 1u << channel;
        }
        if (channel < 16)
            m_seg.sums[channel] += frameBytes;
    }

    if (!WriteFrame(h, frame, frameBytes)) {
        Fail(BACKUP_WRITE_FAILED);
        return false;
    }
    m_previous = h;
    m_bFrameInSet = true;

    const std::uint32_t t = h.Word(RecordHeader::kTime);
    if (t != m_nLastIndexTime || m_bIndexRequest) {
        m_nLastIndexTime = t;
        std::uint8_t entry[kIndexEntrySize] = {};
        PutLe32(entry, static_cast<std::uint32_t>(m_nLastRecordOffset));
        if (!m_idx.Write(entry, sizeof entry)) {
            Fail(BACKUP_WRITE_FAILED);
            return false;
        }
        m_bIndexRequest = false;
        m_nNextIndexEntry = m_idx.pos;
    }

    if (m_nSetBytes > m_options.setSizeLimit) {
        if (!RollOver(h))
            return false;
    }
    return true;
}

bool CBackupFileWriter::WriteFrame(RecordHeader& header, const std::uint8_t* frame, std::size_t frameBytes)
{
    m_nLastRecordOffset = m_vih.pos;
    header.SetWord(RecordHeader::kPrevRecord, static_cast<std::uint32_t>(m_nBackLink));
    header.SetWord(RecordHeader::kVidOffset, static_cast<std::uint32_t>(m_vid.pos));
    if (!m_vih.Write(header.bytes, RECORD_HEADER_SIZE))
        return false;
    if (frameBytes > 0 && !m_vid.Write(frame, frameBytes))
        return false;
    m_nBackLink = m_nLastRecordOffset;
    return true;
}

bool CBackupFileWriter::WriteSegmentEntry(const RecordHeader& last)
{
    if (m_nSegments >= kMaxSegments)
        return true; // never into the index entries
    std::uint8_t e[kSegmentEntrySize] = {};
    PutSignature(e);
    PutLe32(e + 16, kSegmentTag);
    const std::uint32_t end = last.Word(RecordHeader::kTime);
    PutLe32(e + 24, m_seg.start);
    PutLe32(e + 28, end);
    PutLe32(e + 32, m_seg.firstIndexEntry);
    PutLe32(e + 36, m_seg.mask);
    PutLe32(e + 40, 1);
    PutLe32(e + 44, m_seg.mask);
    e[48] = last.bytes[RecordHeader::kByte48];
    e[49] = last.bytes[RecordHeader::kByte49];
    e[51] = last.bytes[RecordHeader::kCheckKind];
    if (m_seg.first != 0) {
        e[50] = m_seg.first;
        PutLe16(e + 54, static_cast<std::uint16_t>(m_seg.differ));
        e[60] = m_seg.last;
    } else {
        e[50] = m_seg.last;
        PutLe16(e + 54, static_cast<std::uint16_t>(m_seg.mask & ~m_seg.differ));
        e[60] = 0;
    }
    for (int c = 0; c < 16; ++c)
        PutLe32(e + 80 + 4 * c, static_cast<std::uint32_t>(m_seg.sums[c]));
    if (!m_idx.WriteAt(kSegmentTableOffset + kSegmentEntrySize * static_cast<std::size_t>(m_nSegments), e, sizeof e))
        return false;
    m_segmentTimes.emplace_back(m_seg.start, end);
    ++m_nSegments;
    return true;
}

bool CBackupFileWriter::MakeFileOpen()
{
    std::error_code ec;
    std::filesystem::create_directories(m_folder, ec);

    std::string stem;
    if (!m_baseName.empty()) {
        if (m_nSetNumber == 0) {
            stem = m_baseName;
        } else {
            char num[16];
            std::snprintf(num, sizeof num, "_%03d", m_nSetNumber);
            stem = m_baseName + num;
        }
        ++m_nSetNumber;
    } else {
        // Named by the time; two sets opened in the same second must not share a name.
        std::uint32_t t = Now();
        char hex[16];
        do {
            std::snprintf(hex, sizeof hex, "%x", t++);
        } while (m_usedStems.count(hex) != 0);
        stem = hex;
    }
    m_usedStems.insert(stem);

    const std::string base = m_folder + stem;
    File* files[3] = {&m_idx, &m_vih, &m_vid};
    const char* ext[3] = {".idx", ".vih", ".vid"};
    for (int i = 0; i < 3; ++i) {
        files[i]->Close();
        const std::string path = base + ext[i];
        files[i]->fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        files[i]->pos = 0;
        if (files[i]->fd < 0)
            return false;
    }

    const auto head = HeadBlock(kOpenTag, m_nSetTime, 0);
    std::vector<std::uint8_t> zeros(kSummarySize + kMaxSegments * kSegmentEntrySize, 0);
    if (!m_idx.Write(head.data(), head.size()) || !m_idx.Write(zeros.data(), zeros.size())
        || !m_vih.Write(head.data(), head.size()) || !m_vid.Write(head.data(), head.size())) {
        Fail(BACKUP_WRITE_FAILED);
        return false;
    }
    m_nNextIndexEntry = m_idx.pos; // 262,336
    m_nBackLink = 64;
    m_nLastRecordOffset = 0;
    m_nSegments = 0;
    m_segmentTimes.clear();
    m_bFrameInSet = false;
    m_bIndexRequest = false;
    return true;
}

bool CBackupFileWriter::MakeFileClose(const RecordHeader& last)
{
    bool ok = WriteSegmentEntry(last);
    const auto tail = HeadBlock(kCloseTag, 0, static_cast<std::uint32_t>(m_nLastRecordOffset));
    ok = ok && m_vih.Write(tail.data(), tail.size()) && m_vid.Write(tail.data(), tail.size());

    std::uint32_t earliest = 0, latest = 0;
    for (const auto& [start, end] : m_segmentTimes) {
        if (earliest == 0 || start < earliest)
            earliest = start;
        latest = std::max(latest, end);
    }
    std::uint8_t summary[kSummarySize] = {};
    PutSignature(summary);
    PutLe32(summary + 16, kSummaryTag);
    PutLe32(summary + 24, earliest);
    PutLe32(summary + 28, latest);
    PutLe32(summary + 32, static_cast<std::uint32_t>(m_nSegments));
    ok = ok && m_idx.WriteAt(kSummaryOffset, summary, sizeof summary);
    const auto idxTail = HeadBlock(kCloseTag, m_nSetTime, 0);
    ok = ok && m_idx.Write(idxTail.data(), idxTail.size());

    m_nSegments = 0;
    m_segmentTimes.clear();
    const bool closed = m_idx.Close() & m_vih.Close() & m_vid.Close();
    return ok && closed;
}

void CBackupFileWriter::CloseFilesOnly()
{
    m_idx.Close();
    m_vih.Close();
    m_vid.Close();
}
