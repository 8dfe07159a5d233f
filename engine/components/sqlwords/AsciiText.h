#pragma once
// Comparison of names under the ASCII case rule: only a-z and A-Z are folded.

#include <string>
#include <string_view>

namespace qdb {

constexpr char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c; }

inline bool AsciiSameText(std::u16string_view A, std::u16string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i) {
    if (AsciiUpper(A[i]) != AsciiUpper(B[i])) return false;
  }
  return true;
}

inline std::string AsciiUpperCase(std::string_view Text) {
  std::string upper(Text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  return upper;
}

inline bool AsciiSameText(std::string_view A, std::string_view B) { return AsciiUpperCase(A) == AsciiUpperCase(B); }

}  // namespace qdb
