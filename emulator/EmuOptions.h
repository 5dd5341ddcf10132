#pragma once
// The emulator's live-media option values, read alike by the emulator's own
// command line and by the programs that start it (the display bench), so a
// value one takes the other takes too. Pure functions, any thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace emu {

// Live pictures a second a channel: one rate of 1 to 60, or several joined by
// any of `joiners` (one per channel in turn: "30,15,7,2"). False, with
// `rates` untouched, for anything else: an empty rate, anything after a
// rate's digits, a rate out of range.
bool ParseLiveRates(const std::string& text, std::string_view joiners, std::vector<int>* rates);

// A change of the live rates while the emulator runs: atMs after a channel's
// live start its rates become `rates` (one for every channel, or one per
// channel in turn, as ParseLiveRates reads them).
struct LiveRateStep {
    std::int64_t atMs = 0;
    std::vector<int> rates;
    bool operator==(const LiveRateStep&) const = default;
};

// "T:RATES": T seconds, a whole or decimal number from 0 to 86400 with at most
// three decimals (8, 2.5, 0.125), then RATES in ParseLiveRates' form joined
// by ','. False, with `step` untouched, for anything else.
bool ParseLiveRateStep(const std::string& text, LiveRateStep* step);

// The live jitter: 0 to 10000 milliseconds. False, with `ms` untouched, for
// anything else (an empty value among them).
bool ParseLiveJitterMs(const std::string& text, int* ms);

} // namespace emu
