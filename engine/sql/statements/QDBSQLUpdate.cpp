/*
 * Parses UPDATE and carries it out in two steps: a SELECT made from the statement's own tokens
 * finds the rows, then a second table component changes them by bookmark. FFieldNames[j] belongs
 * to FFieldValues[j], or in the row form to column j of one subquery. ExecSQL passes both tables
 * to UpdateWithRetries, which collects the bookmarks and calls UpdateAsOne, and that runs
 * UpdateRows under an undo. Outside a transaction a record conflict repeats the whole attempt;
 * inside one there is a single attempt.
 */
#include "engine/sql/statements/QDBSQLUpdate.h"

#include "engine/components/errors/QDBEngineError.h"
#include "engine/components/table/QDBTable.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/values/QDBVariant.h"
#include "engine/sql/expressions/QDBExpression.h"
#include "engine/sql/statements/CopyVariantToField.h"
#include "engine/sql/statements/NodeFactoryScopes.h"
#include "engine/sql/statements/QDBSQLSelect.h"
#include "engine/sql/statements/QDBStatementUndo.h"
#include "engine/storage/tables/QDBCursor.h"
#include "platform/os/Clock.h"
#include "engine/sql/lexer/AsciiText.h"

namespace qdb {

namespace {

// The last failure is thrown before the pause, so 15 attempts have 14 pauses between them, at most
// 1.4 seconds of sleeping.
constexpr int kUpdateAttempts = 15;
constexpr std::uint32_t kUpdatePauseMs = 100;

// A record another session holds or changed: worth another attempt.
bool IsRecordConflict(const EQDBEngineError& Error) {
  return Error.ErrorCode() == -4 || Error.ErrorCode() == -12 || Error.ErrorCode() == -13;
}

// The token type is tested as well as the text, so a quoted "=" does not pass for the operator.
bool IsEquals(const TToken& Token) { return Token.TokenType == tktString && Token.Text == u"="; }

}  // namespace

TQDBSQLUpdate::TQDBSQLUpdate(TQDBLexer& Lexer, TQDBDataSet& Query) : TQDBSQLRowChange(Lexer, Query) {}

TQDBSQLUpdate::~TQDBSQLUpdate() = default;

void TQDBSQLUpdate::Parse() {
  if (!GetCurrentToken()) throw EQDBException(30216, "Blank SQL command");
  const TToken update = Token;
  ExpectNextToken({tktString, tktQuotedString, tktBracketedString, tktReservedWord, tktParameter}, 30217,
                  "Table name expected, but '%s' found at line %d, column %d");
  const std::int32_t tableStart = LLex.GetCurrentTokenNo();
  ParseTableName(FTable);
  IntoMemory = FTable.InMemory;
  const std::int32_t tableEnd = LLex.GetCurrentTokenNo();
  if (!GetCurrentToken() || !IsReservedWord(Token, rwSET)) RaiseExpected(30220, "SET");
  GetNextToken();
  {
    // A new value may be a subquery, and the row form is one.
    TSubqueryFactoryScope subqueries(LQuery);
    if (Token.TokenType == tktLeftParenthesis)
      ParseRowSubquerySet();
    else
      ParseSetList();
  }
  // Whatever follows the SET part must be the WHERE condition: nothing is passed over.
  if (GetCurrentToken() && !IsReservedWord(Token, rwWHERE))
    RaiseWithTokenText(20260, "End of SQL command expected, but '%s' found at line %d, column %d");

  BeginSelect(update, true);
  // Of UPDATE t SET a = 1 WHERE b = 2 the parts t and WHERE b = 2 are copied and the SET part is
  // left out. Without WHERE no condition is copied.
  CopyTokensToSelect(tableStart, tableEnd);
  if (GetCurrentToken()) CopyTokensToSelect(LLex.GetCurrentTokenNo(), -1);
  ParseSelect();
  // The row form's subquery is parsed anew for every run: its values are not noted.
  NoteParameterValues(FFieldValues);
}

// In SET t.a = 1 the name t is stored first and replaced by a once the dot follows the table's own
// name, in any case. After another prefix the dot stays current, and the caller raises its error
// for the expected sign.
void TQDBSQLUpdate::ParseColumnReference() {
  FFieldNames.push_back(TokenText());
  GetNextToken();
  if (Token.TokenType == tktDot && AsciiUpperCase(FFieldNames.back()) == AsciiUpperCase(FTable.TableName)) {
    GetNextToken();
    FFieldNames.back() = TokenText();
    GetNextToken();
  }
}

void TQDBSQLUpdate::ParseSetList() {
  for (;;) {
    ParseColumnReference();
    if (!GetCurrentToken() || !IsEquals(Token)) RaiseExpected(30221, "=");
    GetNextToken();
    auto value = std::make_unique<TQDBExpression>();
    value->ParseForValueExpression(&LQuery, &LLex);
    GetCurrentToken();
    FFieldValues.push_back(std::move(value));
    // The list ends at WHERE or at the end of the command; a comma must be followed by another
    // token.
    if (!GetCurrentToken() || IsReservedWord(Token, rwWHERE)) return;
    if (Token.TokenType != tktComma) RaiseExpected(30222, ",");
    if (!GetNextToken()) RaiseAtToken(30223, "Unexpected end of SQL command found at line %d, column %d");
  }
}

void TQDBSQLUpdate::ParseRowSubquerySet() {
  for (;;) {
    // Skips the opening parenthesis on the first pass and the comma on later ones.
    GetNextToken();
    ParseColumnReference();
    if (Token.TokenType != tktComma) break;
  }
  if (Token.TokenType != tktRightParenthesis) RaiseExpected(30494, ")");
  GetNextToken();
  if (!IsEquals(Token)) RaiseExpected(30495, "=");
  GetNextToken();
  FFieldValuesSubqueryExpr = std::make_unique<TQDBExpression>();
  FFieldValuesSubqueryExpr->ParseForRowSubqueryExpression(&LQuery, &LLex);
  GetCurrentToken();
}

void TQDBSQLUpdate::ExecSQL(TQDBDataSet& Query, bool IsRoot, bool, bool&, TQDBAO*, TQDBCursor*) {
  RowsAffected = 0;
  TQDBTable& result = RunSelect(Query, IsRoot);
  TQDBSQLTableObjects change = OpenChangeTable(result);
  // Declared last, so it is released before the change table goes, and it spans all the attempts
  // and pauses.
  TTableDataLock dataLock(*result.Handle());
  UpdateWithRetries(result, *change.Table);
}

void TQDBSQLUpdate::UpdateWithRetries(TQDBTable& Result, TQDBTable& Change) {
  TQDBCursor& cursor = *Result.Handle();
  const bool undoNeeded = TQDBStatementUndo::IsNeeded(Change);
  // Within a transaction no write lock, batch or retry is used here: an error goes to the caller
  // after UpdateAsOne has undone the statement.
  if (cursor.InTransaction()) {
    UpdateAsOne(CollectRows(Result), Change, undoNeeded);
    return;
  }
  TQDBCursor& changeCursor = *Change.Handle();
  for (int attempt = 1;; ++attempt) {
    // Stands outside the try, so a lock that was not obtained is not released by the handlers
    // below. This failure is not retried either.
    if (!TryLockForChange(cursor)) throw EQDBException(20223, "Table is locked");
    try {
      // Collected under the write lock: no other session changes the rows meanwhile.
      const std::vector<plat::TBookmark> rows = CollectRows(Result);
      changeCursor.BeginBatchUpdate();
      try {
        UpdateAsOne(rows, Change, undoNeeded);
        // Inside the inner try, so that a failure to end the batch also cancels it. Either way the
        // batch is closed before the table is unlocked.
        changeCursor.EndBatchUpdate();
      } catch (...) {
        changeCursor.CancelBatchUpdate();
        throw;
      }
      UnlockAfterChange(cursor);
      return;
    } catch (const EQDBEngineError& e) {
      // Unlocked before the pause, so other sessions are not held up by this lock meanwhile; the
      // next attempt locks again and collects the rows anew.
      UnlockAfterChange(cursor);
      // The cancelled batch or the undo left the table as it was before the attempt.
      if (!IsRecordConflict(e) || attempt == kUpdateAttempts) throw;
    } catch (...) {
      UnlockAfterChange(cursor);
      throw;
    }
    plat::Clock().Sleep(kUpdatePauseMs);
  }
}

void TQDBSQLUpdate::UpdateAsOne(const std::vector<plat::TBookmark>& Rows, TQDBTable& Change, bool UndoNeeded) {
  // A failure at the only row changes nothing: one row needs no undo.
  TQDBStatementUndo undo(Change, UndoNeeded && Rows.size() > 1);
  std::int32_t posted = 0;
  try {
    UpdateRows(Rows, Change, undo, posted);
  } catch (...) {
    undo.Undo();
    throw;
  }
  // Set only on success: after a failure RowsAffected keeps the 0 from ExecSQL, however many rows
  // had been posted.
  RowsAffected = posted;
}

void TQDBSQLUpdate::UpdateRows(const std::vector<plat::TBookmark>& Rows, TQDBTable& Change, TQDBStatementUndo& Undo,
                               std::int32_t& Posted) {
  TQDBCursor& cursor = *Change.Handle();
  if (FFieldValuesSubqueryExpr) FFieldValuesSubqueryExpr->AssignCursor(&cursor, nullptr, nullptr);
  for (const auto& value : FFieldValues) value->AssignCursor(&cursor, nullptr, nullptr);
  std::vector<plat::TField*> fields;
  for (const std::string& name : FFieldNames) fields.push_back(Change.FieldByName(name));
  for (const plat::TBookmark& row : Rows) {
    Change.GotoBookmark(row);
    Change.Edit();
    try {
      // Every new value is computed before any field is written, so with a = 1 and b = 2, SET a =
      // b, b = a gives a = 2 and b = 1.
      std::vector<TQDBVariant> values = ComputeValues(Change);
      std::optional<TQDBStatementUndo::TSavedValues> old;
      if (Undo.Active()) old.emplace(fields);
      for (std::size_t j = 0; j < values.size(); ++j) CopyVariantToField(&values[j], *fields[j]);
      Change.Post();
      // Noted only after Post has succeeded; a row that fails earlier is dropped by Cancel
      // instead.
      if (old) Undo.Updated(row, std::move(*old));
    } catch (...) {
      Change.Cancel();
      throw;
    }
    ++Posted;
  }
}

std::vector<TQDBVariant> TQDBSQLUpdate::ComputeValues(TQDBTable& Change) {
  // The record Edit read again, not whatever the cursor's own buffer last held.
  std::uint8_t* record = Change.GetStateRecordBuffer();
  std::vector<TQDBVariant> values(FFieldNames.size());
  const auto keep = [&](std::size_t j, const TQDBVariant* value) {
    if (value == nullptr) throw EQDBException(30359, "Value is Null");
    values[j].Assign(*value, true);
  };
  if (FFieldValuesSubqueryExpr) {
    FFieldValuesSubqueryExpr->AssignCursorBuffer(record, false);
    // Done for each row after its record is assigned, so the values read below belong to this row
    // and not to the one before.
    FFieldValuesSubqueryExpr->ResetSubqueryFieldValues();
    for (std::size_t j = 0; j < values.size(); ++j)
      keep(j, FFieldValuesSubqueryExpr->GetSubqueryFieldValue(static_cast<std::int32_t>(j)));
    return values;
  }
  for (std::size_t j = 0; j < values.size(); ++j) {
    FFieldValues[j]->AssignCursorBuffer(record, false);
    keep(j, FFieldValues[j]->GetValue(true));
  }
  return values;
}

}  // namespace qdb
