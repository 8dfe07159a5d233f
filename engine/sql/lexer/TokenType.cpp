/*
 * Maps a token kind to its printable name through a table indexed by the enumerator's ordinal.
 */
#include "engine/sql/lexer/TokenType.h"

namespace qdb {

const char* GetTokenTypeName(TTokenType Type) {
  // Entries must stay in the order of TTokenType.
  static const char* const kNames[TokenTypeCount] = {
      "tktNone",    "tktString",       "tktQuotedString", "tktBracketedString",  "tktInt",   "tktFloat",
      "tktReservedWord", "tktParameter", "tktLeftParenthesis", "tktRightParenthesis", "tktComma", "tktDot",
  };
  return Type < TokenTypeCount ? kNames[Type] : "?";
}

}  // namespace qdb
