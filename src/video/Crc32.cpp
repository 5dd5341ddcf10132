/*
 * Computes the table-driven CRC-32 declared in the header. MakeCrcTable builds the 256-entry table
 * at compile time. CalcCrc32 inverts the running value, folds in each byte through Step, and
 * inverts the result again, so one call's result can be passed into the next call to continue over
 * the following piece.
 */
#include "video/Crc32.h"

#include <array>

namespace {

constexpr std::array<std::uint32_t, 256> MakeCrcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

inline std::uint32_t Step(std::uint32_t c, std::uint8_t b)
{
    return kCrcTable[(c ^ b) & 0xFF] ^ (c >> 8);
}

} // namespace

std::uint32_t CalcCrc32(std::uint32_t crc, const std::uint8_t* data, std::size_t length)
{
    // A null buffer leaves the CRC unchanged, whatever the length says.
    if (data == nullptr)
        return crc;
    std::uint32_t c = ~crc;
    // Eight bytes per round while at least eight remain, then the tail.
    while (length >= 8) {
        c = Step(c, data[0]);
        c = Step(c, data[1]);
        c = Step(c, data[2]);
        c = Step(c, data[3]);
        c = Step(c, data[4]);
        c = Step(c, data[5]);
        c = Step(c, data[6]);
        c = Step(c, data[7]);
        data += 8;
        length -= 8;
    }
    while (length-- > 0)
        c = Step(c, *data++);
    return ~c;
}
