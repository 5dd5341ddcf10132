#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// File format (one value per line, in the spirit of a registry export so a person can
// read and mend it):
//   [Software\Varn\KELM1000\LocalSetup\DrawMode]
//   "DrawMode"=dword:00000001
//   "01"=hex:ff
//   "Location"="/home/user/H264"
// Strings escape '\', '"' and control bytes (\xHH); other bytes are written as they are.

namespace platform {

namespace {

// Names are scanned eight bytes at a time: a key is some fifty characters
// and is looked at on every search. The tests below take a few arithmetic
// steps a word and no decision per byte, so a scan costs a handful of
// operations instead of a test (and a branch) for every character.
using Word = std::uint64_t;
constexpr Word kOnes = 0x0101010101010101u;
constexpr Word kHighs = 0x8080808080808080u;  // the top bit of every byte
constexpr Word kLows = ~kHighs;               // the other seven bits

// The eight bytes at p, or the `size` (< 8) bytes there followed by zeros.
Word LoadWord(const char* p)
{
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}
Word LoadPartWord(const char* p, std::size_t size)
{
    Word w = 0;
    std::memcpy(&w, p, size);
    return w;
}

// The top bit set in every byte of w that equals c, and no other bit. Each
// byte is worked on apart: the sum of two seven-bit parts never carries into
// the next byte.
Word BytesEqual(Word w, unsigned char c)
{
    const Word x = w ^ (kOnes * c); // zero where the byte is c
    return ~(((x & kLows) + kLows) | x) & kHighs;
}

// w with every ASCII capital made small, whatever the locale: key and value
// names compare as the registry compares them. A byte's seven low bits plus
// 0x80 - 'A' reach the top bit from 'A' on, plus 0x80 - 'Z' - 1 from past
// 'Z' on; bytes from 0x80 up are left as they are.
Word LowerWord(Word w)
{
    const Word low = w & kLows;
    const Word fromA = low + kOnes * (0x80 - 'A');
    const Word pastZ = low + kOnes * (0x80 - 'Z' - 1);
    const Word capitals = fromA & ~pastZ & ~w & kHighs;
    return w | (capitals >> 2); // 0x80 >> 2 is the 0x20 between 'A' and 'a'
}

constexpr char kHexDigits[] = "0123456789abcdef";

// Two lower-case hex digits.
void AppendHex(QByteArray& out, std::uint8_t byte)
{
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
}

void AppendQuoted(QByteArray& out, std::string_view text)
{
    out += '"';
    for (unsigned char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            AppendHex(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Parses a quoted text starting at line[pos] == '"'; leaves pos after the closing quote.
bool ParseQuoted(std::string_view line, std::size_t& pos, std::string& out)
{
    if (pos >= line.size() || line[pos] != '"') return false;
    ++pos;
    out.clear();
    while (pos < line.size()) {
        char c = line[pos++];
        if (c == '"') return true;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (pos >= line.size()) return false;
        char e = line[pos++];
        if (e == 'x') {
            if (pos + 2 > line.size()) return false;
            int hi = HexDigit(line[pos]), lo = HexDigit(line[pos + 1]);
            if (hi < 0 || lo < 0) return false;
            out += static_cast<char>(hi * 16 + lo);
            pos += 2;
        } else {
            out += e;
        }
    }
    return false; // no closing quote
}

// A save writes the whole text into a temporary file beside the settings
// file and renames it over the old one, so the file is always either the old
// text or the new one. The temporary file is named after the settings file,
// "settings.reg.saving-" and six characters that mkstemp picks, and nothing
// else bears such a name: a save killed before its rename leaves one behind,
// and the next start or save removes exactly those.
constexpr std::string_view kSavingInfix = ".saving-";
constexpr std::size_t kSavingTailChars = 6; // the XXXXXX of mkstemp

bool IsSavingFileName(std::string_view name, std::string_view settingsName)
{
    if (name.size() != settingsName.size() + kSavingInfix.size() + kSavingTailChars
        || name.substr(0, settingsName.size()) != settingsName
        || name.substr(settingsName.size(), kSavingInfix.size()) != kSavingInfix)
        return false;
    for (char c : name.substr(name.size() - kSavingTailChars))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}

// Removes the temporary files that interrupted saves left beside the settings
// file. A save in progress holds a lock on its temporary file until the
// rename, and the lock goes with the process that held it: a file that can be
// locked has no writer any more. Another instance of the program saving right
// now therefore keeps its file.
void RemoveStaleSavingFilesIn(const std::string& folder, const std::string& settingsName)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        if (!IsSavingFileName(entry->d_name, settingsName)) continue;
        const int fd = openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue; // a link or a file of someone else: not ours
        struct stat held {}, named {};
        // Removed only while the name still is the file that was locked.
        if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0
            && fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev
            && named.st_ino == held.st_ino)
            unlinkat(dirFd, entry->d_name, 0);
        close(fd);
    }
    closedir(dir);
}

bool WriteWhole(int fd, const QByteArray& text)
{
    const char* at = text.constData();
    std::size_t left = std::size_t(text.size());
    while (left > 0) {
        const ssize_t n = write(fd, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO; // a write that takes nothing would never end
        if (n <= 0) return false;
        at += n;
        left -= std::size_t(n);
    }
    return true;
}

// Creates the folder and its missing parents; 0, else the system's error
// number of the step that failed (ENOTDIR where a file stands in the way).
int MakeFolders(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT) return errno;
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        if (const int e = MakeFolders(path.substr(0, slash))) return e;
    if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return 0;
    return errno;
}

} // namespace

DiskSettingsFile::DiskSettingsFile(QString path) : m_path(std::move(path)) { RemoveStaleSavingFiles(); }

bool DiskSettingsFile::Read(QByteArray& out, bool& exists, int& sysError)
{
    exists = false;
    const QByteArray name = QFile::encodeName(m_path);
    const int fd = open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // No file, or no folder for it: nothing stored yet.
        if (errno == ENOENT || errno == ENOTDIR) return true;
        sysError = errno;
        exists = true;
        return false;
    }
    exists = true;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size < (1 << 30))
        out.reserve(qsizetype(st.st_size));
    out.clear();
    char buffer[16384];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            sysError = errno; // a folder by that name reads as EISDIR
            close(fd);
            out.clear();
            return false;
        }
        if (n == 0) break;
        out.append(buffer, qsizetype(n));
    }
    close(fd);
    return true;
}

bool DiskSettingsFile::Write(const QByteArray& text, int& sysError)
{
    const QFileInfo target(Target());
    if (const int e = MakeFolders(QFile::encodeName(target.absolutePath()).toStdString())) {
        sysError = e;
        return false;
    }
    RemoveStaleSavingFiles();
    const std::string path = QFile::encodeName(target.absoluteFilePath()).toStdString();
    std::string temp = path + std::string(kSavingInfix) + std::string(kSavingTailChars, 'X');
    const int fd = mkostemp(temp.data(), O_CLOEXEC); // readable and writable by the owner alone
    if (fd < 0) {
        sysError = errno;
        return false;
    }
    // Held until the rename: a cleaner sees a save in progress, not a leftover.
    flock(fd, LOCK_EX);
    const bool ok = WriteWhole(fd, text) && fsync(fd) == 0 && rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        sysError = errno;
        unlink(temp.c_str());
    }
    close(fd);
    return ok;
}

QString DiskSettingsFile::Target() const
{
    const QFileInfo info(m_path);
    return info.isSymLink() ? info.symLinkTarget() : m_path;
}

void DiskSettingsFile::RemoveStaleSavingFiles() const
{
    const QFileInfo target(Target());
    RemoveStaleSavingFilesIn(QFile::encodeName(target.absolutePath()).toStdString(),
                             QFile::encodeName(target.fileName()).toStdString());
}

bool MemorySettingsFile::Read(QByteArray& out, bool& exists, int&)
{
    std::lock_guard lock(m_lock);
    exists = m_exists;
    out = m_text;
    return true;
}

bool MemorySettingsFile::Write(const QByteArray& text, int&)
{
    std::lock_guard lock(m_lock);
    m_text = text;
    m_exists = true;
    return true;
}

QByteArray MemorySettingsFile::Text() const
{
    std::lock_guard lock(m_lock);
    return m_text;
}

// The eight bytes of a word in the order they stand in memory, first byte
// most significant, so that words compare as their bytes do one by one.
Word InReadingOrder(Word w)
{
    if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(w);
    return w;
}

bool SettingsStore::FoldedLess::operator()(std::string_view a, std::string_view b) const
{
    // The first word that differs once folded decides; when one name begins
    // the other, the shorter comes first: the order of folded copies compared
    // as strings.
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t at = 0;
    for (; at + sizeof(Word) <= common; at += sizeof(Word)) {
        const Word x = LowerWord(LoadWord(a.data() + at)), y = LowerWord(LoadWord(b.data() + at));
        if (x != y) return InReadingOrder(x) < InReadingOrder(y);
    }
    if (at < common) {
        const Word x = LowerWord(LoadPartWord(a.data() + at, common - at));
        const Word y = LowerWord(LoadPartWord(b.data() + at, common - at));
        if (x != y) return InReadingOrder(x) < InReadingOrder(y);
    }
    return a.size() < b.size();
}

namespace {

// A hash of the name as folded, a word at a time.
std::size_t FoldedHash(std::string_view name)
{
    Word h = name.size() * 0x9E3779B97F4A7C15u;
    std::size_t at = 0;
    for (; at + sizeof(Word) <= name.size(); at += sizeof(Word)) {
        h = (h ^ LowerWord(LoadWord(name.data() + at))) * 0x9E3779B97F4A7C15u;
        h ^= h >> 29;
    }
    if (at < name.size()) {
        h = (h ^ LowerWord(LoadPartWord(name.data() + at, name.size() - at))) * 0x9E3779B97F4A7C15u;
        h ^= h >> 29;
    }
    return std::size_t(h ^ (h >> 32));
}

bool FoldedEqual(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    Word differ = 0;
    std::size_t at = 0;
    for (; at + sizeof(Word) <= a.size(); at += sizeof(Word))
        differ |= LowerWord(LoadWord(a.data() + at)) ^ LowerWord(LoadWord(b.data() + at));
    if (at < a.size())
        differ |= LowerWord(LoadPartWord(a.data() + at, a.size() - at))
                  ^ LowerWord(LoadPartWord(b.data() + at, b.size() - at));
    return differ == 0;
}

} // namespace

std::size_t SettingsStore::KeyMap::SlotOf(std::string_view name) const
{
    const std::size_t mask = m_byName.size() - 1;
    std::size_t at = FoldedHash(name) & mask;
    while (m_byName[at].values && !FoldedEqual(m_byName[at].name, name)) at = (at + 1) & mask;
    return at;
}

void SettingsStore::KeyMap::Index(std::string_view name, ValueMap* values)
{
    if (2 * m_ordered.size() > m_byName.size()) {
        // Grown to four times the keys, every key placed again.
        m_byName.assign(std::bit_ceil(std::max<std::size_t>(16, 4 * m_ordered.size())), Slot());
        for (auto& [key, keyValues] : m_ordered) m_byName[SlotOf(key)] = Slot{key, &keyValues};
    }
    m_byName[SlotOf(name)] = Slot{name, values};
}

SettingsStore::ValueMap* SettingsStore::KeyMap::Find(std::string_view key) const
{
    // Every key held is in the index (by its normal form, in any spelling),
    // so a key missing there is missing.
    if (m_byName.empty()) return nullptr;
    std::string holder;
    return m_byName[SlotOf(NormalKey(key, holder))].values;
}

SettingsStore::ValueMap& SettingsStore::KeyMap::Make(std::string_view name)
{
    if (!m_byName.empty())
        if (ValueMap* held = m_byName[SlotOf(name)].values) return *held;
    // A file this program wrote lists its keys in order, so a key read from
    // it is nearly always placed at the end after one comparison.
    const std::size_t before = m_ordered.size();
    const auto at = m_ordered.emplace_hint(m_ordered.end(), std::string(name), ValueMap());
    if (m_ordered.size() != before) Index(at->first, &at->second);
    return at->second;
}

void SettingsStore::KeyMap::Clear(std::size_t room)
{
    m_ordered.clear();
    m_byName.clear();
    if (room) m_byName.resize(std::bit_ceil(4 * room));
}

SettingsStore::Value& SettingsStore::ValueOf(ValueMap& values, std::string_view name)
{
    auto at = values.lower_bound(name);
    if (at == values.end() || FoldedLess()(name, at->first)) at = values.emplace_hint(at, std::string(name), Value());
    return at->second;
}

QString SettingsStore::DefaultFilePath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty()) base = QDir::homePath() + "/.config";
    return base + "/kelm1000/settings.reg";
}

SettingsStore::SettingsStore(QString filePath)
    : m_filePath(filePath), m_file(std::make_shared<DiskSettingsFile>(std::move(filePath)))
{
    Reload();
}

SettingsStore::SettingsStore(std::shared_ptr<SettingsFile> file)
    : m_filePath(file ? file->Path() : QString()), m_file(std::move(file))
{
    Reload();
}

bool SettingsStore::IsNormalKey(std::string_view key)
{
    // No slash, no doubled backslash and none at either end: every look-up
    // that misses the name as written asks. Words start seven bytes apart, so
    // every two neighbouring bytes lie within one word, whatever the byte order.
    if (key.empty()) return true;
    if (key.front() == '\\' || key.back() == '\\') return false;
    const char* p = key.data();
    const std::size_t size = key.size();
    Word found = 0;
    const auto look = [&found](Word w) {
        const Word backslashes = BytesEqual(w, '\\');
        found |= BytesEqual(w, '/') | (backslashes & (backslashes >> 8));
    };
    std::size_t at = 0;
    for (; at + sizeof(Word) <= size; at += sizeof(Word) - 1) look(LoadWord(p + at));
    // The rest, zero-padded (a zero is neither).
    if (at < size) look(LoadPartWord(p + at, size - at));
    return found == 0;
}

std::string SettingsStore::NormaliseKey(std::string_view key)
{
    // "A\\B\" and "A/B" name the same key as "A\B". Most keys come in that
    // form already.
    if (IsNormalKey(key)) return std::string(key);
    std::string out;
    out.reserve(key.size());
    for (char c : key) {
        if (c == '/') c = '\\';
        if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

std::string_view SettingsStore::NormalKey(std::string_view key, std::string& holder)
{
    if (IsNormalKey(key)) return key;
    holder = NormaliseKey(key);
    return holder;
}

bool SettingsStore::ReadText(QByteArray& text, int& sysError) const
{
    bool exists = false;
    if (!m_file) {
        sysError = ENODEV;
        return false;
    }
    return m_file->Read(text, exists, sysError);
}

void SettingsStore::Parse(const QByteArray& all, KeyMap& out)
{
    ValueMap* current = nullptr;
    std::size_t start = 0;
    // Lines are looked at in place; only names and values are copied out.
    const std::string_view text(all.constData(), static_cast<std::size_t>(all.size()));
    // At most one key for each '[' in the text: the index is made that large at once.
    std::size_t brackets = 0;
    for (const char *p = text.data(), *end = p + text.size();
         (p = static_cast<const char*>(std::memchr(p, '[', std::size_t(end - p)))) != nullptr; ++p)
        ++brackets;
    out.Clear(brackets);
    std::string name;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            const std::size_t close = line.rfind(']');
            current = nullptr;
            if (close == std::string_view::npos || close < 2) continue;
            std::string holder;
            const std::string_view key = NormalKey(line.substr(1, close - 1), holder);
            if (key.empty()) continue;
            current = &out.Make(key);
            continue;
        }
        if (!current) continue;
        std::size_t pos = 0;
        if (!ParseQuoted(line, pos, name) || pos >= line.size() || line[pos] != '=') continue;
        ++pos;
        Value value;
        if (line.compare(pos, 6, "dword:") == 0) {
            const std::string_view hex = line.substr(pos + 6);
            if (hex.size() != 8) continue;
            std::uint32_t v = 0;
            bool ok = true;
            for (char c : hex) {
                const int d = HexDigit(c);
                if (d < 0) ok = false;
                v = v * 16 + static_cast<std::uint32_t>(d < 0 ? 0 : d);
            }
            if (!ok) continue;
            value.type = Type::Dword;
            for (int i = 0; i < 4; ++i) value.data.push_back(static_cast<char>(v >> (8 * i)));
        } else if (line.compare(pos, 4, "hex:") == 0) {
            value.type = Type::Binary;
            std::size_t p = pos + 4;
            bool ok = true;
            while (p < line.size()) {
                if (p + 2 > line.size()) { ok = false; break; }
                const int hi = HexDigit(line[p]), lo = HexDigit(line[p + 1]);
                if (hi < 0 || lo < 0) { ok = false; break; }
                value.data.push_back(static_cast<char>(hi * 16 + lo));
                p += 2;
                if (p < line.size()) {
                    if (line[p] != ',') { ok = false; break; }
                    ++p;
                }
            }
            if (!ok) continue;
        } else if (pos < line.size() && line[pos] == '"') {
            if (!ParseQuoted(line, pos, value.data) || pos != line.size()) continue;
            value.type = Type::String;
        } else {
            continue;
        }
        ValueOf(*current, name) = std::move(value);
    }
}

QByteArray SettingsStore::Serialise(const KeyMap& keys)
{
    QByteArray out("; KELM1000 settings. Each [key] holds \"name\"=value lines.\n");
    // Room for the whole text (short only by the escapes in strings), so it
    // is not grown byte by byte.
    std::size_t room = std::size_t(out.size());
    for (const auto& [key, values] : keys) {
        room += key.size() + 4;
        for (const auto& [name, value] : values) room += name.size() + 3 * value.data.size() + 16;
    }
    out.reserve(qsizetype(room));
    for (const auto& [key, values] : keys) {
        out += '\n';
        out += '[';
        out.append(key.data(), qsizetype(key.size()));
        out += "]\n";
        for (const auto& [name, value] : values) {
            AppendQuoted(out, name);
            out += '=';
            switch (value.type) {
            case Type::Dword: {
                // Little-endian bytes, most significant digit first.
                out += "dword:";
                for (int i = 3; i >= 0; --i)
                    AppendHex(out, std::size_t(i) < value.data.size() ? std::uint8_t(value.data[std::size_t(i)]) : 0);
                break;
            }
            case Type::String:
                AppendQuoted(out, value.data);
                break;
            case Type::Binary:
            default: {
                out += "hex:";
                for (std::size_t i = 0; i < value.data.size(); ++i) {
                    if (i) out += ',';
                    AppendHex(out, std::uint8_t(value.data[i]));
                }
                break;
            }
            }
            out += '\n';
        }
    }
    return out;
}

bool SettingsStore::Reload()
{
    KeyMap keys;
    QByteArray text;
    int sysError = 0;
    const bool read = ReadText(text, sysError);
    if (!read) text.clear();
    Parse(text, keys);
    std::lock_guard lock(m_mutex);
    m_keys = std::move(keys);
    m_pending.clear();
    m_text = read ? std::optional<QByteArray>(std::move(text)) : std::nullopt;
    return read;
}

void SettingsStore::Apply(KeyMap& keys, const Change& change)
{
    ValueMap* key = keys.Find(change.key);
    if (!key) {
        // Creating a key creates its parents, as the registry does.
        const std::string_view path = change.key;
        std::size_t pos = 0;
        while ((pos = path.find('\\', pos)) != std::string_view::npos) {
            keys.Make(path.substr(0, pos));
            ++pos;
        }
        key = &keys.Make(path);
    }
    ValueMap& values = *key;
    if (change.createOnly) return;
    if (change.erase) {
        const auto value = values.find(change.name);
        if (value != values.end()) values.erase(value);
        return;
    }
    ValueOf(values, change.name) = change.value;
}

void SettingsStore::Record(Change change)
{
    if (!IsNormalKey(change.key)) change.key = NormaliseKey(change.key);
    if (change.key.empty()) return;
    std::lock_guard lock(m_mutex);
    Apply(m_keys, change);
    // A start or a save records some seventy changes in a row.
    if (m_pending.empty()) m_pending.reserve(128);
    m_pending.push_back(std::move(change));
}

void SettingsStore::CreateKey(const std::string& key)
{
    // Opening a key that exists changes nothing, so a start that finds every
    // key in place leaves the file as it is.
    if (KeyExists(key)) return;
    Change c;
    c.key = key;
    c.createOnly = true;
    Record(std::move(c));
}

bool SettingsStore::KeyExists(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    return m_keys.Find(key) != nullptr;
}

const std::string* SettingsStore::FindValue(const std::string& key, const std::string& name, Type type,
                                                         std::size_t maxBytes) const
{
    const ValueMap* values = m_keys.Find(key);
    if (!values) return nullptr;
    const auto v = values->find(name);
    if (v == values->end()) return nullptr;
    const Value& value = v->second;
    if (value.type != type || value.data.size() > maxBytes) return nullptr;
    return &value.data;
}

std::optional<std::vector<std::uint8_t>> SettingsStore::QueryValue(const std::string& key,
                                                                   const std::string& name, Type type,
                                                                   std::size_t maxBytes) const
{
    std::lock_guard lock(m_mutex);
    const std::string* data = FindValue(key, name, type, maxBytes);
    if (!data) return std::nullopt;
    return std::vector<std::uint8_t>(data->begin(), data->end());
}

std::optional<std::size_t> SettingsStore::QueryBinary(const std::string& key, const std::string& name, void* out,
                                                      std::size_t capacity) const
{
    std::lock_guard lock(m_mutex);
    const std::string* data = FindValue(key, name, Type::Binary, capacity);
    if (!data || (!out && !data->empty())) return std::nullopt;
    if (!data->empty()) std::memcpy(out, data->data(), data->size());
    return data->size();
}

std::optional<std::uint32_t> SettingsStore::QueryDword(const std::string& key, const std::string& name) const
{
    std::lock_guard lock(m_mutex);
    const std::string* data = FindValue(key, name, Type::Dword, 4);
    if (!data || data->size() != 4) return std::nullopt;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(std::uint8_t((*data)[std::size_t(i)])) << (8 * i);
    return v;
}

std::optional<std::string> SettingsStore::QueryString(const std::string& key, const std::string& name,
                                                      std::size_t maxBytes) const
{
    std::lock_guard lock(m_mutex);
    const std::string* data = FindValue(key, name, Type::String, maxBytes);
    if (!data) return std::nullopt;
    // The text ends at a zero stored with it.
    return data->substr(0, data->find('\0'));
}

void SettingsStore::SetDword(const std::string& key, const std::string& name, std::uint32_t value)
{
    Change c;
    c.key = key;
    c.name = name;
    c.value.type = Type::Dword;
    for (int i = 0; i < 4; ++i) c.value.data.push_back(static_cast<char>(value >> (8 * i)));
    Record(std::move(c));
}

void SettingsStore::SetString(const std::string& key, const std::string& name, const std::string& value)
{
    Change c;
    c.key = key;
    c.name = name;
    c.value.type = Type::String;
    c.value.data = value;
    Record(std::move(c));
}

void SettingsStore::SetBinary(const std::string& key, const std::string& name, const void* data,
                              std::size_t size)
{
    Change c;
    c.key = key;
    c.name = name;
    c.value.type = Type::Binary;
    if (data && size) {
        c.value.data.assign(static_cast<const char*>(data), size);
    }
    Record(std::move(c));
}

void SettingsStore::DeleteValue(const std::string& key, const std::string& name)
{
    Change c;
    c.key = key;
    c.name = name;
    c.erase = true;
    Record(std::move(c));
}

bool SettingsStore::Flush(int* sysError)
{
    std::lock_guard lock(m_mutex);
    if (m_pending.empty()) return true;
    // The caller is told why; a file that gives no reason counts as an I/O error.
    int error = 0;
    const auto fail = [&] {
        if (sysError) *sysError = error != 0 ? error : EIO;
        return false;
    };

    // Start from what is on disk now, so values another instance stored meanwhile survive.
    QByteArray text;
    if (!ReadText(text, error)) return fail();
    if (m_text && (text.isSharedWith(*m_text) || text == *m_text)) {
        // The file holds the text this store last read or wrote: the keys
        // held here are already that text with the changes applied.
        QByteArray written = Serialise(m_keys);
        if (!m_file->Write(written, error)) return fail();
        m_text = std::move(written);
        m_pending.clear();
        return true;
    }
    KeyMap onDisk;
    Parse(text, onDisk);
    for (const Change& c : m_pending) Apply(onDisk, c);

    QByteArray written = Serialise(onDisk);
    if (!m_file->Write(written, error)) return fail();

    m_keys = std::move(onDisk);
    m_text = std::move(written);
    m_pending.clear();
    return true;
}

} // namespace platform
