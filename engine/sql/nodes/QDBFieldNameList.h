#pragma once
// Field lists written as names separated by ";" (GROUP BY, DISTINCT, index and Locate
// field lists).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/StringList.h"

namespace qdb {

// The item that starts at the 1-based Position: the characters up to the next ";" or
// the end, without leading and trailing blanks and control characters. Position moves
// past the ";" (or to the end plus one).
std::string ExtractNextListItem(std::string_view Text, std::int32_t& Position);

// List becomes the items of Text upper-cased in ASCII: none for an empty text, an
// empty item between two ";" in a row, nothing for a final ";".
void SplitFieldNameList(plat::TStrings& List, std::string_view Text);

}  // namespace qdb
