/*
 * Cuts a ";"-separated list into items: SplitFieldNameList calls ExtractNextListItem until the
 * position it advances lies past the text.
 */
#include "engine/sql/nodes/QDBFieldNameList.h"

#include <algorithm>

#include "engine/sql/lexer/AsciiText.h"

namespace qdb {

namespace {

// Blanks and control characters, as trimming sees them.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

std::string ExtractNextListItem(std::string_view Text, std::int32_t& Position) {
  const std::size_t start = static_cast<std::size_t>(Position - 1);
  std::size_t end = std::min(Text.find(';', start), Text.size());
  // For "A;B" the position goes 1, 3, 4 and the splitting loop ends; for "A;" it goes from 1 to 3,
  // already past the size of 2, so no empty last item arises.
  Position = static_cast<std::int32_t>(end < Text.size() ? end + 2 : end + 1);
  std::size_t first = start;
  std::size_t last = end;
  while (first < last && IsTrimmed(Text[first])) ++first;
  while (last > first && IsTrimmed(Text[last - 1])) --last;
  return std::string(Text.substr(first, last - first));
}

void SplitFieldNameList(plat::TStrings& List, std::string_view Text) {
  List.Clear();
  std::int32_t position = 1;
  while (position <= static_cast<std::int32_t>(Text.size())) List.Add(AsciiUpperCase(ExtractNextListItem(Text, position)));
}

}  // namespace qdb
