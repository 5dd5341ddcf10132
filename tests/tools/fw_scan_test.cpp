// The Upgrade folder scan: which image each row gets, from temporary folders
// of image files against a recorder's component list.
#include "support/FwImageFiles.h"
#include "support/ScopedTimeZone.h"

#include "media/TimeHelpers.h"
#include "tools/FwImage.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <vector>

using namespace fwtest;

namespace {

// The recorder's list as the connection keeps it: 0 boot loader, 3 to 6 the
// other upgradable components, 1 a component without a row.
HelloInfo Recorder(std::uint32_t version)
{
    HelloInfo h;
    const char* names[7] = {"Boot-K1000", "Loader", "", "Kernel", "FileSystem", "Application", "FrontPanel"};
    for (int i = 0; i < 7; ++i) {
        std::strncpy(h.FirmName[i], names[i], 31);
        h.FirmVer[i] = version;
    }
    return h;
}

struct File {
    const char* name;
    QByteArray bytes;
};

struct Scan {
    int accepted = 0;
    std::array<FwUpgradeSlot, kFwSlotCount> rows{};
};

Scan ScanOf(const std::vector<File>& files, const HelloInfo& hello)
{
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    for (const File& f : files)
        EXPECT_TRUE(WriteFile(dir.filePath(f.name), f.bytes));
    Scan s;
    s.accepted = ScanUpgradeFolderAt(dir.path(), hello, &WallClock, s.rows);
    return s;
}

TEST(FwScan, RowsAndComponentIndexes)
{
    const int rows[kFwRowCount] = {0, 3, 4, 5, 6};
    for (int r = 0; r < kFwRowCount; ++r) {
        EXPECT_EQ(GetIdxToType(r), rows[r]);
        EXPECT_EQ(GetTypeToIdx(rows[r]), r);
    }
    for (int other : {-1, 1, 2, 7, 19, 20})
        EXPECT_EQ(GetTypeToIdx(other), -1) << other;
    EXPECT_EQ(GetIdxToType(5), -1);
}

TEST(FwScan, NewestImagePerRowInBothReadOrders)
{
    const QByteArray v1000 = HeaderImage("Kernel", 1000, 300);
    const QByteArray v2000 = HeaderImage("Kernel", 2000, 300);
    struct Case {
        const char* what;
        std::uint32_t running;
        const char* first; // the file read first holds version...
        QByteArray firstBytes, secondBytes;
        int accepted;
    };
    const Case cases[] = {
        {"recorder at 1500: only 2000", 1500, "older first", v1000, v2000, 1},
        {"recorder at 500, older first: both, the newer replaces", 500, "older first", v1000, v2000, 2},
        {"recorder at 500, newer first: the older is not newer", 500, "newer first", v2000, v1000, 1},
    };
    for (const Case& c : cases) {
        const Scan s = ScanOf({{"a.img", c.firstBytes}, {"b.img", c.secondBytes}}, Recorder(c.running));
        EXPECT_EQ(s.accepted, c.accepted) << c.what;
        const FwUpgradeSlot& row = s.rows[1]; // Kernel is component 3, row 1
        EXPECT_EQ(row.selected, 1) << c.what;
        EXPECT_EQ(row.Version(), 2000u) << c.what;
        EXPECT_EQ(row.request[16], 3) << c.what;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(row.request.data() + 21)), "Kernel") << c.what;
        EXPECT_EQ(QString::fromStdString(row.path).endsWith(c.first[0] == 'o' ? "b.img" : "a.img"), true) << c.what;
    }
}

TEST(FwScan, RequestPayloadLayout)
{
    const Scan s = ScanOf({{"app.bin", HeaderImage("Application", 0x01020304, 128)}}, Recorder(0));
    const FwUpgradeSlot& row = s.rows[3]; // component 5
    ASSERT_EQ(row.selected, 1);
    std::array<std::uint8_t, kFwRequestSize> expected{};
    expected[4] = 1; expected[5] = 2; expected[6] = 3; expected[7] = 4;
    expected[16] = 5;
    std::memcpy(expected.data() + 21, "Application", 11);
    EXPECT_EQ(row.request, expected);
}

TEST(FwScan, HeaderAtTheEndAfterTheMark)
{
    // The front of this image reads like a header for another component; the mark sends the scan to its end.
    QByteArray image = HeaderImage("FrontPanel", 3000, 1000, 'z', true);
    std::memcpy(image.data() + 32, "Kernel", 6);
    const Scan s = ScanOf({{"front.bin", image}}, Recorder(100));
    EXPECT_EQ(s.accepted, 1);
    EXPECT_EQ(s.rows[4].selected, 1);
    EXPECT_EQ(s.rows[4].Version(), 3000u);
    EXPECT_EQ(s.rows[1].selected, 0);
}

TEST(FwScan, BootImageDateIsTheWallClockWhateverThePcZone)
{
    const Scan s = [] {
        ScopedTimeZone zone("America/New_York"); // in daylight-saving time on that date
        return ScanOf({{"boot.bin", BootImage("Boot-K1000", "(Sep 14 2020 - 12:26:40)")},
                       {"boot2.bin", BootImage("Boot-K1000", "(Sep  5 2020 - 01:02:03)")}},
                      Recorder(1500000000));
    }();
    EXPECT_EQ(s.accepted, 1) << "the 5 September image is older than the 14 September one read before it";
    EXPECT_EQ(s.rows[0].Version(), 1600086400u); // 2020-09-14 12:26:40 on the recorder's clock
    EXPECT_EQ(s.rows[0].request[16], 0);
    // The request's name is the file's first 15 bytes.
    EXPECT_EQ(std::memcmp(s.rows[0].request.data() + 21, "\0\0\0VBoot-K1000\0", 15), 0);

    const std::optional<FwBuildTime> spaced = ParseBootBuildTime(
        reinterpret_cast<const std::uint8_t*>("(Sep  5 2020 - 01:02:03)"), 24);
    ASSERT_TRUE(spaced);
    EXPECT_EQ(spaced->day, 5);
    EXPECT_EQ(spaced->month, 9);
    EXPECT_EQ(spaced->year, 2020);
    EXPECT_EQ(spaced->second, 3);
}

TEST(FwScan, FilesLeftOut)
{
    // A 32-byte name without a terminator matches a 32-byte component name.
    HelloInfo hello = Recorder(100);
    std::memset(hello.FirmName[6], 'F', 32);
    const std::string longName(32, 'F');

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* file;
        QByteArray bytes;
    };
    const Case left[] = {
        {"empty.bin", QByteArray()},
        {"short.bin", HeaderImage("Kernel", 5000, 64).left(63)},
        {"short-tail.bin", QByteArray("\x14\x00\x00\xEA" "Kernel", 10)},
        {"not-newer.bin", HeaderImage("Application", 100, 200)},
        {"no-row.bin", HeaderImage("Loader", 5000, 200)},
        {"unknown.bin", HeaderImage("Nothing", 5000, 200)},
        {"boot-no-paren.bin", BootImage("Boot-K1000", "Sep 14 2020 - 12:26:40)")},
        {"boot-month.bin", BootImage("Boot-K1000", "(sep 14 2020 - 12:26:40)")},
        {"boot-name.bin", BootImage("Boot-K2000", "(Sep 14 2020 - 12:26:40)")},
        // The date runs past the 256 bytes the scan reads.
        {"boot-late-date.bin", BootImage("Boot-K1000", "(Sep 14 2020 - 12:26:40)", 4096, 240)},
        // The whole file is shorter than its date.
        {"boot-cut.bin", BootImage("Boot-K1000", "(Sep 14 2020 - 12:26:40)", 4096, 100).left(115)},
    };
    for (const Case& c : left) {
        const Scan s = ScanOf({{c.file, c.bytes}}, hello);
        EXPECT_EQ(s.accepted, 0) << c.file;
        for (const FwUpgradeSlot& slot : s.rows)
            EXPECT_EQ(slot.selected, 0) << c.file;
    }

    // A directory that looks like an image is not read; the unterminated name is taken.
    ASSERT_TRUE(QDir(dir.path()).mkdir("dir.bin"));
    ASSERT_TRUE(WriteFile(dir.filePath("long.bin"), HeaderImage(longName, 5000, 200)));
    std::array<FwUpgradeSlot, kFwSlotCount> rows{};
    EXPECT_EQ(ScanUpgradeFolderAt(dir.path(), hello, &WallClock, rows), 1);
    EXPECT_EQ(rows[4].selected, 1);
    EXPECT_EQ(std::memcmp(rows[4].request.data() + 21, longName.data(), 32), 0);
    EXPECT_EQ(rows[4].request[53], 0);
}

} // namespace
