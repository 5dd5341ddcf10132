/*
 * Checks the connect history at the byte level, together with the book that lists, edits, imports
 * and exports it, the port and address checks, and the stored last server. The helpers build file
 * images by hand, little-endian words and zero-filled text fields at fixed offsets, so the on-disk
 * layout is pinned down apart from the code under test. RecordConnectHistory, the writer the
 * connect dialog uses, appends, refreshes in place or refuses, and never writes into a file it
 * judges damaged. ConnectHistoryBook loads the whole records of even a torn file, and SaveHistory
 * writes a clean one, after which appending works again.
 */
#include "tools/ConnectHistory.h"

#include "platform/SettingsStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Little-endian: the lowest byte first.
void Put32(Bytes& b, std::size_t off, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[off + i] = std::uint8_t(v >> (8 * i));
}

std::uint32_t Get32(const Bytes& b, std::size_t off)
{
    // The top byte is widened before its shift: promoted only to int, a byte of 0x80 or more
    // shifted left by 24 would overflow.
    return b[off] | (b[off + 1] << 8) | (b[off + 2] << 16) | (std::uint32_t(b[off + 3]) << 24);
}

void PutText(Bytes& b, std::size_t off, const std::string& text)
{
    // No terminator is written: the record is zero-filled beforehand, and a text as long as its
    // field fills it to the last byte.
    std::memcpy(b.data() + off, text.data(), text.size());
}

std::string TextAt(const Bytes& b, std::size_t off, std::size_t size)
{
    const char* p = reinterpret_cast<const char*>(b.data() + off);
    // strnlen stops at the field's end, so a field filled to its last byte reads back whole.
    return std::string(p, strnlen(p, size));
}

// A raw 560-byte record as another program might have written it.
Bytes RawRecord(const std::string& address, std::uint32_t port, const std::string& id, const std::string& desc,
                std::uint32_t lastUse, const std::string& password = {})
{
    // Offsets: address 0 (260 bytes), port 260, ID 264 (16), password 280 (16), description 296
    // (260), last use 556; 556 + 4 = 560.
    Bytes r(CONNECT_INFO_RECORD_SIZE, 0);
    PutText(r, 0, address);
    Put32(r, 260, port);
    PutText(r, 264, id);
    PutText(r, 280, password);
    PutText(r, 296, desc);
    Put32(r, 556, lastUse);
    return r;
}

Bytes RawRecord100(const std::string& address, std::uint32_t port, std::uint32_t lastUse, const std::string& desc)
{
    // The older layout: address and port as above, then last use at 264 and a reserved word before
    // the description at 272; it has no ID or password.
    Bytes r(CONNECT_INFO_RECORD100_SIZE, 0);
    PutText(r, 0, address);
    Put32(r, 260, port);
    Put32(r, 264, lastUse);
    Put32(r, 268, 0xDEADBEEF); // reserved, never read
    PutText(r, 272, desc);
    return r;
}

// The 8-byte header: the mark, then a second word that defaults to 1.
Bytes Header(std::uint32_t mark = CONNECT_HISTORY_MARK, std::uint32_t second = 1)
{
    Bytes h(8, 0);
    Put32(h, 0, mark);
    Put32(h, 4, second);
    return h;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

void WriteFile(const fs::path& path, const Bytes& bytes)
{
    // Parent folders are made first, so a file can be placed in a Log folder that does not exist
    // yet.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file; a missing one yields no bytes.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ConnectInfoRecord Record(const std::string& address, std::uint32_t port, const std::string& id = "admin",
                         const std::string& desc = "", std::uint32_t lastUse = 0)
{
    // A record filled through its setters, as the program fills one; the password is left unset.
    ConnectInfoRecord r;
    r.SetAddress(address);
    r.nPort = port;
    r.SetID(id);
    r.SetDescription(desc);
    r.nLastUse = lastUse;
    return r;
}

class ConnectHistoryTest : public testing::Test {
protected:
    fs::path Dir() const { return fs::path(m_dir.path().toStdString()); }
    // The folder RecordConnectHistory writes into; HistoryFile is the file within it.
    fs::path LogFolder() const { return ConnectHistoryFolder(Dir()); }
    fs::path HistoryFile() const { return ConnectHistoryPath(Dir()); }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ConnectHistoryTest, FirstWriteCreatesFolderHeaderAndRecordByteExact)
{
    // The third argument becomes the record's last use at offset 556; the Log folder does not
    // exist yet and is created.
    ASSERT_EQ(RecordConnectHistory(LogFolder(), Record("Recorder-1.local", 2000, "admin", "lobby"), 1700000000),
              HistoryWriteResult::Appended);
    EXPECT_EQ(HistoryFile(), Dir() / "Log" / "ConnectInfoEx.log");
    // The whole file must match: the header, then the record with its unused bytes and password
    // slot all zero.
    EXPECT_EQ(ReadFile(HistoryFile()),
              Concat({Header(), RawRecord("Recorder-1.local", 2000, "admin", "lobby", 1700000000)}));
}

TEST_F(ConnectHistoryTest, RefreshMatchesNormalisedDottedAddressAndCaseButNotOtherPort)
{
    const fs::path file = HistoryFile();
    WriteFile(file, Concat({Header(), RawRecord("other", 2000, "x", "first", 5),
                            RawRecord("10.1.2.3", 2000, "old", "kept?", 10),
                            RawRecord("Host.Example", 3000, "h", "host", 20)}));

    // Leading zeros name the same recorder on the same port: rewritten in place, as typed now.
    EXPECT_EQ(RecordConnectHistory(LogFolder(), Record("010.001.002.003", 2000, "new", "hall"), 100),
              HistoryWriteResult::Refreshed);
    Bytes bytes = ReadFile(file);
    ASSERT_EQ(bytes.size(), 8 + 3 * CONNECT_INFO_RECORD_SIZE);
    // The second record starts after the 8-byte header and one record.
    const std::size_t second = 8 + CONNECT_INFO_RECORD_SIZE;
    EXPECT_EQ(TextAt(bytes, second, 260), "010.001.002.003");
    EXPECT_EQ(TextAt(bytes, second + 264, 16), "new");
    EXPECT_EQ(TextAt(bytes, second + 296, 260), "hall");
    // The time given to the call became the record's last use.
    EXPECT_EQ(Get32(bytes, second + 556), 100u);

    // Host names match whatever their case.
    EXPECT_EQ(RecordConnectHistory(LogFolder(), Record("host.example", 3000), 101), HistoryWriteResult::Refreshed);
    // Still three records: the match was updated, not added.
    EXPECT_EQ(ReadFile(file).size(), 8 + 3 * CONNECT_INFO_RECORD_SIZE);

    // Another port is another entry.
    EXPECT_EQ(RecordConnectHistory(LogFolder(), Record("10.1.2.3", 2001), 102), HistoryWriteResult::Appended);
    bytes = ReadFile(file);
    ASSERT_EQ(bytes.size(), 8 + 4 * CONNECT_INFO_RECORD_SIZE);
    // 8 + 3 * CONNECT_INFO_RECORD_SIZE is where the fourth record starts, and 260 past it its
    // port.
    EXPECT_EQ(Get32(bytes, 8 + 3 * CONNECT_INFO_RECORD_SIZE + 260), 2001u);
}

TEST_F(ConnectHistoryTest, FullHistoryRefreshesKnownButRefusesNew)
{
    Bytes bytes = Header();
    for (int i = 0; i < MAX_CONNECT_HISTORY; ++i) {
        // Last use i gives each record its own time; exactly MAX_CONNECT_HISTORY whole records
        // make the file full.
        const Bytes r = RawRecord("host" + std::to_string(i), 2000, "id", "", std::uint32_t(i));
        bytes.insert(bytes.end(), r.begin(), r.end());
    }
    WriteFile(HistoryFile(), bytes);

    EXPECT_EQ(RecordConnectHistory(LogFolder(), Record("new-host", 2000), 9999), HistoryWriteResult::Full);
    // Refused with the file untouched, byte for byte.
    EXPECT_EQ(ReadFile(HistoryFile()), bytes);

    // HOST1999 differs from host1999 only in case, so it matches and is updated in place although
    // the history is full.
    EXPECT_EQ(RecordConnectHistory(LogFolder(), Record("HOST1999", 2000), 9999), HistoryWriteResult::Refreshed);
    EXPECT_EQ(ReadFile(HistoryFile()).size(), bytes.size());
}

TEST_F(ConnectHistoryTest, DamagedOrUnwritableHistoryIsLeftAlone)
{
    // Wrong mark, and a partial record at the end: neither is written into.
    const Bytes wrongMark = Concat({Header(1234), RawRecord("a", 2000, "", "", 1)});
    // The mark 1234 is not the history's, so the writer neither appends nor rewrites.
    WriteFile(HistoryFile(), wrongMark);
    EXPECT_EQ(RecordConnectHistory(LogFolder(), Record("b", 2000), 2), HistoryWriteResult::Damaged);
    EXPECT_EQ(ReadFile(HistoryFile()), wrongMark);

    Bytes partial = Concat({Header(), RawRecord("a", 2000, "", "", 1), RawRecord("c", 2000, "", "", 3)});
    // Cutting 10 bytes leaves the second record partial.
    partial.resize(partial.size() - 10);
    WriteFile(HistoryFile(), partial);
    EXPECT_EQ(RecordConnectHistory(LogFolder(), Record("b", 2000), 2), HistoryWriteResult::Damaged);
    EXPECT_EQ(ReadFile(HistoryFile()), partial);

    // A save location whose Log folder cannot exist (a plain file is in the way).
    WriteFile(Dir() / "blocked", Bytes{1});
    // The folder path runs through a plain file, so no folder can be made there.
    EXPECT_EQ(RecordConnectHistory(Dir() / "blocked" / "Log", Record("b", 2000), 2),
              HistoryWriteResult::Unwritable);
}

TEST_F(ConnectHistoryTest, TornOrForeignHistoryListsItsWholeRecordsAndSavesBackClean)
{
    const Bytes a = RawRecord("a", 2000, "", "", 1), c = RawRecord("c", 2000, "", "", 3);
    struct Case { const char* name; Bytes file; std::vector<std::string> listed; };
    // A torn last record, a foreign header over whole records, a header cut to five bytes, and a
    // header followed by 559 bytes, one short of a record.
    const Case cases[] = {
        {"torn last record", [&] { Bytes b = Concat({Header(), a, c}); b.resize(b.size() - 10); return b; }(), {"a"}},
        {"wrong mark", Concat({Header(1234, 77), c, a}), {"c", "a"}},
        {"header alone, cut", Bytes{0x08, 0x20, 0, 0, 1}, {}},
        {"header and a scrap", Concat({Header(), Bytes(559, 0x41)}), {}},
    };
    for (const Case& k : cases) {
        WriteFile(HistoryFile(), k.file);
        ConnectHistoryBook book;
        // Unlike the writer, loading accepts every case and keeps only the whole records after the
        // header.
        ASSERT_EQ(book.LoadHistory(HistoryFile()), ConnectHistoryBook::LoadResult::Loaded) << k.name;
        std::vector<std::string> listed;
        for (int i = 0; i < book.Count(); ++i)
            listed.push_back(book.Entry(i).szAddress);
        EXPECT_EQ(listed, k.listed) << k.name;

        // Closing the list writes a clean header and whole records, after which
        // the connect dialog may append again.
        ASSERT_TRUE(book.SaveHistory(HistoryFile()));
        const Bytes saved = ReadFile(HistoryFile());
        ASSERT_EQ(saved.size(), 8 + CONNECT_INFO_RECORD_SIZE * k.listed.size()) << k.name;
        // The saved header is the standard one, whatever the loaded file's first 8 bytes were.
        EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 8), Header()) << k.name;
        // The rewritten file is no longer judged damaged, so the writer appends again.
        EXPECT_EQ(RecordConnectHistory(LogFolder(), Record("b", 2000), 5), HistoryWriteResult::Appended) << k.name;
    }
}

TEST_F(ConnectHistoryTest, LoadSkipsEmptySlotsSortsNewestFirstAndSavesBack)
{
    ConnectHistoryBook book;
    // No file is reported as Missing and leaves the book empty.
    EXPECT_EQ(book.LoadHistory(HistoryFile()), ConnectHistoryBook::LoadResult::Missing);
    EXPECT_EQ(book.Count(), 0);

    // Saving an empty book writes the header alone.
    ASSERT_TRUE(book.SaveHistory(HistoryFile()));
    // An empty book writes just the 8-byte header.
    EXPECT_EQ(ReadFile(HistoryFile()), Header());

    // Times A1, B1, C2 (+ an empty slot): each position takes any later newer
    // entry at once, which puts B before A (a stable sort would not).
    WriteFile(HistoryFile(), Concat({Header(), RawRecord("A", 1, "", "", 1), RawRecord("", 0, "", "", 50),
                                     RawRecord("B", 2, "", "", 1), RawRecord("C", 3, "", "", 2)}));
    // The empty-address slot is skipped though its time, 50, is the largest. Of A1, B1, C2:
    // position 0 meets B1 (not newer), then C2 (newer) and swaps, giving C2 B1 A1; position 1
    // finds A1 not newer than B1, so C, B, A.
    ASSERT_EQ(book.LoadHistory(HistoryFile()), ConnectHistoryBook::LoadResult::Loaded);
    ASSERT_EQ(book.Count(), 3);
    EXPECT_STREQ(book.Entry(0).szAddress, "C");
    EXPECT_STREQ(book.Entry(1).szAddress, "B");
    EXPECT_STREQ(book.Entry(2).szAddress, "A");

    // Removes B, the middle entry.
    ASSERT_TRUE(book.Delete(1));
    // Saved cut to 259 characters, leaving room for the terminator in the 260-byte field.
    ASSERT_TRUE(book.SetDescription(0, std::string(400, 'd')));
    // Index 5 and index -1 are out of range: both refused, the book unchanged.
    EXPECT_FALSE(book.Delete(5));
    EXPECT_FALSE(book.SetDescription(-1, "x"));
    ASSERT_TRUE(book.SaveHistory(HistoryFile()));
    // C, then A, each rewritten as a full record.
    EXPECT_EQ(ReadFile(HistoryFile()), Concat({Header(), RawRecord("C", 3, "", std::string(259, 'd'), 2),
                                               RawRecord("A", 1, "", "", 1)}));
}

TEST_F(ConnectHistoryTest, ForeignFieldsAreTerminatedAndPasswordsNeverWritten)
{
    // Every text field filled to its last byte, and a password in its slot.
    const std::string address(260, 'a'), id(16, 'i'), desc(260, 'd');
    // No terminator in any text field, and text in the password slot.
    const Bytes foreign = Concat({Header(), RawRecord(address, 2000, id, desc, 7, "secret12")});
    const fs::path file = Dir() / "elsewhere.log";
    WriteFile(file, foreign);

    ConnectHistoryBook book;
    ConnectHistoryBook::ImportPrompts prompts;
    // The book is empty, so nothing imported is a duplicate.
    ASSERT_EQ(book.Import(file, prompts), ConnectHistoryBook::ImportResult::Imported);
    ASSERT_EQ(book.Count(), 1);
    // Each field reads back whole, every byte of it.
    EXPECT_EQ(std::string(book.Entry(0).szAddress), address);
    EXPECT_EQ(std::string(book.Entry(0).szID), id);
    EXPECT_EQ(std::string(book.Entry(0).szDescription), desc);

    // Written back byte for byte, except that the password slot is zero.
    ASSERT_TRUE(book.Export(Dir() / "out.log"));
    Bytes expected = foreign;
    // The password slot lies 280 bytes into the record, after the 8-byte header, and is 16 bytes
    // long.
    std::memset(expected.data() + 8 + 280, 0, 16);
    EXPECT_EQ(ReadFile(Dir() / "out.log"), expected);
}

TEST_F(ConnectHistoryTest, ImportOf100FormatAsksAboutDuplicates)
{
    ConnectHistoryBook book;
    book.Append(Record("10.0.0.1", 2000, "admin", "old", 50));
    book.Append(Record("cam.Example", 2000, "admin", "old2", 40));
    book.Append(Record("kept", 2000, "admin", "old3", 30));

    const Bytes file100 =
        Concat({Header(100, 0), RawRecord100("10.0.0.1", 2000, 60, "new"), RawRecord100("CAM.example", 2000, 70, "new2"),
                RawRecord100("ghost", 0, 80, "empty slot"), RawRecord100("fresh", 2000, 99, "newest")});
    const fs::path path = Dir() / CONNECT_HISTORY100_FILE;
    WriteFile(path, file100);

    // Cancel to the first question: then one question per duplicate; OK only to the second one.
    int askedAll = 0;
    std::vector<std::string> askedOne;
    ConnectHistoryBook::ImportPrompts prompts;
    // No to the first question makes the import ask about each duplicate in turn.
    prompts.OverwriteAll = [&] { ++askedAll; return false; };
    prompts.OverwriteOne = [&](const std::string& a, std::uint32_t port) {
        askedOne.push_back(a + ":" + std::to_string(port));
        // The address reaches the question lowercased: neither cam.Example nor CAM.example arrives
        // as written.
        return a == "cam.example";
    };
    ASSERT_EQ(book.Import(path, prompts), ConnectHistoryBook::ImportResult::Imported);
    EXPECT_EQ(askedAll, 1);
    EXPECT_EQ(askedOne, (std::vector<std::string>{"10.0.0.1:2000", "cam.example:2000"}));
    EXPECT_EQ(book.ImportAnswer(), 2);
    // The three old entries plus fresh; ghost, with port 0, was skipped as an empty slot.
    ASSERT_EQ(book.Count(), 4);
    // The newest import is on top; the overwritten duplicate took the imported record (no ID in the old layout).
    EXPECT_STREQ(book.Entry(0).szAddress, "fresh");
    EXPECT_STREQ(book.Entry(1).szAddress, "CAM.example");
    EXPECT_STREQ(book.Entry(1).szDescription, "new2");
    EXPECT_STREQ(book.Entry(1).szID, "");
    EXPECT_STREQ(book.Entry(2).szAddress, "10.0.0.1");
    EXPECT_STREQ(book.Entry(2).szDescription, "old");

    // OK to the first question: every duplicate is overwritten without asking.
    askedAll = 0;
    askedOne.clear();
    prompts.OverwriteAll = [&] { ++askedAll; return true; };
    ASSERT_EQ(book.Import(path, prompts), ConnectHistoryBook::ImportResult::Imported);
    EXPECT_EQ(askedAll, 1);
    // Yes to the first question asks nothing more.
    EXPECT_TRUE(askedOne.empty());
    // Still four: duplicates are replaced, not added.
    EXPECT_EQ(book.Count(), 4);
    for (int i = 0; i < book.Count(); ++i) {
        if (std::string(book.Entry(i).szAddress) == "10.0.0.1") {
            EXPECT_STREQ(book.Entry(i).szDescription, "new");
        }
    }
}

TEST_F(ConnectHistoryTest, ImportRefusals)
{
    ConnectHistoryBook book;
    book.Append(Record("a", 1));
    ConnectHistoryBook::ImportPrompts prompts;
    using R = ConnectHistoryBook::ImportResult;

    const Bytes history = Concat({Header(), RawRecord("b", 2, "", "", 1)});
    WriteFile(Dir() / "x" / CONNECT_HISTORY_FILE, history);
    // A file with the history's own name counts as the own file even in another folder.
    EXPECT_EQ(book.Import(Dir() / "x" / CONNECT_HISTORY_FILE, prompts), R::OwnFile);
    // A file that does not exist.
    EXPECT_EQ(book.Import(Dir() / "nothing.log", prompts), R::Unreadable);

    WriteFile(Dir() / "other.log", Concat({Header(100), RawRecord100("b", 2, 1, "")}));
    // The 100 layout under another file name is not recognised.
    EXPECT_EQ(book.Import(Dir() / "other.log", prompts), R::UnknownFormat);

    // A torn last record is left out; the whole records before it are taken.
    Bytes cut = Concat({history, RawRecord("c", 3, "", "", 2)});
    // One byte short leaves c torn, while b is taken.
    cut.pop_back();
    WriteFile(Dir() / "cut.log", cut);
    EXPECT_EQ(book.Import(Dir() / "cut.log", prompts), R::Imported);
    WriteFile(Dir() / "short.log", Bytes{0x08, 0x20});
    // Two bytes cannot hold even the header.
    EXPECT_EQ(book.Import(Dir() / "short.log", prompts), R::Damaged);
    Bytes cut100 = Concat({Header(1), RawRecord100("d", 4, 0, ""), RawRecord100("e", 5, 0, "")});
    cut100.resize(cut100.size() - 1);
    WriteFile(Dir() / CONNECT_HISTORY100_FILE, cut100);
    // e is torn and left out; d is taken.
    EXPECT_EQ(book.Import(Dir() / CONNECT_HISTORY100_FILE, prompts), R::Imported);

    std::vector<std::string> listed;
    for (int i = 0; i < book.Count(); ++i)
        listed.push_back(book.Entry(i).szAddress);
    // b, with last use 1, leads; a and d, both at 0, keep a ahead; the torn c and e are absent.
    EXPECT_EQ(listed, (std::vector<std::string>{"b", "a", "d"}));
}

TEST_F(ConnectHistoryTest, ImportStopsAtTheCap)
{
    ConnectHistoryBook book;
    // One short of the cap.
    for (int i = 0; i < MAX_CONNECT_HISTORY - 1; ++i)
        ASSERT_TRUE(book.Append(Record("h" + std::to_string(i), 2000)));
    WriteFile(Dir() / "two.log",
              Concat({Header(), RawRecord("n1", 2000, "", "", 1), RawRecord("n2", 2000, "", "", 1)}));
    // Of the two offered records only one fits, and the import still reports Imported.
    ASSERT_EQ(book.Import(Dir() / "two.log", {}), ConnectHistoryBook::ImportResult::Imported);
    EXPECT_EQ(book.Count(), MAX_CONNECT_HISTORY);
    // The cap reached by the import also stops Append.
    EXPECT_FALSE(book.Append(Record("n3", 2000)));
}

TEST(ConnectAddressTest, PortTextAndResolution)
{
    // Leading blanks are skipped and reading stops at the first non-digit; no digits, or more than
    // fit, give 0, and a sign is kept for the range check to refuse.
    const std::pair<const char*, int> ports[] = {{"", 0},       {"2000", 2000}, {" 80x", 80}, {"abc", 0},
                                                 {"-5", -5},    {"65534", 65534}, {"99999999999", 0}};
    for (const auto& [text, port] : ports)
        EXPECT_EQ(ParseConnectPort(text), port) << text;
    // Valid ports run from 1 to 65535.
    EXPECT_FALSE(IsValidConnectPort(0));
    EXPECT_TRUE(IsValidConnectPort(1));
    EXPECT_TRUE(IsValidConnectPort(65535));
    EXPECT_FALSE(IsValidConnectPort(65536));

    EXPECT_EQ(ResolveConnectAddress(""), "");
    EXPECT_EQ(ResolveConnectAddress("010.001.002.003"), "010.001.002.003");
    // localhost goes through the system's resolver.
    EXPECT_EQ(ResolveConnectAddress("localhost"), "127.0.0.1");
    // A name that cannot be found comes back unchanged.
    EXPECT_EQ(ResolveConnectAddress("no-such-host.invalid"), "no-such-host.invalid");

    // What the connection may be handed as a dotted address: four numbers of
    // 0 to 255, never a shorthand it would read as another address.
    const std::pair<const char*, bool> dotted[] = {
        {"192.168.0.10", true},     {"010.001.002.003", true}, {"0.0.0.1", true},      {"255.255.255.255", true},
        {"192.168.1", false},       {"10.5", false},           {"3232235777", false},  {"1.2.3.4.5", false},
        {"1..2.3", false},          {".1.2.3", false},         {"1.2.3.", false},      {"1.2.3.256", false},
        {"1.2.3.99999999", false},  {"0.0.0.0", false},        {"", false},            {"1.2.3.4 ", false},
        {"host.lan", false}};
    for (const auto& [text, complete] : dotted)
        EXPECT_EQ(IsCompleteDottedAddress(text), complete) << '"' << text << '"';
    // Each part reads as decimal: 010 is 10, not octal 8.
    EXPECT_EQ(ParseDottedAddress("010.001.002.003"), (std::array<int, 4>{10, 1, 2, 3}));
    EXPECT_EQ(ParseDottedAddress("0.0.0.0"), (std::array<int, 4>{})); // written in full, yet names no host
}

TEST_F(ConnectHistoryTest, LastServerKeepsNoPassword)
{
    const QString file = m_dir.path() + "/settings.reg";
    {
        platform::SettingsStore store(file);
        const ServerSetting first = LoadServerSetting(store);
        // A new settings file gives the default-port state: port 2000 and no address.
        EXPECT_TRUE(first.bDefaultPort);
        EXPECT_EQ(first.nPort, 2000);
        EXPECT_EQ(first.strAddress, "");
        ASSERT_TRUE(SaveServerSetting(store, "cam.example", 2000, "admin", "hall"));
    }
    platform::SettingsStore store(file);
    const ServerSetting s = LoadServerSetting(store);
    EXPECT_FALSE(s.bDefaultPort); // once stored, the port is a custom one, 2000 included
    EXPECT_EQ(s.nPort, 2000);
    EXPECT_EQ(s.strAddress, "cam.example");
    EXPECT_EQ(s.strID, "admin");
    EXPECT_EQ(s.strDescription, "hall");
    // The password is stored as 16 zero bytes, even when queried with room for 64.
    const auto password = store.QueryValue(kServerIPKey, "Password", platform::SettingsStore::Type::String, 64);
    ASSERT_TRUE(password.has_value());
    EXPECT_EQ(*password, std::vector<std::uint8_t>(16, 0));
}
