/*
 * Runs a statement through a tree of operators and turns its ORDER BY into the index of the
 * result. A run builds the tree or takes over the kept one, opens and locks its tables, executes
 * it, releases the locks and then completes the INTO target. FRootAO owns the tree and stays after
 * a successful run, since the result cursor is reached through it; a failed ExecSQL frees it.
 * Between runs FTableSuspended tells whether the kept table was let go, and FReuseTree, set by
 * TakeUpKeptTree, lets just the next ExecSQL use the tree again.
 */
#include "engine/sql/statements/QDBSQLCursorCommand.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "engine/components/datasets/QDBDataSet.h"
#include "engine/components/table/QDBTable.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/sql/algebra/SharedLockAttempts.h"
#include "engine/sql/lexer/QDBLexer.h"
#include "engine/sql/operators/QDBAO.h"
#include "engine/sql/statements/KeptStatementTable.h"
#include "engine/sql/statements/SelectIntoTarget.h"
#include "engine/storage/tables/QDBCursor.h"
#include "platform/rtl/Exception.h"

namespace qdb {

namespace {

bool IsDigits(const std::string& Text) {
  // Empty text must not count as a number, as the caller passes accepted text to std::stoll, which
  // throws when there are no digits. A sign is no digit either, so -1 is looked up as a name.
  if (Text.empty()) return false;
  for (char c : Text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The column of visible column Number (from 1). A table that shows every field has no
// select list: its columns are its fields. The column is taken by its position, not
// looked up by its name: two visible columns may share a name (a.Name, b.Name).
std::int32_t ColumnNoByNumber(TQDBAO& AO, long long Number) {
  if (AO.HasSetResultFields() || Number < 1 || Number > AO.FieldCount()) {
    // The number is capped before it is narrowed to 32 bits, so a huge one cannot wrap round to a
    // valid position: 5000000000 gives 2147483646, and 0 gives -1.
    const std::int32_t visibleNo = static_cast<std::int32_t>(std::min<long long>(Number, INT32_MAX) - 1);
    AO.GetFieldNameByVisibleNumber(visibleNo);  // raises for a position outside the visible columns
    return AO.GetFieldNoByVisibleNumber(visibleNo);
  }
  return static_cast<std::int32_t>(Number - 1);
}

// The column an ORDER BY item names: its number, else the first column of its name,
// made visible except on a grouping operator.
std::int32_t OrderByColumnNo(TQDBAO& AO, const TQDBOrderByItem& Item) {
  if (Item.TableName.empty() && IsDigits(Item.ColumnName)) return ColumnNoByNumber(AO, std::stoll(Item.ColumnName));
  TQDBIntegerArray matches(0, 16, 1024);
  AO.FieldExists(Item.ColumnName, Item.TableName, !AO.IsGroupingOperator(), &matches, false, false);
  if (matches.ItemCount() == 0)
    throw EQDBException(30195, "Column '%s' from ORDER BY clause not found", {Item.ColumnName});
  return matches[0];
}

}  // namespace

// Defined here, where TQDBAO is a complete type, because the unique_ptr member must be able to
// delete it.
TQDBSQLCursorCommand::~TQDBSQLCursorCommand() = default;

void TQDBSQLCursorCommand::FreeRootAO() { FRootAO.reset(); }

TQDBCursor* TQDBSQLCursorCommand::GetResultCursor() {
  TQDBTable* result = FRootAO ? FRootAO->ResultDataset() : nullptr;
  return result ? result->Handle() : nullptr;
}

TQDBDataSet* TQDBSQLCursorCommand::GetResultDataset() { return FRootAO ? FRootAO->ResultDataset() : nullptr; }

void TQDBSQLCursorCommand::ExecSQL(TQDBDataSet& Query, bool IsRoot, bool RequestLive, bool& ReadOnly,
                                   TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor) {
  RowsAffected = 0;
  // The flag is cleared as it is read, so one take-up serves one run; a later run without it
  // builds a new tree.
  const bool reuse = std::exchange(FReuseTree, false) && FRootAO;
  if (!reuse) FRootAO.reset();
  // Declared before the work: on a failure the tree closes its tables first, then the
  // target drops its side table.
  std::unique_ptr<TSelectIntoTarget> target;
  try {
    if (!reuse) {
      FRootAO = BuildAOTree(Query, RequestLive, ParentQueryAO, ParentCursor, false);
      if (IsRoot && CanKeepTableCopy()) FRootAO->KeepForRerun();
    }
    TQDBAO& root = *FRootAO;
    if (!IntoTable.empty()) {
      target = std::make_unique<TSelectIntoTarget>(Query, IntoTable, IntoDatabase, IntoMemory);
      if (!root.IsAOTable()) target->HandToRoot(root, IntoImmediate);
    }
    ExecuteTree(IsRoot, ParentQueryAO, ParentCursor);
    LetGoOfCopiedTable();
    if (IsRoot) {
      // Without RequestLive the result is read-only. With it, a table root can be edited, and
      // another kind of root only when INTO is given: a root that is no table operator gives true
      // without INTO and false with it.
      ReadOnly = !RequestLive || (!root.IsAOTable() && IntoTable.empty());
      if (TQDBCursor* cursor = GetResultCursor()) cursor->FReadOnly = ReadOnly;
    }
    if (target) target->Complete(root);
  } catch (...) {
    FRootAO.reset();
    throw;
  }
}

TQDBTable* TQDBSQLCursorCommand::KeptTable() const {
  if (!FRootAO) return nullptr;
  TQDBAO* table = FRootAO->KeepsChildren() ? FRootAO->LeftAO() : FRootAO.get();
  return table != nullptr && table->IsAOTable() ? table->ResultDataset() : nullptr;
}

void TQDBSQLCursorCommand::LetGoOfCopiedTable() noexcept {
  if (!FRootAO->KeepsChildren()) return;
  TQDBTable* table = KeptTable();
  FTableSuspended = table != nullptr && TKeptStatementTable::SuspendTable(*table);
  if (!FTableSuspended) FRootAO->StopKeepingChildren();
}

bool TQDBSQLCursorCommand::TakeUpKeptTree() {
  TQDBTable* table = KeptTable();
  if (table == nullptr) return false;
  if (FTableSuspended) {
    FTableSuspended = false;
    try {
      if (!TKeptStatementTable::ResumeTable(*table)) return false;
    } catch (const plat::Exception& e) {
      // Told as the table operator of a first run tells a failed open.
      throw EQDBException(10303, "Error on opening table \"%s\" (InMemory = %d) in SQL query: %s",
                          {table->TableName(), table->InMemory() ? 1 : 0, e.Message()});
    }
  }
  FReuseTree = true;
  return true;
}

bool TQDBSQLCursorCommand::LetGoOfKeptTree() noexcept {
  TQDBTable* table = KeptTable();
  // A copied table may already have been let go at the end of its run by LetGoOfCopiedTable; the
  // flag prevents a second suspend and still gives true.
  if (!FTableSuspended && table != nullptr) FTableSuspended = TKeptStatementTable::SuspendTable(*table);
  return FTableSuspended;
}

void TQDBSQLCursorCommand::ExecuteTree(bool IsRoot, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor) {
  if (!LockTables()) throw EQDBException(20225, "Table is locked");
  try {
    FRootAO->Execute(IsRoot, ParentQueryAO, ParentCursor);
  } catch (...) {
    // The execution's error is the one reported, whatever the release gives.
    FRootAO->UnlockTables();
    throw;
  }
  // Stands outside the try block, so that a failed release raises 20227 without a second attempt
  // at unlocking in the handler.
  UnlockTables();
}

// Locks are tried only after OpenTables has succeeded; a false from either step becomes error
// 20225 in ExecuteTree.
bool TQDBSQLCursorCommand::LockTables() { return FRootAO->OpenTables() && TakeSharedLocks(*FRootAO); }

void TQDBSQLCursorCommand::UnlockTables() {
  if (!FRootAO->UnlockTables()) throw EQDBException(20227, "Cannot unlock table");
}

void TQDBSQLCursorCommand::ParseOrderBy() {
  if (!GetCurrentToken() || !IsReservedWord(Token, rwORDER)) return;
  GetNextToken();
  if (!IsReservedWord(Token, rwBY)) RaiseExpected(30188, "BY");
  GetNextToken();
  for (;;) {
    ParseOrderByItem();
    if (!GetCurrentToken() || Token.TokenType != tktComma) return;
    GetNextToken();
    if (!TTokenTypes{tktString, tktQuotedString, tktBracketedString, tktInt, tktReservedWord}.Contains(
            Token.TokenType))
      RaiseWithTokenText(30189, "Unexpected token '%s' found at line %d, column %d");
  }
}

void TQDBSQLCursorCommand::ParseOrderByItem() {
  if (!TTokenTypes{tktString, tktQuotedString, tktBracketedString, tktInt, tktReservedWord, tktParameter}.Contains(
          Token.TokenType))
    RaiseWithTokenText(30187, "Field name expected, but '%s' found at line %d, column %d");
  TQDBOrderByItem& item = OrderBy.emplace_back();
  item.ColumnName = NameText();
  // The first part is known to be a qualifier only when a dot follows: t.Price DESC first stores t
  // as ColumnName, then moves it to TableName and stores Price.
  if (GetNextToken() && Token.TokenType == tktDot) {
    item.TableName = item.ColumnName;
    GetNextToken();
    if (!TTokenTypes{tktString, tktQuotedString, tktBracketedString, tktReservedWord, tktParameter}.Contains(
            Token.TokenType))
      RaiseWithTokenText(30186, "Unexpected token '%s' found at line %d, column %d");
    item.ColumnName = NameText();
    GetNextToken();
  }
  if (IsReservedWord(Token, rwASC)) {
    GetNextToken();
  } else if (IsReservedWord(Token, rwDESC)) {
    item.Descending = true;
    GetNextToken();
  }
}

void TQDBSQLCursorCommand::ApplyOrderBy(TQDBAO& AO) {
  if (OrderBy.empty()) return;
  std::string fields;
  std::string descending;
  // Item order is kept, as it sets the priority of the sort. With visible columns Id, Price, Name
  // and the same result names, ORDER BY 2 DESC, Name gives fields "Price;Name" and descending
  // "Price".
  for (const TQDBOrderByItem& item : OrderBy) {
    const std::string resultName = AO.GetFieldName(OrderByColumnNo(AO, item), true);
    fields += (fields.empty() ? "" : ";") + resultName;
    if (item.Descending) descending += (descending.empty() ? "" : ";") + resultName;
  }
  AO.SetIndex(fields, descending, "");
}

}  // namespace qdb
