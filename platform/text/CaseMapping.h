#pragma once
// Upper and lower case. Wide text is mapped code point by code point with ICU's
// simple (one-to-one) mapping, so a text keeps its length: "ß" stays "ß". ANSI text
// uses two 256-byte tables derived from that mapping through the engine code page; a
// byte whose mapped character the page lacks keeps its own case.

#include <array>
#include <string>
#include <string_view>

namespace plat {

char32_t UpperCaseCodePoint(char32_t c);
char32_t LowerCaseCodePoint(char32_t c);

std::u16string UpperCaseWide(std::u16string_view text);
// The upper case of every UTF-16 unit that is no surrogate, indexed by the unit (a
// surrogate maps to itself): what UpperCaseWide does to text without surrogates, for
// callers that compare case-blind without copying the text.
const std::array<char16_t, 0x10000>& UpperCaseUnits();
std::u16string LowerCaseWide(std::u16string_view text);

char AnsiUpperChar(char c);
char AnsiLowerChar(char c);

std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);
// The same mapping of a text in its own place, taking no memory.
void AnsiUpperCaseInPlace(std::string& text);
// Whether two texts are equal once upper-cased, taking no memory.
bool AnsiSameUpperCase(std::string_view a, std::string_view b);
void AnsiLowerCaseInPlace(std::string& text);

}  // namespace plat
