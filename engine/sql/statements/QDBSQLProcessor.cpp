/*
 * Runs SQL text for a query dataset, command by command. PrepareStatement only stores the text;
 * OpenQuery and ExecuteQuery both go through RunText, which either runs the kept statement on new
 * parameter values or scans the text and has CreateStatement pick a statement class from the
 * leading keywords. FStatement holds the latest statement and with it the result cursor, so
 * freeing it ends the cursor. FStatementKept tells whether it may be run again. The last functions
 * install and remove the factory that makes these processors.
 */
#include "engine/sql/statements/QDBSQLProcessor.h"

#include <initializer_list>

#include "engine/foundation/memory/QDBException.h"
#include "engine/sql/lexer/QDBLexer.h"
#include "engine/sql/statements/QDBDDLAlterTable.h"
#include "engine/sql/statements/QDBDDLIndexStatements.h"
#include "engine/sql/statements/QDBDDLTableStatements.h"
#include "engine/sql/statements/QDBSQLDelete.h"
#include "engine/sql/statements/QDBSQLInsert.h"
#include "engine/sql/statements/QDBSQLUnion.h"
#include "engine/sql/statements/QDBSQLTransactionStatements.h"
#include "engine/sql/statements/QDBSQLUpdate.h"
#include "engine/storage/tables/QDBCursor.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/text/CodePage.h"

namespace qdb {

namespace {

[[noreturn]] void RaiseWithText(std::int32_t Code, std::string_view Template, const TToken& Token) {
  throw EQDBException(Code, Template, {plat::WideToAnsi(Token.Text), Token.LineNum, Token.ColumnNum});
}

// Moves to the keyword after CREATE, DROP or ALTER and checks it is one of Words.
void ExpectObjectKeyword(TQDBLexer& Lexer, TToken& Token, std::int32_t EndCode, std::int32_t WrongCode,
                         std::initializer_list<TReservedWord> Words) {
  // EndCode reports a command that stops after its verb, WrongCode a word not in Words: 'DROP'
  // alone gives 30150, 'DROP VIEW' gives 30149.
  if (!Lexer.GetNextToken(Token))
    throw EQDBException(EndCode, "Unexpected end of SQL command found at line %d, column %d",
                        {Token.LineNum, Token.ColumnNum});
  for (TReservedWord word : Words)
    if (IsReservedWord(Token, word)) return;
  RaiseWithText(WrongCode, "Object type keyword expected, but '%s' found at line %d, column %d", Token);
}

}  // namespace

TQDBSQLProcessor::TQDBSQLProcessor(TQDBDataSet& Query) : FQuery(Query) {}

TQDBSQLProcessor::~TQDBSQLProcessor() = default;

TQDBVariant& TQDBSQLProcessor::AddParam(const std::u16string& Name) {
  TQDBSQLParam& param = FSQLParams.AddCreated();
  param.Name = Name;
  return param;
}

// A changed text only drops the kept mark. The old statement stays until the next run or release,
// so a cursor already handed out lives on.
void TQDBSQLProcessor::PrepareStatement(std::u16string_view SQLText) {
  if (SQLText == FSqlText) return;
  FSqlText = SQLText;
  FStatementKept = false;
}

void TQDBSQLProcessor::ClearCommands() {
  FStatementKept = false;
  FStatement.reset();
}

void TQDBSQLProcessor::ReleaseResult() {
  // Whatever the run did, nothing of it holds a table from here on: a statement that
  // cannot run again, or cannot let its table go, goes with its result.
  if (FStatementKept && FStatement->LetGoBetweenRuns()) return;
  ClearCommands();
}

// The order matters: the tokens get the new values first, then the statement takes its table up
// again, and last it refreshes the values it collected. False at any step makes RunText parse from
// scratch.
bool TQDBSQLProcessor::RebindKeptStatement() {
  if (!FStatementKept || FKeptRequestLive != FRequestLive) return false;
  if (!FLex->RebindParams(&FSQLParams)) return false;
  try {
    if (!FStatement->TakeUpAgain()) return false;
  } catch (...) {
    // A statement that failed here may be half taken up, so it is dropped and the next run parses
    // anew.
    ClearCommands();
    throw;
  }
  FStatement->RebindParameters();
  return true;
}

void TQDBSQLProcessor::RunText() {
  if (RebindKeptStatement()) return RunStatement();
  ClearCommands();
  FLex.reset();
  FLex = std::make_unique<TQDBLexer>(FSqlText, &FSQLParams, false);
  while (ParseNextCommand(*FLex)) RunStatement();
  // FStatement cannot be empty here: a text without commands has thrown 30145. Of several commands
  // only the last statement is left, so such a text is never kept. An error in a freshly parsed
  // run leaves the mark false.
  FStatementKept = FLex->NumCommands() == 1 && FStatement->CanRunAgain();
  FKeptRequestLive = FRequestLive;
}

void TQDBSQLProcessor::RunStatement() {
  FStatement->ExecSQL(FQuery, true, FRequestLive, FReadOnly, nullptr, nullptr);
  // Three inserts of 1, 2 and 4 rows add up to 7; a statement that throws adds nothing.
  FRowsAffected += FStatement->RowsAffected;
}

TQDBCursor* TQDBSQLProcessor::OpenQuery() {
  FRowsAffected = 0;
  try {
    RunText();
  } catch (...) {
    // A failed run hands out no cursor either.
    ReleaseResult();
    throw;
  }
  TQDBCursor* cursor = FStatement ? FStatement->GetResultCursor() : nullptr;
  if (cursor == nullptr) {
    // Nobody is handed a result to release later: the run lets go now.
    ReleaseResult();
    return nullptr;
  }
  cursor->InternalFirst();
  return cursor;
}

void TQDBSQLProcessor::ExecuteQuery() {
  // OpenQuery may have released already, so ReleaseResult, and a kept statement's LetGoBetweenRuns
  // with it, can be called twice in a row.
  const plat::TScopeExit release([this] { ReleaseResult(); });
  OpenQuery();
}

bool TQDBSQLProcessor::ParseNextCommand(TQDBLexer& Lexer) {
  if (Lexer.NumCommands() == 0) throw EQDBException(30145, "Blank SQL command");
  if (!Lexer.GetNextCommand()) return false;
  // The previous statement is freed before the next one is parsed, so it no longer holds a table
  // the next one needs, and FStatement stays empty if parsing throws.
  ClearCommands();
  FStatement = CreateStatement(Lexer);
  return true;
}

std::unique_ptr<TQDBSQLCommand> TQDBSQLProcessor::CreateQuery(TQDBLexer& Lexer) {
  std::unique_ptr<TQDBSQLUnion> query = TQDBSQLCommand::Create<TQDBSQLUnion>(Lexer, FQuery);
  TToken left;
  if (Lexer.GetCurrentToken(left))
    RaiseWithText(20260, "End of SQL command expected, but '%s' found at line %d, column %d", left);
  return query;
}

std::unique_ptr<TQDBSQLCommand> TQDBSQLProcessor::CreateStatement(TQDBLexer& Lexer) {
  TToken token;
  if (!Lexer.GetCurrentToken(token)) throw EQDBException(30146, "Blank SQL command");
  const TToken first = token;
  if (token.TokenType == tktLeftParenthesis) return CreateQuery(Lexer);
  if (token.TokenType != tktReservedWord)
    RaiseWithText(30154, "SQL token expected, but '%s' found at line %d, column %d", token);
  switch (token.ReservedWord) {
    case rwSTART:
      return TQDBSQLCommand::Create<TQDBSQLStartTransaction>(Lexer, FQuery);
    case rwCOMMIT:
      return TQDBSQLCommand::Create<TQDBSQLCommit>(Lexer, FQuery);
    case rwROLLBACK:
      return TQDBSQLCommand::Create<TQDBSQLRollback>(Lexer, FQuery);
    case rwTRUNCATE:
      return TQDBSQLCommand::Create<TQDBDDLTruncateTable>(Lexer, FQuery);
    case rwINSERT:
      return TQDBSQLCommand::Create<TQDBSQLInsert>(Lexer, FQuery);
    case rwSELECT:
      return CreateQuery(Lexer);
    case rwUPDATE:
      return TQDBSQLCommand::Create<TQDBSQLUpdate>(Lexer, FQuery);
    case rwDELETE:
      return TQDBSQLCommand::Create<TQDBSQLDelete>(Lexer, FQuery);
    case rwCREATE:
      // UNIQUE and INDEX both lead to the index statement, which starts with the lexer on the word
      // just checked and so can still tell them apart.
      ExpectObjectKeyword(Lexer, token, 30148, 30147, {rwTABLE, rwUNIQUE, rwINDEX});
      if (IsReservedWord(token, rwTABLE)) return TQDBSQLCommand::Create<TQDBDDLCreateTable>(Lexer, FQuery);
      return TQDBSQLCommand::Create<TQDBDDLCreateIndex>(Lexer, FQuery);
    case rwDROP:
      ExpectObjectKeyword(Lexer, token, 30150, 30149, {rwTABLE, rwINDEX});
      if (IsReservedWord(token, rwTABLE)) return TQDBSQLCommand::Create<TQDBDDLDropTable>(Lexer, FQuery);
      return TQDBSQLCommand::Create<TQDBDDLDropIndex>(Lexer, FQuery);
    case rwALTER:
      ExpectObjectKeyword(Lexer, token, 30152, 30151, {rwTABLE});
      return TQDBSQLCommand::Create<TQDBDDLAlterTable>(Lexer, FQuery);
    case rwRENAME:
      if (!Lexer.GetNextToken(token))
        throw EQDBException(30353, "Unexpected end of SQL command found at line %d, column %d",
                            {token.LineNum, token.ColumnNum});
      // TABLE is optional here: after 'RENAME TABLE a' and 'RENAME a' alike the lexer stands on a.
      if (IsReservedWord(token, rwTABLE)) Lexer.GetNextToken(token);
      return TQDBSQLCommand::Create<TQDBDDLRenameTable>(Lexer, FQuery);
    default:
      RaiseWithText(30153, "SQL token expected, but '%s' found at line %d, column %d", token);
  }
}

namespace {

std::unique_ptr<TQDBQueryProcessor> MakeLocalSQLProcessor(TQDBDataSet& Query) {
  return std::make_unique<TQDBLocalSQLProcessor>(Query);
}

}  // namespace

void RegisterSQLProcessorFactory() { RegisterQueryProcessorFactory(&MakeLocalSQLProcessor); }

void UnregisterSQLProcessorFactory() {
  // A different factory registered in the meantime is left in place.
  if (QueryProcessorFactory() == &MakeLocalSQLProcessor) RegisterQueryProcessorFactory(nullptr);
}

}  // namespace qdb
