#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

// File format (one value per line, in the spirit of a registry export so a person can
// read and mend it):
//   [Software\Varn\KELM1000\LocalSetup\DrawMode]
//   "DrawMode"=dword:00000001
//   "01"=hex:ff
//   "Location"="/home/user/H264"
// Strings escape '\', '"' and control bytes (\xHH); other bytes are written as they are.

namespace platform {

namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

void AppendQuoted(QByteArray& out, const std::string& text)
{
    out += '"';
    for (unsigned char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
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
bool ParseQuoted(const std::string& line, std::size_t& pos, std::string& out)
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

} // namespace

bool SettingsStore::NoCaseLess::operator()(const std::string& a, const std::string& b) const
{
    // Key and value names compare without regard to ASCII case, as the registry does.
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = Lower(a[i]), y = Lower(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    return a.size() < b.size();
}

QString SettingsStore::DefaultFilePath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty()) base = QDir::homePath() + "/.config";
    return base + "/kelm1000/settings.reg";
}

SettingsStore::SettingsStore(QString filePath) : m_filePath(std::move(filePath)) { Reload(); }

std::string SettingsStore::NormaliseKey(const std::string& key)
{
    // "A\\B\" and "A/B" name the same key as "A\B".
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

bool SettingsStore::ReadFile(const QString& path, KeyMap& out, bool& readError)
{
    out.clear();
    readError = false;
    QFile file(path);
    if (!file.exists()) return true;
    if (!file.open(QIODevice::ReadOnly)) {
        readError = true;
        return false;
    }
    const QByteArray all = file.readAll();
    ValueMap* current = nullptr;
    std::size_t start = 0;
    const std::string text = all.toStdString();
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            const std::size_t close = line.rfind(']');
            current = nullptr;
            if (close == std::string::npos || close < 2) continue;
            const std::string key = NormaliseKey(line.substr(1, close - 1));
            if (key.empty()) continue;
            current = &out[key];
            continue;
        }
        if (!current) continue;
        std::size_t pos = 0;
        std::string name;
        if (!ParseQuoted(line, pos, name) || pos >= line.size() || line[pos] != '=') continue;
        ++pos;
        Value value;
        if (line.compare(pos, 6, "dword:") == 0) {
            const std::string hex = line.substr(pos + 6);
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
        (*current)[name] = std::move(value);
    }
    return true;
}

QByteArray SettingsStore::Serialise(const KeyMap& keys)
{
    QByteArray out("; KELM1000 settings. Each [key] holds \"name\"=value lines.\n");
    for (const auto& [key, values] : keys) {
        out += '\n';
        out += '[';
        out += QByteArray::fromStdString(key);
        out += "]\n";
        for (const auto& [name, value] : values) {
            AppendQuoted(out, name);
            out += '=';
            switch (value.type) {
            case Type::Dword: {
                std::uint32_t v = 0;
                for (std::size_t i = 0; i < 4 && i < value.data.size(); ++i)
                    v |= std::uint32_t(value.data[i]) << (8 * i);
                char buf[16];
                std::snprintf(buf, sizeof buf, "dword:%08x", v);
                out += buf;
                break;
            }
            case Type::String:
                AppendQuoted(out, std::string(value.data.begin(), value.data.end()));
                break;
            case Type::Binary:
            default: {
                out += "hex:";
                for (std::size_t i = 0; i < value.data.size(); ++i) {
                    char buf[4];
                    std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", value.data[i]);
                    out += buf;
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
    bool readError = false;
    ReadFile(m_filePath, keys, readError);
    std::lock_guard lock(m_mutex);
    m_keys = std::move(keys);
    m_pending.clear();
    return !readError;
}

void SettingsStore::Apply(KeyMap& keys, const Change& change)
{
    // Creating a key creates its parents, as the registry does.
    std::size_t pos = 0;
    while ((pos = change.key.find('\\', pos)) != std::string::npos) {
        keys[change.key.substr(0, pos)];
        ++pos;
    }
    ValueMap& values = keys[change.key];
    if (change.createOnly) return;
    if (change.erase)
        values.erase(change.name);
    else
        values[change.name] = change.value;
}

void SettingsStore::Record(Change change)
{
    change.key = NormaliseKey(change.key);
    if (change.key.empty()) return;
    std::lock_guard lock(m_mutex);
    Apply(m_keys, change);
    m_pending.push_back(std::move(change));
}

void SettingsStore::CreateKey(const std::string& key)
{
    Change c;
    c.key = key;
    c.createOnly = true;
    Record(std::move(c));
}

bool SettingsStore::KeyExists(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    return m_keys.count(NormaliseKey(key)) != 0;
}

std::optional<std::vector<std::uint8_t>> SettingsStore::QueryValue(const std::string& key,
                                                                   const std::string& name, Type type,
                                                                   std::size_t maxBytes) const
{
    std::lock_guard lock(m_mutex);
    const auto k = m_keys.find(NormaliseKey(key));
    if (k == m_keys.end()) return std::nullopt;
    const auto v = k->second.find(name);
    if (v == k->second.end()) return std::nullopt;
    if (v->second.type != type || v->second.data.size() > maxBytes) return std::nullopt;
    return v->second.data;
}

std::optional<std::uint32_t> SettingsStore::QueryDword(const std::string& key, const std::string& name) const
{
    const auto data = QueryValue(key, name, Type::Dword, 4);
    if (!data || data->size() != 4) return std::nullopt;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t((*data)[i]) << (8 * i);
    return v;
}

std::optional<std::string> SettingsStore::QueryString(const std::string& key, const std::string& name,
                                                      std::size_t maxBytes) const
{
    const auto data = QueryValue(key, name, Type::String, maxBytes);
    if (!data) return std::nullopt;
    std::string s(data->begin(), data->end());
    const std::size_t zero = s.find('\0');
    if (zero != std::string::npos) s.resize(zero);
    return s;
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
    KeyMap onDisk;
    bool readError = false;
    ReadFile(m_filePath, onDisk, readError);
    if (readError) return false;
    for (const Change& c : m_pending) Apply(onDisk, c);

    if (!QDir().mkpath(QFileInfo(m_filePath).absolutePath())) return false;
    QSaveFile file(m_filePath); // writes a temporary file and renames it over the old one
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = Serialise(onDisk);
    if (file.write(bytes) != bytes.size() || !file.commit()) return false;
    QFile::setPermissions(m_filePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    m_keys = std::move(onDisk);
    m_pending.clear();
    return true;
}

} // namespace platform
