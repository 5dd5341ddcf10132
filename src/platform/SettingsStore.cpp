#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>
#include <string_view>

// File format (one value per line, in the spirit of a registry export so a person can
// read and mend it):
//   [Software\Varn\KELM1000\LocalSetup\DrawMode]
//   "DrawMode"=dword:00000001
//   "01"=hex:ff
//   "Location"="/home/user/H264"
// Strings escape '\', '"' and control bytes (\xHH); other bytes are written as they are.

namespace platform {

namespace {

// ASCII only, whatever the locale: key and value names are compared as the
// registry compares them. A table, so folding a name takes no decisions.
struct LowerTable {
    char lower[256];
    constexpr LowerTable() : lower()
    {
        for (int c = 0; c < 256; ++c) lower[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
};
constexpr LowerTable kLower;

char Lower(char c) { return kLower.lower[static_cast<unsigned char>(c)]; }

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

// The settings file on disk, replaced whole at every write.
class DiskSettingsFile : public SettingsFile {
public:
    explicit DiskSettingsFile(QString path) : m_path(std::move(path)) {}
    bool Read(QByteArray& out, bool& exists) override
    {
        QFile file(m_path);
        exists = file.exists();
        if (!exists) return true;
        if (!file.open(QIODevice::ReadOnly)) return false;
        out = file.readAll();
        return true;
    }
    bool Write(const QByteArray& text) override
    {
        if (!QDir().mkpath(QFileInfo(m_path).absolutePath())) return false;
        QSaveFile file(m_path); // writes a temporary file and renames it over the old one
        if (!file.open(QIODevice::WriteOnly)) return false;
        if (file.write(text) != text.size() || !file.commit()) return false;
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return true;
    }

private:
    QString m_path;
};

} // namespace

bool MemorySettingsFile::Read(QByteArray& out, bool& exists)
{
    std::lock_guard lock(m_lock);
    exists = m_exists;
    out = m_text;
    return true;
}

bool MemorySettingsFile::Write(const QByteArray& text)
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

// A name folded to lower case, in place on the stack when it is short (as
// every name the program uses is).
class SettingsStore::Folded {
public:
    explicit Folded(std::string_view name) : m_size(name.size())
    {
        char* out = m_size <= sizeof m_small ? m_small : (m_large.resize(m_size), m_large.data());
        for (std::size_t i = 0; i < m_size; ++i) out[i] = Lower(name[i]);
    }
    std::string_view View() const { return {m_size <= sizeof m_small ? m_small : m_large.data(), m_size}; }

private:
    char m_small[128];
    std::size_t m_size;
    std::string m_large;
};

SettingsStore::NamedKey* SettingsStore::KeyMap::Find(std::string_view folded) const
{
    const auto at = m_index.find(folded);
    return at == m_index.end() ? nullptr : at->second;
}

SettingsStore::NamedKey& SettingsStore::KeyMap::Make(std::string_view name, std::string_view folded)
{
    if (NamedKey* key = Find(folded)) return *key;
    const auto at = m_ordered.emplace(std::string(folded), NamedKey{std::string(name), {}}).first;
    m_index.emplace(at->first, &at->second);
    return at->second;
}

void SettingsStore::KeyMap::Clear()
{
    m_index.clear();
    m_ordered.clear();
}

SettingsStore::NamedValue& SettingsStore::ValueOf(ValueMap& values, std::string_view name)
{
    const Folded folded(name);
    auto at = values.lower_bound(folded.View());
    if (at == values.end() || at->first != folded.View())
        at = values.emplace_hint(at, std::string(folded.View()), NamedValue{std::string(name), {}});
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

SettingsStore::SettingsStore(std::shared_ptr<SettingsFile> file) : m_file(std::move(file)) { Reload(); }

bool SettingsStore::IsNormalKey(std::string_view key)
{
    // No slash, no doubled backslash and none at either end, in one pass: every look-up asks.
    if (!key.empty() && (key.front() == '\\' || key.back() == '\\')) return false;
    char last = 0;
    for (const char c : key) {
        if (c == '/' || (c == '\\' && last == '\\')) return false;
        last = c;
    }
    return true;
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

bool SettingsStore::ReadText(QByteArray& text) const
{
    bool exists = false;
    return m_file && m_file->Read(text, exists);
}

void SettingsStore::Parse(const QByteArray& all, KeyMap& out)
{
    out.Clear();
    ValueMap* current = nullptr;
    std::size_t start = 0;
    // Lines are looked at in place; only names and values are copied out.
    const std::string_view text(all.constData(), static_cast<std::size_t>(all.size()));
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
            current = &out.Make(key, Folded(key).View()).values;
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
            value.data.reserve(4);
            for (int i = 0; i < 4; ++i) value.data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        } else if (line.compare(pos, 4, "hex:") == 0) {
            value.type = Type::Binary;
            std::size_t p = pos + 4;
            bool ok = true;
            while (p < line.size()) {
                if (p + 2 > line.size()) { ok = false; break; }
                const int hi = HexDigit(line[p]), lo = HexDigit(line[p + 1]);
                if (hi < 0 || lo < 0) { ok = false; break; }
                value.data.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
                p += 2;
                if (p < line.size()) {
                    if (line[p] != ',') { ok = false; break; }
                    ++p;
                }
            }
            if (!ok) continue;
        } else if (pos < line.size() && line[pos] == '"') {
            std::string s;
            if (!ParseQuoted(line, pos, s) || pos != line.size()) continue;
            value.type = Type::String;
            value.data.assign(s.begin(), s.end());
        } else {
            continue;
        }
        ValueOf(*current, name).value = std::move(value);
    }
}

QByteArray SettingsStore::Serialise(const KeyMap& keys)
{
    QByteArray out("; KELM1000 settings. Each [key] holds \"name\"=value lines.\n");
    for (const auto& [folded, key] : keys) {
        out += '\n';
        out += '[';
        out += QByteArray::fromStdString(key.name);
        out += "]\n";
        for (const auto& [foldedName, named] : key.values) {
            const Value& value = named.value;
            AppendQuoted(out, named.name);
            out += '=';
            switch (value.type) {
            case Type::Dword: {
                // Little-endian bytes, most significant digit first.
                out += "dword:";
                for (int i = 3; i >= 0; --i)
                    AppendHex(out, std::size_t(i) < value.data.size() ? value.data[std::size_t(i)] : 0);
                break;
            }
            case Type::String:
                AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(value.data.data()), value.data.size()));
                break;
            case Type::Binary:
            default: {
                out += "hex:";
                for (std::size_t i = 0; i < value.data.size(); ++i) {
                    if (i) out += ',';
                    AppendHex(out, value.data[i]);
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
    const bool read = ReadText(text);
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
    const Folded folded(change.key);
    const std::string_view path = change.key, foldedPath = folded.View();
    if (!keys.Find(foldedPath)) {
        // Creating a key creates its parents, as the registry does.
        std::size_t pos = 0;
        while ((pos = path.find('\\', pos)) != std::string_view::npos) {
            keys.Make(path.substr(0, pos), foldedPath.substr(0, pos));
            ++pos;
        }
    }
    ValueMap& values = keys.Make(path, foldedPath).values;
    if (change.createOnly) return;
    if (change.erase) {
        const auto value = values.find(Folded(change.name).View());
        if (value != values.end()) values.erase(value);
        return;
    }
    ValueOf(values, change.name).value = change.value;
}

void SettingsStore::Record(Change change)
{
    if (!IsNormalKey(change.key)) change.key = NormaliseKey(change.key);
    if (change.key.empty()) return;
    std::lock_guard lock(m_mutex);
    Apply(m_keys, change);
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
    std::string holder;
    return m_keys.Find(Folded(NormalKey(key, holder)).View()) != nullptr;
}

const std::vector<std::uint8_t>* SettingsStore::FindValue(const std::string& key, const std::string& name, Type type,
                                                         std::size_t maxBytes) const
{
    std::string holder;
    const NamedKey* k = m_keys.Find(Folded(NormalKey(key, holder)).View());
    if (!k) return nullptr;
    const auto v = k->values.find(Folded(name).View());
    if (v == k->values.end()) return nullptr;
    const Value& value = v->second.value;
    if (value.type != type || value.data.size() > maxBytes) return nullptr;
    return &value.data;
}

std::optional<std::vector<std::uint8_t>> SettingsStore::QueryValue(const std::string& key,
                                                                   const std::string& name, Type type,
                                                                   std::size_t maxBytes) const
{
    std::lock_guard lock(m_mutex);
    const std::vector<std::uint8_t>* data = FindValue(key, name, type, maxBytes);
    if (!data) return std::nullopt;
    return *data;
}

std::optional<std::uint32_t> SettingsStore::QueryDword(const std::string& key, const std::string& name) const
{
    std::lock_guard lock(m_mutex);
    const std::vector<std::uint8_t>* data = FindValue(key, name, Type::Dword, 4);
    if (!data || data->size() != 4) return std::nullopt;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t((*data)[std::size_t(i)]) << (8 * i);
    return v;
}

std::optional<std::string> SettingsStore::QueryString(const std::string& key, const std::string& name,
                                                      std::size_t maxBytes) const
{
    std::lock_guard lock(m_mutex);
    const std::vector<std::uint8_t>* data = FindValue(key, name, Type::String, maxBytes);
    if (!data) return std::nullopt;
    // The text ends at a zero stored with it.
    const auto end = std::find(data->begin(), data->end(), std::uint8_t(0));
    return std::string(data->begin(), end);
}

void SettingsStore::SetDword(const std::string& key, const std::string& name, std::uint32_t value)
{
    Change c;
    c.key = key;
    c.name = name;
    c.value.type = Type::Dword;
    for (int i = 0; i < 4; ++i) c.value.data.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    Record(std::move(c));
}

void SettingsStore::SetString(const std::string& key, const std::string& name, const std::string& value)
{
    Change c;
    c.key = key;
    c.name = name;
    c.value.type = Type::String;
    c.value.data.assign(value.begin(), value.end());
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
        const auto* p = static_cast<const std::uint8_t*>(data);
        c.value.data.assign(p, p + size);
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

bool SettingsStore::Flush()
{
    std::lock_guard lock(m_mutex);
    if (m_pending.empty()) return true;

    // Start from what is on disk now, so values another instance stored meanwhile survive.
    QByteArray text;
    if (!ReadText(text)) return false;
    if (m_text && text == *m_text) {
        // The file holds the text this store last read or wrote: the keys
        // held here are already that text with the changes applied.
        QByteArray written = Serialise(m_keys);
        if (!m_file->Write(written)) return false;
        m_text = std::move(written);
        m_pending.clear();
        return true;
    }
    KeyMap onDisk;
    Parse(text, onDisk);
    for (const Change& c : m_pending) Apply(onDisk, c);

    QByteArray written = Serialise(onDisk);
    if (!m_file->Write(written)) return false;

    m_keys = std::move(onDisk);
    m_text = std::move(written);
    m_pending.clear();
    return true;
}

} // namespace platform
