#include "engine/components/definitions/DefinitionNames.h"

#include "platform/text/Collator.h"

namespace qdb {

namespace {

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool SameNameInLocale(std::string_view A, std::string_view B) {
  return plat::Collator::Instance().Compare(A, B, true) == 0;
}

bool SameNameAsciiUpper(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (AsciiUpper(A[i]) != AsciiUpper(B[i])) return false;
  return true;
}

}  // namespace qdb
