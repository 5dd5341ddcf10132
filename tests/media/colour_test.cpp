#include "media/ColorConvert.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

// A plain rendering of the fixed-point formula: every product in 16 bits,
// every sum saturating at the 16-bit limits, arithmetic shift by 6, clamp to a byte.
std::int16_t SatAdd(std::int32_t a, std::int32_t b)
{
    std::int32_t s = a + b;
    if (s > 32767)
        s = 32767;
    if (s < -32768)
        s = -32768;
    return static_cast<std::int16_t>(s);
}

std::uint8_t ClampByte(std::int32_t v)
{
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

std::array<std::uint8_t, 3> Reference(int Y, int U, int V)
{
    const std::int16_t up = static_cast<std::int16_t>(U - 128);
    const std::int16_t vp = static_cast<std::int16_t>(V - 128);
    const std::int16_t yp = static_cast<std::int16_t>(74 * (Y - 16));
    const std::int16_t r = SatAdd(yp, static_cast<std::int16_t>(102 * vp));
    const std::int16_t g = SatAdd(yp, -SatAdd(static_cast<std::int16_t>(25 * up), static_cast<std::int16_t>(52 * vp)));
    const std::int16_t b = SatAdd(yp, static_cast<std::int16_t>(129 * up));
    return {ClampByte(b >> 6), ClampByte(g >> 6), ClampByte(r >> 6)};
}

TEST(ColorConvert, KnownPixels)
{
    struct Case {
        int y, u, v;
        std::array<std::uint8_t, 3> bgr;
    };
    const Case cases[] = {
        {16, 128, 128, {0, 0, 0}},       // black
        {235, 128, 128, {253, 253, 253}}, // limited-range white (74.5 taken as 74)
        {255, 128, 128, {255, 255, 255}}, // clamps
        {0, 128, 128, {0, 0, 0}},         // below black clamps to 0
        {81, 90, 240, {0, 0, 253}},       // red
        {41, 240, 110, {254, 0, 0}},      // blue
    };
    for (const auto& c : cases) {
        std::array<std::uint8_t, 3> got{};
        ConvertYuvPixelToBGR(c.y, c.u, c.v, got.data());
        EXPECT_EQ(got, c.bgr) << c.y << "," << c.u << "," << c.v;
    }
}

// Every Y, U and V value through the picture converter, against the reference.
// One picture per V: U runs along the chroma columns, and the 64 chroma rows
// with their 2 x 2 blocks carry all 256 Y values for every U.
TEST(ColorConvert, EveryYuvValueMatchesReference)
{
    const int width = 512, height = 128;
    std::vector<std::uint8_t> yp(width * height), up(256 * 64), vp(256 * 64), out(width * height * 3);
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            yp[row * width + x] = static_cast<std::uint8_t>(4 * (row / 2) + 2 * (row % 2) + (x % 2));
    for (int cy = 0; cy < 64; ++cy)
        for (int cx = 0; cx < 256; ++cx)
            up[cy * 256 + cx] = static_cast<std::uint8_t>(cx);
    int mismatches = 0;
    for (int V = 0; V < 256; ++V) {
        std::fill(vp.begin(), vp.end(), static_cast<std::uint8_t>(V));
        ConvertYV12ToBGR24(out.data(), width, yp.data(), up.data(), vp.data(), width, 256, width, height);
        for (int row = 0; row < height; ++row)
            for (int x = 0; x < width; ++x) {
                const auto ref = Reference(yp[row * width + x], x / 2, V);
                const std::uint8_t* p = &out[(row * width + x) * 3];
                if (p[0] != ref[0] || p[1] != ref[1] || p[2] != ref[2]) {
                    if (++mismatches < 5)
                        ADD_FAILURE() << "Y " << int(yp[row * width + x]) << " U " << x / 2 << " V " << V;
                }
            }
    }
    EXPECT_EQ(mismatches, 0);
}

// Strides wider than the picture, an output row wider than the picture, and
// sizes that are not multiples of 8 or even: each pixel uses the chroma of its
// 2 x 2 block and nothing outside the picture is written.
TEST(ColorConvert, StridesOddSizesAndRowOrder)
{
    struct Size {
        int w, h;
    };
    // 49 and 79: a 32-pixel block, then 16-pixel blocks, then single pixels.
    for (const Size s : {Size{16, 4}, Size{6, 3}, Size{1, 1}, Size{13, 7}, Size{49, 5}, Size{79, 2}}) {
        const int yStride = s.w + 5, cw = (s.w + 1) / 2, ch = (s.h + 1) / 2, cStride = cw + 3;
        const int outRow = s.w + 2;
        std::vector<std::uint8_t> yp(yStride * s.h), up(cStride * ch), vp(cStride * ch);
        for (std::size_t i = 0; i < yp.size(); ++i)
            yp[i] = static_cast<std::uint8_t>(i * 29 + 7);
        for (std::size_t i = 0; i < up.size(); ++i) {
            up[i] = static_cast<std::uint8_t>(i * 53 + 1);
            vp[i] = static_cast<std::uint8_t>(i * 97 + 200);
        }
        std::vector<std::uint8_t> out(outRow * 3 * s.h, 0xAB);
        ConvertYV12ToBGR24(out.data(), outRow, yp.data(), up.data(), vp.data(), yStride, cStride, s.w, s.h);
        for (int r = 0; r < s.h; ++r) {
            for (int x = 0; x < s.w; ++x) {
                const auto ref = Reference(yp[r * yStride + x], up[(r / 2) * cStride + x / 2],
                                           vp[(r / 2) * cStride + x / 2]);
                const std::uint8_t* p = &out[(r * outRow + x) * 3];
                ASSERT_EQ((std::array<std::uint8_t, 3>{p[0], p[1], p[2]}), ref)
                    << s.w << "x" << s.h << " at " << x << "," << r;
            }
            for (int x = s.w; x < outRow; ++x)
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(out[(r * outRow + x) * 3 + k], 0xAB) << "padding written";
        }
    }
}

} // namespace
