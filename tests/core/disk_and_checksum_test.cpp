/*
 * Checks disk space in megabytes against statvfs, the test that turns away optical file systems,
 * and the 16-bit frame checksum. A path whose tail does not exist yet still succeeds and reports
 * the same disk as the folder above it.
 */
#include "core/DiskSpace.h"
#include "media/FrameCheckSum.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <vector>

TEST(DiskSpace, TempFolderAndNotYetCreatedSubfolder)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString();
    struct statvfs st{};
    ASSERT_EQ(statvfs(path.c_str(), &st), 0);
    // A megabyte here is 1024000 bytes, so 1024000000 bytes count as 1000. The expected total is
    // capped at the int maximum below.
    const double total = double(st.f_frsize) * double(st.f_blocks) / 1024000.0;

    int freeMB = -1, totalMB = -1;
    ASSERT_TRUE(GetDiskSpaceMB(path, &freeMB, &totalMB));
    EXPECT_EQ(totalMB, total >= 2147483647.0 ? 2147483647 : int(total));
    EXPECT_GE(freeMB, 0);
    EXPECT_LE(freeMB, totalMB);

    int free2 = -1, total2 = -1;
    ASSERT_TRUE(GetDiskSpaceMB(path + "/Download/not/there", &free2, &total2));
    EXPECT_EQ(total2, totalMB);
}

TEST(DiskSpace, OpticalDiscsAreRefused)
{
    EXPECT_TRUE(IsOpticalFileSystem("iso9660"));
    EXPECT_TRUE(IsOpticalFileSystem("udf"));
    EXPECT_FALSE(IsOpticalFileSystem("ext4"));
    EXPECT_FALSE(IsOpticalFileSystem("tmpfs"));
}

TEST(FrameCheckSum, SumsEveryByteWithWrapAround)
{
    std::vector<std::uint8_t> ff(300, 0xFF); // 300 * 255 = 76500 -> 76500 - 65536
    const std::uint8_t few[] = {1, 2, 3, 250};
    struct Case { const std::uint8_t* data; std::size_t len; std::uint16_t sum; };
    // A null pointer sums to 0 whatever the length. 1+2+3+250 = 256 shows the sum is not cut to a
    // byte, and the 0xFF run shows it wraps modulo 65536.
    const Case cases[] = {
        {nullptr, 10, 0},
        {few, 0, 0},
        {few, 3, 6},
        {few, 4, 256},
        {ff.data(), ff.size(), static_cast<std::uint16_t>(76500 - 65536)},
    };
    for (const Case& c : cases) EXPECT_EQ(CalcFrameCheckSum16(c.data, c.len), c.sum) << c.len;
}
