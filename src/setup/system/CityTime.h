#pragma once
// The city clock of the time server page: a city's wall-clock time from a
// universal time, with the recorder's daylight-saving rule of the record
// applied, and its text. Cities are 1-23 (whole-hour zones) and 24 (9:30
// ahead of universal time, offered above firmware 4.1); 0 is no city.
#include "setup/system/SetupPageHost.h"

#include <cstdint>
#include <optional>
#include <string>

namespace citytime {

constexpr int kCities = 25; // 0 none, 1-24

// The city's offset from universal time in seconds; nothing for city 0, a
// city above 24, or 24 when `moreCities` is false.
std::optional<int> UtcOffsetSeconds(int city, bool moreCities);

// The city's time (its wall clock counted as if it were universal time) at
// universal time `utc`, with the record's daylight-saving mode (byte 3204: 0
// none, 1 the user rule of bytes 3206-3219, 2 and above the connection's
// preset rule mode - 2) applied. A rule with a field out of range applies no
// daylight saving. Nothing when the city has no offset.
std::optional<std::int64_t> Compute(int city, std::int64_t utc, const SetupPageHost& host, bool moreCities);

// "%04d-%02d-%02d  %02d:%02d:%02d" with the date in the order of the date
// format (1 month first, 2 day first, any other year first).
std::string Format(std::int64_t cityTime, int dateFormat);

} // namespace citytime
