#include "video/BackupFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/syscall.h>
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

BackupFileCalls g_systemCalls;

} // namespace

ssize_t BackupFileCalls::Write(int fd, const void* data, std::size_t n) { return ::write(fd, data, n); }

ssize_t BackupFileCalls::WriteAt(int fd, const void* data, std::size_t n, off_t offset)
{
    return ::pwrite(fd, data, n, offset);
}

int BackupFileCalls::Truncate(int fd, off_t length) { return ::ftruncate(fd, length); }

int BackupFileCalls::Close(int fd) { return ::close(fd); }

int BackupFileCalls::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

int BackupFileCalls::Stat(const char* path, struct stat* st) { return ::lstat(path, st); }

int BackupFileCalls::Unlink(const char* path) { return ::unlink(path); }

int BackupFileCalls::RenameNoReplace(const char* from, const char* to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return -1;
    // A file system that cannot be asked not to replace: a second link never
    // takes a name that is there.
    if (::link(from, to) == 0) {
        if (::unlink(from) == 0)
            return 0;
        const int error = errno;
        ::unlink(to);
        errno = error;
        return -1;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return -1;
    // Nor links (a FAT stick): the name is looked at first.
    struct stat st {};
    if (::lstat(to, &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    if (errno != ENOENT)
        return -1;
    return ::rename(from, to);
}

bool CBackupFileWriter::File::Linked() const
{
    struct stat st {};
    // A file that cannot be asked is not taken for gone.
    return fd < 0 || ::fstat(fd, &st) != 0 || st.st_nlink > 0;
}

bool CBackupFileWriter::File::Named() const
{
    if (fd < 0)
        return true;
    if (!Linked())
        return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno != ENOENT && errno != ENOTDIR;
    return st.st_dev == dev && st.st_ino == ino;
}

std::string CBackupFileWriter::File::CurrentPath() const
{
    if (fd < 0 || !Linked())
        return std::string();
    // The kernel follows an open file through renames of it and its folders.
    char link[4096];
    const std::string fdPath = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(fdPath.c_str(), link, sizeof link - 1);
    if (n <= 0)
        return std::string();
    const std::string now(link, std::size_t(n));
    struct stat st {};
    if (::stat(now.c_str(), &st) != 0 || st.st_dev != dev || st.st_ino != ino)
        return std::string();
    return now;
}

bool CBackupFileWriter::File::Write(const void* data, std::size_t n)
{
    if (fd < 0) {
        err = EBADF;
        return false;
    }
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t w = calls->Write(fd, p + done, n - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            err = w < 0 ? errno : ENOSPC; // a write that takes nothing: the device is full
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    pos += n;
    return true;
}

bool CBackupFileWriter::File::WriteAt(std::uint64_t offset, const void* data, std::size_t n)
{
    if (fd < 0) {
        err = EBADF;
        return false;
    }
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t w = calls->WriteAt(fd, p + done, n - done, static_cast<off_t>(offset + done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            err = w < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    return true;
}

bool CBackupFileWriter::File::Rewind()
{
    if (fd < 0)
        return true;
    // Shortening needs no room on the disk, so this works on a full one too.
    if (calls->Truncate(fd, static_cast<off_t>(pos)) != 0 || ::lseek(fd, static_cast<off_t>(pos), SEEK_SET) < 0) {
        err = errno;
        return false;
    }
    return true;
}

bool CBackupFileWriter::File::Close()
{
    if (fd < 0)
        return true;
    const int rc = calls->Close(fd);
    if (rc != 0)
        err = errno;
    fd = -1;
    pos = 0;
    return rc == 0;
}

std::string PartialSetName(const std::string& stem, const std::string& baseName)
{
    static const char kPartial[] = "_partial";
    if (baseName.empty() || stem.compare(0, baseName.size(), baseName) != 0)
        return stem + kPartial;
    return baseName + kPartial + stem.substr(baseName.size());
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

namespace {

const char* const kSetExt[3] = {".idx", ".vih", ".vid"};

// Sets of one backup are numbered on up to this; a walk along a chain stops there.
constexpr int kMaxChainSets = 1000000;

// `location`'s Download folder, with its last '/'.
std::string DownloadFolderOf(const std::string& location)
{
    std::string folder = location;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + "Download/";
}

std::string NumberedStem(const std::string& base, int number)
{
    char num[16];
    std::snprintf(num, sizeof num, "_%03d", number);
    return base + num;
}

// What the Download folder holds of one set, as its files tell.
struct SetLook {
    bool there = false;    // a file is there under one of its three names
    bool readable = false; // its index reads as one (the opening and the closing block)
    std::uint32_t openTime = 0, closeTime = 0;
};

bool ReadWhole(int fd, void* out, std::size_t n, off_t at)
{
    auto* p = static_cast<std::uint8_t*>(out);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, p + done, n - done, at + off_t(done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        done += std::size_t(r);
    }
    return true;
}

// The time (offset 32) of a head block with this tag; false when it is none.
bool HeadBlockTime(const std::uint8_t* b, std::uint32_t tag, std::uint32_t* time)
{
    static const std::uint8_t kSig[16] = {'k', 'e', 'l', 'm', '1', '0', '4', '0'};
    const auto le32 = [b](std::size_t at) {
        return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16
               | std::uint32_t(b[at + 3]) << 24;
    };
    if (std::memcmp(b, kSig, sizeof kSig) != 0 || le32(16) != tag)
        return false;
    *time = le32(32);
    return true;
}

SetLook LookAtSet(const std::string& folder, const std::string& stem, BackupFileCalls& calls)
{
    SetLook look;
    for (const char* ext : kSetExt) {
        struct stat st {};
        look.there = look.there || calls.Stat((folder + stem + ext).c_str(), &st) == 0;
    }
    if (!look.there)
        return look;
    // Never waits on a pipe or a device under the name.
    const int fd = calls.Open((folder + stem + ".idx").c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0)
        return look;
    struct stat st {};
    std::uint8_t open[kHeadBlockSize], close[kHeadBlockSize];
    const std::uint64_t least = kIndexEntriesOffset + kHeadBlockSize;
    look.readable = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && std::uint64_t(st.st_size) >= least
                    && (std::uint64_t(st.st_size) - least) % kIndexEntrySize == 0
                    && ReadWhole(fd, open, sizeof open, 0)
                    && ReadWhole(fd, close, sizeof close, st.st_size - off_t(kHeadBlockSize))
                    && HeadBlockTime(open, kOpenTag, &look.openTime)
                    && HeadBlockTime(close, kCloseTag, &look.closeTime);
    ::close(fd);
    return look;
}

// Files may be removed from `folder` by this process, as its effective
// rights stand (the library's own check asks with the real ones, which lets
// root pass whatever it may do now).
bool MayRemoveIn(const std::string& folder)
{
    const long r = ::syscall(SYS_faccessat2, AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS);
    if (r != 0 && (errno == ENOSYS || errno == EPERM))
        return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    return r == 0;
}

} // namespace

std::vector<std::string> CBackupFileWriter::EarlierBackupSets(const std::string& location,
                                                              const std::string& baseName, BackupFileCalls* calls)
{
    BackupFileCalls& call = calls ? *calls : g_systemCalls;
    const std::string base = SafeBaseName(baseName);
    if (base.empty())
        return {};
    const std::string folder = DownloadFolderOf(location);
    const std::string partial = PartialSetName(base, base);
    std::vector<std::string> sets;
    // The backup of that name, else that backup kept as partial (a backup
    // the operator named so cannot be told from it).
    SetLook look = LookAtSet(folder, base, call);
    sets.push_back(base);
    if (!look.there) {
        look = LookAtSet(folder, partial, call);
        sets.back() = partial;
        if (!look.there)
            return {};
    }
    // Each set that follows opens with the time its predecessor closed
    // with; a rename to partial that failed leaves a set its own name.
    for (int k = 1; k < kMaxChainSets && look.readable && look.closeTime != 0; ++k) {
        const std::uint32_t closed = look.closeTime;
        look = SetLook{};
        for (const std::string& stem : {NumberedStem(base, k), NumberedStem(partial, k)}) {
            const SetLook next = LookAtSet(folder, stem, call);
            if (next.readable && next.openTime == closed) {
                look = next;
                sets.push_back(stem);
                break;
            }
        }
    }
    return sets;
}

bool CBackupFileWriter::NameInUse(const std::string& location, const std::string& baseName, BackupFileCalls* calls)
{
    return !EarlierBackupSets(location, baseName, calls).empty();
}

BackupRemoval CBackupFileWriter::RemoveSets(const std::string& location, const std::string& baseName,
                                            BackupFileCalls* calls)
{
    BackupFileCalls& call = calls ? *calls : g_systemCalls;
    BackupRemoval r;
    const auto fail = [&r](const std::string& path, int error) {
        r.done = false;
        r.failedPath = path;
        r.sysError = error != 0 ? error : EIO;
        return r;
    };
    const std::string folder = DownloadFolderOf(location);
    const std::string folderPath = folder.substr(0, folder.size() - 1);
    std::vector<std::string> files;
    for (const std::string& stem : EarlierBackupSets(location, baseName, &call)) {
        for (const char* ext : kSetExt) {
            const std::string path = folder + stem + ext;
            struct stat st {};
            if (call.Stat(path.c_str(), &st) != 0) {
                if (errno == ENOENT)
                    continue;
                return fail(path, errno);
            }
            // Nothing goes unless all of it can.
            if (S_ISDIR(st.st_mode))
                return fail(path, EISDIR);
            files.push_back(path);
        }
    }
    r.total = files.size();
    if (files.empty())
        return r;
    struct stat dir {};
    if (!MayRemoveIn(folderPath) || ::stat(folderPath.c_str(), &dir) != 0)
        return fail(folderPath, errno);
    // In a folder with the sticky bit only the owner removes a file (of it or of the folder).
    const uid_t self = ::geteuid();
    if ((dir.st_mode & S_ISVTX) != 0 && self != 0 && dir.st_uid != self)
        for (const std::string& path : files) {
            struct stat st {};
            if (call.Stat(path.c_str(), &st) == 0 && st.st_uid != self)
                return fail(path, EPERM);
        }
    for (const std::string& path : files) {
        if (call.Unlink(path.c_str()) != 0 && errno != ENOENT)
            return fail(path, errno);
        ++r.removed;
    }
    return r;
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
    m_folder = DownloadFolderOf(location);
    m_pCalls = m_options.calls ? m_options.calls.get() : &g_systemCalls;
    for (File* f : {&m_idx, &m_vih, &m_vid})
        f->calls = m_pCalls;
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

void CBackupFileWriter::Fail(BackupError error, int sysError)
{
    // The first failure is the one reported; what follows from it is not.
    int expected = BACKUP_OK;
    if (m_nError.compare_exchange_strong(expected, error))
        m_nSysError.store(sysError != 0 ? sysError : EIO);
    m_bDiscard.store(true);
    m_bStop.store(true);
    m_queue.Wake();
}

void CBackupFileWriter::WriterProc()
{
    m_nSetTime = 0;
    m_seg = Segment{};
    m_nLastIndexTime = 0;
    m_nSegments = 0;
    m_nSetBytes = 0;
    File first[3];
    std::string stem;
    if (MakeFolder() && MakeFileOpen(first, &stem))
        UseSet(first, stem);

    while (!m_bStop.load()) {
        // A backlog drains at disk speed: the wait only blocks while nothing is queued.
        int count = WorkQueue::kFixedEntries;
        std::unique_ptr<MediaRecord> record = m_queue.PopWait(kIdleWait, &count);
        m_nLastQueueCount.store(record ? count : WorkQueue::kFixedEntries);
        if (!record)
            continue;
        if (!WriteRecord(*record))
            break;
    }
    Finish();
}

void CBackupFileWriter::Finish()
{
    // The open set is closed even after a failure: what was written before it
    // stays a set a reader can use. Not when it lost its names.
    if (AnyFileOpen() && NamesHeld(true)) {
        m_nSetTime = 0;
        CloseSet();
    }
    if (m_bNamesLost) {
        const std::string where = FolderMovedTo();
        if (where.empty() || !CloseWhereMoved(where))
            DropLostSet();
        // Removing a folder takes its files first: a loss seen between the two
        // is the folder's.
        int files = BACKUP_FILES_REMOVED;
        if (!FolderNamed())
            m_nError.compare_exchange_strong(files, BACKUP_FOLDER_REMOVED);
    }
    CloseFilesOnly();
    m_queue.Clear();
    m_nLastQueueCount.store(WorkQueue::kFixedEntries);

    m_outcome.end = static_cast<StreamEnd>(m_nStreamEnd.load());
    m_outcome.error = GetError();
    m_outcome.sysError = m_outcome.error != BACKUP_OK ? m_nSysError.load() : 0;
    m_outcome.folder = m_folder.size() > 1 && m_folder.back() == '/' ? m_folder.substr(0, m_folder.size() - 1)
                                                                      : m_folder;
    m_outcome.movedTo = m_movedTo;
    m_outcome.frames = m_nFrames;
    m_outcome.lastTime = m_nLastFrameTime;
    m_outcome.bytes = m_nBytesReceived;
    m_outcome.totalKB = m_nTotalKB;
    if (m_outcome.Partial())
        KeepAsPartial();
    else
        m_outcome.sets = m_setStems;
    if (m_options.onEnd)
        m_options.onEnd(m_outcome);
    if (m_pOwner)
        m_pOwner->PostMessage(WM_TRANSFER_END, static_cast<platform::WPARAM>(GetError()), 0);
    m_bStop.store(true);
    m_bRunning.store(false);
}

void CBackupFileWriter::KeepAsPartial()
{
    std::uint64_t frames = 0, bytes = 0;
    std::uint32_t lastTime = 0;
    // The sets lie where the folder went, when they were closed there.
    const std::string folder = m_movedTo.empty() ? m_folder : m_movedTo + '/';
    for (std::size_t i = 0; i < m_setStems.size(); ++i) {
        const std::string& stem = m_setStems[i];
        const SetTally& tally = m_setTallies[i];
        const bool lost = m_bNamesLost && m_movedTo.empty() && i + 1 == m_setStems.size();
        if (lost || tally.frames == 0 || !tally.closed) {
            // A set without a frame holds nothing to keep, and one without its
            // closing blocks no reader could open (what is left of a lost one
            // went already).
            if (!lost) {
                for (const char* ext : kSetExt)
                    ::unlink((folder + stem + ext).c_str());
                m_outcome.unclosed = m_outcome.unclosed || tally.frames > 0;
            }
            continue;
        }
        const std::string partial = PartialSetName(stem, m_baseName);
        const std::string kept = RenameSet(folder, stem, partial) ? partial : stem;
        // A set closed before the folder went, went with it.
        bool whole = true;
        for (const char* ext : kSetExt)
            whole = whole && ::access((folder + kept + ext).c_str(), F_OK) == 0;
        if (!whole)
            continue;
        m_outcome.sets.push_back(kept);
        frames += tally.frames;
        bytes += tally.bytes;
        lastTime = tally.lastTime;
    }
    m_outcome.frames = frames;
    m_outcome.lastTime = lastTime;
    m_outcome.bytes = bytes;
}

bool CBackupFileWriter::RenameSet(const std::string& folder, const std::string& stem, const std::string& to)
{
    // One file renamed alone would split the set in two names.
    for (int i = 0; i < 3; ++i) {
        if (m_pCalls->RenameNoReplace((folder + stem + kSetExt[i]).c_str(), (folder + to + kSetExt[i]).c_str()) == 0)
            continue;
        while (i-- > 0)
            m_pCalls->RenameNoReplace((folder + to + kSetExt[i]).c_str(), (folder + stem + kSetExt[i]).c_str());
        return false;
    }
    return true;
}

bool CBackupFileWriter::FolderNamed() const
{
    struct stat st {};
    if (::stat(m_folder.c_str(), &st) != 0)
        return errno != ENOENT && errno != ENOTDIR;
    return st.st_dev == m_folderDev && st.st_ino == m_folderIno;
}

bool CBackupFileWriter::NamesHeld(bool paths)
{
    if (m_bNamesLost)
        return false;
    if (!AnyFileOpen())
        return true;
    const bool folder = FolderNamed();
    bool files = true;
    for (const File* f : {&m_idx, &m_vih, &m_vid})
        files = files && (paths ? f->Named() : f->Linked());
    if (folder && files)
        return true;
    m_bNamesLost = true;
    m_outcome.lostSet = m_setStems.empty() ? std::string() : m_setStems.back();
    Fail(folder ? BACKUP_FILES_REMOVED : BACKUP_FOLDER_REMOVED, ENOENT);
    return false;
}

void CBackupFileWriter::DropLostSet()
{
    // No part of the set is of use without the rest: left unclosed it would
    // only look like a damaged recording. What still carries its own name
    // goes, where it lies or wherever its folder went; a file given another
    // name is someone's own now and stays.
    for (const File* f : {&m_idx, &m_vih, &m_vid}) {
        const std::string now = f->CurrentPath();
        const std::string ownName = f->path.substr(f->path.rfind('/') + 1);
        const std::size_t slash = now.rfind('/');
        if (slash != std::string::npos && now.compare(slash + 1, std::string::npos, ownName) == 0)
            ::unlink(now.c_str());
        else if (f->fd >= 0 && f->Named())
            ::unlink(f->path.c_str());
    }
}

std::string CBackupFileWriter::FolderMovedTo() const
{
    std::string where;
    for (const File* f : {&m_idx, &m_vih, &m_vid}) {
        const std::string now = f->CurrentPath();
        const std::size_t slash = now.rfind('/');
        const std::size_t ownSlash = f->path.rfind('/');
        if (slash == std::string::npos || ownSlash == std::string::npos
            || now.compare(slash, std::string::npos, f->path, ownSlash, std::string::npos) != 0)
            return std::string(); // gone, or renamed itself: the set is whole nowhere
        const std::string dir = now.substr(0, slash);
        if (!where.empty() && dir != where)
            return std::string();
        where = dir;
    }
    if (where.empty() || where + '/' == m_folder)
        return std::string();
    return where;
}

bool CBackupFileWriter::CloseWhereMoved(const std::string& where)
{
    std::string paths[3];
    const File* files[3] = {&m_idx, &m_vih, &m_vid};
    for (int i = 0; i < 3; ++i)
        paths[i] = where + files[i]->path.substr(files[i]->path.rfind('/'));
    // Written through the open files, wherever their names went.
    m_nSetTime = 0;
    if (!CloseSet()) {
        // An unclosed set there would only look like a damaged recording.
        for (const std::string& path : paths)
            ::unlink(path.c_str());
        return false;
    }
    m_movedTo = where;
    return true;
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

bool CBackupFileWriter::RollOver()
{
    // A set that lost its names is not closed, and no new one is begun (that
    // would make the folder anew).
    if (!NamesHeld(true))
        return false;
    m_nSetBytes = 0;
    m_nSetTime = Now();
    // The next set is begun before this one closes: when it cannot be (its
    // name taken, no room), this one closes as the backup's last.
    File next[3];
    std::string stem;
    if (!MakeFileOpen(next, &stem)) {
        m_nSetTime = 0;
        CloseSet();
        return false;
    }
    // A set that closed only with frames taken back ends the backup: a next
    // set would not follow on from it.
    if (!CloseSet() || GetError() != BACKUP_OK) {
        DiscardSet(next);
        return false;
    }
    UseSet(next, stem);
    m_seg = Segment{};
    m_nLastIndexTime = 0;
    return true;
}

bool CBackupFileWriter::WriteRecord(MediaRecord& record)
{
    if (m_setTallies.empty() || !NamesHeld(false))
        return false;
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
    const bool newKey = !m_seg.open || static_cast<std::int64_t>(key) != m_seg.key;
    // The segment table is full once the current segment is entered: close
    // this set early and begin the new segment in the next one.
    if (newKey && m_seg.open && m_nSegments >= kMaxSegments - 1 && !RollOver())
        return false;

    // A failure takes the frame back out whole and the set stays as it was
    // after the frame before.
    const FrameMark mark = Mark();
    const auto undo = [&](BackupError error, const File& failed) {
        FailOn(error, failed);
        Restore(mark);
        return false;
    };

    if (newKey) {
        if (m_seg.open) {
            if (!WriteSegmentEntry(m_previous))
                return undo(BACKUP_WRITE_FAILED, m_idx);
            m_bIndexRequest = true;
        }
        OpenSegment(h);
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

    if (const File* failed = WriteFrame(h, frame, frameBytes))
        return undo(BACKUP_WRITE_FAILED, *failed);

    const std::uint32_t t = h.Word(RecordHeader::kTime);
    if (t != m_nLastIndexTime || m_bIndexRequest) {
        m_nLastIndexTime = t;
        std::uint8_t entry[kIndexEntrySize] = {};
        PutLe32(entry, static_cast<std::uint32_t>(m_nLastRecordOffset));
        if (!m_idx.Write(entry, sizeof entry))
            return undo(BACKUP_WRITE_FAILED, m_idx);
        m_bIndexRequest = false;
        m_nNextIndexEntry = m_idx.pos;
    }
    m_previous = h;
    m_bFrameInSet = true;
    ++m_nFrames;
    SetTally& tally = m_setTallies.back();
    ++tally.frames;
    tally.bytes += counted;
    tally.lastTime = t;
    m_nLastFrameTime = t;
    m_marks.push_back(mark);
    if (m_marks.size() > kMaxTakenBack)
        m_marks.pop_front();

    if (m_nSetBytes > m_options.setSizeLimit) {
        if (!RollOver())
            return false;
    }
    return true;
}

const CBackupFileWriter::File* CBackupFileWriter::WriteFrame(RecordHeader& header, const std::uint8_t* frame,
                                                             std::size_t frameBytes)
{
    const std::uint64_t recordOffset = m_vih.pos;
    header.SetWord(RecordHeader::kPrevRecord, static_cast<std::uint32_t>(m_nBackLink));
    header.SetWord(RecordHeader::kVidOffset, static_cast<std::uint32_t>(m_vid.pos));
    if (!m_vih.Write(header.bytes, RECORD_HEADER_SIZE))
        return &m_vih;
    if (frameBytes > 0 && !m_vid.Write(frame, frameBytes))
        return &m_vid;
    m_nLastRecordOffset = recordOffset;
    m_nBackLink = recordOffset;
    return nullptr;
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
    m_nSegmentSlots = std::max(m_nSegmentSlots, m_nSegments);
    return true;
}

bool CBackupFileWriter::MakeFolder()
{
    std::error_code ec;
    std::filesystem::create_directories(m_folder, ec);
    if (ec == std::errc::file_exists)
        ec = std::make_error_code(std::errc::not_a_directory); // a file stands where the folder goes
    if (ec) {
        Fail(BACKUP_CREATE_FAILED, ec.value());
        return false;
    }
    struct stat folder {};
    if (::stat(m_folder.c_str(), &folder) != 0) {
        Fail(BACKUP_CREATE_FAILED, errno);
        return false;
    }
    m_folderDev = folder.st_dev;
    m_folderIno = folder.st_ino;
    return true;
}

CBackupFileWriter::Created CBackupFileWriter::CreateSetFiles(const std::string& stem, File (&files)[3],
                                                             std::string* failed, int* sysError)
{
    for (int i = 0; i < 3; ++i) {
        File& f = files[i];
        f = File{};
        f.calls = m_pCalls;
        f.path = m_folder + stem + kSetExt[i];
        // Never over a file that is there: the Download folder holds the
        // operator's own files and other backups.
        f.fd = m_pCalls->Open(f.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        struct stat st {};
        if (f.fd < 0 || ::fstat(f.fd, &st) != 0) {
            *failed = f.path;
            *sysError = errno;
            if (f.fd >= 0)
                ++i; // made, so it goes too
            while (i-- > 0)
                DiscardFile(files[i]);
            return *sysError == EEXIST ? Created::Taken : Created::Failed;
        }
        f.dev = st.st_dev;
        f.ino = st.st_ino;
    }
    return Created::Yes;
}

void CBackupFileWriter::DiscardFile(File& f)
{
    if (f.fd < 0)
        return;
    // Removed only while the name is still this file's.
    if (f.Named())
        m_pCalls->Unlink(f.path.c_str());
    ::close(f.fd);
    f.fd = -1;
}

void CBackupFileWriter::DiscardSet(File (&files)[3])
{
    for (File& f : files)
        DiscardFile(f);
}

bool CBackupFileWriter::MakeFileOpen(File (&files)[3], std::string* stem)
{
    std::string failed;
    int error = 0;
    Created made = Created::Failed;
    if (!m_baseName.empty()) {
        *stem = m_nSetNumber == 0 ? m_baseName : NumberedStem(m_baseName, m_nSetNumber);
        ++m_nSetNumber;
        made = CreateSetFiles(*stem, files, &failed, &error);
    } else {
        // Named by the time. Two sets of this backup opened in the same
        // second must not share a name, nor one take another backup's: the
        // next free second's name is taken.
        constexpr int kTries = 1000;
        std::uint32_t t = Now();
        for (int tries = 0; tries < kTries; ++tries, ++t) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%x", t);
            *stem = hex;
            if (m_usedStems.count(*stem) != 0)
                continue;
            made = CreateSetFiles(*stem, files, &failed, &error);
            if (made != Created::Taken)
                break;
        }
    }
    if (made != Created::Yes) {
        if (made == Created::Taken)
            m_outcome.inTheWay = failed;
        Fail(made == Created::Taken ? BACKUP_NAME_TAKEN : BACKUP_CREATE_FAILED, error);
        return false;
    }
    m_usedStems.insert(*stem);

    const auto head = HeadBlock(kOpenTag, m_nSetTime, 0);
    std::vector<std::uint8_t> zeros(kSummarySize + kMaxSegments * kSegmentEntrySize, 0);
    for (File& f : files) {
        if (!f.Write(head.data(), head.size()) || (&f == &files[0] && !f.Write(zeros.data(), zeros.size()))) {
            FailOn(BACKUP_WRITE_FAILED, f);
            DiscardSet(files);
            return false;
        }
    }
    return true;
}

void CBackupFileWriter::UseSet(File (&files)[3], const std::string& stem)
{
    m_idx = files[0];
    m_vih = files[1];
    m_vid = files[2];
    m_setStems.push_back(stem);
    m_setTallies.push_back({});
    m_bFrameInSet = false;
    m_marks.clear();
    m_nNextIndexEntry = m_idx.pos; // 262,336
    m_nBackLink = 64;
    m_nLastRecordOffset = 0;
    m_nSegments = 0;
    m_nSegmentSlots = 0;
    m_segmentTimes.clear();
    m_bIndexRequest = false;
}

bool CBackupFileWriter::MakeFileClose(const RecordHeader& last)
{
    const File* failed = nullptr;
    // A failed write may have left part of itself behind, which would stand
    // before the closing block: each file is cut back to its last whole write.
    for (File* f : {&m_idx, &m_vih, &m_vid})
        if (!failed && !f->Rewind())
            failed = f;
    if (!failed && !WriteSegmentEntry(last))
        failed = &m_idx;
    // Entries of segments taken back (their frames were): the set must read
    // as one written whole, every entry past the count zero.
    if (!failed && m_nSegmentSlots > m_nSegments) {
        const std::vector<std::uint8_t> zeros(kSegmentEntrySize * std::size_t(m_nSegmentSlots - m_nSegments), 0);
        const std::size_t from = kSegmentTableOffset + kSegmentEntrySize * std::size_t(m_nSegments);
        if (m_idx.WriteAt(from, zeros.data(), zeros.size()))
            m_nSegmentSlots = m_nSegments;
        else
            failed = &m_idx;
    }
    const auto tail = HeadBlock(kCloseTag, 0, static_cast<std::uint32_t>(m_nLastRecordOffset));
    if (!failed && !m_vih.Write(tail.data(), tail.size()))
        failed = &m_vih;
    if (!failed && !m_vid.Write(tail.data(), tail.size()))
        failed = &m_vid;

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
    const auto idxTail = HeadBlock(kCloseTag, m_nSetTime, 0);
    if (!failed && !(m_idx.WriteAt(kSummaryOffset, summary, sizeof summary) && m_idx.Write(idxTail.data(), idxTail.size())))
        failed = &m_idx;
    if (failed) {
        // The files stay open: the caller may take frames back and try again.
        FailOn(BACKUP_WRITE_FAILED, *failed);
        return false;
    }

    m_nSegments = 0;
    m_segmentTimes.clear();
    // Close reports what a delayed write could not store (a full network disk, say).
    for (File* f : {&m_idx, &m_vih, &m_vid}) {
        if (!f->Close() && !failed) {
            failed = f;
            FailOn(BACKUP_CLOSE_FAILED, *f);
        }
    }
    return failed == nullptr;
}

bool CBackupFileWriter::CloseSet()
{
    for (;;) {
        if (MakeFileClose(m_bFrameInSet ? m_previous : RecordHeader{})) {
            m_setTallies.back().closed = true;
            return true;
        }
        // A file that would not close may have lost what it held; a set taken
        // back to no frame holds nothing worth keeping.
        if (!AnyFileOpen() || m_marks.empty() || m_marks.back().tally.frames == 0)
            break;
        // Another program may take the room a shortening frees before the
        // closing blocks get it: each try frees the room of one frame more.
        m_nSetTime = 0; // the backup ends with this set
        Restore(m_marks.back());
        m_marks.pop_back();
    }
    CloseFilesOnly();
    return false;
}

CBackupFileWriter::FrameMark CBackupFileWriter::Mark() const
{
    return {m_idx.pos,         m_vih.pos,     m_vid.pos,           m_nBackLink,   m_nLastRecordOffset,
            m_nNextIndexEntry, m_seg,         m_nSegments,         m_segmentTimes.size(),
            m_bIndexRequest,   m_bFrameInSet, m_nLastIndexTime,    m_nLastFrameTime,
            m_nFrames,         m_setTallies.back(), m_previous};
}

void CBackupFileWriter::Restore(const FrameMark& mark)
{
    m_idx.pos = mark.idx;
    m_vih.pos = mark.vih;
    m_vid.pos = mark.vid;
    // What cannot be cut back here is cut back before the closing blocks are
    // written, or the close fails.
    m_idx.Rewind();
    m_vih.Rewind();
    m_vid.Rewind();
    // Entries of segments this takes back stay written until the close
    // clears them (m_nSegmentSlots).
    m_nBackLink = mark.backLink;
    m_nLastRecordOffset = mark.lastRecord;
    m_nNextIndexEntry = mark.nextIndexEntry;
    m_seg = mark.seg;
    m_nSegments = mark.segments;
    m_segmentTimes.resize(mark.times);
    m_bIndexRequest = mark.indexRequest;
    m_bFrameInSet = mark.frameInSet;
    m_nLastIndexTime = mark.lastIndexTime;
    m_nLastFrameTime = mark.lastFrameTime;
    m_nFrames = mark.frames;
    m_setTallies.back() = mark.tally;
    m_previous = mark.previous;
}

void CBackupFileWriter::CloseFilesOnly()
{
    m_idx.Close();
    m_vih.Close();
    m_vid.Close();
}
