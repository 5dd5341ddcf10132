/*
 * Keeps an event log as a ring of fixed-size little-endian records after a small header that holds
 * the next slot and a wrapped flag. AppendEventLog builds the path under the location's Log
 * folder, makes the folder, takes the process mutex and then an exclusive flock, and reads the
 * header. It then writes the record into slot next, advances or wraps next, and rewrites the
 * header. The encode and decode functions fix the byte offsets that the record and header use in
 * the file.
 */
#include "media/EventLog.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The six 32-bit fields take the first 24 bytes, and the address and user text fill the rest
// exactly, so the offsets used in the encode and decode functions end at the record size.
static_assert(sizeof(EventLogRecord::address) + sizeof(EventLogRecord::user) + 24 == kEventLogRecordSize);

void Put32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

std::uint32_t Get32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// Copies at most size bytes and adds no terminator, so a text of size or more characters fills the
// field with no NUL. A null text leaves the field as it was.
void CopyText(char* field, std::size_t size, const char* text)
{
    if (!text) return;
    const std::size_t n = strnlen(text, size);
    std::memcpy(field, text, n);
}

// Reaching end of file stops the loop without an error, so a short file returns true with got
// below size. Only a failure other than EINTR returns false.
bool ReadAll(int fd, void* buf, std::size_t size, off_t offset, std::size_t& got)
{
    got = 0;
    auto* p = static_cast<std::uint8_t*>(buf);
    while (got < size) {
        const ssize_t n = pread(fd, p + got, size - got, offset + static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// Repeats pwrite until every byte is written, which covers partial writes and retries calls cut
// short by EINTR.
bool WriteAll(int fd, const void* buf, std::size_t size, off_t offset)
{
    const auto* p = static_cast<const std::uint8_t*>(buf);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd, p + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// One append at a time inside the process; the file lock (flock) keeps a second
// instance of the program out as well.
std::mutex g_appendLock;

} // namespace

void EncodeEventLogHeader(const EventLogHeader& h, std::uint8_t out[kEventLogHeaderSize])
{
    Put32(out, h.wrapped);
    Put32(out + 4, h.next);
}

EventLogHeader DecodeEventLogHeader(const std::uint8_t in[kEventLogHeaderSize])
{
    EventLogHeader h;
    h.wrapped = Get32(in);
    h.next = Get32(in + 4);
    return h;
}

void EncodeEventLogRecord(const EventLogRecord& r, std::uint8_t out[kEventLogRecordSize])
{
    // Every byte not set below goes to the file as zero.
    std::memset(out, 0, kEventLogRecordSize);
    Put32(out, r.index);
    Put32(out + 4, r.size);
    Put32(out + 8, r.category);
    Put32(out + 12, r.code);
    Put32(out + 16, r.time);
    Put32(out + 20, r.reserved);
    std::memcpy(out + 24, r.address, sizeof r.address);
    std::memcpy(out + 152, r.user, sizeof r.user);
}

EventLogRecord DecodeEventLogRecord(const std::uint8_t in[kEventLogRecordSize])
{
    EventLogRecord r;
    r.index = Get32(in);
    r.size = Get32(in + 4);
    r.category = Get32(in + 8);
    r.code = Get32(in + 12);
    r.time = Get32(in + 16);
    r.reserved = Get32(in + 20);
    std::memcpy(r.address, in + 24, sizeof r.address);
    std::memcpy(r.user, in + 152, sizeof r.user);
    return r;
}

EventLogRecord MakeEventLogRecord(std::uint32_t category, std::uint32_t code, const char* user,
                                  const char* address, std::uint32_t time)
{
    EventLogRecord r;
    r.category = category;
    r.code = code;
    r.time = time;
    CopyText(r.user, sizeof r.user, user);
    CopyText(r.address, sizeof r.address, address);
    return r;
}

std::string EventLogPath(const std::string& location)
{
    std::string base = location;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // Trailing slashes are trimmed, so "/data//" gives "/data/Log/" followed by the file name,
    // while a lone "/" is kept.
    return base + "/Log/" + kEventLogFileName;
}

bool AppendEventLog(const std::string& location, std::uint32_t category, std::uint32_t code,
                    const char* user, const char* address, std::uint32_t time, int* sysError)
{
    // The reason is taken where the call fails, before closing the file can change it.
    auto fail = [sysError](int error) {
        if (sysError)
            *sysError = error != 0 ? error : EIO;
        return false;
    };
    const std::string path = EventLogPath(location);
    std::error_code ec;
    // A failure here is not reported on its own; ec only supplies the reason when the open below
    // fails.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);

    // The mutex is taken before the flock, so threads of this process queue on the mutex before
    // the file lock is requested.
    std::lock_guard lock(g_appendLock);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail(ec ? ec.value() : errno); // a folder that could not be made says why
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            const int error = errno;
            ::close(fd);
            return fail(error);
        }
    }

    std::uint8_t head[kEventLogHeaderSize] = {};
    std::size_t got = 0;
    EventLogHeader header; // a new or short file starts a new ring
    if (ReadAll(fd, head, sizeof head, 0, got) && got == sizeof head) header = DecodeEventLogHeader(head);
    if (header.next >= kEventLogRecordCount) header = EventLogHeader{}; // damaged: start again

    EventLogRecord record = MakeEventLogRecord(category, code, user, address, time);
    record.index = header.next;
    std::uint8_t bytes[kEventLogRecordSize];
    EncodeEventLogRecord(record, bytes);

    // Slot 3, for example, starts at the header size plus three record sizes.
    const off_t offset = static_cast<off_t>(kEventLogHeaderSize + kEventLogRecordSize * header.next);
    bool ok = WriteAll(fd, bytes, sizeof bytes, offset);
    if (ok) {
        // After the last slot, next returns to 0 and wrapped is set, so later appends overwrite
        // the oldest records.
        if (header.next == kEventLogRecordCount - 1) {
            header.next = 0;
            header.wrapped = 1;
        } else {
            ++header.next;
        }
        EncodeEventLogHeader(header, head);
        ok = WriteAll(fd, head, sizeof head, 0);
    }
    // errno is saved before flock and close can change it.
    const int error = ok ? 0 : errno;
    flock(fd, LOCK_UN);
    ::close(fd);
    return ok || fail(error);
}
