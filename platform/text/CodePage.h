#pragma once
// The engine code page: how single-byte ("ANSI") text maps to UTF-16.
//
// Every byte has a character and every character that the page holds has its byte, so
// ANSI -> wide -> ANSI gives back the same bytes. Bytes the page leaves undefined map
// to the C1 control of the same number; a character with no byte becomes '?'.

#include <array>
#include <string>
#include <string_view>

namespace plat {

class CodePage {
public:
  // Windows-1251, the default engine code page.
  static const CodePage& Cyrillic();

  // The page every ANSI conversion of this process uses.
  static const CodePage& Engine();

  unsigned Number() const { return FNumber; }
  char16_t ToWide(unsigned char c) const { return FToWide[c]; }
  char ToAnsi(char16_t c) const;

  std::u16string ToWide(std::string_view ansi) const;
  std::string ToAnsi(std::u16string_view wide) const;

private:
  CodePage(unsigned number, const std::array<char16_t, 128>& upperHalf);

  unsigned FNumber;
  std::array<char16_t, 256> FToWide{};
  // Reverse map for the characters below U+0800 (all that the single-byte pages hold
  // except a few punctuation marks, found by a scan of the upper half).
  std::array<unsigned char, 0x800> FFromWide{};
};

// Shorthands over the engine code page.
std::u16string AnsiToWide(std::string_view ansi);
std::string WideToAnsi(std::u16string_view wide);

}  // namespace plat
