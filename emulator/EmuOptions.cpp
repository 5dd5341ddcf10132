/*
 * Reads the emulator's live-media option texts: per-channel rates, a timed change of those rates,
 * and a jitter in milliseconds. All three rest on one bounded decimal parser. Each writes its
 * output only after the whole text has passed, so a failure leaves the caller's value as it was.
 */
#include "EmuOptions.h"

#include <algorithm>
#include <cstdlib>

namespace emu {

namespace {

// A whole decimal number from lowest to highest; nothing else in the text.
bool ParseNumber(const std::string& text, long lowest, long highest, long* value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // end points at the first character strtol did not read, so any trailing text fails. A value
    // beyond long's range comes back clamped and so falls outside the bounds.
    if (*end != '\0' || v < lowest || v > highest)
        return false;
    *value = v;
    return true;
}

} // namespace

bool ParseLiveRates(const std::string& text, std::string_view joiners, std::vector<int>* rates)
{
    std::vector<int> out;
    // from may reach text.size(), so an empty text or a trailing joiner yields an empty piece, and
    // that fails. For "30,15": the first piece is "30" (to is 2), the second is "15" (to is 5),
    // then from becomes 6 and the loop ends.
    for (std::size_t from = 0; from <= text.size();) {
        const std::size_t to = std::min(text.find_first_of(joiners, from), text.size());
        long fps = 0;
        if (!ParseNumber(text.substr(from, to - from), 1, 60, &fps))
            return false;
        out.push_back(int(fps));
        from = to + 1;
    }
    *rates = std::move(out);
    return true;
}

bool ParseLiveRateStep(const std::string& text, LiveRateStep* step)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    const std::string seconds = text.substr(0, colon);
    const std::size_t dot = seconds.find('.');
    const std::string whole = seconds.substr(0, dot);
    std::string fraction = dot == std::string::npos ? "000" : seconds.substr(dot + 1);
    // Digits only on both sides of the point (strtol would take a sign or spaces).
    auto digits = [](const std::string& s) {
        return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
    };
    if (!digits(whole) || !digits(fraction) || fraction.size() > 3)
        return false;
    // Pads the fraction to milliseconds. For "2.5" the fraction becomes "500" and atMs is 2500;
    // with no point the fraction is "000".
    fraction.resize(3, '0');
    long s = 0, ms = 0;
    if (!ParseNumber(whole, 0, 86400, &s) || !ParseNumber(fraction, 0, 999, &ms) || (s == 86400 && ms > 0))
        return false;
    LiveRateStep out;
    out.atMs = std::int64_t(s) * 1000 + ms;
    if (!ParseLiveRates(text.substr(colon + 1), ",", &out.rates))
        return false;
    *step = std::move(out);
    return true;
}

bool ParseLiveJitterMs(const std::string& text, int* ms)
{
    long v = 0;
    if (!ParseNumber(text, 0, 10000, &v))
        return false;
    *ms = int(v);
    return true;
}

} // namespace emu
