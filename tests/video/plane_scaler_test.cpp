// The plane scaler's vector code gives exactly the plain code's samples, for
// shrinking, growing and the sizes at its edges, reads nothing outside the
// source area and writes nothing outside the tile's samples.
#include "video/PlaneScaler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr std::uint8_t kGuard = 0xA5;

struct Plane {
    int w, h, stride;
    std::vector<std::uint8_t> bytes;
    Plane(int width, int height, int pad, std::uint8_t fill) : w(width), h(height), stride(width + pad)
    {
        bytes.assign(std::size_t(stride) * std::size_t(height), fill);
    }
    std::uint8_t* Data() { return bytes.data(); }
    std::uint8_t& At(int x, int y) { return bytes[std::size_t(y) * std::size_t(stride) + std::size_t(x)]; }
};

// Source lines exactly as wide as the area (no slack behind the last one,
// so a read past it would leave the allocation), random samples.
Plane Source(int w, int h, unsigned seed)
{
    Plane p(w, h, 0, 0);
    std::mt19937 rng(seed);
    for (auto& b : p.bytes)
        b = std::uint8_t(rng());
    return p;
}

} // namespace

TEST(PlaneScaler, VectorCodeMatchesPlainCodeAndStaysInside)
{
    struct Case {
        int srcW, srcH, dstW, dstH;
    } cases[] = {
        {704, 228, 201, 135}, // a D1 field into a 4 x 4 page's tile
        {352, 114, 101, 68},  // its chroma
        {704, 480, 1280, 960}, // growing
        {698, 228, 640, 228},  // hardly shrinking across, lines as they are
        {704, 228, 120, 80},   // a group reaches past 16 bytes: plain code
        {16, 8, 8, 8},         // too narrow for a whole group
        {17, 3, 9, 2},
        {1, 1, 7, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.srcW << "x" << c.srcH << " -> " << c.dstW << "x" << c.dstH);
        Plane src = Source(c.srcW, c.srcH, unsigned(c.srcW * 31 + c.dstW));
        Plane vector(c.dstW, c.dstH, 24, kGuard), plain(c.dstW, c.dstH, 24, kGuard);
        CPlaneScaler a, b;
        a.Scale(src.Data(), src.stride, src.w, src.h, vector.Data(), vector.stride, c.dstW, c.dstH);
        b.ScalePlain(src.Data(), src.stride, src.w, src.h, plain.Data(), plain.stride, c.dstW, c.dstH);
        ASSERT_EQ(vector.bytes, plain.bytes);
        for (int y = 0; y < c.dstH; ++y)
            for (int x = c.dstW; x < vector.stride; ++x)
                ASSERT_EQ(vector.At(x, y), kGuard) << x << "," << y;
    }
}

TEST(PlaneScaler, SamplesAreTheMeanAroundEachTileSampleCentre)
{
    // A flat plane stays flat; halved, a plane of two halves keeps its edge
    // sharp: tile column k's centre lies midway between source columns 2k
    // and 2k + 1, so no tile column mixes the two halves (a mapping off by
    // one source column would mix them in column 15 or 16).
    Plane flat = Source(64, 16, 1);
    for (auto& b : flat.bytes)
        b = 77;
    Plane out(21, 9, 0, 0);
    CPlaneScaler s;
    s.Scale(flat.Data(), flat.stride, 64, 16, out.Data(), out.stride, 21, 9);
    for (std::uint8_t b : out.bytes)
        EXPECT_EQ(b, 77);

    Plane halves(64, 4, 0, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 32; x < 64; ++x)
            halves.At(x, y) = 200;
    Plane half(32, 2, 0, 0);
    s.Scale(halves.Data(), halves.stride, 64, 4, half.Data(), half.stride, 32, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(half.At(x, y), 0) << x;
        for (int x = 16; x < 32; ++x)
            EXPECT_EQ(half.At(x, y), 200) << x;
    }
}
