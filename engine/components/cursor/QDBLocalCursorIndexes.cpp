// The local cursor's indexes, key search, autoincrement values and constraint check.
#include <memory>

#include "engine/components/cursor/QDBLocalCursor.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/tables/QDBTableData.h"

namespace qdb {

// Passes index, key search, autoincrement and constraint work to the open table, while the cursor
// keeps its own copies of the index and constraint definitions. Adding or deleting indexes runs
// under the database lock and ends by refreshing both copies. This refresh uses FTableData
// unchecked, so its callers go through OpenTableData first. Field names for an index search are
// mapped to physical names before the table sees them.
void TQDBLocalCursor::RefreshIndexAndConstraintDefs() {
  FIndexDefs.Assign(FTableData->IndexManager()->IndexDefs());
  FConstraintDefs.Assign(FTableData->ConstraintManager()->ConstraintDefs());
}

TQDBIndexDefs& TQDBLocalCursor::GetIndexDefs() {
  // Without a table the last copied definitions are returned. With one, every call reassigns the
  // list, so a definition pointer should not be held across calls.
  if (FTableData != nullptr) FIndexDefs.Assign(FTableData->IndexManager()->IndexDefs());
  return FIndexDefs;
}

void TQDBLocalCursor::AddIndex(TQDBIndexDef& IndexDef) {
  TQDBTableData& table = OpenTableData(10113);
  TQDBDatabaseLock lock(table.DatabaseData());
  // The lookup reads the table's current definitions, and the lock already held covers both it and
  // the creation.
  if (GetIndexDefs().GetIndexDefByName(IndexDef.Name()) != nullptr)
    throw EQDBException(20022, "Cannot create index '%s'. Index already exists", {IndexDef.Name()});
  table.AddIndex(IndexDef, *this);
  RefreshIndexAndConstraintDefs();
}

void TQDBLocalCursor::DeleteIndex(const std::string& Name) {
  TQDBTableData& table = OpenTableData(10113);
  TQDBDatabaseLock lock(table.DatabaseData());
  const TQDBIndexDef* index = GetIndexDefs().GetIndexDefByName(Name);
  if (index == nullptr) throw EQDBException(20021, "Cannot delete index '%s'. Index not found", {Name});
  // The definition belongs to FIndexDefs, so its ID is taken before the refresh below reassigns
  // that list.
  table.DeleteIndex(index->ObjectID(), this);
  RefreshIndexAndConstraintDefs();
}

void TQDBLocalCursor::DeleteAllIndexes() {
  TQDBTableData& table = OpenTableData(10113);
  TQDBDatabaseLock lock(table.DatabaseData());
  table.DeleteAllIndexes(this);
  RefreshIndexAndConstraintDefs();
}

std::string TQDBLocalCursor::MapProjectedName(const std::string& Name) const {
  // A physical name wins over a visible one. If visible field Title refers to physical field 1,
  // called Name, then Title becomes Name; a name found in neither list passes through unchanged.
  if (FFieldDefs.GetFieldDefByName(Name) != nullptr) return Name;
  const TQDBFieldDef* visible = FVisibleFieldDefs.GetFieldDefByName(Name);
  if (visible == nullptr) return Name;
  return FFieldDefs.GetFieldDef(visible->FieldNoReference()).Name();
}

std::unique_ptr<plat::TStringList> TQDBLocalCursor::PhysicalFieldNames(const plat::TStrings& FieldNamesList) const {
  auto names = std::make_unique<plat::TStringList>();
  // Order and count are kept, so entry i still pairs with entry i of the direction and case lists.
  for (std::int32_t i = 0; i < FieldNamesList.Count(); ++i) names->Add(MapProjectedName(FieldNamesList[i]));
  return names;
}

std::string TQDBLocalCursor::FindOrCreateIndex(const plat::TStrings& FieldNamesList, const plat::TStrings& AscDescList,
                                               const plat::TStrings& CaseSensitivityList, bool& IsCreated) {
  TQDBTableData& table = OpenTableData(10113);
  const std::unique_ptr<plat::TStringList> names = PhysicalFieldNames(FieldNamesList);
  std::string name = table.FindOrCreateIndex(*this, *names, AscDescList, CaseSensitivityList, IsCreated);
  // Called for its side effect: the table may just have gained an index, and the cursor's copy
  // must include it.
  GetIndexDefs();
  return name;
}

bool TQDBLocalCursor::IndexExists(const plat::TStrings& FieldNamesList, const plat::TStrings& AscDescList,
                                  const plat::TStrings& CaseSensitivityList) {
  // Uses the same mapping as FindOrCreateIndex, so both ask the table about the same physical
  // fields.
  const std::unique_ptr<plat::TStringList> names = PhysicalFieldNames(FieldNamesList);
  return OpenTableData(10113).IndexExists(*this, *names, AscDescList, CaseSensitivityList);
}

bool TQDBLocalCursor::FindKey(TQDBSearchCondition SearchCondition) {
  return OpenTableData(10113).FindKey(*this, SearchCondition);
}

std::int64_t TQDBLocalCursor::LastAutoincValue(std::int32_t FieldNo) {
  return OpenTableData(10113).LastAutoincValue(FieldNo, *FSession);
}

std::int64_t TQDBLocalCursor::TableLastAutoincValue(std::int32_t FieldNo) {
  return OpenTableData(10113).TableLastAutoincValue(*this, FieldNo);
}

void TQDBLocalCursor::RaiseLastAutoincValue(std::int32_t FieldNo, std::int64_t Value) {
  OpenTableData(10113).RaiseLastAutoincValue(*this, *FSession, FieldNo, Value);
}

bool TQDBLocalCursor::CheckConstraints(bool ToInsert) {
  TQDBTableData& table = OpenTableData(10113);
  TQDBDatabaseLock lock(table.DatabaseData());
  // Unlike the check during a post, this passes false as the sixth argument and lets exceptions
  // reach the caller instead of turning them into code -8. CurrentRecordID is used as it stands,
  // not read from the buffer.
  return table.ConstraintManager()->CheckConstraints(SessionID(), FCurrentRecordBuffer, FEditRecordBuffer, ToInsert,
                                                     CurrentRecordID, false, true);
}

}  // namespace qdb
