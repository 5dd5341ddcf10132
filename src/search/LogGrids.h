#pragma once
// The earlier and later values of two Operation log records drawn as grids:
// a weekly record schedule (sub-kind 15) and a camera's motion cells
// (sub-kind 17 in record mode 2), unpacked from the record's bytes.
//
// Pure: any thread.
#include "net/LogRecord.h"

#include <array>
#include <cstdint>

// 168 hours of a week, indexed day * 24 + hour, 1 for a set bit.
using LogSchedule = std::array<std::uint8_t, 7 * 24>;
// 8 rows of 10 motion cells, indexed row * 11 + column, 1 for a set bit
// (each row has one spare entry).
constexpr int kLogRegionColumns = 10, kLogRegionRows = 8, kLogRegionStride = 11;
using LogRegion = std::array<std::uint8_t, kLogRegionRows * kLogRegionStride>;

// The record offsets of the two value sets.
constexpr int kLogEarlierSchedule = 88, kLogLaterSchedule = 120; // 21 bytes each
constexpr int kLogEarlierCells = 93, kLogLaterCells = 124;       // 10 bytes each

// Bit n of the 21 bytes (lowest bit first) is day n mod 7, hour n / 7.
LogSchedule UnpackLogSchedule(const LogRecord& r, int offset);
// Cell n (0-79) is bit n mod 8 of byte n / 8: column n mod 10, row n / 10.
LogRegion UnpackLogRegion(const LogRecord& r, int offset);
// The channel (0-15) whose picture lies under the cells: the record's
// channel - 1 for channels 1 to 16, else the first.
int LogRegionChannel(const LogRecord& r);
