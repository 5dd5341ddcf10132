#pragma once
// One entry of the recorder's log as the program holds it: 200 bytes, the six
// numbers in host order once parsed, the texts and the detail bytes as
// received. The remote search window keeps the parsed log and the connection a
// copy of it (up to kMaxLogRecords each), so the log pages can be shown again
// after a playback started from them.
#include <cstddef>
#include <cstdint>

struct LogRecord {
    static constexpr std::size_t kSize = 200;
    std::uint32_t number = 0;
    std::uint32_t size = 0;
    std::uint32_t kind = 0;      // main-kind bits: 0 power, 1 record, 2 operation, 3 client, 4 event
    std::uint32_t index_sub = 0; // sub-kind bits
    std::uint32_t time = 0;      // seconds since 1970, the recorder's wall clock
    std::uint32_t channel = 0;   // a channel number or a channel mask
    char text[128] = {};
    char user[32] = {};
    std::uint8_t detail[16] = {};
};
static_assert(sizeof(LogRecord) == LogRecord::kSize);

constexpr int kMaxLogRecords = 2500;
