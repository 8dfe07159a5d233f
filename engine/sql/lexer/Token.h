#pragma once
// One token of an SQL script.

#include <cstdint>
#include <string>

#include "engine/foundation/values/QDBVariant.h"
#include "engine/sql/lexer/ReservedWord.h"
#include "engine/sql/lexer/TokenType.h"

namespace qdb {

struct TToken {
  TTokenType TokenType = tktNone;
  TReservedWord ReservedWord = rwNone;
  // As written: quoted texts without their quotes, a parameter as its name.
  std::u16string Text;
  // The bound value of a parameter, owned by the tokenizer that made the token: whoever
  // needs it beyond the tokenizer's life takes a copy.
  const TQDBVariant* ParamValue = nullptr;
  // Of the token's first character, from 1, in UTF-16 units.
  std::int32_t LineNum = 0;
  std::int32_t ColumnNum = 0;
};

// True for a reserved word that is Word; rwNone stands for any reserved word.
inline bool IsReservedWord(const TToken& Token, TReservedWord Word) {
  return Token.TokenType == tktReservedWord && (Token.ReservedWord == Word || Word == rwNone);
}

}  // namespace qdb
