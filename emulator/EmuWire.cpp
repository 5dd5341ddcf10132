/*
 * Text helpers for login and fixed-size fields: lower-casing goes through unsigned char before the
 * cut to 16 characters, and field text stops at the first zero.
 */
#include "EmuWire.h"

#include <algorithm>
#include <cctype>

namespace emu {

std::string LowerLoginField(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s.substr(0, 16);
}

std::string FieldText(const std::uint8_t* p, std::size_t n)
{
    std::size_t len = 0;
    while (len < n && p[len])
        ++len;
    return std::string(reinterpret_cast<const char*>(p), len);
}

} // namespace emu
