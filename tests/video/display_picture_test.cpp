// Picture preparation of both drawing paths on tiny synthetic pictures whose
// every line carries its own index, so each moved line can be traced.
#include "video/DisplayPicture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An RGB picture (3 bytes a pixel) whose line i is filled with the byte i.
std::vector<std::uint8_t> LinePattern(int width, int height, std::size_t extra = 0)
{
    std::vector<std::uint8_t> p(std::size_t(width) * 3 * height + extra, 0xEE);
    for (int i = 0; i < height; ++i)
        std::fill_n(p.begin() + std::size_t(width) * 3 * i, width * 3, std::uint8_t(i));
    return p;
}

int LineValue(const std::vector<std::uint8_t>& p, int width, int line, int bytesPerPixel = 3)
{
    return p[std::size_t(width) * bytesPerPixel * line];
}

// Planar 4:2:0 picture: Y line i = i, U line j = 100 + j, V line j = 200 + j (mod 256).
std::vector<std::uint8_t> YuvPattern(int width, int height)
{
    const std::size_t y = std::size_t(width) * height, c = y / 4;
    std::vector<std::uint8_t> p(y + 2 * c);
    for (int i = 0; i < height; ++i)
        std::fill_n(p.begin() + std::size_t(width) * i, width, std::uint8_t(i));
    for (int j = 0; j < height / 2; ++j) {
        std::fill_n(p.begin() + y + std::size_t(width / 2) * j, width / 2, std::uint8_t(100 + j));
        std::fill_n(p.begin() + y + c + std::size_t(width / 2) * j, width / 2, std::uint8_t(200 + j));
    }
    return p;
}

} // namespace

TEST(DisplayPicture, FlipTurnsOtherHeightsBottomUp)
{
    std::vector<std::uint8_t> scratch;
    auto p = LinePattern(4, 6);
    FlipRgbPicture(p.data(), 4, 6, scratch);
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(LineValue(p, 4, j), 5 - j) << j;
}

TEST(DisplayPicture, FlipWeavesFieldsOfFieldPictures)
{
    std::vector<std::uint8_t> scratch;
    for (int h : {480, 576}) {
        auto p = LinePattern(2, h);
        FlipRgbPicture(p.data(), 2, h, scratch);
        for (int i = 0; i < h / 2; ++i) {
            // First field line i -> buffer line h-1-2i, second field line j -> h-2-2j.
            EXPECT_EQ(LineValue(p, 2, h - 1 - 2 * i), i % 256) << h << " first " << i;
            EXPECT_EQ(LineValue(p, 2, h - 2 - 2 * i), (h / 2 + i) % 256) << h << " second " << i;
        }
        // Line doubling after the flip shows the second field twice.
        DoubleFieldLines(p.data(), 2, h);
        for (int k = 0; k < h / 2; ++k) {
            EXPECT_EQ(LineValue(p, 2, 2 * k + 1), LineValue(p, 2, 2 * k)) << k;
            EXPECT_EQ(LineValue(p, 2, 2 * k), (h / 2 + (h / 2 - 1 - k)) % 256) << k;
        }
    }
}

TEST(DisplayPicture, PreparationStaysInsideThePicture)
{
    // An odd height leaves its last line alone instead of writing past it.
    auto p = LinePattern(3, 5, 9);
    DoubleFieldLines(p.data(), 3, 5);
    EXPECT_EQ(LineValue(p, 3, 1), 0);
    EXPECT_EQ(LineValue(p, 3, 3), 2);
    EXPECT_EQ(LineValue(p, 3, 4), 4);
    EXPECT_EQ(p[3 * 3 * 5], 0xEE);
    // Sizes beyond the buffer are refused untouched.
    std::vector<std::uint8_t> scratch;
    auto q = LinePattern(2, 4);
    auto before = q;
    FlipRgbPicture(q.data(), 800, 4, scratch);
    DoubleFieldLines(q.data(), 0, 4);
    FlipRgbPicture(nullptr, 2, 4, scratch);
    EXPECT_EQ(q, before);
    EXPECT_FALSE(IsDrawablePictureSize(721, 480, false));
    EXPECT_FALSE(IsDrawablePictureSize(720, 577, true));
    EXPECT_FALSE(IsDrawablePictureSize(351, 240, true));
    EXPECT_TRUE(IsDrawablePictureSize(351, 240, false));
    EXPECT_TRUE(IsDrawablePictureSize(720, 576, false));
}

TEST(DisplayPicture, YuvWeaveWithChromaLines)
{
    std::vector<std::uint8_t> scratch;
    const int w = 4, h = 480;
    const std::size_t ySize = std::size_t(w) * h, cLine = w / 2, cSize = cLine * (h / 2);
    for (bool second : {true, false}) {
        auto p = YuvPattern(w, h);
        WeaveYuvPicture(p.data(), w, h, second, scratch);
        for (int k = 0; k < h / 2; ++k) {
            EXPECT_EQ(p[std::size_t(w) * 2 * k], k % 256);
            EXPECT_EQ(p[std::size_t(w) * (2 * k + 1)], (second ? h / 2 + k : k) % 256) << k;
        }
        for (int k = 0; k < h / 4; ++k) {
            const int srcSecond = second ? h / 4 + k : k;
            EXPECT_EQ(p[ySize + cLine * 2 * k], std::uint8_t(100 + k));
            EXPECT_EQ(p[ySize + cLine * (2 * k + 1)], std::uint8_t(100 + srcSecond)) << k;
            EXPECT_EQ(p[ySize + cSize + cLine * (2 * k + 1)], std::uint8_t(200 + srcSecond)) << k;
        }
    }
    // Other heights are not touched.
    auto p = YuvPattern(4, 240);
    auto before = p;
    WeaveYuvPicture(p.data(), 4, 240, true, scratch);
    EXPECT_EQ(p, before);
}

TEST(DisplayPicture, CropTable)
{
    struct Case {
        int w, h;
        bool yuv;
        PictureCrop crop;
    };
    const Case cases[] = {
        {352, 240, true, {3, 8, 3, 4}},   {352, 240, false, {3, 8, 0, 4}},  {704, 480, true, {0, 16, 0, 8}},
        {704, 576, false, {0, 16, 0, 8}}, {720, 288, true, {0, 8, 0, 4}},   {352, 480, false, {3, 16, 0, 8}},
    };
    for (const Case& c : cases) {
        PictureCrop got = CropFor(c.w, c.h, c.yuv);
        EXPECT_EQ(got.left, c.crop.left) << c.w << "x" << c.h << " " << c.yuv;
        EXPECT_EQ(got.top, c.crop.top) << c.w << "x" << c.h;
        EXPECT_EQ(got.right, c.crop.right) << c.w << "x" << c.h << " " << c.yuv;
        EXPECT_EQ(got.bottom, c.crop.bottom) << c.w << "x" << c.h;
    }
}

TEST(DisplayPicture, SurfaceTakesOnlyPicturesOfItsSize)
{
    CYuvSurface s;
    auto p = YuvPattern(8, 4);
    EXPECT_FALSE(s.CopyPicture(p.data(), 8, 4)); // no planes yet
    s.Ensure(8, 4);
    ASSERT_TRUE(s.CopyPicture(p.data(), 8, 4));
    EXPECT_EQ(s.Y()[8 * 3], 3);
    EXPECT_EQ(s.U()[4], 101); // second chroma line
    EXPECT_EQ(s.V()[4], 201);
    // Another size keeps the old content.
    auto other = YuvPattern(4, 8);
    other[0] = 77;
    EXPECT_FALSE(s.CopyPicture(other.data(), 4, 8));
    EXPECT_EQ(s.Y()[0], 0);
    s.Ensure(721, 4);
    EXPECT_TRUE(s.IsNull());
}

namespace {

QRgb Probe(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }
bool Near(QRgb got, int r, int g, int b, int tol = 24)
{
    return std::abs(qRed(got) - r) <= tol && std::abs(qGreen(got) - g) <= tol && std::abs(qBlue(got) - b) <= tol;
}

} // namespace

TEST(DisplayPicture, YuvScalesToTileAndLeavesCropOut)
{
    // 352 x 240: three white columns at the left, eight white lines on top,
    // the rest pure red (BT.601 limited range: Y 81, U 90, V 240).
    const int w = 352, h = 240;
    std::vector<std::uint8_t> p(YuvPictureBytes(w, h));
    const std::size_t ySize = std::size_t(w) * h, cSize = ySize / 4;
    std::fill_n(p.begin(), ySize, 81);
    std::fill_n(p.begin() + ySize, cSize, 90);
    std::fill_n(p.begin() + ySize + cSize, cSize, 240);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x < 3 || y < 8)
                p[std::size_t(y) * w + x] = 235;
    CYuvSurface s;
    s.Ensure(w, h);
    ASSERT_TRUE(s.CopyPicture(p.data(), w, h));
    CTileScaler scaler;
    QImage tile;
    ASSERT_TRUE(scaler.ScaleYuv(s, CropFor(w, h, true), 200, 134, tile));
    ASSERT_EQ(tile.size(), QSize(200, 134));
    for (auto [x, y] : {std::pair{0, 0}, {199, 0}, {100, 67}, {0, 133}, {199, 133}})
        EXPECT_TRUE(Near(Probe(tile, x, y), 255, 0, 0, 40)) << x << "," << y << " " << std::hex << Probe(tile, x, y);
    // Without crop the white edge shows.
    ASSERT_TRUE(scaler.ScaleYuv(s, PictureCrop{}, 200, 134, tile));
    EXPECT_GT(qGreen(tile.pixel(100, 0)), 150);
    // Nothing to draw: empty surface or a crop that eats the picture.
    CYuvSurface empty;
    EXPECT_FALSE(scaler.ScaleYuv(empty, PictureCrop{}, 10, 10, tile));
    EXPECT_FALSE(scaler.ScaleYuv(s, PictureCrop{0, 120, 0, 120}, 10, 10, tile));
    EXPECT_FALSE(scaler.ScaleYuv(s, PictureCrop{}, 0, 10, tile));
}

TEST(DisplayPicture, RgbScalesBottomUpPicture)
{
    // A 352 x 240 bottom-up picture: the top half (the buffer's upper lines)
    // green, the bottom half blue; three red columns at the left.
    const int w = 352, h = 240;
    std::vector<std::uint8_t> p(RgbPictureBytes(w, h));
    for (int line = 0; line < h; ++line) {
        const bool top = line >= h / 2; // buffer line 0 is the picture's bottom
        for (int x = 0; x < w; ++x) {
            std::uint8_t* px = &p[(std::size_t(line) * w + x) * 3];
            if (x < 3) {
                px[0] = 0, px[1] = 0, px[2] = 255;
            } else {
                px[0] = top ? 0 : 255, px[1] = top ? 255 : 0, px[2] = 0; // blue, green, red order
            }
        }
    }
    CTileScaler scaler;
    QImage tile;
    ASSERT_TRUE(scaler.ScaleRgb(p.data(), w, h, CropFor(w, h, false), 100, 60, tile));
    EXPECT_TRUE(Near(Probe(tile, 0, 2), 0, 255, 0)) << std::hex << Probe(tile, 0, 2);
    EXPECT_TRUE(Near(Probe(tile, 99, 2), 0, 255, 0));
    EXPECT_TRUE(Near(Probe(tile, 50, 57), 0, 0, 255));
    EXPECT_TRUE(Near(Probe(tile, 99, 57), 0, 0, 255)); // no bleed from the next line's red edge
    EXPECT_FALSE(scaler.ScaleRgb(p.data(), 800, h, PictureCrop{}, 100, 60, tile));
}
