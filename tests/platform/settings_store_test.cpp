#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

using platform::SettingsStore;

namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.path() + "/sub/settings.reg"; }
};

const std::string kKey = "Software\\Varn\\KELM1000\\LocalSetup\\Thing";

} // namespace

TEST_F(SettingsStoreTest, RoundTripOfEveryTypeThroughTheFile)
{
    {
        SettingsStore store(path());
        store.SetDword(kKey, "Dw", 0xDEADBEEF);
        store.SetString(kKey, "Str", std::string("a \"quoted\" \\ text\n\x01 \xc3\xa9", 22));
        const std::uint8_t bin[] = {0x00, 0xFF, 0x10};
        store.SetBinary(kKey, "Bin", bin, sizeof bin);
        store.SetBinary(kKey, "Empty", nullptr, 0);
        ASSERT_TRUE(store.Flush());
    }
    {
        // The lines a person reads and mends: lower-case hex, most significant first.
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        for (const char* line : {"\"Dw\"=dword:deadbeef\n", "\"Bin\"=hex:00,ff,10\n", "\"Empty\"=hex:\n",
                                 "\"Str\"=\"a \\\"quoted\\\" \\\\ text\\x0a\\x01 \xc3\xa9\"\n"})
            EXPECT_TRUE(text.contains(line)) << line << " in\n" << text.data();
    }
    SettingsStore store(path());
    EXPECT_EQ(store.QueryDword(kKey, "Dw"), 0xDEADBEEFu);
    EXPECT_EQ(store.QueryString(kKey, "Str", 260), std::string("a \"quoted\" \\ text\n\x01 \xc3\xa9", 22));
    EXPECT_EQ(store.QueryValue(kKey, "Bin", SettingsStore::Type::Binary, 3),
              (std::vector<std::uint8_t>{0x00, 0xFF, 0x10}));
    EXPECT_EQ(store.QueryValue(kKey, "Empty", SettingsStore::Type::Binary, 4), std::vector<std::uint8_t>{});
    // Keys and value names ignore case; parents exist.
    EXPECT_EQ(store.QueryDword("software\\varn\\kelm1000\\localsetup\\THING", "dw"), 0xDEADBEEFu);
    EXPECT_TRUE(store.KeyExists("Software\\Varn\\KELM1000"));
}

TEST_F(SettingsStoreTest, WrongTypeOrSizeCountsAsMissing)
{
    SettingsStore store(path());
    store.SetDword(kKey, "Dw", 7);
    const std::uint8_t two[] = {1, 2};
    store.SetBinary(kKey, "Bin", two, 2);
    store.SetString(kKey, "Str", std::string(261, 'x'));

    EXPECT_FALSE(store.QueryValue(kKey, "Dw", SettingsStore::Type::Binary, 4)); // DWORD read as binary
    EXPECT_FALSE(store.QueryDword(kKey, "Bin"));                                // binary read as DWORD
    EXPECT_FALSE(store.QueryValue(kKey, "Bin", SettingsStore::Type::Binary, 1)); // too large
    EXPECT_TRUE(store.QueryValue(kKey, "Bin", SettingsStore::Type::Binary, 2));
    // The same into the caller's bytes: nothing is written when it is refused.
    std::uint8_t bytes[4] = {9, 9, 9, 9};
    EXPECT_FALSE(store.QueryBinary(kKey, "Dw", bytes, 4));
    EXPECT_FALSE(store.QueryBinary(kKey, "Bin", bytes, 1));
    EXPECT_EQ(bytes[0], 9);
    EXPECT_EQ(store.QueryBinary(kKey, "Bin", bytes, 4), std::size_t(2));
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 2);
    EXPECT_EQ(bytes[2], 9);
    EXPECT_FALSE(store.QueryString(kKey, "Str", 260));
    EXPECT_FALSE(store.QueryDword(kKey, "Missing"));
    EXPECT_FALSE(store.QueryDword("No\\Such\\Key", "Dw"));
}

TEST_F(SettingsStoreTest, FlushKeepsValuesAnotherInstanceStored)
{
    SettingsStore a(path());
    SettingsStore b(path());
    a.SetDword(kKey, "A", 1);
    ASSERT_TRUE(a.Flush());
    b.SetDword(kKey, "B", 2);
    ASSERT_TRUE(b.Flush());
    SettingsStore c(path());
    EXPECT_EQ(c.QueryDword(kKey, "A"), 1u);
    EXPECT_EQ(c.QueryDword(kKey, "B"), 2u);
}

TEST_F(SettingsStoreTest, EveryFlushKeepsWhatAnotherInstanceWroteSinceTheLast)
{
    // a flushes twice with no other writer between (the second writes its
    // own keys as they stand), then once after b has written the file.
    SettingsStore a(path());
    a.SetDword(kKey, "A", 1);
    ASSERT_TRUE(a.Flush());
    a.SetDword(kKey, "A", 2);
    ASSERT_TRUE(a.Flush());
    SettingsStore b(path());
    b.SetDword(kKey, "B", 3);
    ASSERT_TRUE(b.Flush());
    a.SetDword(kKey + "\\Sub", "C", 4);
    ASSERT_TRUE(a.Flush());
    EXPECT_EQ(a.QueryDword(kKey, "B"), 3u);
    SettingsStore c(path());
    EXPECT_EQ(c.QueryDword(kKey, "A"), 2u);
    EXPECT_EQ(c.QueryDword(kKey, "B"), 3u);
    EXPECT_EQ(c.QueryDword(kKey + "\\Sub", "C"), 4u);
}

TEST_F(SettingsStoreTest, CreatedEmptyKeysSurviveAndGarbageLinesAreIgnored)
{
    {
        SettingsStore store(path());
        store.CreateKey(kKey + "\\Empty\\");
        ASSERT_TRUE(store.Flush());
    }
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("garbage line\n\"Bad\"=dword:12\n\"Hex\"=hex:1g\n\"Open\"=\"no end\n[Other]\n\"Ok\"=dword:00000005\n");
    }
    SettingsStore store(path());
    EXPECT_TRUE(store.KeyExists(kKey + "\\Empty"));
    EXPECT_FALSE(store.QueryValue(kKey + "\\Empty", "Bad", SettingsStore::Type::Dword, 4));
    EXPECT_FALSE(store.QueryValue(kKey + "\\Empty", "Hex", SettingsStore::Type::Binary, 4));
    EXPECT_FALSE(store.QueryString(kKey + "\\Empty", "Open", 260));
    EXPECT_EQ(store.QueryDword("Other", "Ok"), 5u);
}

TEST_F(SettingsStoreTest, FailedFlushKeepsChangesPending)
{
    // A plain file where the folder should be makes the write fail.
    QFile blocker(dir.path() + "/sub");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SettingsStore store(path());
    store.SetDword(kKey, "X", 3);
    EXPECT_FALSE(store.Flush());
    EXPECT_EQ(store.QueryDword(kKey, "X"), 3u);
    ASSERT_TRUE(QFile::remove(dir.path() + "/sub"));
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(SettingsStore(path()).QueryDword(kKey, "X"), 3u);
}

// A save that fails at any of its steps says why in the system's number,
// leaves the file as it was and no temporary file beside it, keeps the value
// in force in the store, and stores it at the next save once the cause is
// gone. Each cause stops root as well as any user.
TEST_F(SettingsStoreTest, AFailedSaveSaysWhyKeepsTheOldFileAndTriesAgain)
{
    const QString folder = dir.path() + "/sub";
    struct rlimit unlimited {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    struct Case {
        const char* name;
        bool oldFile;                  // a file stored before
        std::function<void()> block;   // makes the next save fail
        std::function<void()> unblock;
        int error;
    };
    const Case cases[] = {
        {"a file where the folder should be", false,
         [&] { QFile f(folder); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); },
         [&] { ASSERT_TRUE(QFile::remove(folder)); }, ENOTDIR},
        {"a folder where the file should be", false, [&] { ASSERT_TRUE(QDir().mkpath(path())); },
         [&] { ASSERT_TRUE(QDir().rmdir(path())); }, EISDIR},
        // No file may grow past 1 KB, so the temporary file's write fails
        // part way, as on a full disk.
        {"a write cut short", true,
         [&] {
             std::signal(SIGXFSZ, SIG_IGN);
             struct rlimit small = unlimited;
             small.rlim_cur = 1024;
             ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
         },
         [&] {
             ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &unlimited), 0);
             std::signal(SIGXFSZ, SIG_DFL);
         },
         EFBIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        QFile::remove(folder);
        QByteArray before;
        if (c.oldFile) {
            SettingsStore old(path());
            old.SetDword(kKey, "X", 1);
            ASSERT_TRUE(old.Flush());
            QFile f(path());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            before = f.readAll();
        }
        SettingsStore store(path());
        store.SetDword(kKey, "X", 2);
        store.SetString(kKey, "Long", std::string(4096, 'x'));
        c.block();
        int error = 0;
        const bool saved = store.Flush(&error);
        c.unblock();
        EXPECT_FALSE(saved);
        EXPECT_EQ(error, c.error) << std::strerror(error);
        EXPECT_EQ(store.QueryDword(kKey, "X"), 2u);
        if (c.oldFile) {
            QFile f(path());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), before);
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.reg"});
        }
        EXPECT_TRUE(store.Flush(&error));
        EXPECT_EQ(SettingsStore(path()).QueryDword(kKey, "X"), 2u);
    }
}

TEST_F(SettingsStoreTest, NamesKeepTheirFirstSpellingAndKeysThatExistAreNotWrittenAgain)
{
    auto file = std::make_shared<platform::MemorySettingsFile>(
        QByteArray("[Software/Varn\\\\KELM1000\\LocalSetup\\Thing\\]\n\"Dw\"=dword:00000001\n"));
    {
        SettingsStore store(file);
        EXPECT_TRUE(store.KeyExists(kKey));
        EXPECT_TRUE(store.Flush());
        // Opening keys that exist changes nothing: the file is not rewritten.
        store.CreateKey("SOFTWARE\\varn\\kelm1000\\localsetup\\thing");
        ASSERT_TRUE(store.Flush());
        EXPECT_EQ(file->Text(), QByteArray("[Software/Varn\\\\KELM1000\\LocalSetup\\Thing\\]\n\"Dw\"=dword:00000001\n"));
        // A change in any spelling lands on the key and value as first written.
        store.SetDword("software\\VARN\\kelm1000\\LocalSetup\\THING", "DW", 2);
        store.CreateKey("Software\\Varn\\KELM1000\\LocalSetup\\New");
        ASSERT_TRUE(store.Flush());
    }
    const QByteArray text = file->Text();
    EXPECT_TRUE(text.contains("[Software\\Varn\\KELM1000\\LocalSetup\\Thing]\n\"Dw\"=dword:00000002\n")) << text.data();
    EXPECT_FALSE(text.contains("THING"));
    EXPECT_TRUE(text.contains("[Software\\Varn\\KELM1000\\LocalSetup\\New]\n"));
    SettingsStore again(file);
    EXPECT_EQ(again.QueryDword(kKey, "dw"), 2u);
    EXPECT_TRUE(again.KeyExists("software\\varn"));
    EXPECT_TRUE(again.FilePath().isEmpty());
}

TEST_F(SettingsStoreTest, EveryKeyIsFoundInAnySpellingAndWrittenInFoldedOrder)
{
    // Names of every length around eight-byte steps, capitals, bytes above
    // 0x7F and names that begin others, set in no particular order and more
    // of them than a small index holds, in a store that already has keys.
    auto file = std::make_shared<platform::MemorySettingsFile>(
        QByteArray("[zeta]\n\"v\"=dword:00000063\n[Alpha\\Beta]\n[ALPHA]\n\"V\"=dword:00000062\n"));
    SettingsStore store(file);
    std::vector<std::string> keys = {"zeta", "ALPHA", "Alpha\\Beta"};
    const char* const words[] = {"B", "a", "Ab", "aBcDeFg", "ABCDEFGH", "abcdefghI", "Abcdefghijklmnop",
                                 "abcdefghijklmnopQ", "\xc3\x84pfel", "\xc3\xa4pfel", "Z", "_under", "[x]"};
    std::uint32_t n = 0;
    for (const char* parent : {"Software\\Varn\\KELM1000\\LocalSetup", "software\\x"}) {
        for (const char* word : words) {
            const std::string key = std::string(parent) + "\\" + word;
            store.SetDword(key, "V", ++n);
            keys.push_back(key);
        }
    }
    ASSERT_TRUE(store.Flush());
    const auto spellings = [](const std::string& key) {
        std::string upper = key, lower = key, slashed = "/" + key + "\\\\";
        for (char& c : upper) c = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        for (char& c : lower) c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        for (char& c : slashed) c = c == '\\' ? '/' : c;
        return std::vector<std::string>{key, upper, lower, slashed};
    };
    SettingsStore again(file);
    for (const SettingsStore* s : {&store, &again}) {
        for (const std::string& key : keys)
            for (const std::string& spelling : spellings(key))
                EXPECT_TRUE(s->KeyExists(spelling)) << spelling;
        EXPECT_EQ(s->QueryDword("ZETA", "V"), 0x63u);
        EXPECT_EQ(s->QueryDword("alpha", "v"), 0x62u);
        for (std::uint32_t i = 0; i < n; ++i)
            for (const std::string& spelling : spellings(keys[3 + i]))
                EXPECT_EQ(s->QueryDword(spelling, "v"), i + 1) << spelling;
        EXPECT_FALSE(s->KeyExists("Software\\Varn\\KELM1000\\LocalSetup\\abcdefghij"));
        EXPECT_FALSE(s->KeyExists("Software\\Varn\\KELM1000\\LocalSetup\\Abcdefghijklmno"));
    }

    // The [key] lines stand in the order of their folded names compared byte
    // by byte, each key once, as first written.
    std::vector<std::string> written;
    for (const QByteArray& line : file->Text().split('\n'))
        if (line.startsWith('[')) written.push_back(line.mid(1, line.size() - 2).toStdString());
    const auto folded = [](std::string s) {
        for (char& c : s) c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        return s;
    };
    std::vector<std::string> expected = written;
    std::sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
        return folded(a) < folded(b);
    });
    EXPECT_EQ(written, expected);
    EXPECT_EQ(std::adjacent_find(expected.begin(), expected.end(),
                                 [&](const std::string& a, const std::string& b) { return folded(a) == folded(b); }),
              expected.end());
    for (const char* first : {"ALPHA", "Alpha\\Beta", "Software", "software\\x", "Software\\Varn\\KELM1000\\LocalSetup\\B"})
        EXPECT_NE(std::find(written.begin(), written.end(), first), written.end()) << first;
}

TEST_F(SettingsStoreTest, SavesLeftBehindByAKilledSaveAreRemovedAndNothingElse)
{
    {
        SettingsStore store(path());
        store.SetDword(kKey, "Kept", 9);
        ASSERT_TRUE(store.Flush());
    }
    const QString folder = dir.path() + "/sub/";
    auto make = [&](const QString& name) {
        QFile f(folder + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
        f.write("half a save");
    };
    // What a save killed at its rename leaves, and names that only look alike.
    make("settings.reg.saving-Ab12Cd");
    const QStringList others = {"settings.reg.Ab12Cd",     "settings.reg.saving-Ab12C", "settings.reg.saving-Ab12Cde",
                                "settings.reg.saving-Ab_2Cd", "other.reg.saving-Ab12Cd", "settings.reg"};
    for (const QString& name : others)
        if (name != "settings.reg")
            make(name);
    // A save of another instance in progress holds its temporary file locked.
    make("settings.reg.saving-Busy01");
    const int busy = ::open(QFile::encodeName(folder + "settings.reg.saving-Busy01").constData(), O_RDONLY);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);
    // A link of that name is not a file of ours, nor is what it points to.
    make("elsewhere");
    ASSERT_TRUE(QFile::link(folder + "elsewhere", folder + "settings.reg.saving-Link01"));

    auto names = [&] { return QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name); };
    auto expected = others + QStringList{"settings.reg.saving-Busy01", "elsewhere", "settings.reg.saving-Link01"};
    expected.sort();

    // At start.
    SettingsStore store(path());
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(store.QueryDword(kKey, "Kept"), 9u); // the settings are intact

    // At the next save, once the other instance is gone.
    make("settings.reg.saving-Zz9900");
    ::close(busy);
    store.SetDword(kKey, "New", 1);
    ASSERT_TRUE(store.Flush());
    expected.removeAll("settings.reg.saving-Busy01");
    EXPECT_EQ(names(), expected);
    SettingsStore again(path());
    EXPECT_EQ(again.QueryDword(kKey, "Kept"), 9u);
    EXPECT_EQ(again.QueryDword(kKey, "New"), 1u);
    EXPECT_EQ(QFile(path()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}
