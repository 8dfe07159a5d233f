#pragma once
// The tokens of one SQL command and the position a parser reads them at.

#include <cstdint>
#include <vector>

#include "engine/sql/lexer/Token.h"

namespace qdb {

struct TSQLCommand {
  std::vector<TToken> Tokens;
  // May lie outside Tokens: a parser moves past the end and back.
  std::int32_t CurrentTokenNo = 0;

  std::int32_t NumTokens() const { return static_cast<std::int32_t>(Tokens.size()); }
  bool HasToken(std::int32_t TokenNo) const { return TokenNo >= 0 && TokenNo < NumTokens(); }
};

}  // namespace qdb
