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
    if (*end != '\0' || v < lowest || v > highest)
        return false;
    *value = v;
    return true;
}

} // namespace

bool ParseLiveRates(const std::string& text, std::string_view joiners, std::vector<int>* rates)
{
    std::vector<int> out;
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

bool ParseLiveJitterMs(const std::string& text, int* ms)
{
    long v = 0;
    if (!ParseNumber(text, 0, 10000, &v))
        return false;
    *ms = int(v);
    return true;
}

} // namespace emu
