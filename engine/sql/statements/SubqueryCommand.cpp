/*
 * Parses, builds and runs one subquery as often as the enclosing query asks for it. UnbuiltCommand
 * hands out the constructor's parse once and afterwards parses again from the kept token. Run
 * holds the built command in FRunning and executes it again where it can, while AskTree builds a
 * separate tree only to answer one question and then drops it.
 */
#include "engine/sql/statements/SubqueryCommand.h"

#include "engine/foundation/memory/QDBException.h"
#include "engine/sql/lexer/QDBLexer.h"
#include "engine/sql/operators/QDBAO.h"
#include "engine/sql/statements/QDBSQLUnion.h"

namespace qdb {
namespace {

// Puts the lexer back where it stood, command and token, when it ends.
class TLexerPosition {
public:
  explicit TLexerPosition(TQDBLexer& Lexer)
      : FLexer(Lexer), FCommandNo(Lexer.CurrentCommandNo()), FTokenNo(Lexer.GetCurrentTokenNo()) {}
  // Also runs when parsing throws, so a failed second parse does not move the lexer for its other
  // users.
  ~TLexerPosition() {
    FLexer.SetCurrentCommandNo(FCommandNo);
    FLexer.SetCurrentTokenNo(FTokenNo);
  }
  TLexerPosition(const TLexerPosition&) = delete;
  TLexerPosition& operator=(const TLexerPosition&) = delete;

private:
  TQDBLexer& FLexer;
  std::int32_t FCommandNo;
  std::int32_t FTokenNo;
};

}  // namespace

// The token position is read in the initializers because the parse in the body moves the lexer on.
TQDBSubqueryCommand::TQDBSubqueryCommand(TQDBLexer& Lexer, TQDBDataSet& Query)
    : LLex(Lexer), LQuery(Query), FCommandNo(Lexer.CurrentCommandNo()), FTokenNo(Lexer.GetCurrentTokenNo()) {
  FUnbuilt = TQDBSQLCommand::Create<TQDBSQLUnion>(LLex, LQuery);
}

TQDBSubqueryCommand::~TQDBSubqueryCommand() = default;

std::unique_ptr<TQDBSQLUnion> TQDBSubqueryCommand::UnbuiltCommand() {
  // The move leaves FUnbuilt null, which sends the next call to the parse below.
  if (FUnbuilt) return std::move(FUnbuilt);
  TLexerPosition position(LLex);
  LLex.SetCurrentCommandNo(FCommandNo);
  LLex.SetCurrentTokenNo(FTokenNo);
  return TQDBSQLCommand::Create<TQDBSQLUnion>(LLex, LQuery);
}

TQDBTable& TQDBSubqueryCommand::Run(TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor) {
  // Operator and cursor are compared by address: another row of the same cursor executes the tree
  // again, another cursor gets a newly built one.
  if (FRunning && FRunning->CanExecuteAgain() && FBuiltForAO == ParentQueryAO && FBuiltForCursor == ParentCursor) {
    try {
      FRunning->ExecuteTree(true, ParentQueryAO, ParentCursor);
    } catch (...) {
      // A tree that failed during execution is not kept, so the next Run builds a new one.
      FRunning.reset();
      throw;
    }
  } else {
    FRunning.reset();
    FRunning = UnbuiltCommand();
    FBuiltForAO = ParentQueryAO;
    FBuiltForCursor = ParentCursor;
    bool readOnly = true;
    FRunning->ExecSQL(LQuery, true, true, readOnly, ParentQueryAO, ParentCursor);
  }
  // The table is reached through FRunning, so the reference must not be used after Release or a
  // later Run has dropped that command.
  return *FRunning->RootAO()->ResultDataset();
}

void TQDBSubqueryCommand::Release() {
  // A tree that can execute again stays for the next evaluation.
  if (FRunning && !FRunning->CanExecuteAgain()) FRunning.reset();
}

template <class Answer>
Answer TQDBSubqueryCommand::AskTree(TQDBAO* ParentQueryAO, Answer (*Ask)(TQDBSQLUnion& Command, TQDBAO& Root)) {
  // This uses up the stored first parse if it is still there, in which case the first Run has to
  // parse again.
  std::unique_ptr<TQDBSQLUnion> command = UnbuiltCommand();
  // The tree goes before the command whose table references its tables use.
  std::unique_ptr<TQDBAO> root = command->BuildAOTree(LQuery, true, ParentQueryAO, nullptr, true);
  return Ask(*command, *root);
}

bool TQDBSubqueryCommand::AllConditionsApplied(TQDBAO* ParentQueryAO) {
  return AskTree<bool>(ParentQueryAO, [](TQDBSQLUnion& Command, TQDBAO&) { return Command.AllConditionsApplied(); });
}

// Built without an enclosing operator. Visible column 0 is translated into the root's own field
// number rather than taken as field 0.
TQDBAdvancedFieldType TQDBSubqueryCommand::FirstColumnType() {
  return AskTree<TQDBAdvancedFieldType>(
      nullptr, [](TQDBSQLUnion&, TQDBAO& Root) { return Root.GetFieldType(Root.GetFieldNoByVisibleNumber(0)); });
}

std::int32_t TQDBSubqueryCommand::FirstColumnSize() {
  return AskTree<std::int32_t>(
      nullptr, [](TQDBSQLUnion&, TQDBAO& Root) { return Root.GetFieldSize(Root.GetFieldNoByVisibleNumber(0)); });
}

}  // namespace qdb
