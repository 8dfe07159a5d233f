#pragma once
// How the engine definitions compare names by the locale (ASCII folding is
// SameAsciiName).

#include <string_view>

namespace qdb {

bool SameNameInLocale(std::string_view A, std::string_view B);

}  // namespace qdb
