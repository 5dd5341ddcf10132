/*
 * Converts planar YUV 4:2:0 pictures to packed BGR24 in fixed-point integer arithmetic. Each 2 x 2
 * block of luma samples shares one chroma pair. MakeChroma computes that pair's terms once, and
 * StorePixel combines them with each pixel's luma term, saturating to 16 bits, shifting right by 6
 * and clamping to 0..255. ConvertYuvPixelToBGR applies the same formula to a single pixel.
 */
#include "video/ColorConvert.h"

#include <cstddef>

namespace {

// 16-bit saturating arithmetic, as the fixed-point formula is defined.
inline int Sat16(int v)
{
    return v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
}

inline std::uint8_t Clamp8(int v)
{
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Chroma terms shared by the four pixels of a 2 x 2 block.
struct Chroma {
    int r; // 102 * V'
    int g; // 25 * U' + 52 * V' (saturated)
    int b; // 129 * U'
};

inline Chroma MakeChroma(int u, int v)
{
    const int du = u - 128;
    const int dv = v - 128;
    return Chroma{102 * dv, Sat16(25 * du + 52 * dv), 129 * du};
}

inline void StorePixel(std::uint8_t* p, int yv, const Chroma& c)
{
    // Worked case: with y=235 and u=v=128 the chroma terms are zero and yy=74*219=16206; 16206>>6
    // gives 253 in all three channels, while y=16 gives 0.
    const int yy = 74 * (yv - 16);
    // Arithmetic shifts of negative values: C++20 defines >> on negative ints as arithmetic.
    p[0] = Clamp8(Sat16(yy + c.b) >> 6);
    p[1] = Clamp8(Sat16(yy - c.g) >> 6);
    p[2] = Clamp8(Sat16(yy + c.r) >> 6);
}

} // namespace

void ConvertYuvPixelToBGR(int y, int u, int v, std::uint8_t bgr[3])
{
    StorePixel(bgr, y, MakeChroma(u, v));
}

void ConvertYV12ToBGR24(std::uint8_t* out, int outRowWidth,
                        const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v,
                        int yStride, int uvStride, int width, int height)
{
    // Returns without writing anything on a null plane, a non-positive size or an output row
    // narrower than the picture; the strides are not checked.
    if (out == nullptr || y == nullptr || u == nullptr || v == nullptr || width <= 0 || height <= 0
        || outRowWidth < width)
        return;
    const std::ptrdiff_t outStride = static_cast<std::ptrdiff_t>(outRowWidth) * 3;
    for (int row = 0; row < height; row += 2) {
        // With an odd height the last row has no partner, so only the upper row is written: height
        // 5 does rows 0-1, then 2-3, then row 4 alone.
        const bool pair = row + 1 < height;
        const std::uint8_t* y0 = y + static_cast<std::ptrdiff_t>(row) * yStride;
        const std::uint8_t* y1 = y0 + yStride;
        const std::uint8_t* ur = u + static_cast<std::ptrdiff_t>(row / 2) * uvStride;
        const std::uint8_t* vr = v + static_cast<std::ptrdiff_t>(row / 2) * uvStride;
        std::uint8_t* o0 = out + static_cast<std::ptrdiff_t>(row) * outStride;
        std::uint8_t* o1 = o0 + outStride;
        int x = 0;
        for (; x + 1 < width; x += 2) {
            const Chroma c = MakeChroma(ur[x / 2], vr[x / 2]);
            StorePixel(o0 + 3 * x, y0[x], c);
            StorePixel(o0 + 3 * x + 3, y0[x + 1], c);
            if (pair) {
                StorePixel(o1 + 3 * x, y1[x], c);
                StorePixel(o1 + 3 * x + 3, y1[x + 1], c);
            }
        }
        // An odd width leaves one last column, which still reads chroma sample x/2: width 5 ends
        // at x=4 with chroma index 2.
        if (x < width) {
            const Chroma c = MakeChroma(ur[x / 2], vr[x / 2]);
            StorePixel(o0 + 3 * x, y0[x], c);
            if (pair)
                StorePixel(o1 + 3 * x, y1[x], c);
        }
    }
}
