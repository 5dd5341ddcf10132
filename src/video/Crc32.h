#pragma once
// CRC-32 as zlib computes it (reflected polynomial 0xEDB88320, all-ones start,
// inverted result). It guards the recorder's configuration record on the wire.
// Plain C++ only: no window or platform header may come in here.
#include <cstddef>
#include <cstdint>

// Returns the CRC of the bytes continued from `crc`. Start with 0; feed the
// result of one piece into the call for the next to get the CRC of both.
std::uint32_t CalcCrc32(std::uint32_t crc, const std::uint8_t* data, std::size_t length);
