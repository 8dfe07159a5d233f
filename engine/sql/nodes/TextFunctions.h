#pragma once
// The text work of the string functions, on 8-bit (std::string) and wide
// (std::u16string) text alike. An empty result stands for null (the engine keeps no
// empty strings).

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/foundation/types/QDBFieldTypes.h"
#include "engine/foundation/values/QDBVariant.h"

namespace qdb {

// The characters of a string value up to its first zero character (a value linked to a
// record buffer spans the column's whole width); -1 for a null or a value that is no
// string.
std::int32_t TextLength(const TQDBVariant& Value);

// The declared type UPPER, LOWER, TRIM, LTRIM, RTRIM and SUBSTRING give for an argument
// of ArgumentType: a text type stays, a memo becomes aftString (a wide memo
// aftWideString), any other type stays as it is.
TQDBAdvancedFieldType TextFunctionResultType(TQDBAdvancedFieldType ArgumentType);

enum class TTrimSides { Both, Leading, Trailing };

// The text without the characters of code 32 and below on the given sides.
template <class Char>
std::basic_string_view<Char> TrimControls(std::basic_string_view<Char> Text, TTrimSides Sides) {
  const auto isBlank = [](Char c) { return static_cast<std::uint32_t>(c) <= 32; };
  std::size_t first = 0, end = Text.size();
  if (Sides != TTrimSides::Trailing)
    while (first < end && isBlank(Text[first])) ++first;
  if (Sides != TTrimSides::Leading)
    while (end > first && isBlank(Text[end - 1])) --end;
  return Text.substr(first, end - first);
}

// Count characters from the 1-based Start: a start below 1 counts as 1 and keeps the
// count; a start past the end or a count below 1 gives the empty text, a count past the
// end stops there. Any 32-bit start and count are exact.
template <class Char>
std::basic_string_view<Char> SubstringOf(std::basic_string_view<Char> Text, std::int32_t Start, std::int32_t Count) {
  const std::int64_t first = Start < 1 ? 0 : std::int64_t{Start} - 1;
  if (Count < 1 || first >= static_cast<std::int64_t>(Text.size())) return {};
  return Text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(Count));
}

// Text cut down to Piece, a part of it, in place.
template <class Char>
void KeepPiece(std::basic_string<Char>& Text, std::basic_string_view<Char> Piece) {
  const std::size_t offset = Piece.empty() ? 0 : static_cast<std::size_t>(Piece.data() - Text.data());
  Text.erase(offset + Piece.size());
  Text.erase(0, offset);
}

// The 1-based position of the first Needle in Text; 0 for an empty Needle or none.
template <class Char>
std::int32_t PositionOf(std::basic_string_view<Char> Needle, std::basic_string_view<Char> Text) {
  if (Needle.empty()) return 0;
  const std::size_t found = Text.find(Needle);
  return found == Text.npos ? 0 : static_cast<std::int32_t>(found + 1);
}

}  // namespace qdb
