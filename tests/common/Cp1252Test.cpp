/*
 * Checks the code page 1252 conversions both ways: all 256 bytes through UTF-8 and UTF-16, chosen
 * code points singly, and characters the page lacks.
 */
#include "common/Cp1252.h"

#include <gtest/gtest.h>

namespace cp1252_test {

using namespace common;

TEST(Cp1252, EveryByteRoundTripsThroughUtf8AndUtf16)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    EXPECT_EQ(utf8ToCp1252(cp1252ToUtf8(all)), all);
    EXPECT_EQ(utf16ToCp1252(cp1252ToUtf16(all)), all);
}

TEST(Cp1252, KnownCodePoints)
{
    struct Case { unsigned char byte; char32_t cp; };
    // The five bytes that 1252 leaves unassigned, such as 0x81, map to the code point of the same
    // value, so they too survive the round trip.
    const Case cases[] = {
        {0x41, U'A'}, {0x80, 0x20AC}, {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F},
        {0x90, 0x0090}, {0x9D, 0x009D}, {0x96, 0x2013}, {0x9F, 0x0178}, {0xB5, 0x00B5},
        {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp1252ToUnicode(c.byte), c.cp) << int(c.byte);
        unsigned char back = 0;
        ASSERT_TRUE(unicodeToCp1252(c.cp, back));
        EXPECT_EQ(back, c.byte);
    }
}

TEST(Cp1252, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    // The literal is split because \x9E would otherwise take the b as another hex digit.
    EXPECT_EQ(utf8ToCp1252("a\xE2\x88\x9E" "b"), "a?b"); // U+221E infinity
    unsigned char b;
    EXPECT_FALSE(unicodeToCp1252(0x0100, b));
    EXPECT_EQ(utf8ToCp1252("\xC3\xA9\xE2\x82\xAC"), "\xE9\x80");
}

}  // namespace cp1252_test
