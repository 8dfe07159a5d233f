// Operations on the stored table: create (or replace), delete, empty, rename, rename
// a column, indexes, distinct views, repair and autoincrement values.
#include <functional>

#include "engine/components/cursor/QDBLocalCursor.h"
#include "engine/components/definitions/QDBDefinitionConversion.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/components/table/QDBTable.h"
#include "engine/components/table/QDBTableDBFlagScope.h"
#include "engine/components/table/QDBTableDefinitionRules.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/catalog/QDBIndexDef.h"

namespace qdb {

namespace {

// Passed to LockTable together with the delay below: 50 tries at 100 ms come to about 5 seconds
// before AddIndex gives up.
constexpr std::int32_t kExclusiveLockTries = 50;
constexpr std::int32_t kLockDelayMs = 100;

}  // namespace

// --- Creating ----------------------------------------------------------------

void TQDBTable::CreateTable() {
  // A free name is created directly. For a taken one, the new table is built under a side name and
  // then swapped in, so definitions that the storage engine refuses leave the existing table
  // untouched.
  CheckInactive();
  CheckTableName();
  TDBFlagScope flag(*this, 3);
  // Converts and validates in memory, so a faulty definition raises before anything is stored.
  PrepareDefinitionsForCreate();
  CheckNotInTransaction(20182, "CreateTable");
  TQDBLocalSession& connection = *Database()->Handle();
  if (!connection.TableExists(FTableName)) return CreateStoredTable(FTableName);
  // The old table goes only once the storage engine has taken the new definitions;
  // in a database file in the same commit as the new one takes its name.
  const std::string newName = TQDBLocalCursor::SideTableName("NEW_", FTableName);
  CreateStoredTable(newName);
  // Both cursors belong to this block and are destroyed before the handler runs, so
  // DropUnusedReplacement does not meet one still open on the side table.
  try {
    std::unique_ptr<TQDBLocalCursor> table = CreateOperationCursor(FTableName);
    std::unique_ptr<TQDBLocalCursor> replacement = CreateOperationCursor(newName);
    TQDBLocalCursor::ReplaceTable(*connection.DatabaseData(), *table, *replacement);
  } catch (...) {
    DropUnusedReplacement(newName);
    throw;
  }
}

// Moves this table's stored data to TargetName, replacing a table found there. FTableName follows
// only after the replacement has succeeded, so on failure the object still refers to its own
// table.
void TQDBTable::TakePlaceOf(const std::string& TargetName) {
  CheckInactive();
  CheckTableName();
  TDBFlagScope flag(*this, 3);
  TQDBLocalSession& connection = *Database()->Handle();
  // RenameTable opens its own scope for flag 3, finds the flag already set and leaves its release
  // to the scope above.
  if (!connection.TableExists(TargetName)) return RenameTable(TargetName);
  std::unique_ptr<TQDBLocalCursor> target = CreateOperationCursor(TargetName);
  std::unique_ptr<TQDBLocalCursor> replacement = CreateOperationCursor(FTableName);
  TQDBLocalCursor::ReplaceTable(*connection.DatabaseData(), *target, *replacement);
  FTableName = TargetName;
}

void TQDBTable::DropUnusedReplacement(const std::string& NewName) {
  // A failed replacement whose commit still reached the catalogue has nothing left to
  // drop; its error stands, for the file may not hold all of that commit.
  try {
    TQDBLocalSession& connection = *Database()->Handle();
    // The side table is dropped only if both names exist. If FTableName is gone, the side table is
    // the only one of the two left and is kept.
    if (connection.TableExists(NewName) && connection.TableExists(FTableName))
      CreateOperationCursor(NewName)->DeleteTable();
  } catch (...) {
    // The first error is the one to report; the new table stays under its side name.
  }
}

// Makes the plain, advanced and catalogue definitions agree. For fields and indexes separately,
// the advanced list is the source if it has entries; otherwise it is filled from the plain one.
// CreateStoredTable relies on the catalogue lists left here.
void TQDBTable::PrepareDefinitionsForCreate() {
  AddFieldDefsOfFieldObjects();
  if (AdvFieldDefs().Count() == 0) {
    NormalizeFieldDefs(FieldDefs());
    FieldDefsToAdvFieldDefs(FieldDefs(), AdvFieldDefs());
    ValidateAdvFieldDefs(AdvFieldDefs(), FTableName);
  } else {
    NormalizeAdvFieldDefs(AdvFieldDefs());
    ValidateAdvFieldDefs(AdvFieldDefs(), FTableName);
    AdvFieldDefsToFieldDefs(AdvFieldDefs(), FieldDefs());
  }
  if (AdvIndexDefs().Count() == 0)
    IndexDefsToAdvIndexDefs(IndexDefs(), AdvIndexDefs());
  else
    AdvIndexDefsToIndexDefs(AdvIndexDefs(), IndexDefs());
  // Needs both field lists complete, and must come before the conversion below, which carries the
  // corrected widths into the catalogue.
  NormalizeIndexColumnSizes(AdvIndexDefs(), AdvFieldDefs(), FieldDefs());
  AdvIndexDefsToCatalog(AdvIndexDefs(), QDBIndexDefs(), FieldDefs());
  // Takes the catalogue index definitions as an argument, so it has to follow the line that fills
  // them.
  AdvFieldDefsToCatalog(AdvFieldDefs(), QDBFieldDefs(), QDBIndexDefs(), QDBConstraintDefs(), FTemporary);
}

void TQDBTable::CreateStoredTable(const std::string& Name) {
  CreateOperationCursor(Name)->CreateTable(QDBFieldDefs(), QDBIndexDefs(), QDBConstraintDefs());
}

// --- Whole-table operations --------------------------------------------------

void TQDBTable::DeleteTable() {
  // An open table is closed here, where the other whole-table operations refuse it through
  // CheckInactive.
  if (Active()) Close();
  CheckTableName();
  TDBFlagScope flag(*this, 3);
  std::unique_ptr<TQDBLocalCursor> cursor = CreateOperationCursor(FTableName);
  CheckNotInTransaction(20183, "DeleteTable");
  cursor->DeleteTable();
}

void TQDBTable::EmptyTable() {
  CheckInactive();
  TDBFlagScope flag(*this, 3);
  CreateOperationCursor(FTableName)->EmptyTable();
}

void TQDBTable::RenameTable(const std::string& NewTableName) {
  CheckInactive();
  CheckTableName();
  CheckNewTableName(NewTableName);
  TDBFlagScope flag(*this, 3);
  std::unique_ptr<TQDBLocalCursor> cursor = CreateOperationCursor(FTableName);
  CheckNotInTransaction(20181, "RenameTable");
  cursor->RenameTable(NewTableName);
  // Changed only after the stored table has its new name; a failed rename leaves the object on the
  // old one.
  FTableName = NewTableName;
}

void TQDBTable::RenameField(const std::string& FieldName, const std::string& NewFieldName) {
  CheckInactive();
  const bool exclusive = FExclusive;
  // The setting must be in place before Open. The caller's own value is put back on both paths,
  // and only after the table is closed again.
  FExclusive = true;
  try {
    Open();
    // The inner block closes the table only if Open succeeded; a failing Open goes straight to the
    // outer handler.
    try {
      CheckNotInTransaction(20179, "RenameField");
      Cursor(10151).RenameField(FieldName, NewFieldName);
    } catch (...) {
      Close();
      throw;
    }
    Close();
  } catch (...) {
    FExclusive = exclusive;
    throw;
  }
  FExclusive = exclusive;
}

TQDBTable::TRepairResult TQDBTable::RepairTable() {
  TDBFlagScope flag(*this, 11);
  // Creating the cursor under this flag is the whole operation: its counters are read right
  // afterwards, before it is destroyed. The flag is cleared on both paths, so later cursors are
  // not created as repairing ones.
  FIsRepairing = true;
  TRepairResult result;
  try {
    const std::unique_ptr<TQDBLocalCursor> cursor = CreateLocalCursor();
    result = {cursor->FRepairedDamage, cursor->FRecordsLostByRepair, cursor->FRecordsUncertainByRepair};
  } catch (...) {
    FIsRepairing = false;
    throw;
  }
  FIsRepairing = false;
  return result;
}

// --- Indexes -----------------------------------------------------------------

TQDBCursor& TQDBTable::IndexCursor(std::unique_ptr<TQDBLocalCursor>& Temporary) {
  // An open table works through its own cursor, after pending edits are settled. A closed one gets
  // a cursor owned by the caller's pointer, which must therefore live as long as the returned
  // reference.
  if (Handle() != nullptr) {
    CheckBrowseMode();
    CursorPosChanged();
    return *Handle();
  }
  Temporary = CreateLocalCursor();
  return *Temporary;
}

void TQDBTable::AddIndex(const std::string& Name, const std::string& Fields, plat::TIndexOptions Options,
                         const std::string& DescFields, const std::string& CaseInsFields) {
  // The field definitions are needed below to turn the field names into index columns, also when
  // the table is closed.
  FieldDefs().Update();
  TDBFlagScope flag(*this, 5);
  // Declared after the flag scope and so destroyed before it: the temporary cursor is gone when
  // the database is given back.
  std::unique_ptr<TQDBLocalCursor> temporary;
  TQDBCursor& cursor = IndexCursor(temporary);
  if (Name.empty()) throw EQDBException(20046, "Invalid index name '%s'", {""});
  if (Fields.empty()) throw EQDBException(20047, "Cannot find index field '%s'", {""});
  CheckNotInTransaction(20175, "AddIndex");
  TQDBIndexDef indexDef;
  FillCatalogIndexDef(indexDef, Name, Fields, Options, false, DescFields, CaseInsFields, "", FieldDefs());
  cursor.InternalInitFieldDefs();
  if (!cursor.LockTable(ltX, kExclusiveLockTries, kLockDelayMs, true))
    throw EQDBException(20228, "Cannot access table '%s' in exclusive mode. Table is open by another user",
                        {FTableName});
  try {
    cursor.AddIndex(indexDef);
  } catch (...) {
    try {
      cursor.UnlockTable(ltX, false);
    } catch (...) {
    }
    // The index list is marked out of date even after a failure, so the next use reads it from the
    // table again.
    IndexDefs().SetUpdated(false);
    throw;
  }
  // Comes before the unlock, so the list is out of date even if unlocking raises.
  IndexDefs().SetUpdated(false);
  cursor.UnlockTable(ltX, false);
}

void TQDBTable::DeleteIndex(const std::string& Name) {
  DropIndexes(20177, "DeleteIndex", [&Name](TQDBCursor& Cursor) { Cursor.DeleteIndex(Name); });
}

void TQDBTable::DeleteAllIndexes() {
  DropIndexes(20178, "DeleteAllIndexes", [](TQDBCursor& Cursor) { Cursor.DeleteAllIndexes(); });
}

// Shared frame of DeleteIndex and DeleteAllIndexes; Code and Operation identify the caller if a
// transaction is open. Drop runs before this returns, so a lambda may hold references to its
// caller's arguments.
void TQDBTable::DropIndexes(std::int32_t Code, const char* Operation, const std::function<void(TQDBCursor&)>& Drop) {
  TDBFlagScope flag(*this, 5);
  std::unique_ptr<TQDBLocalCursor> temporary;
  TQDBCursor& cursor = IndexCursor(temporary);
  CheckNotInTransaction(Code, Operation);
  cursor.InternalInitFieldDefs();
  // Set before Drop, so the list is read again even if dropping fails halfway.
  IndexDefs().SetUpdated(false);
  Drop(cursor);
}

std::string TQDBTable::FindOrCreateIndex(const plat::TStrings& FieldNamesList, const plat::TStrings& AscDescList,
                                         const plat::TStrings& CaseSensitivityList, bool& IsCreated) {
  return Cursor(10311).FindOrCreateIndex(FieldNamesList, AscDescList, CaseSensitivityList, IsCreated);
}

bool TQDBTable::IndexExists(const plat::TStrings& FieldNamesList, const plat::TStrings& AscDescList,
                            const plat::TStrings& CaseSensitivityList) {
  return Cursor(10514).IndexExists(FieldNamesList, AscDescList, CaseSensitivityList);
}

void TQDBTable::ApplyDistinct(const plat::TStrings& FieldNamesList, const plat::TStrings& AscDescList,
                              const plat::TStrings& CaseSensitivityList) {
  TQDBCursor& cursor = Cursor(10319);
  cursor.ApplyDistinct(FieldNamesList, AscDescList, CaseSensitivityList);
  // The table takes over the index that the cursor settled on, so its own index name matches the
  // distinct view.
  SetIndexName(cursor.FIndexName);
}

// Takes over the distinct view of another open dataset: its index and the number of distinct
// columns belong together and are copied together. A missing cursor on either side raises with
// code 10319.
void TQDBTable::ApplyDistinct(TQDBDataSet& DataSet) {
  TQDBCursor& cursor = Cursor(10319);
  TQDBCursor* other = DataSet.Handle();
  if (other == nullptr) throw EQDBException(10319, "Nil pointer occured");
  SetIndexName(other->FIndexName);
  cursor.FDistinctFieldCount = other->FDistinctFieldCount;
  cursor.DisableRecordBitmap();
}

// A closed table answers false instead of raising.
bool TQDBTable::IsRecordLocked() { return Handle() != nullptr && Handle()->IsRecordLocked(); }

std::int64_t TQDBTable::LastAutoincValue(int FieldIndex) {
  TQDBCursor& cursor = Cursor(10313);
  // FieldIndex is a position in Fields, while the cursor counts columns from 0 and FieldNo from 1:
  // a field with FieldNo 3 is asked for as column 2.
  return cursor.LastAutoincValue(Fields()[FieldIndex]->FieldNo() - 1);
}

std::int64_t TQDBTable::LastAutoincValue(const std::string& FieldName) {
  // Called for its check alone: a closed table raises with code 10313 before the field name is
  // looked up.
  Cursor(10313);
  return LastAutoincValue(Fields().IndexOf(FieldByName(FieldName)));
}

}  // namespace qdb
