#pragma once
// A tokenizer's commands in one line, for tables of cases: tokens apart by a blank,
// commands by " ; ". A token is its kind's letter and its text (w word, q quoted,
// b bracketed, i integer, f float, r reserved word, p parameter); parentheses, commas
// and dots are their text alone. A reserved word written otherwise than in the table
// adds the table's text ("r:select/SELECT"); one that is no particular word adds
// "/none".

#include <string>

#include "engine/sql/lexer/QDBLexer.h"
#include "tests/engine/sql/lexer/Utf8Text.h"

namespace qdb::test {

inline std::string TokenText(const TToken& Token) {
  const std::string text = ToUtf8(Token.Text);
  switch (Token.TokenType) {
    case tktString: return "w:" + text;
    case tktQuotedString: return "q:" + text;
    case tktBracketedString: return "b:" + text;
    case tktInt: return "i:" + text;
    case tktFloat: return "f:" + text;
    case tktParameter: return "p:" + text;
    case tktReservedWord: {
      const std::string word = Token.ReservedWord == rwNone ? "none" : ReservedWordTexts[Token.ReservedWord];
      return "r:" + text + (word == text ? "" : "/" + word);
    }
    default: return text;
  }
}

inline std::string TokenListing(const TQDBLexer& Lexer) {
  std::string out;
  for (const TSQLCommand& command : Lexer.Commands()) {
    if (!out.empty()) out += " ; ";
    for (std::size_t i = 0; i < command.Tokens.size(); ++i) out += (i == 0 ? "" : " ") + TokenText(command.Tokens[i]);
  }
  return out;
}

inline std::string TokenListing(std::string_view Script, bool NoParams = false) {
  return TokenListing(TQDBLexer(FromUtf8(Script), nullptr, NoParams));
}

}  // namespace qdb::test
