#include "ui/EditFilters.h"

#include <gtest/gtest.h>

using namespace EditFilters;

namespace {

struct FilterCase {
    char32_t code;
    bool id, digit, color, fileName;
};

// One row per character: what each edit does with it, typed.
const FilterCase kCases[] = {
    {8, true, true, true, true},     // Backspace
    {127, true, true, true, true},   // Ctrl+Backspace
    {3, false, false, true, true},   // Ctrl+C
    {22, false, false, true, true},  // Ctrl+V
    {24, false, false, true, true},  // Ctrl+X
    {' ', true, false, true, true},
    {'!', false, false, true, true},
    {'"', false, false, true, false},
    {'#', false, false, true, true},
    {'*', false, false, true, false},
    {'+', false, false, true, true},
    {'-', true, false, true, true},
    {'.', true, false, true, true},
    {'/', true, false, true, false},
    {'0', true, true, true, true},
    {'9', true, true, true, true},
    {':', false, false, true, false},
    {'<', false, false, true, false},
    {'>', false, false, true, false},
    {'?', false, false, true, false},
    {'@', true, false, true, true},
    {'A', true, false, true, true},
    {'Z', true, false, true, true},
    {'[', false, false, true, true},
    {'\\', false, false, true, false},
    {'_', true, false, true, true},
    {'`', false, false, true, true},
    {'a', true, false, true, true},
    {'z', true, false, true, true},
    {'{', false, false, true, true},
    {'|', false, false, true, false},
    {U'\u00e9', false, false, true, true}, // é
    {U'\u4e2d', false, false, true, true}, // a CJK letter
};

} // namespace

TEST(EditFilterTest, TypedCharacters)
{
    for (const FilterCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << "code " << unsigned(c.code));
        EXPECT_EQ(IdEditAccepts(c.code), c.id);
        EXPECT_EQ(DigitEditAccepts(c.code), c.digit);
        EXPECT_EQ(ColorEditAccepts(c.code), c.color);
        EXPECT_EQ(FileNameEditAccepts(c.code), c.fileName);
    }
}

TEST(EditFilterTest, PastedTextKeepsOnlyAcceptedCharacters)
{
    const QString pasted = QString::fromUtf8("a:b/c-1.2 é!\"*?|<>\\x");
    EXPECT_EQ(FilterText(pasted, IdEditAccepts), QString("ab/c-1.2 x"));
    EXPECT_EQ(FilterText(pasted, DigitEditAccepts), QString("12"));
    EXPECT_EQ(FilterText(pasted, ColorEditAccepts), pasted);
    EXPECT_EQ(FilterText(pasted, FileNameEditAccepts), QString::fromUtf8("abc-1.2 é!x"));
    // A character outside the basic plane stays whole or goes whole.
    const QString emoji = QString::fromUtf8("x\xF0\x9F\x98\x80y");
    EXPECT_EQ(FilterText(emoji, FileNameEditAccepts), emoji);
    EXPECT_EQ(FilterText(emoji, IdEditAccepts), QString("xy"));
}
