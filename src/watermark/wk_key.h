// Constants of the tamper test. The recorder embeds its mark with exactly
// these values, and the test tools that embed a mark into encoded video use
// them too, so they live in this one header and nowhere else.
#pragma once

#include <cstdint>

// The 32-bit key word whose bits, most significant first, are the expected
// carrier parities of consecutive macroblocks of a slice. The local playback
// hands it to the verifier with every call; this is its default value.
inline constexpr uint32_t kWkKeyWord = 0x5A3C96E1u;

// Position of the 4-bit carrier block field (luma4x4BlkIdx 0..15) inside the
// key word and of the 2-bit coefficient selector field.
inline constexpr int kWkCarrierBlockShift = 24;
inline constexpr int kWkCoefSelectorShift = 8;

// Selector value -> (column, row) of the carrier coefficient inside its 4x4
// block. Position (0, 0) is left out on purpose: an Intra 16x16 macroblock
// codes that coefficient in its DC block, so its AC blocks could never carry it.
struct WkCoefPosition {
    int column;
    int row;
};
inline constexpr WkCoefPosition kWkCoefPositions[4] = {{1, 0}, {0, 1}, {1, 1}, {2, 0}};

// The stream hash takes the group bit named by these five register bits.
inline constexpr int kWkHashSelectShift = 11;
// IEEE 802.3 CRC-32 generator, most significant bit first.
inline constexpr uint32_t kWkHashPolynomial = 0x04C11DB7u;

inline constexpr int wk_key_carrier_block(uint32_t word)
{
    return static_cast<int>((word >> kWkCarrierBlockShift) & 15u);
}
inline constexpr int wk_key_coef_selector(uint32_t word)
{
    return static_cast<int>((word >> kWkCoefSelectorShift) & 3u);
}
// Expected bit of the n-th macroblock of a slice (counting skipped ones).
inline constexpr int wk_key_expected_bit(uint32_t word, int mb_in_slice)
{
    return static_cast<int>((word >> (31 - (mb_in_slice & 31))) & 1u);
}
