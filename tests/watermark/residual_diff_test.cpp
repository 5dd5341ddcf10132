// The residual block parser reads its codes through lookup tables and a bit
// window. Here it is compared with a plain reading of the same syntax, one
// bit at a time against the code lists, over random bit strings: every
// block kind, every coeff_token table, reads running past the payload's end,
// carrier and non-carrier blocks.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

#include "watermark/wk_cavlc_tables.h"
#include "watermark/wk_internal.h"
#include "wk_bitwriter.h"
#include "wk_stream_gen.h"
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

// Random bytes, now and then rich in zeros so long prefixes, long
// Exp-Golomb codes and escape codes turn up.
std::vector<uint8_t> random_bytes(std::mt19937& rng, size_t max_size)
{
    std::vector<uint8_t> data(1 + rng() % max_size);
    const unsigned zero_bias = rng() % 4;
    for (uint8_t& b : data) {
        b = static_cast<uint8_t>(rng());
        for (unsigned k = 0; k < zero_bias; ++k)
            b &= static_cast<uint8_t>(rng());
    }
    return data;
}

// An 8x8 scan for the 8x8 transform's blocks: any permutation will do.
constexpr std::array<uint8_t, 64> kAnyScan8x8 = [] {
    std::array<uint8_t, 64> scan{};
    for (int i = 0; i < 64; ++i)
        scan[i] = static_cast<uint8_t>((i * 37) % 64);
    return scan;
}();

struct BlockCase {
    int n, max_coeff;
    const uint8_t* scan;
    uint8_t neighbour;  // every neighbour count, 64 unavailable
    int nc;             // the nC that gives
    WatermarkContext wk;
};

// Block kind, with a scan and a largest count that fit it, the neighbours'
// counts and the carrier test's state.
BlockCase random_block(std::mt19937& rng, const uint8_t* scan8x8)
{
    BlockCase b{};
    switch (rng() % 6) {
    case 0: b.n = static_cast<int>(rng() % 16); b.max_coeff = 16; b.scan = kWkZigzag4x4; break;
    case 1: b.n = static_cast<int>(rng() % 16); b.max_coeff = 15; b.scan = kWkField4x4 + 1; break;
    case 2: b.n = static_cast<int>(rng() % 16); b.max_coeff = 16; b.scan = scan8x8 + 16 * (rng() % 4); break;
    case 3: b.n = 16 + static_cast<int>(rng() % 8); b.max_coeff = 15; b.scan = kWkZigzag4x4 + 1; break;
    case 4: b.n = kLumaDc; b.max_coeff = 16; b.scan = kWkZigzag4x4; break;
    default: b.n = kChromaDc; b.max_coeff = 4; b.scan = kWkZigzag4x4; break;
    }
    // Neighbour counts all alike: nC is that count, or 0 when unavailable.
    const int pick = static_cast<int>(rng() % 18);
    b.neighbour = pick == 17 ? 64 : static_cast<uint8_t>(pick);
    b.nc = b.neighbour == 64 ? 0 : b.neighbour;
    b.wk.enabled = 1;
    b.wk.slice_selected = 1;
    b.wk.block_is_carrier = static_cast<uint8_t>(rng() % 2);
    b.wk.coef_column = static_cast<int>(rng() % 4);
    b.wk.coef_row = static_cast<int>(rng() % 4);
    b.wk.expected_bit = static_cast<int>(rng() % 2);
    return b;
}

TEST(WkResidualBlock, TablePathMatchesPlainReading)
{
    wktest::Verifier v;
    ASSERT_TRUE(v.open());
    WkParserContext* h = wk_parser_context(v.handle());
    WatermarkContext wk{};
    h->wk = &wk;

    const uint8_t* scan8x8 = kAnyScan8x8.data();
    std::mt19937 rng(20240611);
    int parsed = 0, failed = 0, carriers = 0;
    for (int round = 0; round < 200000; ++round) {
        const std::vector<uint8_t> data = random_bytes(rng, 40);
        const int bit_count = static_cast<int>(rng() % (data.size() * 8 + 1));
        const int start = bit_count ? static_cast<int>(rng() % (bit_count + 1)) : 0;

        const BlockCase b = random_block(rng, scan8x8);
        const int n = b.n, max_coeff = b.max_coeff, nc = b.nc;
        const uint8_t* scan = b.scan;
        std::memset(h->count_cache, b.neighbour, sizeof(h->count_cache));
        wk = b.wk;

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

// A value of a few bits mostly, now and then of up to 20.
uint32_t random_value(std::mt19937& rng)
{
    return rng() % 4 ? rng() % 16 : rng() % (1u << (rng() % 21));
}

// Well-formed syntax for one step of the series below (ops as numbered
// there: bit, ue, se, te, intra mode, block).
void write_step(wktest::BitWriter& bw, int op, int range, const BlockCase& b, std::mt19937& rng)
{
    switch (op) {
    case 0: bw.bit(rng() & 1u); break;
    case 1: bw.ue(random_value(rng)); break;
    case 2: bw.se(static_cast<int32_t>(random_value(rng) / 2) * (rng() % 2 ? 1 : -1)); break;
    case 3:
        if (range == 2)
            bw.bit(rng() & 1u);
        else if (range > 2)
            bw.ue(rng() % static_cast<unsigned>(range));
        break;
    case 4:
        if (!(rng() % 2)) {
            bw.bit(0);
            bw.u(3, rng() & 7u);
        } else {
            bw.bit(1);
        }
        break;
    default: {
        // Few or many coefficients, small levels mostly, some needing escapes;
        // now and then a dense run at the top and one coefficient far below
        // it, whose many short runs of zero cost the most bits.
        int coeffs[16] = {};
        const bool dense_top = rng() % 4 == 0;
        const int count = static_cast<int>(rng() % (b.max_coeff + 1));
        for (int i = 0; i < count; ++i) {
            const int magnitude = rng() % 8 ? 1 + static_cast<int>(rng() % 3) : 1 + static_cast<int>(rng() % 2000);
            const int at = dense_top ? (i ? b.max_coeff - i : static_cast<int>(rng() % 2))
                                     : static_cast<int>(rng() % b.max_coeff);
            coeffs[at] = rng() % 2 ? magnitude : -magnitude;
        }
        wktest::write_residual_block(bw, coeffs, b.max_coeff, b.n == kChromaDc ? -1 : b.nc);
        break;
    }
    }
}

// Takes the window down to the fewest real bits a header read or a block
// may count on (kWkHeaderBits, up to the byte), every bit behind them
// zero, so that a read counting on more sees wrong bits.
void starve(WkBitWindow& w)
{
    const uint32_t keep = kWkHeaderBits + (w.count - kWkHeaderBits) % 8;
    w.next -= (w.count - keep) / 8;
    w.count = keep;
    w.bits &= ~(~uint64_t(0) >> keep);
}

// The macroblock parser reads the header through a bit window and goes on
// with the residual in it, block after block, so a block may start with
// only what the header or the block before left real. Random series of
// header reads and blocks through one window, starved before each, against
// the reader's own reads and the plain block reading; each must leave the
// real bits the next counts on.
TEST(WkResidualBlock, HeaderReadsAndBlocksThroughOneWindowMatchTheReader)
{
    wktest::Verifier v;
    ASSERT_TRUE(v.open());
    WkParserContext* h = wk_parser_context(v.handle());
    WatermarkContext wk{};
    h->wk = &wk;

    enum Op { kBit, kUe, kSe, kTe, kIntraMode, kBlock };
    struct Step {
        Op op;
        int range = 0;  // kTe
        BlockCase block{};
    };
    const uint8_t* scan8x8 = kAnyScan8x8.data();
    std::mt19937 rng(1402);
    int long_codes = 0, blocks_in_series = 0, past_end = 0;
    for (int round = 0; round < 30000; ++round) {
        std::vector<Step> steps(1 + rng() % 12);
        for (Step& st : steps) {
            const unsigned pick = rng() % 10;  // half of the steps blocks
            st.op = pick < 5 ? static_cast<Op>(pick) : kBlock;
            st.range = 1 + static_cast<int>(rng() % 4);
            if (st.op == kBlock)
                st.block = random_block(rng, scan8x8);
        }
        // Random bits, or every other round the steps' syntax well formed
        // (then random bits), so that long series parse: blocks with long
        // runs of zeros, levels of every size, long Exp-Golomb codes.
        std::vector<uint8_t> data;
        int bit_count, start;
        if (round % 2) {
            data = random_bytes(rng, 60);
            bit_count = static_cast<int>(rng() % (data.size() * 8 + 1));
            start = bit_count ? static_cast<int>(rng() % (bit_count + 1)) : 0;
        } else {
            wktest::BitWriter bw;
            for (const Step& st : steps)
                write_step(bw, st.op, st.range, st.block, rng);
            for (int i = 0; i < 8; ++i)
                bw.u(8, rng() & 255u);
            data = bw.bytes();
            bit_count = static_cast<int>(data.size() * 8);
            start = 0;
        }

        // Each step's value (a block's: its count, carrier outcome and
        // result), up to the first refused block; then the position unless a
        // block was refused (the position after it is not defined).
        auto run = [&](bool plain_side) {
            std::vector<int64_t> values;
            WkBitReader r;
            init_bit_reader_wk(&r, data.data(), bit_count);
            skip_bits_wk(&r, start);
            std::optional<WkHeaderBits> hb;
            if (!plain_side)
                hb.emplace(&r);
            bool refused = false, after_block = false;
            for (const Step& st : steps) {
                const BlockCase& b = st.block;
                if (hb)
                    starve(hb->window());
                switch (st.op) {
                case kBit: values.push_back(plain_side ? read_bit_wk(&r) : hb->bit()); break;
                case kUe: values.push_back(plain_side ? read_ue_wk(&r) : hb->ue()); break;
                case kSe: values.push_back(plain_side ? read_se_wk(&r) : hb->se()); break;
                case kTe:
                    if (!plain_side)
                        values.push_back(hb->te(st.range));
                    else
                        values.push_back(st.range <= 1 ? 0u : st.range == 2 ? read_bit_wk(&r) ^ 1u : read_ue_wk(&r));
                    break;
                case kIntraMode:
                    if (!plain_side)
                        hb->skip_intra4x4_mode();
                    else if (!read_bit_wk(&r))
                        skip_bits_wk(&r, 3);
                    break;
                case kBlock: {
                    wk = b.wk;
                    int ret;
                    if (plain_side) {
                        const Outcome o = plain_block(&r, b.n, b.nc, b.scan, b.max_coeff, wk);
                        ret = o.ret;
                        // A refused token leaves the count cache as it was.
                        values.push_back(b.n >= 24 ? -1 : o.count >= 0 ? o.count : b.neighbour);
                        values.push_back(o.carrier_seen);
                        values.push_back(o.mismatches);
                    } else {
                        std::memset(h->count_cache, b.neighbour, sizeof(h->count_cache));
                        ret = parse_residual_block_wk(h, hb->window(), b.n, b.scan, b.max_coeff);
                        values.push_back(b.n >= 24 ? -1 : h->count_cache[kWkBlockCell[b.n]]);
                        values.push_back(wk.carrier_seen);
                        values.push_back(wk.mismatch_count);
                    }
                    values.push_back(ret);
                    refused = ret != 0;
                    break;
                }
                }
                if (plain_side && (st.op == kUe || st.op == kSe))
                    long_codes += values.back() > 8190 || values.back() < -4095;
                if (plain_side && st.op == kBlock)
                    blocks_in_series += after_block;
                after_block = st.op == kBlock;
                if (refused)
                    break;
                if (hb) {
                    EXPECT_GE(hb->window().count, static_cast<uint32_t>(kWkHeaderBits)) << "round " << round;
                }
            }
            hb.reset();  // hands the position back
            if (!refused)
                values.push_back(bits_read_wk(&r));
            return values;
        };
        const std::vector<int64_t> want = run(true);
        const std::vector<int64_t> got = run(false);
        SCOPED_TRACE(::testing::Message() << "round " << round);
        ASSERT_EQ(got, want);
        past_end += want.back() > bit_count;
    }
    // Codes too long for the window, several blocks in a row and reads past
    // the payload's end all turn up.
    EXPECT_GT(long_codes, 1000);
    EXPECT_GT(blocks_in_series, 15000);
    EXPECT_GT(past_end, 300);
    h->wk = nullptr;
}

}  // namespace
