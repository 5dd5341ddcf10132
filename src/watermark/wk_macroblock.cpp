// Slice data, macroblock layer and CAVLC residual blocks, with the carrier
// test of the watermark check. Nothing is reconstructed: every syntax element
// is read to stay in step with the bitstream, and only the total_coeff
// counts that later coeff_token choices need are kept.
#include <cstring>

#include "watermark/wk_cavlc_tables.h"
#include "watermark/wk_internal.h"

namespace {

enum { LUMA_DC_BLOCK_INDEX = 25, CHROMA_DC_BLOCK_INDEX = 26 };
constexpr uint8_t kUnavailable = 64;

struct PartInfo {
    uint8_t shape;    // 0 direct, 1 16x16, 2 16x8, 3 8x16, 4 8x8
    uint8_t pred[2];  // per partition: bit 0 list 0, bit 1 list 1
};

constexpr PartInfo kPTypes[5] = {{1, {1, 0}}, {2, {1, 1}}, {3, {1, 1}}, {4, {0, 0}}, {4, {0, 0}}};
constexpr PartInfo kBTypes[23] = {
    {0, {0, 0}}, {1, {1, 0}}, {1, {2, 0}}, {1, {3, 0}}, {2, {1, 1}}, {3, {1, 1}}, {2, {2, 2}}, {3, {2, 2}},
    {2, {1, 2}}, {3, {1, 2}}, {2, {2, 1}}, {3, {2, 1}}, {2, {1, 3}}, {3, {1, 3}}, {2, {2, 3}}, {3, {2, 3}},
    {2, {3, 1}}, {3, {3, 1}}, {2, {3, 2}}, {3, {3, 2}}, {2, {3, 3}}, {3, {3, 3}}, {4, {0, 0}}};

struct SubInfo {
    uint8_t parts;  // 0 for direct
    uint8_t pred;
};
constexpr SubInfo kPSub[4] = {{1, 1}, {2, 1}, {2, 1}, {4, 1}};
constexpr SubInfo kBSub[13] = {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 1}, {2, 2},
                               {2, 2}, {2, 3}, {2, 3}, {4, 1}, {4, 2}, {4, 3}};

constexpr uint8_t kChromaDcScan[4] = {0, 1, 2, 3};

constexpr bool cells_follow_block_positions()
{
    for (int n = 0; n < 16; ++n)
        if (kWkBlockCell[n] != kWkRasterCell[kWkBlkX[n] + 4 * kWkBlkY[n]])
            return false;
    for (int n = 16; n < 24; ++n)
        if (kWkBlockCell[n] != kWkRasterCell[n])
            return false;
    return kWkBlockCell[LUMA_DC_BLOCK_INDEX] == kWkRasterCell[0];
}
static_assert(cells_follow_block_positions());

// Several run_before codes in one look-up: indexed by the zeros left (1 to
// 14), the runs still to read (1 to 8, more counts as 8) and the next 6
// bits, an entry reads the whole codes those bits hold, and stops when no
// zeros or no runs are left. Entry: bits used (bits 0..2), zeros left after
// them (bits 3..6), runs read (bits 7..9). No run read means the next code
// is longer than the window or a run beyond the zeros left: read it alone.
// Up to six zeros left every code fits, in three bits at most.
constexpr int kRunWindow = 6;
struct RunSteps {
    uint16_t entry[14][8][1 << kRunWindow];
};

constexpr RunSteps make_run_steps()
{
    RunSteps t{};
    for (int z0 = 1; z0 <= 14; ++z0)
        for (int r0 = 1; r0 <= 8; ++r0)
            for (int bits = 0; bits < (1 << kRunWindow); ++bits) {
                int used = 0, zeros = z0, runs = 0;
                while (zeros > 0 && runs < r0) {
                    const WkCode* codes = kWkCavlc.run_before[zeros < 7 ? zeros - 1 : 6];
                    int run = -1, length = 0;
                    for (int k = 0; k < 16; ++k) {
                        const int n = codes[k].length;
                        if (n && used + n <= kRunWindow &&
                            ((bits >> (kRunWindow - used - n)) & ((1 << n) - 1)) == codes[k].bits) {
                            run = k;
                            length = n;
                        }
                    }
                    if (run < 0 || run > zeros)
                        break;  // the next code runs past the window, or past the zeros left
                    used += length;
                    zeros -= run;
                    ++runs;
                }
                t.entry[z0 - 1][r0 - 1][bits] = static_cast<uint16_t>(used | zeros << 3 | runs << 7);
            }
    return t;
}

constexpr RunSteps kRunSteps = make_run_steps();
static_assert(kRunSteps.entry[0][7][0b111111] == (6 | 1 << 3 | 6 << 7), "six runs of 0, one zero still left");
static_assert(kRunSteps.entry[1][0][0b010000] == (2 | 1 << 3 | 1 << 7), "run 1 of 2 zeros is 01");
static_assert(kRunSteps.entry[8][0][0b000100] == (4 | 2 << 3 | 1 << 7), "run 7 of 9 zeros is 0001");
static_assert(kRunSteps.entry[6][7][0b000010] == 7 << 3, "run 8 is more than 7 zeros: read alone");
static_assert(kRunSteps.entry[13][7][0b000000] == 14 << 3, "a code longer than the window: read alone");

// Several levels in one look-up, once the first level of a block is read
// (suffix_length 1 to 6): indexed by the suffix length, the levels still to
// read (1 to 4, more counts as 4) and the next 8 bits, an entry reads the
// whole level codes those bits hold. Entry: bits used (0 when the next code
// does not fit: read it alone), suffix length after them (bits 4..6), levels
// read (bits 7..9).
constexpr int kLevelWindow = 8;
struct LevelSteps {
    uint16_t entry[6][4][1 << kLevelWindow];
};

constexpr LevelSteps make_level_steps()
{
    LevelSteps t{};
    for (int s0 = 1; s0 <= 6; ++s0)
        for (int r0 = 1; r0 <= 4; ++r0)
            for (int bits = 0; bits < (1 << kLevelWindow); ++bits) {
                int used = 0, suffix_length = s0, levels = 0;
                while (levels < r0) {
                    int prefix = 0;
                    while (used + prefix < kLevelWindow && !((bits >> (kLevelWindow - 1 - used - prefix)) & 1))
                        ++prefix;
                    const int length = prefix + 1 + suffix_length;
                    if (used + length > kLevelWindow)
                        break;
                    const int suffix = (bits >> (kLevelWindow - used - length)) & ((1 << suffix_length) - 1);
                    const int code = (prefix << suffix_length) + suffix;
                    used += length;
                    suffix_length += suffix_length < 6 && code >= (3 << suffix_length);
                    ++levels;
                }
                t.entry[s0 - 1][r0 - 1][bits] =
                    static_cast<uint16_t>(levels ? used | suffix_length << 4 | levels << 7 : 0);
            }
    return t;
}

constexpr LevelSteps kLevelSteps = make_level_steps();
static_assert(kLevelSteps.entry[0][3][0b10101010] == (8 | 1 << 4 | 4 << 7), "four levels of 1 at suffix length 1");
static_assert(kLevelSteps.entry[0][0][0b00000111] == (7 | 2 << 4 | 1 << 7), "code 11 (level -6) moves suffix length to 2");
static_assert(kLevelSteps.entry[5][3][0b00000001] == 0, "a code longer than the window is read alone");

// total_zeros of 4x4 blocks, one small table per total_coeff indexed by as
// many bits as its longest code, so that all fifteen stay in a few cache
// lines. Entry: total_zeros | code length << 4; 0 where no code matches.
constexpr int total_zeros_width(int row)
{
    int width = 0;
    for (const WkCode& c : kWkCavlc.total_zeros[row])
        width = c.length > width ? c.length : width;
    return width;
}

constexpr int total_zeros_size()
{
    int size = 0;
    for (int row = 0; row < 15; ++row)
        size += 1 << total_zeros_width(row);
    return size;
}

struct TotalZerosTables {
    uint8_t width[15];
    uint16_t offset[15];
    uint8_t entry[total_zeros_size()];
};

constexpr TotalZerosTables make_total_zeros()
{
    TotalZerosTables t{};
    int offset = 0;
    for (int row = 0; row < 15; ++row) {
        const int width = total_zeros_width(row);
        t.width[row] = static_cast<uint8_t>(width);
        t.offset[row] = static_cast<uint16_t>(offset);
        for (int zeros = 0; zeros < 16; ++zeros) {
            const WkCode& c = kWkCavlc.total_zeros[row][zeros];
            if (!c.length)
                continue;
            const int first = static_cast<int>(c.bits) << (width - c.length);
            for (int k = 0; k < (1 << (width - c.length)); ++k)
                t.entry[offset + first + k] = static_cast<uint8_t>(zeros | c.length << 4);
        }
        offset += 1 << width;
    }
    return t;
}

constexpr TotalZerosTables kTotalZeros = make_total_zeros();
static_assert(kTotalZeros.width[0] == 9 && kTotalZeros.entry[0b100000000] == (0 | 1 << 4), "one coefficient, no zeros: 1");
static_assert(sizeof(kTotalZeros.entry) <= 2048, "the tables stay small");

inline char slice_letter(int type)
{
    return type == FF_B_TYPE ? 'B' : (type == FF_P_TYPE ? 'P' : 'I');
}

inline bool same_slice(const WkParserContext* h, int x, int y)
{
    return x >= 0 && y >= 0 && x < h->mb_width && y < h->mb_height &&
           h->slice_table[x + y * h->mb_stride] == h->slice_num;
}

inline bool is_field_mb(const WkParserContext* h, int x, int y)
{
    return (h->current_picture_ptr->mb_type[x + y * h->mb_stride] & MB_INTERLACED) != 0;
}

// Edge counts of neighbour macroblock `xy` into the border cells: luma
// column 3 at row r, or luma row 3 at column c, and the chroma equivalents.
inline void take_left(WkParserContext* h, int xy, int row_luma, int row_chroma, int r_luma, int r_chroma)
{
    const uint8_t* nz = h->non_zero_count[xy];
    if (r_luma >= 0)
        h->count_cache[8 * (1 + r_luma)] = nz[4 * row_luma + 3];
    if (r_chroma >= 0) {
        h->count_cache[5 + 8 * (1 + r_chroma)] = nz[16 + 2 * row_chroma + 1];
        h->count_cache[5 + 8 * (4 + r_chroma)] = nz[20 + 2 * row_chroma + 1];
    }
}

inline void take_top(WkParserContext* h, int xy)
{
    const uint8_t* nz = h->non_zero_count[xy];
    for (int c = 0; c < 4; ++c)
        h->count_cache[1 + c] = nz[12 + c];
    for (int c = 0; c < 2; ++c) {
        h->count_cache[6 + c] = nz[16 + 2 + c];
        h->count_cache[30 + c] = nz[20 + 2 + c];
    }
}

// 0xFF in the cells of the macroblock's own blocks, 0 in the border cells.
struct BlockCellMask {
    uint8_t byte[48];
};

constexpr BlockCellMask make_block_cell_mask()
{
    BlockCellMask m{};
    for (uint8_t cell : kWkRasterCell)
        m.byte[cell] = 0xFF;
    return m;
}

constexpr BlockCellMask kBlockCellMask = make_block_cell_mask();
static_assert(sizeof(WkParserContext::count_cache) == sizeof(kBlockCellMask.byte));

// Every block of the macroblock gets the same count; the border cells keep
// theirs. Eight cells at a time, merged under the mask.
inline void set_block_counts(WkParserContext* h, uint8_t count)
{
    const uint64_t fill = 0x0101010101010101ull * count;
    for (size_t at = 8; at < sizeof(kBlockCellMask.byte); at += 8) {  // row 0 holds no block
        uint64_t cells, mask;
        std::memcpy(&cells, h->count_cache + at, 8);
        std::memcpy(&mask, kBlockCellMask.byte + at, 8);
        cells = (cells & ~mask) | (fill & mask);
        std::memcpy(h->count_cache + at, &cells, 8);
    }
}

// Neighbour derivation of clause 6.4.12 for the left (A) and upper (B)
// macroblocks, as far as total_coeff prediction needs it.
void fill_neighbour_counts(WkParserContext* h)
{
    std::memset(h->count_cache, kUnavailable, sizeof(h->count_cache));
    const int x = h->mb_x, y = h->mb_y, stride = h->mb_stride;

    if (!h->mb_aff_frame) {
        const int step = h->picture_structure == PICT_FRAME ? 1 : 2;
        if (same_slice(h, x - 1, y)) {
            const int xy = x - 1 + y * stride;
            for (int r = 0; r < 4; ++r)
                take_left(h, xy, r, r < 2 ? r : 0, r, r < 2 ? r : -1);
        }
        if (same_slice(h, x, y - step))
            take_top(h, x + (y - step) * stride);
        return;
    }

    const bool top_mb = (y & 1) == 0;
    const bool cur_frame = !h->mb_field_decoding_flag;
    const int pair_y = y & ~1;
    // Left pair.
    if (same_slice(h, x - 1, pair_y)) {
        const int a = x - 1 + pair_y * stride;   // top of the left pair
        const int a1 = a + stride;               // its bottom
        const bool x_frame = !is_field_mb(h, x - 1, pair_y);
        for (int plane = 0; plane < 2; ++plane) {
            const int max_h = plane == 0 ? 16 : 8;
            const int rows = plane == 0 ? 4 : 2;
            for (int r = 0; r < rows; ++r) {
                const int yn = 4 * r;
                int n, ym;
                if (cur_frame) {
                    if (top_mb) {
                        if (x_frame) { n = a; ym = yn; }
                        else { n = (yn % 2 == 0) ? a : a1; ym = yn >> 1; }
                    } else {
                        if (x_frame) { n = a1; ym = yn; }
                        else { n = (yn % 2 == 0) ? a : a1; ym = (yn + max_h) >> 1; }
                    }
                } else {
                    if (top_mb) {
                        if (x_frame) {
                            if (yn < max_h / 2) { n = a; ym = yn << 1; }
                            else { n = a1; ym = (yn << 1) - max_h; }
                        } else { n = a; ym = yn; }
                    } else {
                        if (x_frame) {
                            if (yn < max_h / 2) { n = a; ym = (yn << 1) + 1; }
                            else { n = a1; ym = (yn << 1) + 1 - max_h; }
                        } else { n = a1; ym = yn; }
                    }
                }
                if (plane == 0)
                    take_left(h, n, ym >> 2, 0, r, -1);
                else
                    take_left(h, n, 0, ym >> 2, -1, r);
            }
        }
    }
    // Upper neighbour.
    int n = -1;
    if (cur_frame) {
        if (top_mb) {
            if (same_slice(h, x, pair_y - 2))
                n = x + (pair_y - 1) * stride;  // bottom of the pair above
        } else {
            n = x + pair_y * stride;  // top of the own pair
        }
    } else {
        if (same_slice(h, x, pair_y - 2)) {
            const bool above_frame = !is_field_mb(h, x, pair_y - 2);
            if (top_mb && !above_frame)
                n = x + (pair_y - 2) * stride;
            else
                n = x + (pair_y - 1) * stride;
        }
    }
    if (n >= 0)
        take_top(h, n);
}

// nC for the block in `cell` of the count cache.
// Counts are 0 to 16, so the unavailable mark is the only one with bit 6
// set: an unavailable side counts 0, the mean of two available ones is
// rounded up, and one alone is taken as it stands (no branch on the data).
static_assert(kUnavailable == 64, "no count reaches bit 6");
inline int predict_count(const WkParserContext* h, int cell)
{
    const int left = h->count_cache[cell - 1];
    const int top = h->count_cache[cell - 8];
    const int both = ((left | top) >> 6) ^ 1;
    return ((left & 63) + (top & 63) + both) >> both;
}

void store_macroblock(WkParserContext* h, int mb_xy, uint32_t type)
{
    if (h->mb_field_decoding_flag)
        type |= MB_INTERLACED;
    h->current_picture_ptr->mb_type[mb_xy] = type | MB_CODED;
    // Four luma rows of four cells and two chroma rows of two per component.
    uint8_t* nz = h->non_zero_count[mb_xy];
    const uint8_t* cache = h->count_cache;
    static_assert(kWkRasterCell[0] == 9 && kWkRasterCell[4] == 17 && kWkRasterCell[8] == 25 &&
                  kWkRasterCell[12] == 33 && kWkRasterCell[16] == 14 && kWkRasterCell[18] == 22 &&
                  kWkRasterCell[20] == 38 && kWkRasterCell[22] == 46);
    std::memcpy(nz + 0, cache + 9, 4);
    std::memcpy(nz + 4, cache + 17, 4);
    std::memcpy(nz + 8, cache + 25, 4);
    std::memcpy(nz + 12, cache + 33, 4);
    std::memcpy(nz + 16, cache + 14, 2);
    std::memcpy(nz + 18, cache + 22, 2);
    std::memcpy(nz + 20, cache + 38, 2);
    std::memcpy(nz + 22, cache + 46, 2);
}

// The field decoding flag of a pair whose flag is not in the stream.
int infer_field_flag(WkParserContext* h)
{
    const int pair_y = h->mb_y & ~1;
    if (same_slice(h, h->mb_x - 1, pair_y))
        return is_field_mb(h, h->mb_x - 1, pair_y);
    if (same_slice(h, h->mb_x, pair_y - 2))
        return is_field_mb(h, h->mb_x, pair_y - 2);
    return 0;
}

}  // namespace

// One level_prefix / level_suffix pair: returns levelCode (with `bonus`
// added, which the first level after fewer than three trailing ones takes)
// and moves suffix_length on; -1 for a prefix beyond 15. At least 28 bits of
// the window must be real; the window is refilled on the way, so at least 28
// are real afterwards.
__attribute__((always_inline)) static inline int read_level(WkParserContext* h, WkBitWindow& w, int& suffix_length,
                                                            int bonus)
{
    const uint64_t bits = w.bits;
    const int prefix = __builtin_clzll(bits | 1u);
    int code;
    if (__builtin_expect(prefix < 14, 1)) {
        // prefix zeros, the one, then suffix_length bits (none for 0).
        code = (prefix << suffix_length) + static_cast<int>(((bits << prefix) << 1 >> 1) >> (63 - suffix_length));
        wk_window_refill(&w);
        wk_window_skip(&w, prefix + 1 + suffix_length);
    } else if (prefix > 15) {
        log_wk(h, WK_LOG_ERROR, "prefix too large at %d %d\n", h->mb_x, h->mb_y);
        return -1;
    } else {
        // Escapes: prefix 14 takes a 4-bit suffix when suffix_length is 0,
        // prefix 15 a 12-bit one (and 15 more when suffix_length is 0).
        const int size = prefix == 15 ? 12 : (suffix_length ? suffix_length : 4);
        wk_window_refill(&w);
        wk_window_skip(&w, prefix + 1);
        code = (prefix << suffix_length) + static_cast<int>(wk_window_show(&w, size));
        wk_window_skip(&w, size);
        if (prefix == 15 && suffix_length == 0)
            code += 15;
    }
    code += bonus;
    // The next suffix is one bit at least, and grows while magnitudes pass
    // 3 << (suffix_length - 1), that is while codes reach 3 << suffix_length.
    suffix_length += suffix_length == 0;
    suffix_length += suffix_length < 6 && code >= (3 << suffix_length);
    return code;
}

// One CAVLC residual block read through the window; the caller hands the
// position back to its reader.
// `carrier`: the block is the carrier block of a selected slice.
//
// Every look-up reads bits already real and refills the window before it
// skips them, so that no look-up waits for a refill's load. That needs
// kBlockBits real bits when a block starts, and leaves as many at its end:
// a refill tops the window up to 56, and no code read between two refills
// is longer than 28 bits (coeff_token 16 and then the trailing ones' signs
// 3 leave 37 for the first level, which takes 28 at most, with escapes).
constexpr int kRefillBits = 56, kLongestToken = 16, kLongestLevel = 28, kBlockBits = 28;
static_assert(kRefillBits - kLongestToken - 3 >= kLongestLevel, "the first level fits in the token's refill");
static_assert(kRefillBits - kLongestLevel >= kBlockBits && kBlockBits >= kLongestToken,
              "a block leaves what the next token needs");
static_assert(kBlockBits >= kLongestLevel, "a level read alone after the first fits");
static_assert(kWkHeaderBits >= kBlockBits, "the residual goes on in the header's window");
__attribute__((always_inline)) static inline int residual_block(WkParserContext* h, WkBitWindow& w, int n,
                                                                const uint8_t* scantable, int max_coeff, bool carrier)
{
    WatermarkContext* wk = h->wk;
    int coeff_token;
    if (n == CHROMA_DC_BLOCK_INDEX) {
        coeff_token = wk_window_vlc_refill(&w, h->vlc[0].table, 8, 1);
    } else {
        const int cell = kWkBlockCell[n];
        const int nc = predict_count(h, cell);
        coeff_token = wk_window_vlc_refill(&w, h->coeff_token_by_nc[nc < 16 ? nc : 16], 8, 2);
        if (coeff_token >= 0 && n < 24)
            h->count_cache[cell] = static_cast<uint8_t>(coeff_token >> 2);
    }
    if (coeff_token <= 3)  // no coefficient, or not a code of the table
        return coeff_token < 0 ? -1 : 0;
    const int total_coeff = coeff_token >> 2;
    const int trailing_ones = coeff_token & 3;
    if (total_coeff > max_coeff) {
        log_wk(h, WK_LOG_ERROR, "corrupted macroblock %d %d (total_coeff=%d)\n", h->mb_x, h->mb_y, total_coeff);
        return -1;
    }

    // Levels are kept as their levelCode: the magnitude is (code + 2) >> 1,
    // odd codes are negative. A trailing one is code 0 (+1) or 1 (-1).
    int level_code[16];
    const unsigned signs = wk_window_show(&w, 3);
    wk_window_skip(&w, trailing_ones);
    int suffix_length = static_cast<int>(total_coeff > 10) & static_cast<int>(trailing_ones < 3);
    const int first_bonus = 2 * static_cast<int>(trailing_ones < 3);
    if (carrier) {
        for (int i = 0; i < trailing_ones; ++i)
            level_code[i] = static_cast<int>((signs >> (2 - i)) & 1u);
        for (int i = trailing_ones; i < total_coeff; ++i) {
            wk_window_refill(&w);
            level_code[i] = read_level(h, w, suffix_length, i == trailing_ones ? first_bonus : 0);
            if (level_code[i] < 0)
                return -1;
        }
    } else if (trailing_ones < total_coeff) {
        // Only the codes' lengths matter here: after the first level they
        // are read several at a time. The token and the signs left 37 bits
        // of the token's refill for the first level.
        if (read_level(h, w, suffix_length, first_bonus) < 0)
            return -1;
        for (int left = total_coeff - trailing_ones - 1; left > 0;) {
            const unsigned e = kLevelSteps.entry[suffix_length - 1][(left < 4 ? left : 4) - 1]
                                                [wk_window_show(&w, kLevelWindow)];
            if (__builtin_expect(!e, 0)) {
                if (read_level(h, w, suffix_length, 0) < 0)
                    return -1;
                --left;
                continue;
            }
            wk_window_refill(&w);
            wk_window_skip(&w, static_cast<int>(e & 15));
            suffix_length = static_cast<int>((e >> 4) & 7);
            left -= static_cast<int>(e >> 7);
        }
    }

    int zeros_left = 0;
    if (total_coeff < max_coeff) {
        if (n == CHROMA_DC_BLOCK_INDEX) {
            zeros_left = wk_window_vlc_refill(&w, h->vlc[5 + total_coeff - 1].table, 3, 1);
        } else {
            const int row = total_coeff - 1;
            const unsigned e = kTotalZeros.entry[kTotalZeros.offset[row] + (w.bits >> (64 - kTotalZeros.width[row]))];
            wk_window_refill(&w);
            wk_window_skip(&w, static_cast<int>(e >> 4));
            zeros_left = e ? static_cast<int>(e & 15) : -1;
        }
        // A count of zeros beyond the block would place coefficients outside it.
        if (zeros_left < 0 || zeros_left + total_coeff > max_coeff)
            return -1;
    }

    if (!carrier) {
        // Only the runs' bits matter here: once no zeros are left no run is
        // coded, and the runs are read several at a time.
        for (int runs_left = total_coeff - 1; runs_left > 0 && zeros_left > 0;) {
            const unsigned e = kRunSteps.entry[zeros_left - 1][(runs_left < 8 ? runs_left : 8) - 1]
                                              [wk_window_show(&w, kRunWindow)];
            wk_window_refill(&w);
            if (__builtin_expect(!(e >> 7), 0)) {
                const int run = wk_window_vlc(&w, h->vlc[29].table, 6, 2);  // seven zeros or more left
                if (run < 0)
                    return -1;
                zeros_left -= run;
                --runs_left;
                continue;
            }
            wk_window_skip(&w, static_cast<int>(e & 7));
            zeros_left = static_cast<int>((e >> 3) & 15);
            runs_left -= static_cast<int>(e >> 7);
        }
        if (zeros_left < 0) {
            log_wk(h, WK_LOG_ERROR, "negative number of zero coeffs at %d %d\n", h->mb_x, h->mb_y);
            return -1;
        }
        return 0;
    }

    const int target = wk->coef_column + 4 * wk->coef_row;
    int carrier_code = -1;
    int idx = zeros_left + total_coeff - 1;
    if (scantable[idx] == target)
        carrier_code = level_code[0];
    bool bad_code = false;
    for (int i = 1; i < total_coeff; ++i) {
        int run = 0;
        if (zeros_left > 0) {
            wk_window_refill(&w);
            run = zeros_left < 7 ? wk_window_vlc(&w, h->vlc[23 + zeros_left - 1].table, 3, 1)
                                 : wk_window_vlc(&w, h->vlc[29].table, 6, 2);
            if (run < 0) {
                bad_code = true;
                break;
            }
        }
        zeros_left -= run;
        idx -= 1 + run;
        if (idx < 0)
            break;
        if (scantable[idx] == target)
            carrier_code = level_code[i];
    }
    if (carrier_code >= 0) {
        // Every coded level is non-zero; its parity is that of its magnitude.
        wk->carrier_seen = 1;
        if ((((carrier_code + 2) >> 1) & 1) != wk->expected_bit)
            wk_record_mismatch(wk, h->mb_num);
    }
    if (bad_code)
        return -1;
    if (zeros_left < 0) {
        log_wk(h, WK_LOG_ERROR, "negative number of zero coeffs at %d %d\n", h->mb_x, h->mb_y);
        return -1;
    }
    return 0;
}

int parse_residual_block_wk(WkParserContext* h, WkBitWindow& w, int n, const uint8_t* scantable, int max_coeff)
{
    WatermarkContext* wk = h->wk;
    return residual_block(h, w, n, scantable, max_coeff, wk && wk->enabled && wk->block_is_carrier && n < 24);
}

int parse_residual_block_wk(WkParserContext* h, WkBitReader* gb, int n, const uint8_t* scantable, int max_coeff)
{
    WkBitWindow w;
    wk_window_begin(&w, gb);
    const int r = parse_residual_block_wk(h, w, n, scantable, max_coeff);
    wk_window_end(&w, gb);
    return r;
}

// The residual of one macroblock through one bit window: the luma blocks,
// the end-of-macroblock test, then the chroma blocks. `scan8x8` is set for
// the 8x8 transform.
__attribute__((always_inline)) static inline int parse_mb_residual_in(WkParserContext* h, WkBitWindow& w, int cbp,
                                                                      bool i16x16, const uint8_t* scan8x8,
                                                                      const uint8_t* scan)
{
    // block_is_carrier is set before every luma block that can carry, and
    // cleared before the DC and the chroma blocks.
    WatermarkContext* wk = h->wk;
    const bool checking = wk && wk->enabled;
    const int carrier = checking && wk->slice_selected && !h->data_partitioning ? wk->carrier_block : -1;
    if (i16x16) {
        if (checking)
            wk->block_is_carrier = 0;
        if (residual_block(h, w, LUMA_DC_BLOCK_INDEX, scan, 16, false) < 0)
            return -1;
        if (cbp & 15) {
            for (int i = 0; i < 16; ++i) {
                if (checking)
                    wk->block_is_carrier = i == carrier;
                if (residual_block(h, w, i, scan + 1, 15, i == carrier) < 0)
                    return -1;
            }
        }
    } else {
        for (int i8 = 0; i8 < 4; ++i8) {
            if (!(cbp & (1 << i8)))
                continue;
            for (int i4 = 0; i4 < 4; ++i4) {
                const int blk = 4 * i8 + i4;
                if (checking)
                    wk->block_is_carrier = blk == carrier;
                if (residual_block(h, w, blk, scan8x8 ? scan8x8 + 16 * i4 : scan, 16, blk == carrier) < 0)
                    return -1;
            }
        }
    }
    if (checking)
        wk->block_is_carrier = 0;
    wk_end_of_macroblock(h);
    if (cbp & 0x30) {
        for (int c = 0; c < 2; ++c)
            if (residual_block(h, w, CHROMA_DC_BLOCK_INDEX, kChromaDcScan, 4, false) < 0)
                return -1;
    }
    if (cbp & 0x20) {
        for (int c = 0; c < 2; ++c)
            for (int b = 0; b < 4; ++b)
                if (residual_block(h, w, 16 + 4 * c + b, scan + 1, 15, false) < 0)
                    return -1;
    }
    return 0;
}

// The blocks are read through a copy of the caller's window that lives in
// registers, and the caller's window takes the position back at the end.
static int parse_mb_residual(WkParserContext* h, WkBitWindow& caller, int cbp, bool i16x16,
                             const uint8_t* scan8x8, const uint8_t* scan)
{
    WkBitWindow w = caller;
    const int r = parse_mb_residual_in(h, w, cbp, i16x16, scan8x8, scan);
    caller = w;
    return r;
}

int parse_macroblock_wk(WkParserContext* h)
{
    WkBitReader* gb = &h->gb;
    WkHeaderBits hb(gb);
    WatermarkContext* wk = h->wk;
    const bool wk_on = wk && wk->enabled && wk->slice_selected;
    const int mb_xy = h->mb_x + h->mb_y * h->mb_stride;
    const bool top_of_pair = h->mb_aff_frame && (h->mb_y & 1) == 0;

    if (wk_on)
        wk_next_bit(wk, h->mb_x + h->mb_y * h->mb_width);

    if (h->slice_type != FF_I_TYPE && h->slice_type != FF_SI_TYPE) {
        if (h->mb_skip_run == -1) {
            const unsigned run = hb.ue();
            h->mb_skip_run = run > 0x7FFFFFFEu ? 0x7FFFFFFE : static_cast<int>(run);
        }
        if (h->mb_skip_run-- > 0) {
            if (top_of_pair) {
                if (h->mb_skip_run == 0)
                    h->mb_field_decoding_flag = static_cast<int>(hb.bit());
                else
                    h->mb_field_decoding_flag = infer_field_flag(h);
            }
            h->slice_table[mb_xy] = h->slice_num;
            set_block_counts(h, 0);
            store_macroblock(h, mb_xy, MB_SKIP | (h->slice_type == FF_B_TYPE ? MB_DIRECT : MB_16x16 | MB_P0L0));
            return 0;
        }
    }
    // A coded top macroblock carries the pair's flag; after a skipped top
    // the flag was read with the run, and the bottom keeps it.
    if (top_of_pair)
        h->mb_field_decoding_flag = static_cast<int>(hb.bit());

    unsigned mb_type = hb.ue();
    uint32_t type_bits = 0;
    PartInfo part{};
    bool intra = false;
    if (h->slice_type == FF_B_TYPE) {
        if (mb_type < 23)
            part = kBTypes[mb_type];
        else {
            mb_type -= 23;
            intra = true;
        }
    } else if (h->slice_type == FF_P_TYPE) {
        if (mb_type < 5)
            part = kPTypes[mb_type];
        else {
            mb_type -= 5;
            intra = true;
        }
    } else if (h->slice_type == FF_I_TYPE) {
        intra = true;
    } else {
        return -1;  // no macroblock types for SI and SP slices
    }
    if (intra && mb_type > 25) {
        log_wk(h, WK_LOG_ERROR, "mb_type %d in %c slice too large at %d %d\n", static_cast<int>(mb_type),
               slice_letter(h->slice_type), h->mb_x, h->mb_y);
        return -1;
    }
    h->slice_table[mb_xy] = h->slice_num;

    if (intra && mb_type == 25) {  // I_PCM: samples are dropped
        hb.hand_back();
        align_bits_wk(gb);
        skip_bits_wk(gb, 384 * 8);
        hb.take_up();
        set_block_counts(h, 16);
        store_macroblock(h, mb_xy, MB_INTRA_PCM);
        return 0;
    }

    int ref_count[2] = {h->ref_count[0], h->ref_count[1]};
    if (h->mb_aff_frame && h->mb_field_decoding_flag) {
        ref_count[0] <<= 1;
        ref_count[1] <<= 1;
    }
    fill_neighbour_counts(h);

    int cbp = 0;
    bool transform_8x8 = false;
    bool sub_8x8_split = false;  // an 8x8 partition splits further: no 8x8 transform
    const bool i16x16 = intra && mb_type >= 1;
    if (intra) {
        if (mb_type == 0) {
            type_bits = MB_INTRA4x4;
            if (h->pps.transform_8x8_mode)
                transform_8x8 = hb.bit() != 0;
            const int blocks = transform_8x8 ? 4 : 16;
            for (int i = 0; i < blocks; ++i)
                hb.skip_intra4x4_mode();
        } else {
            type_bits = MB_INTRA16x16;
            const int t = static_cast<int>(mb_type) - 1;
            cbp = ((t / 4) % 3) << 4 | (t >= 12 ? 15 : 0);
        }
        hb.ue();  // intra_chroma_pred_mode
    } else if (part.shape == 4) {
        type_bits = MB_8x8;
        const bool is_b = h->slice_type == FF_B_TYPE;
        SubInfo sub[4];
        for (int i = 0; i < 4; ++i) {
            const unsigned s = hb.ue();
            if (is_b ? s > 12 : s > 3) {
                log_wk(h, WK_LOG_ERROR, is_b ? "B sub_mb_type %u out of range at %d %d\n"
                                             : "P sub_mb_type %u out of range at %d %d\n",
                       s, h->mb_x, h->mb_y);
                return -1;
            }
            sub[i] = is_b ? kBSub[s] : kPSub[s];
            if (sub[i].parts > 1 || (sub[i].parts == 0 && !h->sps.direct_8x8_inference_flag))
                sub_8x8_split = true;
        }
        const bool ref0 = !is_b && mb_type == 4;
        for (int list = 0; list < 2; ++list) {
            const int range = ref0 ? 1 : ref_count[list];
            for (int i = 0; i < 4; ++i) {
                if (!sub[i].parts || !(sub[i].pred & (1 << list)))
                    continue;
                const unsigned ref = hb.te(range);
                if (ref >= static_cast<unsigned>(range)) {
                    log_wk(h, WK_LOG_ERROR, "ref %u overflow\n", ref);
                    return -1;
                }
            }
        }
        for (int list = 0; list < 2; ++list)
            for (int i = 0; i < 4; ++i) {
                if (!sub[i].parts || !(sub[i].pred & (1 << list)))
                    continue;
                for (int k = 0; k < sub[i].parts; ++k) {
                    hb.se();
                    hb.se();
                }
            }
    } else if (part.shape == 0) {
        type_bits = MB_DIRECT;
    } else {
        type_bits = part.shape == 1 ? MB_16x16 : (part.shape == 2 ? MB_16x8 : MB_8x16);
        const int parts = part.shape == 1 ? 1 : 2;
        for (int list = 0; list < 2; ++list)
            for (int p = 0; p < parts; ++p) {
                if (!(part.pred[p] & (1 << list)))
                    continue;
                const unsigned ref = hb.te(ref_count[list]);
                if (ref >= static_cast<unsigned>(ref_count[list])) {
                    log_wk(h, WK_LOG_ERROR, "ref %u overflow\n", ref);
                    return -1;
                }
            }
        for (int list = 0; list < 2; ++list)
            for (int p = 0; p < parts; ++p) {
                if (!(part.pred[p] & (1 << list)))
                    continue;
                hb.se();
                hb.se();
            }
    }

    if (!i16x16) {
        const unsigned code = hb.ue();
        if (code > 47) {
            log_wk(h, WK_LOG_ERROR, "cbp too large (%u) at %d %d\n", code, h->mb_x, h->mb_y);
            return -1;
        }
        cbp = intra ? kWkGolombToIntraCbp[code] : kWkGolombToInterCbp[code];
    }
    if (!intra && h->pps.transform_8x8_mode && (cbp & 15)) {
        bool allowed;
        if (part.shape == 0)
            allowed = h->sps.direct_8x8_inference_flag != 0;
        else if (part.shape == 4)
            allowed = !sub_8x8_split;
        else
            allowed = true;
        if (allowed)
            transform_8x8 = hb.bit() != 0;
    }
    if (transform_8x8)
        type_bits |= MB_8x8DCT;
    h->cbp = cbp;
    h->transform_8x8 = transform_8x8;
    h->mb_type = type_bits;

    set_block_counts(h, 0);
    const bool field_scan = h->mb_field_decoding_flag != 0;
    const uint8_t* scan = field_scan ? h->field_scan : h->zigzag_scan;
    const uint8_t* scan8x8 = field_scan ? h->field_scan8x8_cavlc : h->zigzag_scan8x8_cavlc;

    if (cbp || i16x16) {
        const int dquant = hb.se();
        if (dquant < -26 || dquant > 25) {
            log_wk(h, WK_LOG_ERROR, "dquant out of range (%d) at %d %d\n", dquant, h->mb_x, h->mb_y);
            return -1;
        }
        h->last_qscale_diff = dquant;
        WkBitReader* rgb = intra ? h->intra_gb_ptr : h->inter_gb_ptr;
        if (!rgb)
            return -1;
        int r;
        if (rgb == gb) {
            r = parse_mb_residual(h, hb.window(), cbp, i16x16, transform_8x8 ? scan8x8 : nullptr, scan);
        } else {  // a partition of its own
            WkBitWindow w;
            wk_window_begin(&w, rgb);
            r = parse_mb_residual(h, w, cbp, i16x16, transform_8x8 ? scan8x8 : nullptr, scan);
            wk_window_end(&w, rgb);
        }
        if (r < 0)
            return -1;
    } else {
        wk_end_of_macroblock(h);
    }
    store_macroblock(h, mb_xy, type_bits);
    return 0;
}

int parse_slice_data_wk(WkCodecContext*, WkParserContext* h)
{
    if (h->pps.cabac)
        return -1;
    if (!h->current_picture_ptr || !h->current_picture_ptr->mb_type || !h->slice_table || !h->non_zero_count)
        return -1;
    if (h->mb_aff_frame && (h->mb_y & 1))
        return -1;
    WkBitReader* gb = &h->gb;
    h->mb_skip_run = -1;
    const bool pairs = h->mb_aff_frame || h->picture_structure != PICT_FRAME;
    for (;;) {
        int r = parse_macroblock_wk(h);
        if (r >= 0 && h->mb_aff_frame) {
            h->mb_y++;
            r = parse_macroblock_wk(h);
            h->mb_y--;
        }
        if (r < 0) {
            log_wk(h, WK_LOG_ERROR, "error while decoding MB %d %d\n", h->mb_x, h->mb_y);
            er_add_slice_wk(h, h->resync_mb_x, h->resync_mb_y, h->mb_x, h->mb_y, 1);
            return -1;
        }
        if (++h->mb_x >= h->mb_width) {
            h->mb_x = 0;
            h->mb_y += pairs ? 2 : 1;
            if (h->mb_y >= h->mb_height) {
                if (bits_read_wk(gb) == gb->size_in_bits) {
                    er_add_slice_wk(h, h->resync_mb_x, h->resync_mb_y, h->mb_width - 1, h->mb_y - 1, 0);
                    return 0;
                }
                er_add_slice_wk(h, h->resync_mb_x, h->resync_mb_y, h->mb_x, h->mb_y, 1);
                return -1;
            }
        }
        if (bits_read_wk(gb) >= gb->size_in_bits && h->mb_skip_run <= 0) {
            if (bits_read_wk(gb) == gb->size_in_bits) {
                er_add_slice_wk(h, h->resync_mb_x, h->resync_mb_y, h->mb_x - 1, h->mb_y, 0);
                return 0;
            }
            er_add_slice_wk(h, h->resync_mb_x, h->resync_mb_y, h->mb_x, h->mb_y, 1);
            return -1;
        }
    }
}
