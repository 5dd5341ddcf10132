#pragma once
// The connection history: the file ConnectInfoEx.log in the Log folder of the
// save location, the older ConnectInfo100.log layout that Import still takes,
// and the address book's list of entries. No widget in here; the connect
// dialog and the address book are thin over it.
//
// File layout (little-endian): an 8-byte header (8200, 1) followed by
// 560-byte records. The record's password slot is always written as zeros:
// no password ever reaches the disk, whatever a file we read holds there.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

constexpr std::uint32_t CONNECT_HISTORY_MARK = 8200;
constexpr std::uint32_t CONNECT_HISTORY_VERSION = 1;
constexpr int MAX_CONNECT_HISTORY = 2000;
constexpr std::size_t CONNECT_HISTORY_HEADER_SIZE = 8;
constexpr std::size_t CONNECT_INFO_RECORD_SIZE = 560;
constexpr std::size_t CONNECT_INFO_RECORD100_SIZE = 532;

inline constexpr const char* CONNECT_HISTORY_FILE = "ConnectInfoEx.log";
inline constexpr const char* CONNECT_HISTORY100_FILE = "ConnectInfo100.log";

// One history entry in memory. Every text holds one byte more than its field
// on disk, so a field that a foreign file fills completely still reads as a
// terminated text and still writes back byte for byte.
struct ConnectInfoRecord {
    static constexpr std::size_t ADDRESS_FIELD = 260;
    static constexpr std::size_t ID_FIELD = 16;
    static constexpr std::size_t PASSWORD_FIELD = 16;
    static constexpr std::size_t DESCRIPTION_FIELD = 260;

    char szAddress[ADDRESS_FIELD + 1] = {};
    std::uint32_t nPort = 0; // 0 marks an empty record
    char szID[ID_FIELD + 1] = {};
    char szDescription[DESCRIPTION_FIELD + 1] = {};
    std::uint32_t nLastUse = 0; // seconds since 1970

    // Texts longer than their field are cut at the field size.
    void SetAddress(const std::string& text);
    void SetID(const std::string& text);
    void SetDescription(const std::string& text);
};

// Record coding. Encode writes exactly CONNECT_INFO_RECORD_SIZE bytes with the
// password slot zero; the decoders read exactly their record size.
void EncodeConnectInfoRecord(const ConnectInfoRecord& record, std::uint8_t* out);
ConnectInfoRecord DecodeConnectInfoRecord(const std::uint8_t* in);
// The older 532-byte record: address, port, last use, 4 reserved bytes, description.
ConnectInfoRecord DecodeConnectInfoRecord100(const std::uint8_t* in);

// ASCII lower case, as the history compares addresses.
std::string LowerAscii(const std::string& text);

// Whether two addresses name the same recorder for the history: compared in
// lower case, and two dotted numbers are compared in their normal form, so
// 010.001.002.003 matches 10.1.2.3.
bool HistoryAddressesMatch(const std::string& a, const std::string& b);

// <location>/Log and the history file in it.
std::filesystem::path ConnectHistoryFolder(const std::filesystem::path& location);
std::filesystem::path ConnectHistoryPath(const std::filesystem::path& location);

// What the connect dialog's write of one record came to.
enum class HistoryWriteResult {
    Refreshed,  // the address and port were known: that record was rewritten in place
    Appended,   // new: added at the end
    Full,       // new, but 2000 records are held already: nothing written
    Unwritable, // the file could not be opened, created or written
    Damaged,    // the file is not a history file (header or size): left untouched
};

// Looks for the record's address and port in the open history file (a file
// descriptor open for reading and writing) and, when found, rewrites that
// record with `record` and `now` as last use. Returns whether the address and
// port were absent. `failed` is set when a read or write went wrong.
bool RefreshHistoryEntry(int fd, const ConnectInfoRecord& record, std::uint32_t now, bool& failed);

// Adds or refreshes the history entry for `record` in <logFolder>/ConnectInfoEx.log,
// creating the folder and the file when missing.
HistoryWriteResult RecordConnectHistory(const std::filesystem::path& logFolder,
                                        const ConnectInfoRecord& record, std::uint32_t now);

// The address book: up to 2000 entries, in list order.
class ConnectHistoryBook {
public:
    // The header is not checked on loading, and a short record at the end is
    // left out: whatever its state, the whole records of the file are listed.
    enum class LoadResult {
        Loaded,
        Missing,    // no file: an empty book
        Unreadable, // exists but cannot be opened or read
    };
    enum class ImportResult {
        Imported,      // records were merged (possibly none new)
        OwnFile,       // the file is named ConnectInfoEx.log: not imported
        Unreadable,    // cannot be opened or read
        UnknownFormat, // neither a history file nor ConnectInfo100.log
        Damaged,       // shorter than its header (a torn last record is only left out)
    };
    // The questions an import asks about a duplicate (same address in lower
    // case and same port). OverwriteAll is asked once per import: true means
    // overwrite every duplicate without asking again, false ask for each one;
    // OverwriteOne is then asked per duplicate with its lower-case address and port.
    struct ImportPrompts {
        std::function<bool()> OverwriteAll;
        std::function<bool(const std::string& lowerAddress, std::uint32_t port)> OverwriteOne;
    };

    LoadResult LoadHistory(const std::filesystem::path& file);
    // Header and every entry in list order; creates the folder. False on failure.
    bool SaveHistory(const std::filesystem::path& file) const;
    // The same bytes as SaveHistory, written to a file the operator chose.
    bool Export(const std::filesystem::path& file) const { return SaveHistory(file); }
    ImportResult Import(const std::filesystem::path& file, const ImportPrompts& prompts);

    // Newest first.
    void SortByLastUse();
    // Returns whether the record is new (no entry with its address and port);
    // a duplicate may be overwritten, as the prompts answer.
    bool MergeImportedRecord(const ConnectInfoRecord& record, const ImportPrompts& prompts);
    // Appends while fewer than 2000 entries are held; returns whether it was added.
    bool Append(const ConnectInfoRecord& record);

    int Count() const { return static_cast<int>(m_entries.size()); }
    const ConnectInfoRecord& Entry(int index) const { return m_entries.at(static_cast<std::size_t>(index)); }
    bool Delete(int index);
    bool SetDescription(int index, const std::string& text);
    void Clear() { m_entries.clear(); }

    // 0 not asked yet, 1 overwrite every duplicate, 2 ask for each one.
    int ImportAnswer() const { return m_nImportAnswer; }

private:
    std::vector<ConnectInfoRecord> m_entries;
    int m_nImportAnswer = 0;
};

// --- What the connect dialog decides before it hands over.

// The connection keeps the address in a 128-byte field; a longer address is
// refused rather than cut.
constexpr std::size_t CONNECT_HOST_FIELD = 128;
constexpr int CONNECT_DEFAULT_PORT = 2000;

// The port text read as a decimal number the way atoi reads it (leading
// digits; a text that is not a number gives 0). Values beyond the int range
// read as 0 as well, which the port check refuses.
int ParseConnectPort(const std::string& text);
// Ports the dialog accepts: every TCP port, 1 to 65535.
bool IsValidConnectPort(int port);
// The four numbers of a dotted address written in full: four numbers of 0 to
// 255 with a dot between each two (leading zeros allowed); else nothing. A
// shorter form such as "192.168.1" is not one: the connection would read it
// as another address (192.168.0.192).
std::optional<std::array<int, 4>> ParseDottedAddress(const std::string& text);
// A dotted address the connection can take as it stands: written in full and
// not 0.0.0.0, which names no host.
bool IsCompleteDottedAddress(const std::string& text);
// The address the connection gets: a dotted number stays as typed; a host
// name becomes the first IPv4 address it resolves to, written "%d.%d.%d.%d";
// a name that does not resolve stays as typed (the connection reports the failure).
std::string ResolveConnectAddress(const std::string& address);

// --- The last server, kept in the settings store under IPSetup\ServerIP.
// No password is ever kept: its value is always written as zeros and never read.
namespace platform { class SettingsStore; }

extern const char* const kServerIPKey; // "Software\Varn\KELM1000\IPSetup\ServerIP"

struct ServerSetting {
    std::string strAddress;
    bool bDefaultPort = true; // no stored Port: the port is fixed at 2000
    int nPort = CONNECT_DEFAULT_PORT;
    std::string strID;
    std::string strDescription;
};

// Fills what the store holds; a value that is missing, of another type or too
// long leaves its field as it was.
ServerSetting LoadServerSetting(platform::SettingsStore& store);
// Writes address, port, ID, description and the zeroed password value, and
// flushes. False when the store could not be written, with the system's error
// number in *sysError (the values then stay in the store for its next flush).
bool SaveServerSetting(platform::SettingsStore& store, const std::string& address, int port, const std::string& id,
                       const std::string& description, int* sysError = nullptr);
