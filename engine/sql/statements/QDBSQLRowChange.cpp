/*
 * Shared ground of UPDATE and DELETE, which change rows of one table. Tokens of the statement are
 * copied behind a made 'select *' in a separate lexer, parsed there as an ordinary select and run
 * live to find the rows. BeginSelect, CopyTokensToSelect and ParseSelect build on each other in
 * that order, and RunSelect needs all three. CollectRows remembers the rows found, OpenChangeTable
 * gives a second component on the same table, and TryLockForChange and UnlockAfterChange bracket a
 * change.
 */
#include "engine/sql/statements/QDBSQLRowChange.h"

#include "engine/components/datasets/QDBDataSet.h"
#include "engine/components/table/QDBTable.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/sql/expressions/QDBExpression.h"
#include "engine/sql/operators/QDBAO.h"
#include "engine/sql/statements/QDBSQLSelect.h"
#include "engine/sql/statements/QDBTableReference.h"
#include "engine/storage/tables/QDBCursor.h"
#include "platform/os/Clock.h"
#include "platform/text/CodePage.h"

namespace qdb {

namespace {

// 1125 tries have 1124 pauses of 80 ms between them, so a locked table is given up after about 90
// seconds.
constexpr int kChangeLockAttempts = 1125;
constexpr std::uint32_t kChangeLockPauseMs = 80;
constexpr std::string_view kOnePlainTable =
    "UPDATE and DELETE change one plain table: joins, table lists, subqueries, grouping and aggregates are not "
    "allowed. Found at line %d, column %d";

// Made tokens take the position of a real one, so an error in the made select points into the
// user's text.
TToken MadeToken(const TToken& At, TTokenType Type, TReservedWord Word, std::u16string Text) {
  TToken token;
  token.TokenType = Type;
  token.ReservedWord = Word;
  token.Text = std::move(Text);
  token.LineNum = At.LineNum;
  token.ColumnNum = At.ColumnNum;
  return token;
}

}  // namespace

TQDBSQLRowChange::TQDBSQLRowChange(TQDBLexer& Lexer, TQDBDataSet& Query) : TQDBSQLCommand(Lexer, Query) {}

TQDBSQLRowChange::~TQDBSQLRowChange() = default;

void TQDBSQLRowChange::BeginSelect(const TToken& At, bool WithFrom) {
  FSelectLexer.AddCommand();
  FSelectLexer.AddToken(MadeToken(At, tktReservedWord, rwSELECT, u"select"));
  FSelectLexer.AddToken(MadeToken(At, tktString, rwNone, u"*"));
  if (WithFrom) FSelectLexer.AddToken(MadeToken(At, tktReservedWord, rwFROM, u"from"));
}

void TQDBSQLRowChange::CopyTokensToSelect(std::int32_t First, std::int32_t Last) {
  const std::vector<TToken>& tokens = LLex.Commands().at(static_cast<std::size_t>(LLex.CurrentCommandNo())).Tokens;
  // Last is exclusive, and a negative one means the end of the command: 3 and 7 copy tokens 3 to
  // 6.
  const std::int32_t end = Last < 0 ? static_cast<std::int32_t>(tokens.size()) : Last;
  for (std::int32_t i = First; i < end; ++i) {
    const TToken& token = tokens.at(static_cast<std::size_t>(i));
    FSelectLexer.AddToken(token);
    if (token.ParamValue != nullptr) {
      const TSQLCommand& select = FSelectLexer.Commands().back();
      // Links the value of the copy just added to that of the original token. NoteParameterValues
      // uses this to redirect the select's parameters to the statement's own tokens, which are the
      // ones given new values.
      FCopiedValues[select.Tokens.back().ParamValue] = token.ParamValue;
    }
  }
}

void TQDBSQLRowChange::NoteParameterValues(const std::vector<std::unique_ptr<TQDBExpression>>& Values) {
  InternalSelecter->NoteParameterValues(FParameterValues);
  FParameterValues.Redirect(FCopiedValues);
  for (const auto& value : Values) FParameterValues.Collect(value->Root());
  FParametersAreValues = FParameterValues.CoversAll(CountParameterTokens());
}

// The processor asks this after the run, when the select has built its tree. A table in a named
// database, or a root that is not a table, rules a second run out.
bool TQDBSQLRowChange::CanRunAgain() const {
  return FParametersAreValues && InternalSelecter->FromTables.front()->DatabaseName.empty() &&
         InternalSelecter->RootAO() != nullptr && InternalSelecter->RootAO()->IsAOTable();
}

bool TQDBSQLRowChange::TakeUpAgain() { return InternalSelecter->TakeUpKeptTree(); }

// Must not throw: the processor calls this from ReleaseResult while another error may be on its
// way out.
bool TQDBSQLRowChange::LetGoBetweenRuns() noexcept { return InternalSelecter->LetGoOfKeptTree(); }

void TQDBSQLRowChange::ParseSelect() {
  TToken first;
  FSelectLexer.SetCurrentTokenNo(0, first);
  InternalSelecter = TQDBSQLCommand::Create<TQDBSQLSelect>(FSelectLexer, LQuery);
  TToken left;
  if (FSelectLexer.GetCurrentToken(left))
    throw EQDBException(20260, "End of SQL command expected, but '%s' found at line %d, column %d",
                        {plat::WideToAnsi(left.Text), left.LineNum, left.ColumnNum});
  const TQDBSQLSelect& select = *InternalSelecter;
  const bool plain = select.FromTables.size() == 1 && select.FromTables.front()->TableType == attTable &&
                     select.GroupByFields.ItemCount() == 0 && select.HavingCondition == nullptr &&
                     (select.SearchCondition == nullptr || !select.SearchCondition->IsAggregated());
  if (!plain) throw EQDBException(20261, kOnePlainTable, {first.LineNum, first.ColumnNum});
}

TQDBTable& TQDBSQLRowChange::RunSelect(TQDBDataSet& Query, bool IsRoot) {
  // The internal query yields no cursor of the statement: the processor's read-only
  // flag is not its to set.
  bool readOnly = false;
  InternalSelecter->ExecSQL(Query, IsRoot, true, readOnly, nullptr, nullptr);
  TQDBAO* root = InternalSelecter->RootAO();
  TQDBTable* result = root != nullptr ? root->ResultDataset() : nullptr;
  // ParseSelect could judge only the text; whether the live run yields the table itself shows
  // here.
  if (root == nullptr || !root->IsAOTable() || result == nullptr) {
    TToken first;
    FSelectLexer.SetCurrentTokenNo(0, first);
    throw EQDBException(20261, kOnePlainTable, {first.LineNum, first.ColumnNum});
  }
  return *result;
}

TQDBSQLTableObjects TQDBSQLRowChange::OpenChangeTable(TQDBTable& Result) const {
  TQDBSQLTableObjects objects;
  objects.Table = std::make_unique<TQDBTable>();
  TQDBTable& table = *objects.Table;
  table.SetDatabaseName(Result.DatabaseName());
  table.SetSessionName(Result.SessionName());
  table.SetTableName(Result.TableName());
  table.SetInMemory(Result.InMemory());
  table.Open();
  return objects;
}

// Taking all bookmarks in one walk lets changes come afterwards, when they cannot disturb it.
// Result is left behind its last row.
std::vector<plat::TBookmark> TQDBSQLRowChange::CollectRows(TQDBTable& Result) {
  std::vector<plat::TBookmark> rows;
  for (Result.First(); !Result.Eof(); Result.Next()) rows.push_back(Result.GetBookmark());
  return rows;
}

// The caller must hold the table data lock: it is given up only for the pause and is held again on
// both returns. After false ltRW is not held, so UnlockAfterChange must not be called.
bool TQDBSQLRowChange::TryLockForChange(TQDBCursor& Cursor) {
  FXIRWTaken = false;
  for (int attempt = 1;; ++attempt) {
    if (Cursor.LockTable(ltRW, 1, 0, true)) break;
    if (attempt == kChangeLockAttempts) return false;
    // Another session may need the table's data to finish what holds the lock.
    Cursor.UnlockTableData();
    plat::Clock().Sleep(kChangeLockPauseMs);
    Cursor.LockTableData();
  }
  // Tried once; a refusal is only noted in FXIRWTaken, so UnlockAfterChange gives back just what
  // was taken.
  FXIRWTaken = Cursor.LockTable(ltXIRW, 1, 0, false);
  return true;
}

void TQDBSQLRowChange::UnlockAfterChange(TQDBCursor& Cursor) {
  if (FXIRWTaken) Cursor.UnlockTable(ltXIRW, false);
  FXIRWTaken = false;
  Cursor.UnlockTable(ltRW, false);
}

TQDBSQLRowChange::TTableDataLock::TTableDataLock(TQDBCursor& Cursor) : FCursor(Cursor) { FCursor.LockTableData(); }

// Gives the table data lock back when the scope ends, also by an exception.
TQDBSQLRowChange::TTableDataLock::~TTableDataLock() { FCursor.UnlockTableData(); }

}  // namespace qdb
