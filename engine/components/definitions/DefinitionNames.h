#pragma once
// How the engine definitions compare names: the locale's case-insensitive comparison,
// and equality after ASCII upper-casing.

#include <string_view>

namespace qdb {

bool SameNameInLocale(std::string_view A, std::string_view B);
bool SameNameAsciiUpper(std::string_view A, std::string_view B);

}  // namespace qdb
