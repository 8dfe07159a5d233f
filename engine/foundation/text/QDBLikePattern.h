#pragma once
// The SQL LIKE predicate: "%" stands for any run of characters (none included), "_"
// for one character, and with UseEscape the EscapeChar makes the next character
// literal ("%" and "_" are never escape characters). Characters compare one by one
// through the engine's Collator, so with CaseInsensitive "Ё" matches "ё", and wide
// text is matched by code points (a surrogate pair is one character).
//
// The matcher runs in O(value x pattern) steps: on a mismatch it goes back only to
// the last "%", which is enough because a later "%" can absorb anything an earlier
// one could. A pattern that ends in an unescaped escape character matches nothing.

#include <string_view>

namespace qdb {

// ANSI text in the engine code page.
bool MatchLikePattern(std::string_view Value, std::string_view Pattern, bool UseEscape, char EscapeChar,
                      bool CaseInsensitive);

bool MatchLikePatternWide(std::u16string_view Value, std::u16string_view Pattern, bool UseEscape,
                          char16_t EscapeChar, bool CaseInsensitive);

}  // namespace qdb
