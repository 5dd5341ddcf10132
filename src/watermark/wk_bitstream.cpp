#include "watermark/wk_bitstream.h"

#include <array>
#include <climits>
#include <cstdlib>

#include "watermark/watermark.h"
#include "watermark/wk_cavlc_tables.h"

namespace {

// Exp-Golomb lookups for codes of at most 9 bits (at most four leading zeros),
// indexed by the next 9 bits.
struct GolombTables {
    std::array<uint8_t, 512> ue_len{};
    std::array<uint8_t, 512> ue_code{};
    std::array<int8_t, 512> se_code{};
};

constexpr GolombTables make_golomb_tables()
{
    GolombTables t{};
    for (int i = 0; i < 512; ++i) {
        int lz = 0;
        while (lz < 9 && !(i & (256 >> lz)))
            ++lz;
        if (lz > 4)
            continue;  // longer than 9 bits: counting path
        const int len = 2 * lz + 1;
        const int value = (i >> (9 - len)) - 1;
        t.ue_len[i] = static_cast<uint8_t>(len);
        t.ue_code[i] = static_cast<uint8_t>(value);
        t.se_code[i] = static_cast<int8_t>((value & 1) ? (value + 1) / 2 : -(value / 2));
    }
    return t;
}

constexpr GolombTables kGolomb = make_golomb_tables();

constexpr std::array<uint8_t, 256> make_log2_table()
{
    std::array<uint8_t, 256> t{};
    for (int i = 1; i < 256; ++i) {
        int l = 0;
        while ((i >> (l + 1)) != 0)
            ++l;
        t[i] = static_cast<uint8_t>(l);
    }
    return t;
}

constexpr std::array<uint8_t, 256> kLog2 = make_log2_table();

inline int highest_bit(uint32_t v)
{
    if (v >> 24)
        return 24 + kLog2[v >> 24];
    if (v >> 16)
        return 16 + kLog2[v >> 16];
    if (v >> 8)
        return 8 + kLog2[v >> 8];
    return kLog2[v];
}

}  // namespace

void init_bit_reader_wk(WkBitReader* r, const uint8_t* buffer, int bit_count)
{
    // The position is capped a little beyond the end so that no series of
    // reads can overflow it; everything past the end reads as zero bits.
    constexpr int kSlack = 1 << 12;
    if (bit_count < 0 || bit_count > INT_MAX - kSlack || !buffer) {
        r->buffer = nullptr;
        r->buffer_end = nullptr;
        r->index = 0;
        r->size_in_bits = 0;
        r->index_limit = kSlack;
        return;
    }
    r->buffer = buffer;
    r->buffer_end = buffer + (bit_count + 7) / 8;
    r->index = 0;
    r->size_in_bits = bit_count;
    r->index_limit = bit_count + kSlack;
}

unsigned read_bits_long_wk(WkBitReader* r, int n)
{
    if (n <= 0)
        return 0;
    if (n <= 17)
        return read_bits_wk(r, n);
    const unsigned hi = read_bits_wk(r, 16) << (n - 16);
    return hi | read_bits_wk(r, n - 16);
}

// Number of leading zero bits before the next 1 bit, up to 64 bits counted.
static int count_leading_zeros_wk(WkBitReader* r, uint32_t window)
{
    if (window)
        return 31 - highest_bit(window);
    int lz = 0;
    while (lz < 64 && !read_bit_wk(r))
        ++lz;
    // The reads above consumed the zeros; undo the count of the window part
    // by reporting the total with the bits already skipped.
    return -1 - lz;
}

unsigned read_ue_wk(WkBitReader* r)
{
    const uint32_t window = wk_fetch32(r);
    if (window >= (1u << 27)) {
        const unsigned idx = window >> 23;
        wk_advance(r, kGolomb.ue_len[idx]);
        return kGolomb.ue_code[idx];
    }
    if (window >= (1u << 16)) {
        // Up to 15 leading zeros: the code lies in the window when its last
        // bit does, that is above the low bits the position's offset in its
        // byte leaves empty.
        const int L = highest_bit(window);
        const int s = 2 * L - 31;
        if (s >= (r->index & 7)) {
            wk_advance(r, 32 - s);
            return (window >> s) - 1;
        }
    }
    // 16 or more leading zeros, or a code past the window: read in parts.
    int lz = count_leading_zeros_wk(r, window);
    if (lz >= 0) {
        skip_bits_wk(r, lz + 1);
    } else {
        lz = -1 - lz;
        if (lz >= 64)
            return 0xFFFFFFFFu;
    }
    if (lz > 31)
        return (skip_bits_wk(r, lz), 0xFFFFFFFFu);
    const uint64_t v = (uint64_t(1) << lz) - 1 + read_bits_long_wk(r, lz);
    return v > 0xFFFFFFFEu ? 0xFFFFFFFFu : static_cast<unsigned>(v);
}

int read_se_wk(WkBitReader* r)
{
    const uint32_t window = wk_fetch32(r);
    if (window >= (1u << 27)) {
        const unsigned idx = window >> 23;
        wk_advance(r, kGolomb.ue_len[idx]);
        return kGolomb.se_code[idx];
    }
    const uint64_t k = read_ue_wk(r);
    const int64_t v = (k & 1) ? static_cast<int64_t>((k + 1) / 2) : -static_cast<int64_t>((k + 1) / 2);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

// ---- code tables -------------------------------------------------------

static int alloc_table_wk(WkVlc* vlc, int size)
{
    const int index = vlc->table_size;
    vlc->table_size += size;
    if (vlc->table_size > vlc->table_allocated) {
        const int grow = 1 << vlc->bits;
        int want = vlc->table_allocated + grow;
        if (want < vlc->table_size)
            want = vlc->table_size;
        void* p = realloc_wk(vlc->table, sizeof(int16_t[2]) * static_cast<size_t>(want));
        if (!p)
            return -1;
        vlc->table = static_cast<int16_t(*)[2]>(p);
        vlc->table_allocated = want;
    }
    for (int i = index; i < index + size; ++i) {
        vlc->table[i][0] = -1;
        vlc->table[i][1] = 0;
    }
    return index;
}

// One table level: codes whose first `prefix_len` bits equal `prefix` are
// placed by their next `table_bits` bits.
static int build_table_wk(WkVlc* vlc, int table_bits, int count, const WkCode* codes, int prefix_len,
                          uint32_t prefix)
{
    const int table_index = alloc_table_wk(vlc, 1 << table_bits);
    if (table_index < 0)
        return -1;
    for (int i = 0; i < count; ++i) {
        const int n = codes[i].length;
        if (n <= prefix_len)
            continue;
        const uint32_t code = codes[i].bits;
        if (prefix_len && (code >> (n - prefix_len)) != prefix)
            continue;
        const int m = n - prefix_len;
        const uint32_t rest = code & ((1u << m) - 1);
        if (m <= table_bits) {
            const int j0 = static_cast<int>(rest << (table_bits - m));
            const int nb = 1 << (table_bits - m);
            for (int k = 0; k < nb; ++k) {
                int16_t* e = vlc->table[table_index + j0 + k];
                if (e[1] != 0)
                    return -2;  // log: "incorrect codes\n"
                e[0] = static_cast<int16_t>(i);
                e[1] = static_cast<int16_t>(m);
            }
        } else {
            const int j = static_cast<int>(rest >> (m - table_bits));
            int16_t* e = vlc->table[table_index + j];
            if (e[1] > 0)
                return -2;
            const int sub = m - table_bits;
            if (-e[1] < sub)
                e[1] = static_cast<int16_t>(-sub);
        }
    }
    for (int j = 0; j < (1 << table_bits); ++j) {
        int n = vlc->table[table_index + j][1];
        if (n >= 0)
            continue;
        n = -n;
        if (n > table_bits)
            n = table_bits;
        const uint32_t sub_prefix = (prefix << table_bits) | static_cast<uint32_t>(j);
        const int sub_index = build_table_wk(vlc, n, count, codes, prefix_len + table_bits, sub_prefix);
        if (sub_index < 0)
            return sub_index;
        // Indices, not addresses: the array may have moved.
        vlc->table[table_index + j][0] = static_cast<int16_t>(sub_index);
        vlc->table[table_index + j][1] = static_cast<int16_t>(-n);
    }
    return table_index;
}

int init_vlc_wk(WkVlc* vlc, int bits, int count, const WkCode* codes)
{
    if (vlc->table_size)
        return 0;
    vlc->bits = bits;
    const int r = build_table_wk(vlc, bits, count, codes, 0, 0);
    if (r < 0) {
        free_vlc_wk(vlc);
        return -1;
    }
    return 0;
}

void free_vlc_wk(WkVlc* vlc)
{
    freep_wk(&vlc->table);
    vlc->table_size = 0;
    vlc->table_allocated = 0;
}
