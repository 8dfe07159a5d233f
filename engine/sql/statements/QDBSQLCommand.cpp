/*
 * Gives SQL statement parsers their shared steps over the lexer's tokens: reading names, aliases,
 * name lists and table references, and raising errors with a position. Everything works on one
 * shared Token, which the step methods refill. The parsing methods leave the first token they did
 * not use as the current one, so that calls can follow one another. The raise methods read the
 * same Token, so an error has to be raised before stepping on.
 */
#include "engine/sql/statements/QDBSQLCommand.h"

#include <atomic>

#include "engine/foundation/memory/QDBException.h"
#include "engine/sql/lexer/QDBLexer.h"
#include "platform/text/CodePage.h"

namespace qdb {

namespace {

constexpr TTokenTypes kColumnNameTokens{tktString, tktQuotedString, tktBracketedString};

// Only the total matters and no other data is published through it, so relaxed ordering is enough;
// the atomic keeps counts made by several threads from being lost.
std::atomic<std::int64_t> ParsesCounted{0};

}  // namespace

void TQDBSQLCommand::CountParse() { ParsesCounted.fetch_add(1, std::memory_order_relaxed); }

std::int64_t TQDBSQLCommand::ParseCount() { return ParsesCounted.load(std::memory_order_relaxed); }

bool TQDBSQLCommand::GetCurrentToken() { return LLex.GetCurrentToken(Token); }

bool TQDBSQLCommand::GetNextToken() { return LLex.GetNextToken(Token); }

std::int32_t TQDBSQLCommand::CountParameterTokens() const {
  const TSQLCommand& command = LLex.Commands()[static_cast<std::size_t>(LLex.CurrentCommandNo())];
  std::int32_t count = 0;
  for (const TToken& token : command.Tokens)
    if (token.TokenType == tktParameter) ++count;
  return count;
}

std::string TQDBSQLCommand::TokenText() const { return plat::WideToAnsi(Token.Text); }

std::string TQDBSQLCommand::NameText() const {
  // A parameter with no value object falls through to its own token text instead of dereferencing
  // null.
  if (Token.TokenType == tktParameter && Token.ParamValue != nullptr) return Token.ParamValue->AsAnsiString();
  return TokenText();
}

void TQDBSQLCommand::RaiseWithTokenText(std::int32_t Code, std::string_view Template) const {
  throw EQDBException(Code, Template, {TokenText(), Token.LineNum, Token.ColumnNum});
}

void TQDBSQLCommand::RaiseAtToken(std::int32_t Code, std::string_view Template) const {
  throw EQDBException(Code, Template, {Token.LineNum, Token.ColumnNum});
}

void TQDBSQLCommand::RaiseExpected(std::int32_t Code, std::string_view Expected) const {
  throw EQDBException(Code, "Token '%s' expected, but '%s' found at line %d, column %d",
                      {std::string(Expected), TokenText(), Token.LineNum, Token.ColumnNum});
}

void TQDBSQLCommand::ExpectNextToken(TTokenTypes Kinds, std::int32_t Code, std::string_view Message) {
  if (!GetNextToken()) RaiseAtToken(30161, "Unexpected end of SQL command found at line %d, column %d");
  // An empty Kinds accepts whatever token came, so a caller can use this just to demand that the
  // command goes on.
  if (!Kinds.Empty() && !Kinds.Contains(Token.TokenType)) RaiseWithTokenText(Code, Message);
}

bool TQDBSQLCommand::CheckPseudonym(std::string& Pseudonym) {
  if (!GetCurrentToken()) return false;
  if (IsReservedWord(Token, rwAS)) {
    GetNextToken();
    if (!TTokenTypes{tktString, tktQuotedString, tktBracketedString, tktParameter}.Contains(Token.TokenType))
      RaiseWithTokenText(30177, "Field pseudonym expected, but '%s' found at line %d, column %d");
  } else if (!TTokenTypes{tktString, tktBracketedString, tktParameter}.Contains(Token.TokenType)) {
    return false;
  }
  Pseudonym = NameText();
  GetNextToken();
  return true;
}

void TQDBSQLCommand::ParseColumnNameList(std::vector<std::string>& List) {
  GetCurrentToken();
  if (!kColumnNameTokens.Contains(Token.TokenType))
    RaiseWithTokenText(10408, "Field name expected, but expression '%s...' found at line %d, column %d");
  for (;;) {
    // Names are added to what List already holds. For "a, b" the loop adds a, steps over the
    // comma, adds b and returns at the token after it.
    List.push_back(TokenText());
    if (!GetNextToken() || Token.TokenType != tktComma) return;
    GetNextToken();
    if (!kColumnNameTokens.Contains(Token.TokenType))
      RaiseWithTokenText(10406, "Unexpected token '%s' found at line %d, column %d");
  }
}

void TQDBSQLCommand::ParseTableName(TQDBSQLTableName& Name) {
  Name = TQDBSQLTableName();
  GetCurrentToken();
  if (!kTableNameTokens.Contains(Token.TokenType))
    RaiseWithTokenText(30230, "Table name expected, but '%s' found at line %d, column %d");
  // MEMORY passes the check above as a reserved word, so it must be tested before the token is
  // taken as a name.
  if (IsReservedWord(Token, rwMEMORY)) {
    Name.InMemory = true;
    GetNextToken();
    if (!kTableNameTokens.Contains(Token.TokenType))
      RaiseWithTokenText(30231, "Table name expected, but '%s' found at line %d, column %d");
  }
  Name.TableName = NameText();
  // Whether the first name was the file or the table shows only at the dot: for f.t, TableName
  // first holds f, which moves to DatabaseName before t takes its place.
  if (GetNextToken() && Token.TokenType == tktDot) {
    Name.DatabaseName = Name.TableName;
    GetNextToken();
    if (!kTableNameTokens.Contains(Token.TokenType))
      RaiseWithTokenText(30230, "Table name expected, but '%s' found at line %d, column %d");
    Name.TableName = NameText();
    GetNextToken();
  }
  // PASSWORD is a reserved word, so it is never taken for an alias.
  CheckPseudonym(Name.Alias);
  if (GetCurrentToken() && IsReservedWord(Token, rwPASSWORD)) {
    GetNextToken();
    if (Token.TokenType != tktQuotedString && Token.TokenType != tktParameter)
      RaiseWithTokenText(30238,
                         "Quoted password expected (for PASSWORD \"passwordData\"), but '%s' found at line %d, column %d");
    Name.Password = NameText();
    GetNextToken();
  }
}

}  // namespace qdb
