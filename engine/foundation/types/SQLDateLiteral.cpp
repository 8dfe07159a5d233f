#include "engine/foundation/types/SQLDateLiteral.h"

#include <array>

namespace qdb {

namespace {

// Reads digit runs of the given lengths, each ended by one character of any other
// kind, and requires the text to be used up after the last.
template <size_t N>
bool ReadDigitRuns(std::string_view text, const std::array<size_t, N>& lengths, std::array<int, N>& values) {
  size_t pos = 0;
  for (size_t run = 0; run < N; ++run) {
    const size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    if (pos - start != lengths[run]) return false;
    values[run] = 0;
    for (size_t i = start; i < pos; ++i) values[run] = values[run] * 10 + (text[i] - '0');
    if (pos < text.size()) ++pos;  // the separator
  }
  return pos >= text.size();
}

}  // namespace

bool ParseSQLDate(std::string_view Text, plat::TDateTime& Value) {
  std::array<int, 3> v;
  if (!ReadDigitRuns<3>(Text, {4, 2, 2}, v)) return false;
  Value = plat::EncodeDate(v[0], v[1], v[2]);
  return true;
}

bool ParseSQLTime(std::string_view Text, plat::TDateTime& Value) {
  std::array<int, 3> v;
  if (!ReadDigitRuns<3>(Text, {2, 2, 2}, v)) return false;
  Value = plat::EncodeTime(v[0], v[1], v[2], 0);
  return true;
}

bool ParseSQLTimestamp(std::string_view Text, plat::TDateTime& Value) {
  std::array<int, 6> v;
  if (!ReadDigitRuns<6>(Text, {4, 2, 2, 2, 2, 2}, v)) return false;
  Value = plat::ComposeDateTime(plat::EncodeDate(v[0], v[1], v[2]), plat::EncodeTime(v[3], v[4], v[5], 0));
  return true;
}

}  // namespace qdb
