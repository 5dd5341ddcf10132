#pragma once
// The per-user settings store: typed values (DWORD, string, binary) under
// backslash-separated key paths such as "Software\Varn\KELM1000\LocalSetup\DrawMode",
// kept in one text file under the XDG config directory.
//
// Reading is strict on purpose: a caller asks for a value of one type and a
// largest accepted size, and a value of another type or a larger size counts
// as missing, so the caller falls back to its default instead of misreading.
//
// Changes are kept in memory until Flush(), which re-reads the file, applies
// only the values changed here (so a second instance's other values survive)
// and replaces the file atomically (temporary file + rename).
#include <QString>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class SettingsStore {
public:
    // Registry value type numbers, kept so a value's type reads as the design gives it.
    enum class Type : std::uint32_t { String = 1, Binary = 3, Dword = 4 };

    // Default file: $XDG_CONFIG_HOME (or ~/.config) + "/kelm1000/settings.reg".
    static QString DefaultFilePath();

    explicit SettingsStore(QString filePath = DefaultFilePath());

    const QString& FilePath() const { return m_filePath; }

    // Re-reads the file, dropping unflushed changes. A missing file is an empty
    // store; a line that cannot be parsed is ignored. Returns false only when an
    // existing file could not be read.
    bool Reload();

    // Create semantics: a missing key (and its parents) is created, empty.
    void CreateKey(const std::string& key);
    bool KeyExists(const std::string& key) const;

    // Raw query: the value when it exists, has type `type` and at most `maxBytes` bytes.
    std::optional<std::vector<std::uint8_t>> QueryValue(const std::string& key, const std::string& name,
                                                        Type type, std::size_t maxBytes) const;
    // A DWORD of exactly four bytes, else nothing.
    std::optional<std::uint32_t> QueryDword(const std::string& key, const std::string& name) const;
    // A string of at most `maxBytes` bytes, else nothing. A terminating zero stored with the
    // text (and anything after it) is not part of the result.
    std::optional<std::string> QueryString(const std::string& key, const std::string& name,
                                           std::size_t maxBytes) const;

    // Setters create the key when needed. Strings are stored without a terminating zero.
    void SetDword(const std::string& key, const std::string& name, std::uint32_t value);
    void SetString(const std::string& key, const std::string& name, const std::string& value);
    void SetBinary(const std::string& key, const std::string& name, const void* data, std::size_t size);
    void DeleteValue(const std::string& key, const std::string& name);

    // Writes pending changes to the file (atomically). Returns false when the file could
    // not be written; the changes then stay pending.
    bool Flush();

private:
    struct Value {
        Type type = Type::Binary;
        std::vector<std::uint8_t> data;
    };
    struct NoCaseLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using ValueMap = std::map<std::string, Value, NoCaseLess>;
    using KeyMap = std::map<std::string, ValueMap, NoCaseLess>;

    struct Change {
        std::string key;
        std::string name; // empty with createOnly: the key alone
        bool createOnly = false;
        bool erase = false;
        Value value;
    };

    static std::string NormaliseKey(const std::string& key);
    static bool ReadFile(const QString& path, KeyMap& out, bool& readError);
    static QByteArray Serialise(const KeyMap& keys);
    static void Apply(KeyMap& keys, const Change& change);
    void Record(Change change);

    QString m_filePath;
    mutable std::mutex m_mutex;
    KeyMap m_keys;
    std::vector<Change> m_pending;
};

} // namespace platform
