// The residual block parser reads its codes through lookup tables and a bit
// window. Here it is compared with a plain reading of the same syntax, one
// bit at a time against the code lists, over random bit strings: every
// block kind, every coeff_token table, reads running past the payload's end,
// carrier and non-carrier blocks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "watermark/wk_cavlc_tables.h"
#include "watermark/wk_internal.h"
#include "wk_test_util.h"

namespace {

constexpr int kChromaDc = 26;
constexpr int kLumaDc = 25;

struct Outcome {
    int ret = 0;
    int bits = 0;        // position afterwards (compared for parsed blocks only)
    int count = -1;      // total_coeff left in the count cache, -1 none
    int carrier_seen = 0;
    int mismatches = 0;
};

// One code of a list, matched bit by bit; -1 when no code matches.
int plain_code(WkBitReader* r, const WkCode* codes, int count)
{
    uint32_t acc = 0;
    for (int len = 1; len <= 16; ++len) {
        acc = (acc << 1) | read_bit_wk(r);
        for (int i = 0; i < count; ++i)
            if (codes[i].length == len && codes[i].bits == acc)
                return i;
    }
    return -1;
}

// residual_block_cavlc as the standard writes it, with the carrier test.
Outcome plain_block(WkBitReader* r, int n, int nc, const uint8_t* scan, int max_coeff, const WatermarkContext& wk)
{
    Outcome o;
    const int token = n == kChromaDc ? plain_code(r, kWkCavlc.chroma_dc_coeff_token, 20)
                                     : plain_code(r, kWkCavlc.coeff_token[nc < 2 ? 0 : nc < 4 ? 1 : nc < 8 ? 2 : 3], 68);
    o.bits = bits_read_wk(r);
    if (token < 0) {
        o.ret = -1;
        return o;
    }
    const int total = token >> 2, ones = token & 3;
    if (n < 24)
        o.count = total;
    if (total == 0)
        return o;
    if (total > max_coeff) {
        o.ret = -1;
        return o;
    }
    int level[16];
    for (int i = 0; i < ones; ++i)
        level[i] = read_bit_wk(r) ? -1 : 1;
    int suffix_length = total > 10 && ones < 3 ? 1 : 0;
    for (int i = ones; i < total; ++i) {
        int prefix = 0;
        while (!read_bit_wk(r))
            if (++prefix > 15) {
                o.ret = -1;
                return o;
            }
        const int suffix_size = prefix == 14 && suffix_length == 0 ? 4 : prefix == 15 ? 12 : suffix_length;
        int suffix = 0;
        for (int b = 0; b < suffix_size; ++b)
            suffix = 2 * suffix + static_cast<int>(read_bit_wk(r));
        int code = (prefix << suffix_length) + suffix;
        if (prefix == 15 && suffix_length == 0)
            code += 15;
        if (i == ones && ones < 3)
            code += 2;
        level[i] = code % 2 == 0 ? (code + 2) / 2 : -(code + 1) / 2;
        if (suffix_length == 0)
            suffix_length = 1;
        if (std::abs(level[i]) > (3 << (suffix_length - 1)) && suffix_length < 6)
            ++suffix_length;
    }
    int zeros = 0;
    if (total < max_coeff) {
        zeros = n == kChromaDc ? plain_code(r, kWkCavlc.chroma_dc_total_zeros[total - 1], 4)
                               : plain_code(r, kWkCavlc.total_zeros[total - 1], 16);
        if (zeros < 0 || zeros + total > max_coeff) {
            o.ret = -1;
            return o;
        }
    }
    const bool carrier = wk.block_is_carrier && n < 24;
    int recorded[16] = {};
    int index = zeros + total - 1;
    bool bad = false;
    for (int i = 0; i < total && index >= 0; ++i) {
        if (i > 0) {
            int run = 0;
            if (zeros > 0) {
                run = plain_code(r, kWkCavlc.run_before[zeros < 7 ? zeros - 1 : 6], 16);
                if (run < 0) {
                    bad = true;
                    break;
                }
            }
            zeros -= run;
            index -= 1 + run;
            if (index < 0)
                break;
        }
        if (carrier && scan[index] < 16)
            recorded[scan[index]] = level[i];
    }
    const int target = wk.coef_column + 4 * wk.coef_row;
    if (carrier && recorded[target] != 0) {
        o.carrier_seen = 1;
        o.mismatches = (recorded[target] & 1) != wk.expected_bit;
    }
    o.bits = bits_read_wk(r);
    o.ret = bad || zeros < 0 ? -1 : 0;
    return o;
}

TEST(WkResidualBlock, TablePathMatchesPlainReading)
{
    wktest::Verifier v;
    ASSERT_TRUE(v.open());
    WkParserContext* h = wk_parser_context(v.handle());
    WatermarkContext wk{};
    h->wk = &wk;

    uint8_t scan8x8[64];
    for (int i = 0; i < 64; ++i)
        scan8x8[i] = static_cast<uint8_t>((i * 37) % 64);  // any permutation will do
    std::mt19937 rng(20240611);
    int parsed = 0, failed = 0, carriers = 0;
    for (int round = 0; round < 200000; ++round) {
        // Random bytes, now and then rich in zeros so long prefixes and
        // escape codes turn up.
        std::vector<uint8_t> data(1 + rng() % 40);
        const unsigned zero_bias = rng() % 4;
        for (uint8_t& b : data) {
            b = static_cast<uint8_t>(rng());
            for (unsigned k = 0; k < zero_bias; ++k)
                b &= static_cast<uint8_t>(rng());
        }
        const int bit_count = static_cast<int>(rng() % (data.size() * 8 + 1));
        const int start = bit_count ? static_cast<int>(rng() % (bit_count + 1)) : 0;

        // Block kind, with a scan and a largest count that fit it.
        int n, max_coeff;
        const uint8_t* scan;
        switch (rng() % 6) {
        case 0: n = static_cast<int>(rng() % 16); max_coeff = 16; scan = kWkZigzag4x4; break;
        case 1: n = static_cast<int>(rng() % 16); max_coeff = 15; scan = kWkField4x4 + 1; break;
        case 2: n = static_cast<int>(rng() % 16); max_coeff = 16; scan = scan8x8 + 16 * (rng() % 4); break;
        case 3: n = 16 + static_cast<int>(rng() % 8); max_coeff = 15; scan = kWkZigzag4x4 + 1; break;
        case 4: n = kLumaDc; max_coeff = 16; scan = kWkZigzag4x4; break;
        default: n = kChromaDc; max_coeff = 4; scan = kWkZigzag4x4; break;
        }
        // Neighbour counts all alike: nC is that count, or 0 when unavailable.
        const int pick = static_cast<int>(rng() % 18);
        const uint8_t neighbour = pick == 17 ? 64 : static_cast<uint8_t>(pick);
        const int nc = neighbour == 64 ? 0 : neighbour;
        std::memset(h->count_cache, neighbour, sizeof(h->count_cache));

        wk = WatermarkContext{};
        wk.enabled = 1;
        wk.slice_selected = 1;
        wk.block_is_carrier = static_cast<uint8_t>(rng() % 2);
        wk.coef_column = static_cast<int>(rng() % 4);
        wk.coef_row = static_cast<int>(rng() % 4);
        wk.expected_bit = static_cast<int>(rng() % 2);

        WkBitReader plain;
        init_bit_reader_wk(&plain, data.data(), bit_count);
        skip_bits_wk(&plain, start);
        const Outcome want = plain_block(&plain, n, nc, scan, max_coeff, wk);

        WkBitReader fast;
        init_bit_reader_wk(&fast, data.data(), bit_count);
        skip_bits_wk(&fast, start);
        const int ret = parse_residual_block_wk(h, &fast, n, scan, max_coeff);

        SCOPED_TRACE(::testing::Message() << "round " << round << " block " << n << " nC " << nc);
        ASSERT_EQ(ret, want.ret);
        if (ret == 0) {
            ASSERT_EQ(bits_read_wk(&fast), want.bits);
        }
        if (want.count >= 0) {
            ASSERT_EQ(h->count_cache[kWkBlockCell[n]], want.count);
        }
        ASSERT_EQ(wk.carrier_seen, want.carrier_seen);
        ASSERT_EQ(wk.mismatch_count, want.mismatches);
        parsed += ret == 0;
        failed += ret != 0;
        carriers += want.carrier_seen;
    }
    // The random strings reach both outcomes and the carrier test.
    EXPECT_GT(parsed, 20000);
    EXPECT_GT(failed, 20000);
    EXPECT_GT(carriers, 1000);
    h->wk = nullptr;
}

}  // namespace
