#include "watermark/wk_bitstream.h"

#include <climits>
#include <cstdlib>

#include "watermark/watermark.h"
#include "watermark/wk_cavlc_tables.h"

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

uint64_t wk_load_tail(const uint8_t* buffer, uint64_t at, uint64_t avail, int bytes)
{
    if (at >= avail)
        return 0;
    const uint64_t left = avail - at;  // 1 .. bytes - 1
    uint64_t v;
    if (avail >= 8) {
        // The payload's last eight bytes, moved up so that the byte at `at`
        // comes first and zeros follow the last one.
        std::memcpy(&v, buffer + avail - 8, 8);
        v = __builtin_bswap64(v) << (8 * (8 - left));
    } else {
        v = 0;
        for (uint64_t i = 0; i < left; ++i)
            v |= uint64_t(buffer[at + i]) << (56 - 8 * i);
    }
    return bytes == 8 ? v : (v >> 32) & 0xFFFFFFFFu;
}

namespace {

// ue(v) with 29 or more leading zeros, or none in the bits a fetch holds
// (the reads past the payload's end mostly): the zeros are counted a fetch
// at a time, at most 64 of them. All zeros leave the reader 64 bits on and
// read as 0xFFFFFFFF, and so do codes with more than 31 zeros, which are
// skipped whole.
unsigned read_long_ue_wk(WkBitReader* r)
{
    int zeros = 0;
    for (;;) {
        const uint32_t word = wk_fetch32(r);
        const int real = 32 - (r->index & 7);  // bits of `word` that are the stream's
        if (word) {
            const int z = __builtin_clz(word);
            if (zeros + z >= 64) {
                wk_advance(r, 64 - zeros);
                return 0xFFFFFFFFu;
            }
            zeros += z;
            wk_advance(r, z + 1);
            break;
        }
        const int step = real < 64 - zeros ? real : 64 - zeros;
        wk_advance(r, step);
        zeros += step;
        if (zeros >= 64)
            return 0xFFFFFFFFu;
    }
    if (zeros > 31)
        return (skip_bits_wk(r, zeros), 0xFFFFFFFFu);
    const uint64_t v = (uint64_t(1) << zeros) - 1 + read_bits_long_wk(r, zeros);
    return v > 0xFFFFFFFEu ? 0xFFFFFFFFu : static_cast<unsigned>(v);
}

}  // namespace

unsigned read_ue_wk(WkBitReader* r)
{
    // One fetch holds 57 bits or more: every code of up to 28 leading zeros
    // (57 bits) is read from it whole.
    const uint64_t window = wk_fetch64(r);
    const int zeros = __builtin_clzll(window | 1u);
    if (__builtin_expect(zeros <= 28, 1)) {
        const int length = 2 * zeros + 1;
        wk_advance(r, length);
        return static_cast<unsigned>(window >> (64 - length)) - 1u;
    }
    return read_long_ue_wk(r);
}

int read_se_wk(WkBitReader* r)
{
    const uint64_t k = read_ue_wk(r);
    const int64_t v = (k & 1) ? static_cast<int64_t>((k + 1) / 2) : -static_cast<int64_t>((k + 1) / 2);
    return v > INT_MAX ? INT_MAX : static_cast<int>(v);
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
