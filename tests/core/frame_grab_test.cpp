// The grid editors' still picture from a shown channel's picture, and the
// date format of the user's language.
#include "core/Customisation.h"
#include "core/FrameGrab.h"
#include "core/ViewerDlg.h"
#include "media/ColorConvert.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// A planar 4:2:0 picture whose line r is grey of luma 16 + 10 r.
SavedPicture GreyLines(int width, int height)
{
    SavedPicture p;
    p.width = width;
    p.height = height;
    p.yuv = true;
    p.picture.assign(std::size_t(width) * height * 3 / 2, 128);
    for (int r = 0; r < height; ++r)
        std::fill_n(p.picture.begin() + std::ptrdiff_t(r) * width, width, std::uint8_t(16 + 10 * r));
    return p;
}

std::uint8_t GreyOf(int line)
{
    std::uint8_t bgr[3];
    ConvertYuvPixelToBGR(16 + 10 * line, 128, 128, bgr);
    return bgr[0];
}

} // namespace

TEST(FrameGrab, PlanarPictureTurnedOverWithoutItsTopLines)
{
    const SavedPicture p = GreyLines(16, 20);
    std::vector<std::uint8_t> out;
    int height = 0;
    ASSERT_TRUE(MakeGridPicture(p, out, &height));
    EXPECT_EQ(height, 12);
    ASSERT_EQ(out.size(), 16u * 3 * 12);
    // Bottom line first: output line k is picture line 19 - k; line 8 comes last.
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(out[std::size_t(k) * 48 + 5 * 3 + 1], GreyOf(19 - k)) << "output line " << k;
    EXPECT_NE(GreyOf(19), GreyOf(8));
}

TEST(FrameGrab, RgbPictureKeepsItsBottomLines)
{
    // RGB pictures come bottom line first already: line b of the buffer has value b.
    SavedPicture p;
    p.width = 8;
    p.height = 10;
    p.picture.resize(8 * 3 * 10);
    for (int b = 0; b < 10; ++b)
        std::fill_n(p.picture.begin() + b * 24, 24, std::uint8_t(b));
    std::vector<std::uint8_t> out;
    int height = 0;
    ASSERT_TRUE(MakeGridPicture(p, out, &height));
    EXPECT_EQ(height, 2);
    ASSERT_EQ(out.size(), 48u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[47], 1); // the top eight lines (buffer lines 2 to 9) are left out
}

TEST(FrameGrab, RefusesWhatNoGridTakes)
{
    struct Case {
        int width, height;
        bool yuv;
        long bytesDelta;
    } cases[] = {
        {722, 576, true, 0},  // too wide
        {720, 578, true, 0},  // too high
        {352, 8, true, 0},    // nothing left under the top lines
        {352, 0, false, 0},
        {0, 240, false, 0},
        {353, 240, false, 0}, // odd
        {352, 240, true, -1}, // bytes short of the size
        {352, 240, false, 3},
    };
    for (const Case& c : cases) {
        SavedPicture p;
        p.width = c.width;
        p.height = c.height;
        p.yuv = c.yuv;
        const long bytes = long(c.width) * c.height * (c.yuv ? 3 : 6) / 2 + c.bytesDelta;
        p.picture.resize(std::size_t(std::max(0L, bytes)));
        std::vector<std::uint8_t> out{1, 2, 3};
        int height = -1;
        EXPECT_FALSE(MakeGridPicture(p, out, &height)) << c.width << " x " << c.height;
        EXPECT_EQ(height, -1);
        EXPECT_EQ(out.size(), 3u);
    }
    std::vector<std::uint8_t> out;
    int height = 0;
    EXPECT_TRUE(MakeGridPicture(GreyLines(720, 576), out, &height));
    EXPECT_EQ(height, 568);
}

TEST(DateFormatByLocale, LanguagesAndTheirDateOrder)
{
    struct Case {
        const char* locale;
        unsigned id;
        int format; // 0 year-month-day, 1 month-day-year, 2 day-month-year
    } cases[] = {
        {"en_US", 1033, 1}, {"fr_CA", 3084, 0}, {"fr_FR", 1036, 2}, {"de_DE", 1031, 2}, {"ja_JP", 1041, 0},
        {"ko_KR", 1042, 0}, {"zh_CN", 2052, 0}, {"zh_TW", 1028, 0}, {"hu_HU", 1038, 0}, {"pl_PL", 1045, 0},
        {"en_ZA", 7177, 0}, {"en_PH", 13321, 1}, {"en_ZW", 12297, 1}, {"es_PA", 6154, 1}, {"en_GB", 2057, 2},
    };
    for (const Case& c : cases) {
        const unsigned id = LanguageIdOfLocale(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(id, c.id) << c.locale;
        EXPECT_EQ(DateFormatForLanguageId(id), c.format) << c.locale;
    }
    // The ids without a locale of their own here.
    EXPECT_EQ(DateFormatForLanguageId(9225), 1);
    EXPECT_EQ(DateFormatForLanguageId(0x0800), 2);
    EXPECT_EQ(GetDateFormatByLocale(), DateFormatForLanguageId(UserLanguageId()));
}
