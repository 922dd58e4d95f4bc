#pragma once
// The 8-bit text of files written on the original platform: Windows-1252.
// Every byte maps to one Unicode code point and back, so any 8-bit text
// round-trips; the five bytes the code page leaves undefined map to the C1
// control characters of the same value.
#include <string>
#include <string_view>

namespace common {

// Unicode code point of one Windows-1252 byte.
char32_t cp1252ToUnicode(unsigned char byte);

// Byte of one code point; false when the code page has no byte for it.
bool unicodeToCp1252(char32_t cp, unsigned char& byte);

// 8-bit text to UTF-8 and back. Characters without a byte become '?'.
std::string cp1252ToUtf8(std::string_view bytes);
std::string utf8ToCp1252(std::string_view utf8);

// 8-bit text to UTF-16 and back (Qt's QString holds UTF-16).
std::u16string cp1252ToUtf16(std::string_view bytes);
std::string utf16ToCp1252(std::u16string_view text);

} // namespace common
