#include "tools/ConnectHistory.h"

#include "net/NetSocket.h"
#include "platform/SettingsStore.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t OFF_ADDRESS = 0;
constexpr std::size_t OFF_PORT = 260;
constexpr std::size_t OFF_ID = 264;
constexpr std::size_t OFF_PASSWORD = 280;
constexpr std::size_t OFF_DESCRIPTION = 296;
constexpr std::size_t OFF_LAST_USE = 556;

constexpr std::size_t OFF100_PORT = 260;
constexpr std::size_t OFF100_LAST_USE = 264;
constexpr std::size_t OFF100_DESCRIPTION = 272;

// A history file is at most 2000 records long when we wrote it; a file far
// beyond that is not ours, and reading it whole must stay bounded.
constexpr off_t MAX_HISTORY_FILE_BYTES = 64 * 1024 * 1024;

std::uint32_t GetLe32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

void PutLe32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

// Copies a zero-padded field of `size` bytes into `out` (size + 1 bytes),
// always terminated, whatever the field holds.
void ReadField(const std::uint8_t* in, std::size_t size, char* out)
{
    std::memcpy(out, in, size);
    out[size] = '\0';
}

void WriteField(std::uint8_t* out, std::size_t size, const char* text)
{
    std::memset(out, 0, size);
    std::memcpy(out, text, strnlen(text, size));
}

void SetText(char* field, std::size_t size, const std::string& text)
{
    std::memset(field, 0, size + 1);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

// An open file descriptor held exclusively for the time of one operation, as
// the history is never shared between two writers.
class LockedFile {
public:
    LockedFile(const std::filesystem::path& path, int flags)
    {
        m_fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(m_fd);
            m_fd = -1;
            errno = EWOULDBLOCK;
        }
    }
    ~LockedFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;
    int fd() const { return m_fd; }
    bool ok() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Reads (::pread) or writes (::pwrite) `size` bytes at `offset` in as many
// calls as the system takes. False on an error or an early end of the file.
template <typename Byte, typename Call>
bool TransferAt(Call call, int fd, Byte* data, std::size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t n = call(fd, data, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
        offset += n;
    }
    return true;
}

bool FileSize(int fd, off_t& size)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    size = st.st_size;
    return true;
}

// Reads the records of a file made of an 8-byte header and records of
// `recordSize` bytes: the header is skipped, and a short record at the end (a
// write that was cut off) is left out, so the whole records before it still
// count. `bytes` receives the whole records only. False when it cannot be read.
bool ReadWholeRecords(int fd, std::size_t recordSize, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    off_t size = 0;
    if (!FileSize(fd, size))
        return false;
    // Read at most the bound; records beyond it are left out like a torn one.
    const off_t end = std::min<off_t>(size, MAX_HISTORY_FILE_BYTES);
    const std::size_t body = end > off_t(CONNECT_HISTORY_HEADER_SIZE)
                                 ? std::size_t(end) - CONNECT_HISTORY_HEADER_SIZE
                                 : 0;
    bytes.resize(body - body % recordSize);
    return bytes.empty() || TransferAt(::pread, fd, bytes.data(), bytes.size(), off_t(CONNECT_HISTORY_HEADER_SIZE));
}

std::vector<std::uint8_t> HistoryBytes(const std::vector<ConnectInfoRecord>& entries)
{
    std::vector<std::uint8_t> bytes(CONNECT_HISTORY_HEADER_SIZE + entries.size() * CONNECT_INFO_RECORD_SIZE);
    PutLe32(bytes.data(), CONNECT_HISTORY_MARK);
    PutLe32(bytes.data() + 4, CONNECT_HISTORY_VERSION);
    std::uint8_t* out = bytes.data() + CONNECT_HISTORY_HEADER_SIZE;
    for (const ConnectInfoRecord& entry : entries) {
        EncodeConnectInfoRecord(entry, out);
        out += CONNECT_INFO_RECORD_SIZE;
    }
    return bytes;
}

} // namespace

void ConnectInfoRecord::SetAddress(const std::string& text) { SetText(szAddress, ADDRESS_FIELD, text); }
void ConnectInfoRecord::SetID(const std::string& text) { SetText(szID, ID_FIELD, text); }
void ConnectInfoRecord::SetDescription(const std::string& text) { SetText(szDescription, DESCRIPTION_FIELD, text); }

void EncodeConnectInfoRecord(const ConnectInfoRecord& record, std::uint8_t* out)
{
    std::memset(out, 0, CONNECT_INFO_RECORD_SIZE);
    WriteField(out + OFF_ADDRESS, ConnectInfoRecord::ADDRESS_FIELD, record.szAddress);
    PutLe32(out + OFF_PORT, record.nPort);
    WriteField(out + OFF_ID, ConnectInfoRecord::ID_FIELD, record.szID);
    // out + OFF_PASSWORD stays zero: the history never holds a password.
    static_assert(OFF_PASSWORD + ConnectInfoRecord::PASSWORD_FIELD == OFF_DESCRIPTION);
    WriteField(out + OFF_DESCRIPTION, ConnectInfoRecord::DESCRIPTION_FIELD, record.szDescription);
    PutLe32(out + OFF_LAST_USE, record.nLastUse);
}

ConnectInfoRecord DecodeConnectInfoRecord(const std::uint8_t* in)
{
    ConnectInfoRecord record;
    ReadField(in + OFF_ADDRESS, ConnectInfoRecord::ADDRESS_FIELD, record.szAddress);
    record.nPort = GetLe32(in + OFF_PORT);
    ReadField(in + OFF_ID, ConnectInfoRecord::ID_FIELD, record.szID);
    // The password slot of a file from elsewhere is not taken over.
    ReadField(in + OFF_DESCRIPTION, ConnectInfoRecord::DESCRIPTION_FIELD, record.szDescription);
    record.nLastUse = GetLe32(in + OFF_LAST_USE);
    return record;
}

ConnectInfoRecord DecodeConnectInfoRecord100(const std::uint8_t* in)
{
    ConnectInfoRecord record;
    ReadField(in, ConnectInfoRecord::ADDRESS_FIELD, record.szAddress);
    record.nPort = GetLe32(in + OFF100_PORT);
    record.nLastUse = GetLe32(in + OFF100_LAST_USE);
    ReadField(in + OFF100_DESCRIPTION, ConnectInfoRecord::DESCRIPTION_FIELD, record.szDescription);
    return record;
}

std::string LowerAscii(const std::string& text)
{
    std::string out = text;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return out;
}

namespace {
// The connection's own rewrite of a dotted address, on a copy big enough for
// its longest result.
std::string NormalDotted(const std::string& text)
{
    char buf[ConnectInfoRecord::ADDRESS_FIELD + 16] = {};
    std::memcpy(buf, text.data(), std::min(text.size(), sizeof buf - 1));
    NormalizeDottedIp(buf);
    return buf;
}
} // namespace

bool HistoryAddressesMatch(const std::string& a, const std::string& b)
{
    std::string la = LowerAscii(a);
    std::string lb = LowerAscii(b);
    // Both dotted numbers: 010.001.002.003 names the same recorder as 10.1.2.3.
    if (IsDottedNumber(la.c_str()) && IsDottedNumber(lb.c_str())) {
        la = NormalDotted(la);
        lb = NormalDotted(lb);
    }
    return la == lb;
}

std::filesystem::path ConnectHistoryFolder(const std::filesystem::path& location)
{
    return location / "Log";
}

std::filesystem::path ConnectHistoryPath(const std::filesystem::path& location)
{
    return ConnectHistoryFolder(location) / CONNECT_HISTORY_FILE;
}

bool RefreshHistoryEntry(int fd, const ConnectInfoRecord& record, std::uint32_t now, bool& failed)
{
    failed = false;
    std::uint8_t buf[CONNECT_INFO_RECORD_SIZE];
    for (off_t offset = CONNECT_HISTORY_HEADER_SIZE;; offset += off_t(CONNECT_INFO_RECORD_SIZE)) {
        if (!TransferAt(::pread, fd, buf, sizeof buf, offset))
            return true; // end of the records: not found
        const ConnectInfoRecord old = DecodeConnectInfoRecord(buf);
        if (old.nPort == record.nPort && HistoryAddressesMatch(old.szAddress, record.szAddress)) {
            ConnectInfoRecord fresh = record;
            fresh.nLastUse = now;
            EncodeConnectInfoRecord(fresh, buf);
            failed = !TransferAt(::pwrite, fd, buf, sizeof buf, offset);
            return false;
        }
    }
}

HistoryWriteResult RecordConnectHistory(const std::filesystem::path& logFolder, const ConnectInfoRecord& record,
                                        std::uint32_t now)
{
    std::error_code ec;
    std::filesystem::create_directories(logFolder, ec);
    const std::filesystem::path path = logFolder / CONNECT_HISTORY_FILE;

    LockedFile file(path, O_RDWR | O_CREAT);
    if (!file.ok())
        return HistoryWriteResult::Unwritable;
    off_t size = 0;
    if (!FileSize(file.fd(), size))
        return HistoryWriteResult::Unwritable;
    if (size == 0) {
        // New (or left empty by an earlier failed start): give it its header.
        std::uint8_t header[CONNECT_HISTORY_HEADER_SIZE];
        PutLe32(header, CONNECT_HISTORY_MARK);
        PutLe32(header + 4, CONNECT_HISTORY_VERSION);
        if (!TransferAt(::pwrite, file.fd(), header, sizeof header, 0))
            return HistoryWriteResult::Unwritable;
        size = CONNECT_HISTORY_HEADER_SIZE;
    } else {
        // Writing into a file that is not ours, or not whole, would damage it further.
        std::uint8_t header[CONNECT_HISTORY_HEADER_SIZE];
        if (size < off_t(CONNECT_HISTORY_HEADER_SIZE) ||
            (std::size_t(size) - CONNECT_HISTORY_HEADER_SIZE) % CONNECT_INFO_RECORD_SIZE != 0)
            return HistoryWriteResult::Damaged;
        if (!TransferAt(::pread, file.fd(), header, sizeof header, 0))
            return HistoryWriteResult::Unwritable;
        if (GetLe32(header) != CONNECT_HISTORY_MARK)
            return HistoryWriteResult::Damaged;
    }

    bool failed = false;
    if (!RefreshHistoryEntry(file.fd(), record, now, failed))
        return failed ? HistoryWriteResult::Unwritable : HistoryWriteResult::Refreshed;

    const off_t count = (size - off_t(CONNECT_HISTORY_HEADER_SIZE)) / off_t(CONNECT_INFO_RECORD_SIZE);
    if (count >= MAX_CONNECT_HISTORY)
        return HistoryWriteResult::Full;
    ConnectInfoRecord fresh = record;
    fresh.nLastUse = now;
    std::uint8_t buf[CONNECT_INFO_RECORD_SIZE];
    EncodeConnectInfoRecord(fresh, buf);
    if (!TransferAt(::pwrite, file.fd(), buf, sizeof buf, size)) {
        // Leave no partial record behind: the file must stay whole records.
        if (::ftruncate(file.fd(), size) != 0) {
            // Nothing more can be done; the next load refuses the file.
        }
        return HistoryWriteResult::Unwritable;
    }
    return HistoryWriteResult::Appended;
}

ConnectHistoryBook::LoadResult ConnectHistoryBook::LoadHistory(const std::filesystem::path& path)
{
    m_entries.clear();
    LockedFile file(path, O_RDONLY);
    if (!file.ok())
        return errno == ENOENT ? LoadResult::Missing : LoadResult::Unreadable;
    // The header is not checked, and a torn last record is left out: the
    // operator keeps every whole record, and closing the list writes the file
    // back with a clean header and whole records.
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeRecords(file.fd(), CONNECT_INFO_RECORD_SIZE, bytes))
        return LoadResult::Unreadable;
    for (std::size_t off = 0; off < bytes.size() && Count() < MAX_CONNECT_HISTORY; off += CONNECT_INFO_RECORD_SIZE) {
        const ConnectInfoRecord record = DecodeConnectInfoRecord(bytes.data() + off);
        if (record.nPort != 0)
            m_entries.push_back(record);
    }
    SortByLastUse();
    return LoadResult::Loaded;
}

bool ConnectHistoryBook::SaveHistory(const std::filesystem::path& path) const
{
    std::error_code ec;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);
    LockedFile file(path, O_WRONLY | O_CREAT);
    if (!file.ok())
        return false;
    const std::vector<std::uint8_t> bytes = HistoryBytes(m_entries);
    if (::ftruncate(file.fd(), 0) != 0)
        return false;
    return TransferAt(::pwrite, file.fd(), bytes.data(), bytes.size(), 0);
}

void ConnectHistoryBook::SortByLastUse()
{
    // Each position takes every later entry that is newer than what it holds,
    // swapping at once; the order of equal times follows from that.
    const std::size_t n = m_entries.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            if (m_entries[j].nLastUse > m_entries[i].nLastUse)
                std::swap(m_entries[i], m_entries[j]);
        }
    }
}

bool ConnectHistoryBook::Append(const ConnectInfoRecord& record)
{
    if (Count() >= MAX_CONNECT_HISTORY)
        return false;
    m_entries.push_back(record);
    return true;
}

namespace {
// Equal in ASCII lower case, compared in place: an import runs this against
// every held entry for every record it reads, so no copies are made.
bool EqualLowerAscii(const char* a, const char* b)
{
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    for (; *a && *b; ++a, ++b) {
        if (lower(*a) != lower(*b))
            return false;
    }
    return *a == *b;
}
} // namespace

bool ConnectHistoryBook::MergeImportedRecord(const ConnectInfoRecord& record, const ImportPrompts& prompts)
{
    for (ConnectInfoRecord& entry : m_entries) {
        if (entry.nPort != record.nPort || !EqualLowerAscii(entry.szAddress, record.szAddress))
            continue;
        const std::string address = LowerAscii(record.szAddress);
        if (m_nImportAnswer == 0)
            m_nImportAnswer = (prompts.OverwriteAll && prompts.OverwriteAll()) ? 1 : 2;
        if (m_nImportAnswer == 1 || (prompts.OverwriteOne && prompts.OverwriteOne(address, record.nPort)))
            entry = record;
        return false;
    }
    return true;
}

ConnectHistoryBook::ImportResult ConnectHistoryBook::Import(const std::filesystem::path& path,
                                                            const ImportPrompts& prompts)
{
    m_nImportAnswer = 0;
    const std::string name = path.filename().string();
    if (name == CONNECT_HISTORY_FILE)
        return ImportResult::OwnFile;
    LockedFile file(path, O_RDONLY);
    if (!file.ok())
        return ImportResult::Unreadable;

    std::uint8_t header[CONNECT_HISTORY_HEADER_SIZE];
    if (!TransferAt(::pread, file.fd(), header, sizeof header, 0))
        return ImportResult::Damaged; // not even a header

    std::size_t recordSize = 0;
    if (GetLe32(header) == CONNECT_HISTORY_MARK)
        recordSize = CONNECT_INFO_RECORD_SIZE;
    else if (name == CONNECT_HISTORY100_FILE)
        recordSize = CONNECT_INFO_RECORD100_SIZE;
    else
        return ImportResult::UnknownFormat;

    // As on loading, a torn last record is left out and the whole ones count.
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeRecords(file.fd(), recordSize, bytes))
        return ImportResult::Unreadable;

    for (std::size_t off = 0; off < bytes.size(); off += recordSize) {
        const ConnectInfoRecord record = recordSize == CONNECT_INFO_RECORD_SIZE
                                             ? DecodeConnectInfoRecord(bytes.data() + off)
                                             : DecodeConnectInfoRecord100(bytes.data() + off);
        if (record.nPort == 0)
            continue; // an empty slot, not a recorder
        if (MergeImportedRecord(record, prompts))
            Append(record);
    }
    SortByLastUse();
    return ImportResult::Imported;
}

bool ConnectHistoryBook::Delete(int index)
{
    if (index < 0 || index >= Count())
        return false;
    m_entries.erase(m_entries.begin() + index);
    return true;
}

bool ConnectHistoryBook::SetDescription(int index, const std::string& text)
{
    if (index < 0 || index >= Count())
        return false;
    // The edit hands over at most 259 characters, leaving the field a terminator.
    m_entries[std::size_t(index)].SetDescription(text.substr(0, ConnectInfoRecord::DESCRIPTION_FIELD - 1));
    return true;
}

int ParseConnectPort(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 0x7FFFFFFF)
            return 0;
    }
    return int(negative ? -value : value);
}

bool IsValidConnectPort(int port)
{
    return port >= 1 && port <= 65535;
}

std::optional<std::array<int, 4>> ParseDottedAddress(const std::string& text)
{
    std::array<int, 4> part{};
    std::size_t parts = 0;
    int digits = 0, value = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : '.'; // the end closes the last number
        if (c >= '0' && c <= '9') {
            ++digits;
            value = std::min(value * 10 + (c - '0'), 1000); // any run of digits stays small
        } else if (c == '.' && digits > 0 && value <= 255 && parts < part.size()) {
            part[parts++] = value;
            digits = value = 0;
        } else {
            return std::nullopt;
        }
    }
    if (parts != part.size())
        return std::nullopt;
    return part;
}

bool IsCompleteDottedAddress(const std::string& text)
{
    const auto part = ParseDottedAddress(text);
    return part && *part != std::array<int, 4>{};
}

std::string ResolveConnectAddress(const std::string& address)
{
    if (address.empty() || IsDottedNumber(address.c_str()))
        return address;
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(address.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return address;
    std::string dotted = address;
    for (const addrinfo* ai = found; ai; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addr) {
            const auto* sin = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
            const std::uint32_t a = ntohl(sin->sin_addr.s_addr);
            dotted = std::to_string(a >> 24) + '.' + std::to_string((a >> 16) & 0xFF) + '.' +
                     std::to_string((a >> 8) & 0xFF) + '.' + std::to_string(a & 0xFF);
            break;
        }
    }
    ::freeaddrinfo(found);
    return dotted;
}

const char* const kServerIPKey = "Software\\Varn\\KELM1000\\IPSetup\\ServerIP";

ServerSetting LoadServerSetting(platform::SettingsStore& store)
{
    ServerSetting s;
    store.CreateKey(kServerIPKey);
    if (auto v = store.QueryString(kServerIPKey, "IP", ConnectInfoRecord::ADDRESS_FIELD))
        s.strAddress = *v;
    if (auto v = store.QueryDword(kServerIPKey, "Port")) {
        s.bDefaultPort = false;
        s.nPort = int(std::int32_t(*v));
    }
    if (auto v = store.QueryString(kServerIPKey, "ID", ConnectInfoRecord::ID_FIELD))
        s.strID = *v;
    if (auto v = store.QueryString(kServerIPKey, "Description", ConnectInfoRecord::DESCRIPTION_FIELD))
        s.strDescription = *v;
    return s;
}

bool SaveServerSetting(platform::SettingsStore& store, const std::string& address, int port, const std::string& id,
                       const std::string& description, int* sysError)
{
    store.CreateKey(kServerIPKey);
    store.SetString(kServerIPKey, "IP", address.substr(0, ConnectInfoRecord::ADDRESS_FIELD - 1));
    store.SetDword(kServerIPKey, "Port", std::uint32_t(port));
    store.SetString(kServerIPKey, "ID", id.substr(0, ConnectInfoRecord::ID_FIELD - 1));
    store.SetString(kServerIPKey, "Password", std::string(ConnectInfoRecord::PASSWORD_FIELD, '\0'));
    store.SetString(kServerIPKey, "Description", description.substr(0, ConnectInfoRecord::DESCRIPTION_FIELD - 1));
    return store.Flush(sysError);
}
