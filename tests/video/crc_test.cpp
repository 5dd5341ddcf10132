/*
 * Checks CalcCrc32 against fixed values, shows that one buffer split across two calls gives the
 * same result as a single call when the first call's result becomes the second call's start, and
 * shows that a null data pointer returns the start value unchanged.
 */
#include "video/Crc32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::uint32_t CrcOf(const std::string& s, std::uint32_t start = 0)
{
    // The size comes from the string, so the 32-byte runs of zero bytes are counted in full.
    return CalcCrc32(start, reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

TEST(Crc32, KnownVectors)
{
    struct Case {
        std::string text;
        std::uint32_t crc;
    };
    const Case cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {std::string(32, '\0'), 0x190A55ADu},
        {std::string(32, '\xFF'), 0xFF6CAB0Bu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CrcOf(c.text), c.crc) << "text length " << c.text.size();
}

TEST(Crc32, ChainingEqualsOneCallAtEverySplit)
{
    // Long enough to cross the eight-byte rounds on both sides of every split.
    std::vector<std::uint8_t> buf(61);
    for (std::size_t i = 0; i < buf.size(); ++i)
        buf[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const std::uint32_t whole = CalcCrc32(0, buf.data(), buf.size());
    // The split goes from 0 to 61 inclusive, so an empty first part and an empty second part are
    // both checked.
    for (std::size_t split = 0; split <= buf.size(); ++split) {
        const std::uint32_t first = CalcCrc32(0, buf.data(), split);
        EXPECT_EQ(CalcCrc32(first, buf.data() + split, buf.size() - split), whole) << "split " << split;
    }
}

TEST(Crc32, NullDataLeavesValueAlone)
{
    // The length of 10 must be ignored.
    EXPECT_EQ(CalcCrc32(0x1234u, nullptr, 10), 0x1234u);
}

} // namespace
