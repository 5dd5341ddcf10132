#include "media/ColorConvert.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include <array>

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
    const int yy = 74 * (yv - 16);
    // Arithmetic shifts of negative values: C++20 defines >> on negative ints as arithmetic.
    p[0] = Clamp8(Sat16(yy + c.b) >> 6);
    p[1] = Clamp8(Sat16(yy - c.g) >> 6);
    p[2] = Clamp8(Sat16(yy + c.r) >> 6);
}

#if defined(__SSE2__)
// The same formula sixteen pixels at a time in 16-bit lanes. Every term fits
// 16 bits (74 * (Y - 16), 129 * U', 102 * V', 25 * U' + 52 * V'), so the
// saturating adds are exactly Sat16 of the sums, the arithmetic shift is the
// scalar >> 6 and the unsigned pack is Clamp8.
inline __m128i Luma(__m128i y8)
{
    return _mm_mullo_epi16(_mm_sub_epi16(y8, _mm_set1_epi16(16)), _mm_set1_epi16(74));
}

// Four pixels of blue, green, red, 0 (one a 32-bit lane) packed into the low
// 12 bytes: each 64-bit half drops the zero byte of its first pixel, then the
// upper half moves down next to the lower one.
inline __m128i Pack4(__m128i bgr0)
{
    const __m128i keep = _mm_set1_epi64x(0x0000000000FFFFFF);
    const __m128i halves = _mm_or_si128(_mm_and_si128(bgr0, keep),
                                        _mm_andnot_si128(keep, _mm_srli_epi64(bgr0, 8)));
    const __m128i low = _mm_set_epi32(0, 0, -1, -1);
    return _mm_or_si128(_mm_and_si128(halves, low), _mm_srli_si128(_mm_andnot_si128(low, halves), 2));
}

// Writes sixteen pixels (blue, green, red) from their planar bytes, 48 bytes,
// without touching the byte after the last one.
inline void StoreBgr16(std::uint8_t* o, __m128i b, __m128i g, __m128i r)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i bgLo = _mm_unpacklo_epi8(b, g), bgHi = _mm_unpackhi_epi8(b, g);
    const __m128i r0Lo = _mm_unpacklo_epi8(r, zero), r0Hi = _mm_unpackhi_epi8(r, zero);
    const __m128i p0 = Pack4(_mm_unpacklo_epi16(bgLo, r0Lo));
    const __m128i p1 = Pack4(_mm_unpackhi_epi16(bgLo, r0Lo));
    const __m128i p2 = Pack4(_mm_unpacklo_epi16(bgHi, r0Hi));
    const __m128i p3 = Pack4(_mm_unpackhi_epi16(bgHi, r0Hi));
    // Three 16-byte stores whose last four bytes the next store overwrites,
    // then the last twelve bytes as eight and four.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), p0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 12), p1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 24), p2);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 36), p3);
    const std::uint32_t last = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(p3, 8)));
    std::memcpy(o + 44, &last, 4);
}

inline void ConvertRow16(std::uint8_t* o, const std::uint8_t* yp, __m128i cbLo, __m128i cbHi, __m128i cgLo,
                         __m128i cgHi, __m128i crLo, __m128i crHi)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i y8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yp));
    const __m128i yyLo = Luma(_mm_unpacklo_epi8(y8, zero)), yyHi = Luma(_mm_unpackhi_epi8(y8, zero));
    const __m128i b = _mm_packus_epi16(_mm_srai_epi16(_mm_adds_epi16(yyLo, cbLo), 6),
                                       _mm_srai_epi16(_mm_adds_epi16(yyHi, cbHi), 6));
    const __m128i g = _mm_packus_epi16(_mm_srai_epi16(_mm_subs_epi16(yyLo, cgLo), 6),
                                       _mm_srai_epi16(_mm_subs_epi16(yyHi, cgHi), 6));
    const __m128i r = _mm_packus_epi16(_mm_srai_epi16(_mm_adds_epi16(yyLo, crLo), 6),
                                       _mm_srai_epi16(_mm_adds_epi16(yyHi, crHi), 6));
    StoreBgr16(o, b, g, r);
}

// Converts whole blocks of sixteen pixels of one row pair (o1 null: one row
// only), from pixel x on; returns the first pixel left for the scalar code.
int ConvertBlocks(std::uint8_t* o0, std::uint8_t* o1, const std::uint8_t* y0, const std::uint8_t* y1,
                  const std::uint8_t* ur, const std::uint8_t* vr, int width, int x)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i bias = _mm_set1_epi16(128);
    for (; x + 16 <= width; x += 16) {
        std::uint64_t u64, v64;
        std::memcpy(&u64, ur + x / 2, 8);
        std::memcpy(&v64, vr + x / 2, 8);
        const __m128i du = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(u64)), zero), bias);
        const __m128i dv = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(v64)), zero), bias);
        const __m128i cb = _mm_mullo_epi16(du, _mm_set1_epi16(129));
        const __m128i cr = _mm_mullo_epi16(dv, _mm_set1_epi16(102));
        const __m128i cg = _mm_adds_epi16(_mm_mullo_epi16(du, _mm_set1_epi16(25)), _mm_mullo_epi16(dv, _mm_set1_epi16(52)));
        // Each chroma term serves two neighbouring pixels.
        const __m128i cbLo = _mm_unpacklo_epi16(cb, cb), cbHi = _mm_unpackhi_epi16(cb, cb);
        const __m128i cgLo = _mm_unpacklo_epi16(cg, cg), cgHi = _mm_unpackhi_epi16(cg, cg);
        const __m128i crLo = _mm_unpacklo_epi16(cr, cr), crHi = _mm_unpackhi_epi16(cr, cr);
        ConvertRow16(o0 + 3 * x, y0 + x, cbLo, cbHi, cgLo, cgHi, crLo, crHi);
        if (o1)
            ConvertRow16(o1 + 3 * x, y1 + x, cbLo, cbHi, cgLo, cgHi, crLo, crHi);
    }
    return x;
}

#if defined(__GNUC__)
#define KELM_HAVE_AVX2_PATH 1
// The same formula 32 pixels at a time where the processor has AVX2: the
// arithmetic in 256-bit registers and the packing into blue, green, red with
// byte shuffles (one shuffle per colour and 16 bytes written), exactly the
// scalar result again.
__attribute__((target("avx2"))) inline void StoreBgr16Shuffled(std::uint8_t* o, __m128i b, __m128i g, __m128i r)
{
    // Output byte k is colour k % 3 of pixel k / 3; -1 leaves it zero.
    alignas(16) static constexpr auto kMasks = [] {
        std::array<std::array<std::array<std::int8_t, 16>, 3>, 3> m{}; // [16-byte block][colour][byte]
        for (int k = 0; k < 48; ++k)
            for (int c = 0; c < 3; ++c)
                m[k / 16][c][k % 16] = std::int8_t(k % 3 == c ? k / 3 : -1);
        return m;
    }();
    for (int block = 0; block < 3; ++block) {
        const auto* m = reinterpret_cast<const __m128i*>(kMasks[block].data());
        const __m128i v = _mm_or_si128(
            _mm_or_si128(_mm_shuffle_epi8(b, _mm_load_si128(m)), _mm_shuffle_epi8(g, _mm_load_si128(m + 1))),
            _mm_shuffle_epi8(r, _mm_load_si128(m + 2)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16 * block), v);
    }
}

__attribute__((target("avx2"))) inline __m256i Channel(__m256i lo, __m256i hi)
{
    // Saturating pack of two sixteen-lane halves into 32 bytes in pixel order.
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(_mm256_srai_epi16(lo, 6), _mm256_srai_epi16(hi, 6)), 0xD8);
}

__attribute__((target("avx2"))) void ConvertRow32(std::uint8_t* o, const std::uint8_t* yp, const __m256i cb[2],
                                                  const __m256i cg[2], const __m256i cr[2])
{
    const __m256i y8 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(yp));
    __m256i yy[2];
    yy[0] = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(y8));
    yy[1] = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(y8, 1));
    for (__m256i& v : yy)
        v = _mm256_mullo_epi16(_mm256_sub_epi16(v, _mm256_set1_epi16(16)), _mm256_set1_epi16(74));
    const __m256i b = Channel(_mm256_adds_epi16(yy[0], cb[0]), _mm256_adds_epi16(yy[1], cb[1]));
    const __m256i g = Channel(_mm256_subs_epi16(yy[0], cg[0]), _mm256_subs_epi16(yy[1], cg[1]));
    const __m256i r = Channel(_mm256_adds_epi16(yy[0], cr[0]), _mm256_adds_epi16(yy[1], cr[1]));
    StoreBgr16Shuffled(o, _mm256_castsi256_si128(b), _mm256_castsi256_si128(g), _mm256_castsi256_si128(r));
    StoreBgr16Shuffled(o + 48, _mm256_extracti128_si256(b, 1), _mm256_extracti128_si256(g, 1),
                       _mm256_extracti128_si256(r, 1));
}

// Chroma terms in the order of the pixels they serve (each two): the first
// sixteen pixels' terms in out[0], the next sixteen's in out[1].
__attribute__((target("avx2"))) inline void Spread(__m256i t, __m256i out[2])
{
    const __m256i q = _mm256_permute4x64_epi64(t, 0xD8);
    out[0] = _mm256_unpacklo_epi16(q, q);
    out[1] = _mm256_unpackhi_epi16(q, q);
}

// Whole blocks of 32 pixels of one row pair; returns the first pixel left.
__attribute__((target("avx2"))) int ConvertBlocksAvx2(std::uint8_t* o0, std::uint8_t* o1, const std::uint8_t* y0,
                                                      const std::uint8_t* y1, const std::uint8_t* ur,
                                                      const std::uint8_t* vr, int width)
{
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m256i bias = _mm256_set1_epi16(128);
        const __m256i du = _mm256_sub_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ur + x / 2))), bias);
        const __m256i dv = _mm256_sub_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(vr + x / 2))), bias);
        __m256i cb[2], cg[2], cr[2];
        Spread(_mm256_mullo_epi16(du, _mm256_set1_epi16(129)), cb);
        Spread(_mm256_mullo_epi16(dv, _mm256_set1_epi16(102)), cr);
        Spread(_mm256_adds_epi16(_mm256_mullo_epi16(du, _mm256_set1_epi16(25)),
                                 _mm256_mullo_epi16(dv, _mm256_set1_epi16(52))),
               cg);
        ConvertRow32(o0 + 3 * x, y0 + x, cb, cg, cr);
        if (o1)
            ConvertRow32(o1 + 3 * x, y1 + x, cb, cg, cr);
    }
    return x;
}

bool HaveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif
#endif

} // namespace

void ConvertYuvPixelToBGR(int y, int u, int v, std::uint8_t bgr[3])
{
    StorePixel(bgr, y, MakeChroma(u, v));
}

void ConvertYV12ToBGR24(std::uint8_t* out, int outRowWidth,
                        const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v,
                        int yStride, int uvStride, int width, int height)
{
    if (out == nullptr || y == nullptr || u == nullptr || v == nullptr || width <= 0 || height <= 0
        || outRowWidth < width)
        return;
    const std::ptrdiff_t outStride = static_cast<std::ptrdiff_t>(outRowWidth) * 3;
    for (int row = 0; row < height; row += 2) {
        const bool pair = row + 1 < height;
        const std::uint8_t* y0 = y + static_cast<std::ptrdiff_t>(row) * yStride;
        const std::uint8_t* y1 = y0 + yStride;
        const std::uint8_t* ur = u + static_cast<std::ptrdiff_t>(row / 2) * uvStride;
        const std::uint8_t* vr = v + static_cast<std::ptrdiff_t>(row / 2) * uvStride;
        std::uint8_t* o0 = out + static_cast<std::ptrdiff_t>(row) * outStride;
        std::uint8_t* o1 = o0 + outStride;
        int x = 0;
#if defined(__SSE2__)
#if defined(KELM_HAVE_AVX2_PATH)
        if (HaveAvx2())
            x = ConvertBlocksAvx2(o0, pair ? o1 : nullptr, y0, y1, ur, vr, width);
#endif
        x = ConvertBlocks(o0, pair ? o1 : nullptr, y0, y1, ur, vr, width, x);
#endif
        for (; x + 1 < width; x += 2) {
            const Chroma c = MakeChroma(ur[x / 2], vr[x / 2]);
            StorePixel(o0 + 3 * x, y0[x], c);
            StorePixel(o0 + 3 * x + 3, y0[x + 1], c);
            if (pair) {
                StorePixel(o1 + 3 * x, y1[x], c);
                StorePixel(o1 + 3 * x + 3, y1[x + 1], c);
            }
        }
        if (x < width) {
            const Chroma c = MakeChroma(ur[x / 2], vr[x / 2]);
            StorePixel(o0 + 3 * x, y0[x], c);
            if (pair)
                StorePixel(o1 + 3 * x, y1[x], c);
        }
    }
}
