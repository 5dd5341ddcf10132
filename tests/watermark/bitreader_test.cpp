#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "watermark/wk_bitstream.h"
#include "watermark/wk_cavlc_tables.h"
#include "watermark/wk_internal.h"
#include "wk_bitwriter.h"

namespace {

std::vector<uint8_t> bits_of(const std::string& s)
{
    wktest::BitWriter w;
    for (char c : s)
        if (c == '0' || c == '1')
            w.bit(c == '1');
    w.align_zero();
    return w.bytes();
}

TEST(WkBitReader, ExpGolombCodes)
{
    struct Case {
        const char* bits;
        unsigned ue;
        int se;
        int length;
    };
    const Case cases[] = {
        {"1", 0, 0, 1},
        {"010", 1, 1, 3},
        {"011", 2, -1, 3},
        {"00100", 3, 2, 5},
        {"0001000", 7, 4, 7},
        {"000010001", 16, -8, 9},        // longest code of the table path
        {"00000100000", 31, 16, 11},     // counting path
        {"00000000000000001" "0000000000000001", 65536, -32768, 33},  // 16 leading zeros: full decode
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> data = bits_of(c.bits);
        WkBitReader r;
        init_bit_reader_wk(&r, data.data(), static_cast<int>(data.size() * 8));
        EXPECT_EQ(read_ue_wk(&r), c.ue) << c.bits;
        EXPECT_EQ(bits_read_wk(&r), c.length) << c.bits;
        init_bit_reader_wk(&r, data.data(), static_cast<int>(data.size() * 8));
        EXPECT_EQ(read_se_wk(&r), c.se) << c.bits;
        EXPECT_EQ(bits_read_wk(&r), c.length) << c.bits;
    }
}

// Codes of 21 to 41 bits at every bit offset, their last bit set: a code
// that fills the reader's 32-bit fetch must not lose its last bits to the
// offset.
TEST(WkBitReader, LongExpGolombCodesAtEveryOffset)
{
    for (int zeros = 10; zeros <= 20; ++zeros)
        for (int offset = 0; offset < 8; ++offset) {
            const uint32_t suffix = (1u << zeros) - 1 - 2 * (zeros & 1);  // odd, and not all ones for odd counts
            std::string bits(static_cast<size_t>(offset), '1');
            bits += std::string(static_cast<size_t>(zeros), '0') + "1";
            for (int i = zeros - 1; i >= 0; --i)
                bits += (suffix >> i) & 1 ? '1' : '0';
            bits += "1";  // the next code
            const std::vector<uint8_t> data = bits_of(bits);
            const unsigned ue = (1u << zeros) - 1 + suffix;
            const int length = 2 * zeros + 1;
            WkBitReader r;
            init_bit_reader_wk(&r, data.data(), static_cast<int>(data.size() * 8));
            skip_bits_wk(&r, offset);
            EXPECT_EQ(read_ue_wk(&r), ue) << zeros << " zeros at offset " << offset;
            EXPECT_EQ(bits_read_wk(&r), offset + length);
            init_bit_reader_wk(&r, data.data(), static_cast<int>(data.size() * 8));
            skip_bits_wk(&r, offset);
            const int se = (ue & 1) ? static_cast<int>((ue + 1) / 2) : -static_cast<int>(ue / 2);
            EXPECT_EQ(read_se_wk(&r), se) << zeros << " zeros at offset " << offset;
            EXPECT_EQ(read_ue_wk(&r), 0u);
        }
}

// Codes read up to and past the end of short payloads, at every bit offset,
// against the definition read one bit at a time: the last bytes of a payload
// are fetched on a path of their own, and zero bits follow them. A run of 64
// zeros is no code (0xFFFFFFFF, the 64 bits consumed), and so is a code of
// more than 31 zeros (consumed whole).
TEST(WkBitReader, CodesNearAndPastThePayloadEnd)
{
    std::vector<uint8_t> bytes = {0x00, 0x01, 0x5A, 0x00, 0x00, 0x00, 0x3C, 0x80, 0x00, 0x00,
                                  0x00, 0x00, 0x00, 0x01, 0xFF, 0x07, 0x00, 0x00, 0x00, 0x00};
    for (size_t length = 1; length <= bytes.size(); ++length) {
        const int bit_count = static_cast<int>(8 * length);
        // Bit i of the payload, zero past its end.
        const auto bit = [&](int i) { return i < bit_count ? (bytes[size_t(i) / 8] >> (7 - i % 8)) & 1 : 0; };
        for (int offset = 0; offset < bit_count; ++offset) {
            int at = offset, zeros = 0;
            while (zeros < 64 && !bit(at)) {
                ++zeros;
                ++at;
            }
            unsigned ue = 0xFFFFFFFFu;
            if (zeros < 64) {
                ++at;  // the one
                uint64_t suffix = 0;
                for (int k = 0; k < zeros; ++k)
                    suffix = (suffix << 1) | unsigned(bit(at++));
                if (zeros <= 31)
                    ue = static_cast<unsigned>((uint64_t(1) << zeros) - 1 + suffix);
            }
            WkBitReader r;
            init_bit_reader_wk(&r, bytes.data(), bit_count);
            skip_bits_wk(&r, offset);
            EXPECT_EQ(read_ue_wk(&r), ue) << length << " bytes, offset " << offset;
            EXPECT_EQ(bits_read_wk(&r), at) << length << " bytes, offset " << offset;
            unsigned word = 0;
            for (int k = 0; k < 25; ++k)
                word = (word << 1) | unsigned(bit(offset + k));
            init_bit_reader_wk(&r, bytes.data(), bit_count);
            skip_bits_wk(&r, offset);
            EXPECT_EQ(read_bits_wk(&r, 25), word) << length << " bytes, offset " << offset;
        }
    }
}

TEST(WkBitReader, FixedFieldsAlignmentAndEnd)
{
    const std::vector<uint8_t> data = {0xDE, 0xAD, 0xBE, 0xEF, 0x81};
    WkBitReader r;
    init_bit_reader_wk(&r, data.data(), 40);
    EXPECT_EQ(read_bits_long_wk(&r, 32), 0xDEADBEEFu);
    align_bits_wk(&r);
    EXPECT_EQ(bits_read_wk(&r), 32);  // already aligned: no move
    EXPECT_EQ(read_bit_wk(&r), 1u);
    align_bits_wk(&r);
    EXPECT_EQ(bits_read_wk(&r), 40);
    // Past the end everything reads as zero bits and the position stays bounded.
    EXPECT_EQ(read_bits_wk(&r, 25), 0u);
    skip_bits_wk(&r, 0x7FFFFFF0);
    EXPECT_LE(bits_read_wk(&r), r.index_limit);
    EXPECT_EQ(read_ue_wk(&r), 0xFFFFFFFFu);  // all zeros: no code

    // The last partial word is assembled from the bytes that exist.
    init_bit_reader_wk(&r, data.data() + 3, 16);
    EXPECT_EQ(show_bits_wk(&r, 16), 0xEF81u);

    init_bit_reader_wk(&r, data.data(), -1);
    EXPECT_EQ(r.size_in_bits, 0);
    EXPECT_EQ(read_bits_wk(&r, 8), 0u);
}

// Every code of every CAVLC table reads back as its own symbol with its own
// length; bit patterns that are no code read as -1.
TEST(WkVlcTables, EveryCodeReadsBack)
{
    WkParserContext* h = static_cast<WkParserContext*>(mallocz_wk(sizeof(WkParserContext)));
    ASSERT_EQ(build_vlc_tables_wk(h), 0);
    struct Table {
        int vlc;
        int bits;
        int depth;
        const WkCode* codes;
        int count;
    };
    std::vector<Table> tables = {{0, 8, 1, kWkCavlc.chroma_dc_coeff_token, 20}};
    for (int i = 0; i < 4; ++i)
        tables.push_back({1 + i, 8, 2, kWkCavlc.coeff_token[i], 68});
    for (int i = 0; i < 3; ++i)
        tables.push_back({5 + i, 3, 1, kWkCavlc.chroma_dc_total_zeros[i], 4});
    for (int i = 0; i < 15; ++i)
        tables.push_back({8 + i, 9, 1, kWkCavlc.total_zeros[i], 16});
    for (int i = 0; i < 6; ++i)
        tables.push_back({23 + i, 3, 1, kWkCavlc.run_before[i], 7});
    tables.push_back({29, 6, 2, kWkCavlc.run_before[6], 16});
    int codes = 0;
    for (const Table& t : tables) {
        double kraft = 0;
        for (int s = 0; s < t.count; ++s) {
            const WkCode c = t.codes[s];
            if (!c.length)
                continue;
            kraft += 1.0 / double(1u << c.length);
            // The code followed by ones, so a too-short read would be noticed.
            const uint32_t word = (uint32_t(c.bits) << (32 - c.length)) | ((1u << (32 - c.length)) - 1);
            const uint8_t data[4] = {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)};
            WkBitReader r;
            init_bit_reader_wk(&r, data, 32);
            EXPECT_EQ(read_vlc_wk(&r, h->vlc[t.vlc].table, t.bits, t.depth), s) << "table " << t.vlc;
            EXPECT_EQ(bits_read_wk(&r), c.length) << "table " << t.vlc << " symbol " << s;
            ++codes;
        }
        EXPECT_LE(kraft, 1.0) << "table " << t.vlc;
    }
    // 14 chroma DC tokens, 4 x 62 tokens, 9 + 135 total_zeros, 27 + 15 run_before.
    EXPECT_EQ(codes, 14 + 4 * 62 + 9 + 135 + 27 + 15);

    // 0 <= nC < 2: the single bit 1 is TotalCoeff 0; sixteen zero bits are no code.
    const uint8_t one[4] = {0x80, 0, 0, 0};
    const uint8_t zeros[4] = {0, 0, 0, 0};
    WkBitReader r;
    init_bit_reader_wk(&r, one, 32);
    EXPECT_EQ(read_vlc_wk(&r, h->vlc[1].table, 8, 2), 0);
    init_bit_reader_wk(&r, zeros, 32);
    EXPECT_EQ(read_vlc_wk(&r, h->vlc[1].table, 8, 2), -1);
    free_vlc_tables_wk(h);
    free_wk(h);
}

}  // namespace
