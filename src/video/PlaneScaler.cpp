#include "video/PlaneScaler.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KELM_PLANE_SCALER_SSSE3 1
#endif

namespace {

// Where tile sample i of n lies among src source samples, centre on centre:
// the left (or upper) source sample and the next one's weight in 1/64.
struct Tap {
    int index;
    int weight;
};

Tap TapAt(int i, int n, int src)
{
    long at = ((2L * i + 1) * src * 256) / (2L * n) - 128;
    if (at < 0)
        at = 0;
    int index = int(at >> 8), weight = int(((at & 255) + 2) >> 2);
    if (weight == 64) {
        ++index;
        weight = 0;
    }
    if (index >= src - 1) {
        index = src - 1;
        weight = 0;
    }
    return Tap{index, weight};
}

inline std::uint8_t Mix(int a, int b, int weight)
{
    return std::uint8_t((a * (64 - weight) + b * weight + 32) >> 6);
}

constexpr int kGroupBytes = 48;
// Source lines asked for ahead of the ones being read. A tile scales a
// picture its decoder wrote a while ago, mostly out of the caches by then,
// and its lines are too short for the processor to see a stream in them:
// left alone, nearly every load waits for memory.
constexpr int kLinesAhead = 8;

#if KELM_PLANE_SCALER_SSSE3
// Eight tile samples a group: each half of the group reads 16 bytes of each
// source line from its first column and shuffles its four pairs of
// neighbours into place; the byte multiply-add mixes each pair with its
// column weights, then the two lines' results are paired and mixed with the
// line weight. The multiply-add takes unsigned samples and signed weights,
// and the rounding multiply by 512 is (v + 32) >> 6, so every sample equals
// the plain code's.
__attribute__((target("ssse3"))) int GatherVector(const std::uint8_t* r0, const std::uint8_t* r1,
                                                  const std::int32_t* base, const std::uint8_t* table, int groups,
                                                  int lineWeight, std::uint8_t* out)
{
    const __m128i round = _mm_set1_epi16(512);
    const __m128i lw = _mm_set1_epi16(std::int16_t((lineWeight << 8) | (64 - lineWeight)));
    for (int g = 0; g < groups; ++g) {
        const std::uint8_t* t = table + std::size_t(g) * kGroupBytes;
        const __m128i ma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
        const __m128i mb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 16));
        const __m128i cw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 32));
        const std::int32_t a = base[2 * g], b = base[2 * g + 1];
        const __m128i p0 = _mm_or_si128(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + a)), ma),
                                        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + b)), mb));
        const __m128i p1 = _mm_or_si128(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + a)), ma),
                                        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + b)), mb));
        const __m128i h0 = _mm_mulhrs_epi16(_mm_maddubs_epi16(p0, cw), round);
        const __m128i h1 = _mm_mulhrs_epi16(_mm_maddubs_epi16(p1, cw), round);
        const __m128i both = _mm_packus_epi16(h0, h1); // the upper line's eight, then the lower line's
        const __m128i pairs = _mm_unpacklo_epi8(both, _mm_srli_si128(both, 8));
        const __m128i mixed = _mm_mulhrs_epi16(_mm_maddubs_epi16(pairs, lw), round);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8 * g), _mm_packus_epi16(mixed, mixed));
    }
    return 8 * groups;
}
#endif

} // namespace

bool PlaneScalerHasVectorCode()
{
#if KELM_PLANE_SCALER_SSSE3
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
#else
    return false;
#endif
}

void CPlaneScaler::Prepare(int srcW, int dstW)
{
    if (srcW == m_srcW && dstW == m_dstW)
        return;
    m_srcW = srcW;
    m_dstW = dstW;
    m_left.resize(std::size_t(dstW));
    m_right.resize(std::size_t(dstW));
    m_weight.resize(std::size_t(dstW));
    for (int x = 0; x < dstW; ++x) {
        const Tap t = TapAt(x, dstW, srcW);
        m_left[std::size_t(x)] = t.index;
        m_right[std::size_t(x)] = std::min(t.index + 1, srcW - 1);
        m_weight[std::size_t(x)] = std::uint8_t(t.weight);
    }

    // The leading groups of eight columns the vector code takes: each half's
    // pairs lie within the 16 bytes it reads, and those bytes within the line.
    const int groups = dstW / 8;
    m_groupBase.clear();
    m_groupTable.assign(std::size_t(groups) * kGroupBytes, 0x80);
    m_groups = 0;
    for (int g = 0; g < groups; ++g) {
        std::uint8_t* t = m_groupTable.data() + std::size_t(g) * kGroupBytes;
        bool fits = true;
        for (int half = 0; half < 2 && fits; ++half) {
            const int first = 8 * g + 4 * half, base = m_left[std::size_t(first)];
            fits = base + 16 <= srcW;
            for (int k = 0; k < 4 && fits; ++k) {
                const int offset = m_left[std::size_t(first + k)] - base;
                fits = offset + 1 < 16;
                t[24 * half + 2 * k] = std::uint8_t(offset);
                t[24 * half + 2 * k + 1] = std::uint8_t(offset + 1);
                const int w = m_weight[std::size_t(first + k)];
                t[32 + 8 * half + 2 * k] = std::uint8_t(64 - w);
                t[32 + 8 * half + 2 * k + 1] = std::uint8_t(w);
            }
            m_groupBase.push_back(base);
        }
        if (!fits)
            break;
        m_groups = g + 1;
    }
}

void CPlaneScaler::Scale(const std::uint8_t* src, int srcStride, int srcW, int srcH, std::uint8_t* dst,
                         int dstStride, int dstW, int dstH)
{
    Run(src, srcStride, srcW, srcH, dst, dstStride, dstW, dstH, PlaneScalerHasVectorCode());
}

void CPlaneScaler::ScalePlain(const std::uint8_t* src, int srcStride, int srcW, int srcH, std::uint8_t* dst,
                              int dstStride, int dstW, int dstH)
{
    Run(src, srcStride, srcW, srcH, dst, dstStride, dstW, dstH, false);
}

void CPlaneScaler::Run(const std::uint8_t* src, int srcStride, int srcW, int srcH, std::uint8_t* dst, int dstStride,
                       int dstW, int dstH, bool vector)
{
    if (!src || !dst || srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0)
        return;
    Prepare(srcW, dstW);
#if !KELM_PLANE_SCALER_SSSE3
    vector = false;
#endif
    const int groups = vector ? m_groups : 0;
    int fetched = 0; // source lines asked for so far
    for (int y = 0; y < dstH; ++y) {
        const Tap v = TapAt(y, dstH, srcH);
        const int want = std::min(srcH, v.index + 2 + kLinesAhead);
        for (; fetched < want; ++fetched) {
            const std::uint8_t* line = src + std::ptrdiff_t(fetched) * srcStride;
            for (int b = 0; b < srcW; b += 64)
                __builtin_prefetch(line + b);
            __builtin_prefetch(line + srcW - 1);
        }
        const std::uint8_t* r0 = src + std::ptrdiff_t(v.index) * srcStride;
        const std::uint8_t* r1 = src + std::ptrdiff_t(std::min(v.index + 1, srcH - 1)) * srcStride;
        std::uint8_t* out = dst + std::ptrdiff_t(y) * dstStride;
        int x = 0;
#if KELM_PLANE_SCALER_SSSE3
        if (groups)
            x = GatherVector(r0, r1, m_groupBase.data(), m_groupTable.data(), groups, v.weight, out);
#endif
        for (; x < dstW; ++x) {
            const int left = m_left[std::size_t(x)], right = m_right[std::size_t(x)], w = m_weight[std::size_t(x)];
            out[x] = Mix(Mix(r0[left], r0[right], w), Mix(r1[left], r1[right], w), v.weight);
        }
    }
}
