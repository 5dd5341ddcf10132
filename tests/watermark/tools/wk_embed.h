// Embeds the watermark into H.264 baseline streams (as libx264 writes them):
// every slice is re-written so that the carrier coefficient of each coded
// macroblock has the parity of the key bit it must carry. Slice headers,
// prediction syntax and all other coefficients are kept as they are.
#pragma once

#include <cstdint>
#include <vector>

namespace wktest {

struct EmbedStats {
    int slices = 0;
    int macroblocks = 0;   // every macroblock, skipped ones included
    int changed = 0;       // carriers whose value was changed
    int failures = 0;      // units that could not be re-written (kept as they were)
};

std::vector<std::vector<uint8_t>> embed_watermark(const std::vector<std::vector<uint8_t>>& units, uint32_t key,
                                                  EmbedStats* stats = nullptr);

// Splits an Annex B access unit into NAL units (header byte first, escaped payload).
std::vector<std::vector<uint8_t>> split_annexb(const std::vector<uint8_t>& au);

}  // namespace wktest
