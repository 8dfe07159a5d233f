#pragma once
// TQDBLexer: an SQL script cut into commands of tokens, all at once when it is made,
// then walked by position by the parsers. Each command keeps its own current token, so
// a parser can look back and re-read a stretch of tokens without scanning again.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/values/QDBVariant.h"
#include "engine/sql/lexer/QDBSQLParams.h"
#include "engine/sql/lexer/SQLCommand.h"
#include "engine/sql/lexer/SQLScanner.h"

namespace qdb {

class TQDBLexer {
public:
  // An empty tokenizer, filled with AddCommand and AddToken.
  TQDBLexer() = default;
  // Scans the whole script (see ScanSQL for the rules and errors); no command is
  // current yet. SQLParams is read only here and may be nullptr.
  TQDBLexer(std::u16string_view SQLScript, const TQDBSQLParams* SQLParams, bool NoParams);

  TQDBLexer(const TQDBLexer&) = delete;
  TQDBLexer& operator=(const TQDBLexer&) = delete;

  std::int32_t NumCommands() const { return static_cast<std::int32_t>(FCommands.size()); }
  const std::vector<TSQLCommand>& Commands() const { return FCommands; }
  std::int32_t CurrentCommandNo() const { return FCurrentCommandNo; }

  // Moves to the next command; false once past the last one.
  bool GetNextCommand();
  // Makes command CommandNo current again (a subquery re-read after its statement's
  // parse); NumCommands() stands past the last one, as GetNextCommand leaves it. False,
  // and nothing changed, for another number.
  bool SetCurrentCommandNo(std::int32_t CommandNo);

  // The token operations act on the current command; without one they find no token.
  // A token that is not there leaves Token's kind tktNone (and, when looking ahead,
  // its text empty) and gives false.
  bool GetCurrentToken(TToken& Token) const;
  bool LookNextToken(TToken& Token) const;
  // The next token; the position advances even past the end.
  bool GetNextToken(TToken& Token);
  std::int32_t GetCurrentTokenNo() const;
  bool SetCurrentTokenNo(std::int32_t TokenNo, TToken& Token);
  bool SetCurrentTokenNo(std::int32_t TokenNo);
  // Moves forward to the next token of one of the kinds.
  bool GetNextSpecifiedToken(TToken& Token, TTokenTypes TokenTypes);

  // Appends an empty command and makes it current.
  void AddCommand();
  // Appends a copy of Token to the current command (plat::EListError without one) and
  // makes it current. A bound value is copied too: this tokenizer owns its own.
  void AddToken(const TToken& Token);

  // Gives the parameter tokens the current values of SQLParams, found as the scan
  // found them, in place: what points at a token's value sees the new one. False, and
  // nothing changed, when a value is missing or its type or nullness differs from the
  // one it replaces (parsing may have depended on those): the script is then to be
  // scanned anew, which reports a missing value.
  bool RebindParams(const TQDBSQLParams* SQLParams);

  // A listing of the commands and their tokens: texts only, or with kind, reserved
  // word, line and column. Generate has no effect.
  std::u16string Test(bool Generate, bool ShowDetails) const;

private:
  TSQLCommand* CurrentCommand();
  const TSQLCommand* CurrentCommand() const;

  std::vector<TSQLCommand> FCommands;
  std::int32_t FCurrentCommandNo = -1;
  std::vector<std::unique_ptr<TQDBVariant>> FParamValues;
  // Where each scanned value came from; the values AddToken copies come after them.
  std::vector<TSQLParamSource> FParamSources;
  // RebindParams' values found, kept for the allocation.
  std::vector<const TQDBSQLParam*> FReboundValues;
};

}  // namespace qdb
