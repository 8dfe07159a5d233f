#pragma once
// Finding text within one text item: case folded through the text layer (so Ё finds
// ё but not е), whole words bounded by characters that are neither letters nor digits.

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

enum TRVSearchOption : std::uint8_t {
  rvsroDown = 1 << 0,
  rvsroMatchCase = 1 << 1,
  rvsroWholeWord = 1 << 2,
};
using TRVSearchOptions = std::uint8_t;

// Looks for Pattern in Text: downwards the first match starting at or after From,
// upwards the last one ending at or before From. The match's start, or -1.
int FindInItemText(std::u16string_view Text, std::u16string_view Pattern, int From, TRVSearchOptions Options);

}  // namespace plat
