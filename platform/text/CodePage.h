#pragma once
// The engine code page: how single-byte ("ANSI") text maps to UTF-16.
//
// Every byte has a character and every character that the page holds has its byte, so
// ANSI -> wide -> ANSI gives back the same bytes. Bytes the page leaves undefined map
// to the C1 control of the same number; a character with no byte becomes '?'.
//
// The engine code page is chosen once per process: Windows-1251 unless SelectEngine
// picks another single-byte Windows page before the first ANSI conversion. Stored
// text, index order and the case tables all depend on it, so it never changes later.

#include <array>
#include <string>
#include <string_view>

namespace plat {

class CodePage {
public:
  // Windows-1251, the default engine code page.
  static const CodePage& Cyrillic();

  // The page every ANSI conversion of this process uses. The first call fixes it.
  static const CodePage& Engine();

  // Makes the single-byte Windows code page `number` (1250, 1252, ...) the engine page.
  // True when it is now the engine page; false when the page is unknown or multi-byte,
  // or when another page has already been fixed by an earlier choice or use.
  static bool SelectEngine(unsigned number);

  // The single-byte Windows code page `number`, loaded once and kept; null when ICU
  // has no single-byte page of that number. Documents that name their own page (RTF)
  // read through it.
  static const CodePage* Windows(unsigned number);

  unsigned Number() const { return FNumber; }
  char16_t ToWide(unsigned char c) const { return FToWide[c]; }
  char ToAnsi(char16_t c) const;

  std::u16string ToWide(std::string_view ansi) const;
  std::string ToAnsi(std::u16string_view wide) const;

private:
  CodePage(unsigned number, const std::array<char16_t, 128>& upperHalf);

  // The page from ICU's converter tables; null when ICU has no single-byte page of
  // that number.
  static const CodePage* LoadWindowsPage(unsigned number);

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
