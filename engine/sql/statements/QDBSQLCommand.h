#pragma once
// TQDBSQLCommand: the base of every SQL statement. A statement is made by Create, which
// parses it whole from the lexer's current token; the processor then runs it once with
// ExecSQL. The base holds what every statement's parser shares: the token steps, the
// alias rule, name lists and the table reference of the data-change and definition
// statements.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sql/lexer/Token.h"
#include "engine/sql/lexer/TokenType.h"

namespace qdb {

class TQDBAO;
class TQDBCursor;
class TQDBDataSet;
class TQDBLexer;

// Tokens that may name a table: a plain, quoted or bracketed name, a reserved word
// taken as a name, or a parameter.
inline constexpr TTokenTypes kTableNameTokens{tktString, tktQuotedString, tktBracketedString, tktReservedWord,
                                              tktParameter};
// Tokens that may name an index or a column in a definition: a reserved word is taken
// as a name there too.
inline constexpr TTokenTypes kDefinitionNameTokens{tktString, tktQuotedString, tktBracketedString, tktReservedWord};

inline constexpr std::string_view kTableNameExpected = "Table name expected, but '%s' found at line %d, column %d";
inline constexpr std::string_view kUnexpectedToken = "Unexpected token '%s' found at line %d, column %d";

// A table as the data-change and definition statements name it:
// [MEMORY] [file .] name [[AS] alias] [PASSWORD 'password'].
struct TQDBSQLTableName {
  std::string DatabaseName;
  std::string TableName;
  bool InMemory = false;
  std::string Password;
  std::string Alias;
};

class TQDBSQLCommand {
public:
  virtual ~TQDBSQLCommand() = default;
  TQDBSQLCommand(const TQDBSQLCommand&) = delete;
  TQDBSQLCommand& operator=(const TQDBSQLCommand&) = delete;

  // A statement of class Statement parsed from the lexer's current token; a parse
  // error leaves by the exception and no statement remains.
  template <class Statement>
  static std::unique_ptr<Statement> Create(TQDBLexer& Lexer, TQDBDataSet& Query) {
    std::unique_ptr<Statement> statement(new Statement(Lexer, Query));
    CountParse();
    statement->Parse();
    return statement;
  }
  // How many statements the process has parsed (query expressions inside others
  // included): tests see by it whether a parse was kept.
  static std::int64_t ParseCount();

  // Runs the statement for Query. IsRoot is true when the processor runs it;
  // ParentQueryAO and ParentCursor give an enclosing query for correlated use.
  virtual void ExecSQL(TQDBDataSet& Query, bool IsRoot, bool RequestLive, bool& ReadOnly, TQDBAO* ParentQueryAO,
                       TQDBCursor* ParentCursor) = 0;
  virtual TQDBCursor* GetResultCursor() { return nullptr; }
  virtual TQDBDataSet* GetResultDataset() { return nullptr; }

  // Whether the statement may run again on new values of its parameters without being
  // parsed again: every parameter of its command stands only for a value, which
  // RebindParameters takes afresh from the tokenizer. Other statements are parsed anew
  // for every run.
  virtual bool CanRunAgain() const { return false; }
  virtual void RebindParameters() {}
  // Before a run again: takes up what the statement kept between runs; false when the
  // statement has to be parsed anew (its table's definition changed, here or in another
  // process, or the table is gone). A locked table raises as a first run's open does.
  virtual bool TakeUpAgain() { return true; }
  // Once the caller is done with a run's result: lets go of what the statement keeps,
  // so that it holds no table lock and counts as no open cursor until the next run;
  // false when it cannot and is to be freed instead.
  virtual bool LetGoBetweenRuns() noexcept { return true; }

  // Rows changed by the last ExecSQL.
  std::int32_t RowsAffected = 0;
  // MEMORY was given for the statement's table.
  bool IntoMemory = false;

  // An optional alias: AS and a name (else 30177), or a name without AS (a quoted
  // string is taken only after AS). A parameter gives its value's text. Nothing is
  // consumed when there is no alias.
  bool CheckPseudonym(std::string& Pseudonym);

protected:
  TQDBSQLCommand(TQDBLexer& Lexer, TQDBDataSet& Query) : LLex(Lexer), LQuery(Query) {}

  static void CountParse();

  virtual void Parse() = 0;

  // The lexer's token steps on Token; false at the end of the command.
  bool GetCurrentToken();
  bool GetNextToken();
  // Advances; at the end of the command raises 30161 at the last token, and for a
  // token whose kind is not among Kinds (when Kinds is not empty) raises Message with
  // Code, the token's text and position.
  void ExpectNextToken(TTokenTypes Kinds, std::int32_t Code, std::string_view Message);
  // Names separated by commas (10408 for a first item that is no name, 10406 after a
  // comma); stops at the first token after a name that is no comma.
  void ParseColumnNameList(std::vector<std::string>& List);
  void ParseTableName(TQDBSQLTableName& Name);

  // Raises Template with Code and the current token's text, line and column.
  [[noreturn]] void RaiseWithTokenText(std::int32_t Code, std::string_view Template) const;
  // Raises Template with Code and the current token's line and column.
  [[noreturn]] void RaiseAtToken(std::int32_t Code, std::string_view Template) const;
  // "Token '%s' expected, but '%s' found at line %d, column %d".
  [[noreturn]] void RaiseExpected(std::int32_t Code, std::string_view Expected) const;
  // The parameter tokens of the lexer's current command.
  std::int32_t CountParameterTokens() const;
  std::string TokenText() const;
  // A name token's text; a parameter's bound value as text.
  std::string NameText() const;

  TQDBLexer& LLex;
  TToken Token;
  TQDBDataSet& LQuery;
};

}  // namespace qdb
