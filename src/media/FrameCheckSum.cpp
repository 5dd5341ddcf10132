/*
 * Adds each byte into a 16-bit sum that wraps at 65536; null data gives 0.
 */
#include "media/FrameCheckSum.h"

std::uint16_t CalcFrameCheckSum16(const std::uint8_t* data, std::size_t length)
{
    if (!data) return 0;
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < length; ++i) sum = static_cast<std::uint16_t>(sum + data[i]);
    return sum;
}
