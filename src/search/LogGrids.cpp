/*
 * Unpacks the bit-packed schedule and motion-cell fields of a log record into arrays of one byte
 * per entry, and picks the channel whose picture lies under the cells; an offset whose field would
 * run past the record gives an all-zero array.
 */
#include "search/LogGrids.h"

LogSchedule UnpackLogSchedule(const LogRecord& r, int offset)
{
    LogSchedule out{};
    if (offset < 0 || std::size_t(offset) + 21 > LogRecord::kSize)
        return out;
    const std::uint8_t* bytes = r.Bytes() + offset;
    for (int n = 0; n < 7 * 24; ++n)
        if (bytes[n / 8] & (1u << (n % 8)))
            out[std::size_t((n % 7) * 24 + n / 7)] = 1;
    return out;
}

LogRegion UnpackLogRegion(const LogRecord& r, int offset)
{
    LogRegion out{};
    if (offset < 0 || std::size_t(offset) + 10 > LogRecord::kSize)
        return out;
    const std::uint8_t* bytes = r.Bytes() + offset;
    for (int n = 0; n < kLogRegionColumns * kLogRegionRows; ++n)
        if (bytes[n / 8] & (1u << (n % 8)))
            out[std::size_t((n / kLogRegionColumns) * kLogRegionStride + n % kLogRegionColumns)] = 1;
    return out;
}

int LogRegionChannel(const LogRecord& r)
{
    return r.channel >= 1 && r.channel <= 16 ? int(r.channel) - 1 : 0;
}
