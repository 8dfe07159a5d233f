/*
 * Changes the case of UTF-16 and single-byte text without changing its length. Both kinds rest on
 * UpperCaseCodePoint and LowerCaseCodePoint, whose results are kept in tables built on first use
 * and then shared for the life of the process. Wide text takes units of the basic plane from a
 * table and maps surrogate pairs one by one. The byte tables are built from CodePage::Engine(), so
 * the first ANSI call also settles the engine page; SelectEngine has to come before it.
 */
#include "platform/text/CaseMapping.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <array>
#include <memory>

#include "platform/text/CodePage.h"

namespace plat {

namespace {

using CodePointMapping = char32_t (*)(char32_t);

// The mapping of every character of the basic plane, made on first use: searches map
// much text, and a look-up costs a fraction of ICU's per-character call. Surrogates
// map to themselves here; pairs go through ICU.
using PlaneTable = std::array<char16_t, 0x10000>;

// The table takes 128 KB (65,536 entries of two bytes) and is built on the heap.
std::unique_ptr<const PlaneTable> MakePlaneTable(CodePointMapping map) {
  auto table = std::make_unique<PlaneTable>();
  // Simple case mapping never moves a character in or out of the BMP.
  for (char32_t c = 0; c < 0x10000; ++c) (*table)[c] = U16_IS_SURROGATE(c) ? char16_t(c) : char16_t(map(c));
  return table;
}

const PlaneTable& UpperPlane() {
  // The language runs this initializer once even when several threads arrive together.
  static const std::unique_ptr<const PlaneTable> table = MakePlaneTable(UpperCaseCodePoint);
  return *table;
}

const PlaneTable& LowerPlane() {
  static const std::unique_ptr<const PlaneTable> table = MakePlaneTable(LowerCaseCodePoint);
  return *table;
}

// map and plane must be the same mapping: plane serves single units, map the surrogates.
std::u16string MapWide(std::u16string_view text, CodePointMapping map, const PlaneTable& plane) {
  std::u16string result(text);
  // The header has no increment because a step covers one unit or two.
  for (size_t i = 0; i < result.size();) {
    if (!U16_IS_SURROGATE(result[i])) {
      result[i] = plane[result[i]];
      ++i;
      continue;
    }
    const size_t start = i;
    UChar32 c;
    // Moves i past the pair, or past one unit if the surrogate is unpaired, in which case c is
    // that surrogate.
    U16_NEXT(result.data(), i, result.size(), c);
    // A pair keeps its two units; an unpaired surrogate maps to itself.
    size_t at = start;
    [[maybe_unused]] UBool error = false;
    // Writes the result over the units just read, with i as the limit. For example, D801 DC28
    // (U+10428) becomes D801 DC00 (U+10400) in upper case.
    U16_APPEND(result.data(), at, i, static_cast<UChar32>(map(static_cast<char32_t>(c))), error);
  }
  return result;
}

struct AnsiCaseTables {
  std::array<char, 256> Upper;
  std::array<char, 256> Lower;

  explicit AnsiCaseTables(const CodePage& page) {
    for (unsigned b = 0; b < 256; ++b) {
      Upper[b] = MapByte(page, static_cast<unsigned char>(b), UpperCaseCodePoint);
      Lower[b] = MapByte(page, static_cast<unsigned char>(b), LowerCaseCodePoint);
    }
  }

  static char MapByte(const CodePage& page, unsigned char b, CodePointMapping map) {
    const char32_t mapped = map(page.ToWide(b));
    // The cast to char16_t below would cut such a character down to a different one.
    if (mapped > 0xFFFF) return static_cast<char>(b);
    const char back = page.ToAnsi(static_cast<char16_t>(mapped));
    // Converting back shows whether the page has the mapped character, since ToAnsi gives '?' for
    // one it lacks. On Windows-1251, 0xE0 becomes 0xC0, but 0xB5 (the micro sign) maps to U+039C,
    // which is not on the page, and stays 0xB5.
    return page.ToWide(static_cast<unsigned char>(back)) == mapped ? back : static_cast<char>(b);
  }
};

const AnsiCaseTables& EngineTables() {
  static const AnsiCaseTables tables(CodePage::Engine());
  return tables;
}

void MapAnsi(std::string& text, const std::array<char, 256>& table) {
  // The index must be unsigned, or bytes above 127 could fall before the table.
  for (char& c : text) c = table[static_cast<unsigned char>(c)];
}

std::string MappedAnsi(std::string_view text, const std::array<char, 256>& table) {
  std::string result(text);
  MapAnsi(result, table);
  return result;
}

}  // namespace

char32_t UpperCaseCodePoint(char32_t c) { return static_cast<char32_t>(u_toupper(static_cast<UChar32>(c))); }
char32_t LowerCaseCodePoint(char32_t c) { return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))); }

std::u16string UpperCaseWide(std::u16string_view text) { return MapWide(text, UpperCaseCodePoint, UpperPlane()); }
const std::array<char16_t, 0x10000>& UpperCaseUnits() { return UpperPlane(); }
std::u16string LowerCaseWide(std::u16string_view text) { return MapWide(text, LowerCaseCodePoint, LowerPlane()); }

char AnsiUpperChar(char c) { return EngineTables().Upper[static_cast<unsigned char>(c)]; }
char AnsiLowerChar(char c) { return EngineTables().Lower[static_cast<unsigned char>(c)]; }

std::string AnsiUpperCase(std::string_view text) { return MappedAnsi(text, EngineTables().Upper); }
std::string AnsiLowerCase(std::string_view text) { return MappedAnsi(text, EngineTables().Lower); }

void AnsiUpperCaseInPlace(std::string& text) { MapAnsi(text, EngineTables().Upper); }
void AnsiLowerCaseInPlace(std::string& text) { MapAnsi(text, EngineTables().Lower); }

bool AnsiSameUpperCase(std::string_view a, std::string_view b) {
  // The mapping is byte for byte, so texts of different length cannot become equal.
  if (a.size() != b.size()) return false;
  // Fetching the table once keeps the check of the static's initialization out of the loop.
  const std::array<char, 256>& upper = EngineTables().Upper;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper[static_cast<unsigned char>(a[i])] != upper[static_cast<unsigned char>(b[i])]) return false;
  return true;
}

}  // namespace plat
