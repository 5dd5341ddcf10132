// The search for a unit's end (00 00 0x with x <= 3) against a plain
// byte-by-byte scan: every start and every length up to a few vector widths,
// over bytes where zeros, zero pairs and the bytes after them are common.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "watermark/wk_internal.h"

namespace {

int plain_zero_pair(const std::vector<uint8_t>& b, int from, int length)
{
    for (int i = from; i + 2 < length; ++i)
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] <= 3)
            return i;
    return length;
}

TEST(WkUnitScan, ZeroPairSearchMatchesPlainScan)
{
    std::mt19937 rng(14);
    // Byte alphabets: mostly non-zero with sparse zeros, and dense zeros with
    // the small values that end or escape a unit.
    const std::vector<std::vector<uint8_t>> alphabets = {
        {0, 0x55, 0x80, 0xFF, 4, 9, 0x21, 0x7E, 0xC3, 0x10, 0x42, 0x99},
        {0, 0, 0, 1, 2, 3, 4},
    };
    for (const auto& alphabet : alphabets) {
        for (int round = 0; round < 40; ++round) {
            std::vector<uint8_t> bytes(70);
            for (auto& b : bytes)
                b = alphabet[rng() % alphabet.size()];
            for (int length = 0; length <= static_cast<int>(bytes.size()); ++length)
                for (int from = 0; from <= length; ++from)
                    ASSERT_EQ(find_zero_pair_wk(bytes.data(), from, length), plain_zero_pair(bytes, from, length))
                        << "round " << round << " from " << from << " length " << length;
        }
    }
    // A pair at every place of a long run of non-zero bytes, the byte after it
    // at each boundary value; the search must not look past `length`.
    for (int at = 0; at + 3 <= 64; ++at)
        for (uint8_t after : {uint8_t(3), uint8_t(4)}) {
            std::vector<uint8_t> bytes(64, 0xAA);
            bytes[at] = bytes[at + 1] = 0;
            bytes[at + 2] = after;
            const int expected = after <= 3 ? at : 64;
            EXPECT_EQ(find_zero_pair_wk(bytes.data(), 0, 64), expected) << at;
            EXPECT_EQ(find_zero_pair_wk(bytes.data(), 0, at + 2), at + 2) << "third byte beyond the end, " << at;
        }
}

}  // namespace
