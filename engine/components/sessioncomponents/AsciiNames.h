#pragma once
// Session names and database aliases compare with ASCII letters folded and every other
// byte exact, whatever the locale.

#include <algorithm>
#include <string_view>

namespace qdb {

inline bool SameAsciiName(std::string_view A, std::string_view B) {
  const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
  return std::equal(A.begin(), A.end(), B.begin(), B.end(), [&](char a, char b) { return fold(a) == fold(b); });
}

}  // namespace qdb
