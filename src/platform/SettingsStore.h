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
// and replaces the file atomically (temporary file + rename). A save that was
// killed before its rename leaves its temporary file ("settings.reg.saving-"
// and six characters) behind; the next start or save removes such files, and
// no other file.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Where a store keeps its text. The program keeps it in a file on disk
// (DiskSettingsFile); tests and the fuzz targets may keep it in memory
// (MemorySettingsFile). Several stores may share one.
class SettingsFile {
public:
    virtual ~SettingsFile() = default;
    // The whole text into out. A missing file reads as empty with exists false;
    // false, with the system's error number in sysError, when it exists but
    // cannot be read.
    virtual bool Read(QByteArray& out, bool& exists, int& sysError) = 0;
    // Replaces the whole text at once. False, with the system's error number
    // in sysError, when it cannot be written; the old text is then unchanged.
    virtual bool Write(const QByteArray& text, int& sysError) = 0;
    // The path the operator knows the file by; empty when it is not on disk.
    virtual QString Path() const { return {}; }
};

// The settings file on disk, replaced whole at every write (a temporary file
// beside it, renamed over it). Any thread.
class DiskSettingsFile : public SettingsFile {
public:
    explicit DiskSettingsFile(QString path);
    bool Read(QByteArray& out, bool& exists, int& sysError) override;
    bool Write(const QByteArray& text, int& sysError) override;
    QString Path() const override { return m_path; }

private:
    // A settings file that is a link is written where the link points, so the link stays.
    QString Target() const;
    void RemoveStaleSavingFiles() const;

    QString m_path;
};

// The text in memory: missing until the first write. Any thread.
class MemorySettingsFile : public SettingsFile {
public:
    MemorySettingsFile() = default;
    explicit MemorySettingsFile(QByteArray text) : m_text(std::move(text)), m_exists(true) {}
    bool Read(QByteArray& out, bool& exists, int& sysError) override;
    bool Write(const QByteArray& text, int& sysError) override;
    QByteArray Text() const;

private:
    mutable std::mutex m_lock;
    QByteArray m_text;
    bool m_exists = false;
};

class SettingsStore {
public:
    // Registry value type numbers, kept so a value's type reads as the design gives it.
    enum class Type : std::uint32_t { String = 1, Binary = 3, Dword = 4 };

    // Default file: $XDG_CONFIG_HOME (or ~/.config) + "/kelm1000/settings.reg".
    static QString DefaultFilePath();

    explicit SettingsStore(QString filePath = DefaultFilePath());
    // A store over another file (in memory, or one a test makes fail); FilePath()
    // is then the file's Path().
    explicit SettingsStore(std::shared_ptr<SettingsFile> file);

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
    // A binary value of at most `capacity` bytes copied to `out`: its size, else nothing.
    std::optional<std::size_t> QueryBinary(const std::string& key, const std::string& name, void* out,
                                           std::size_t capacity) const;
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
    // not be read or written, with the system's error number (never 0) in *sysError;
    // the changes then stay pending, in force here, and the next Flush tries again,
    // while the file keeps its old text.
    bool Flush(int* sysError = nullptr);

private:
    struct Value {
        Type type = Type::Binary;
        // The bytes, in a string so that the small values nearly every
        // setting holds (a DWORD, a byte, a short text) need no allocation.
        std::string data;
    };
    // Key and value names compare without regard to ASCII case, as the
    // registry compares them: the maps are ordered by the folded name and keep
    // the name as first written. The comparison folds as it goes, eight bytes
    // at a time, so neither an entry nor a search needs a folded copy.
    struct FoldedLess {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };
    using ValueMap = std::map<std::string, Value, FoldedLess>;
    // The keys in the order of the file (by folded name), and an index by the
    // folded name: a look-up is answered by a hash of the name, without
    // comparing the long prefix the keys share at every step of a search,
    // and so is a look-up of a missing key (as most are while a store is
    // first filled).
    class KeyMap {
    public:
        KeyMap() = default;
        KeyMap(KeyMap&&) = default;
        KeyMap& operator=(KeyMap&&) = default;
        // The index points into the ordered map's own names.
        KeyMap(const KeyMap&) = delete;
        KeyMap& operator=(const KeyMap&) = delete;

        // The values of the key a caller names, in any spelling, or null.
        ValueMap* Find(std::string_view key) const;
        // The key of that name (in normal form), made with it when missing.
        ValueMap& Make(std::string_view name);
        // Empties it; the index is made ready for `room` keys.
        void Clear(std::size_t room = 0);
        auto begin() const { return m_ordered.begin(); }
        auto end() const { return m_ordered.end(); }

    private:
        struct Slot {
            std::string_view name;
            ValueMap* values = nullptr; // null: a free slot
        };
        // The place of that name in the index, or of the free slot where it would go.
        std::size_t SlotOf(std::string_view name) const;
        void Index(std::string_view name, ValueMap* values);

        std::map<std::string, ValueMap, FoldedLess> m_ordered;
        // Open addressing in one block (a power of two in size, at most half
        // full): the index of every key costs no allocation of its own.
        std::vector<Slot> m_byName;
    };
    // The value of that name, made when missing with its name as given.
    static Value& ValueOf(ValueMap& values, std::string_view name);

    struct Change {
        std::string key;
        std::string name; // empty with createOnly: the key alone
        bool createOnly = false;
        bool erase = false;
        Value value;
    };

    static bool IsNormalKey(std::string_view key);
    static std::string NormaliseKey(std::string_view key);
    // The key in its normal form: the text itself when it is in that form
    // already, else a normalised copy kept in holder.
    static std::string_view NormalKey(std::string_view key, std::string& holder);
    // The file's whole text (empty when it is missing); false, with the
    // system's error number, when it exists but cannot be read.
    bool ReadText(QByteArray& text, int& sysError) const;
    // The keys and values of a text; lines that cannot be parsed are left out.
    static void Parse(const QByteArray& text, KeyMap& out);
    // The bytes of a value of that type and at most maxBytes, or null; m_mutex held.
    const std::string* FindValue(const std::string& key, const std::string& name, Type type,
                                 std::size_t maxBytes) const;
    static QByteArray Serialise(const KeyMap& keys);
    static void Apply(KeyMap& keys, const Change& change);
    void Record(Change change);

    QString m_filePath;
    std::shared_ptr<SettingsFile> m_file;
    mutable std::mutex m_mutex;
    KeyMap m_keys;
    std::vector<Change> m_pending;
    // The file's text as last read or written here, when it was: a flush that
    // finds the file so has no need to read it again.
    std::optional<QByteArray> m_text;
};

} // namespace platform
