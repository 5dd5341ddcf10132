#pragma once
// The 16-bit frame sum of the local playback's integrity check (frames whose record
// header has check type 3 carry the stored sum at offset 92 of that header).
#include <cstddef>
#include <cstdint>

// Byte rule: every byte of the frame's first `length` bytes (all of its video bytes)
// is added as an unsigned value into a 16-bit sum that wraps around at 65536; no
// byte is skipped and no byte is weighted. An empty or null frame sums to 0.
// The recorder emulator and the test fixtures compute the stored value with this
// same function, so the rule lives here only.
std::uint16_t CalcFrameCheckSum16(const std::uint8_t* data, std::size_t length);
