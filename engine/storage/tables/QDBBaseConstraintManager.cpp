/*
 * Checks a record against the constraints of one table and ties those constraints to the table's
 * fields and indexes. CheckConstraints walks the definitions in list order and hands each one to
 * the check for its kind; the first violation ends the walk. The checks find fields and indexes by
 * object ID, so LinkObjectId has to turn the names in a definition into IDs before a record is
 * checked. Whether a key is a duplicate is asked of the table data by index ID, first for the
 * constraints and then for unique indexes that no constraint covers.
 */
#include "engine/storage/tables/QDBBaseConstraintManager.h"

#include <string>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/values/QDBCompareValues.h"
#include "engine/storage/catalog/QDBColumnConstraintDef.h"
#include "engine/storage/catalog/QDBConstraintDefCheck.h"
#include "engine/storage/catalog/QDBConstraintDefUnique.h"
#include "engine/storage/catalog/QDBDefStream.h"
#include "engine/storage/catalog/QDBFieldDefs.h"
#include "engine/storage/catalog/QDBIndexDefs.h"
#include "engine/storage/componentservices/QDBIndexConstraintService.h"
#include "engine/storage/records/QDBBaseFieldManager.h"
#include "engine/storage/tables/QDBBaseIndexManager.h"
#include "engine/storage/tables/QDBDatabaseData.h"
#include "engine/storage/tables/QDBDuplicateKey.h"
#include "engine/storage/tables/QDBNullBits.h"
#include "engine/storage/tables/QDBTableData.h"
#include "platform/os/Random.h"

namespace qdb {

namespace {

// A violation: raised, or reported as false.
bool Violated(bool RaiseException, const EQDBException& Error) {
  // The error is built by the caller even when only false is wanted. The throw copies it as a
  // plain EQDBException, so a derived class passed in would lose its own type.
  if (RaiseException) throw Error;
  return false;
}

// The longest decimal number FillConstraintAutoNames adds (0 to 65534).
constexpr std::size_t kAutoNameNumberDigits = 5;

}  // namespace

bool TQDBBaseConstraintManager::CheckConstraints(std::int32_t SessionID, const std::uint8_t* NewRecordBuffer,
                                                 const std::uint8_t* OldRecordBuffer, bool ToInsert,
                                                 TQDBPageItemID CurrentRecordID, bool RaiseException,
                                                 bool CheckUniqueIndexes) {
  // List order decides which violation is reported when a record breaks several constraints.
  for (std::int32_t i = 0; i < FConstraintDefs.Count(); ++i) {
    TQDBConstraintDef& def = FConstraintDefs.GetConstraintDef(i);
    bool holds = true;
    switch (def.ConstraintType()) {
      // The casts below are unchecked: the constraint type alone says which class the definition
      // is.
      case ctNotNull:
        holds = CheckNotNull(static_cast<TQDBColumnConstraintDef&>(def), NewRecordBuffer, RaiseException);
        break;
      case ctCheck:
        holds = CheckRange(static_cast<TQDBConstraintDefCheck&>(def), NewRecordBuffer, RaiseException);
        break;
      case ctPK:
      case ctUnique:
        // With CheckUniqueIndexes off the whole of CheckUnique is skipped, including its test for
        // a wholly null primary key, and holds stays true.
        if (CheckUniqueIndexes)
          holds = CheckUnique(static_cast<TQDBConstraintDefUnique&>(def), SessionID, NewRecordBuffer, OldRecordBuffer,
                              ToInsert, CurrentRecordID, RaiseException);
        break;
      default:
        // Raised even with RaiseException off, because an unsupported kind is not a violation of
        // the record.
        throw EQDBException(30036, "Not implemented yet");
    }
    if (!holds) return false;
  }
  return !CheckUniqueIndexes ||
         CheckIndexesWithoutConstraint(SessionID, NewRecordBuffer, OldRecordBuffer, ToInsert, CurrentRecordID,
                                       RaiseException);
}

// A primary or unique index keeps its keys unique whether or not the table holds the
// constraint it implies; the error names that constraint as if it were there.
bool TQDBBaseConstraintManager::CheckIndexesWithoutConstraint(std::int32_t SessionID,
                                                              const std::uint8_t* NewRecordBuffer,
                                                              const std::uint8_t* OldRecordBuffer, bool ToInsert,
                                                              TQDBPageItemID CurrentRecordID, bool RaiseException) {
  TQDBBaseIndexManager* indexes = FTableData.IndexManager();
  if (indexes == nullptr) return true;
  for (std::int32_t i = 0; i < indexes->IndexDefs().Count(); ++i) {
    const TQDBIndexDef& index = indexes->IndexDefs().GetIndexDef(i);
    // CheckUnique has already tested an index that a constraint covers, so it is passed over here.
    // If indexes 11 and 12 are unique and a constraint refers to 11, only 12 is looked up below.
    if ((!index.Unique() && !index.Primary()) || ConstraintNoForIndex(index.ObjectID()) >= 0) continue;
    if (FTableData.IsUniqueConstraintFailed(SessionID, index.ObjectID(), NewRecordBuffer, OldRecordBuffer, ToInsert,
                                            CurrentRecordID))
      return Violated(RaiseException, DuplicateKeyError(index.Primary(), ImpliedConstraintName(index)));
  }
  return true;
}

// Matches on the index ID that LinkObjectId stored, and tests the type before the cast because
// only key constraints have such an ID. The result is a position in the list, which holds only
// until the list changes.
std::int32_t TQDBBaseConstraintManager::ConstraintNoForIndex(std::int32_t IndexObjectID) const {
  for (std::int32_t i = 0; i < FConstraintDefs.Count(); ++i) {
    const TQDBConstraintDef& def = FConstraintDefs.GetConstraintDef(i);
    if ((def.ConstraintType() == ctPK || def.ConstraintType() == ctUnique) &&
        static_cast<const TQDBConstraintDefUnique&>(def).IndexObjectID() == IndexObjectID)
      return i;
  }
  return -1;
}

bool TQDBBaseConstraintManager::CheckNotNull(const TQDBColumnConstraintDef& Def, const std::uint8_t* NewRecordBuffer,
                                             bool RaiseException) {
  // A field that cannot be found raises whatever RaiseException says: the definition is at fault
  // then, not the record.
  const std::int32_t fieldNo = FieldNoByObjectID(Def.ColumnObjectID(), 30024);
  if (!IsFieldNull(NewRecordBuffer, fieldNo)) return true;
  const std::string& field = FTableData.FieldDefs().GetFieldDef(fieldNo).Name();
  return Violated(RaiseException, EQDBException(30026, "Constraint '%s' violated. Value in field '%s' cannot be null",
                                                {Def.Name(), field}));
}

bool TQDBBaseConstraintManager::CheckRange(const TQDBConstraintDefCheck& Def, const std::uint8_t* NewRecordBuffer,
                                           bool RaiseException) {
  const std::int32_t fieldNo = FieldNoByObjectID(Def.ColumnObjectID(), 30028);
  // A null value meets both bounds; refusing nulls is left to a NOT NULL constraint.
  if (IsFieldNull(NewRecordBuffer, fieldNo)) return true;
  const TQDBFieldDef& field = FTableData.FieldDefs().GetFieldDef(fieldNo);
  // The view points into the record buffer, so it is good only while that buffer stays in place.
  const TQDBValueView value{NewRecordBuffer + field.MemoryOffset(), field.MemoryDataSize(), field.BaseFieldType(),
                            false};
  // The bound is the left operand, so "greater" means that the minimum lies above the value. With
  // a minimum of 10, the value 9 fails and 10 passes. A null bound sets no limit on its side.
  if (!Def.MinValue().IsNull() && CompareValues(Def.MinValue().View(), value, -1, false) == cmprGreater)
    return Violated(RaiseException,
                    EQDBException(30029, "Constraint '%s' violated. Value in field '%s' cannot be lower than '%s'",
                                  {Def.Name(), field.Name(), Def.MinValue().AsAnsiString()}));
  // With a maximum of 20, the value 21 fails because 20 compares as lower, while 20 itself passes.
  if (!Def.MaxValue().IsNull() && CompareValues(Def.MaxValue().View(), value, -1, false) == cmprLower)
    return Violated(RaiseException,
                    EQDBException(30030, "Constraint '%s' violated. Value in field '%s' cannot be greater than '%s'",
                                  {Def.Name(), field.Name(), Def.MaxValue().AsAnsiString()}));
  return true;
}

bool TQDBBaseConstraintManager::CheckUnique(const TQDBConstraintDefUnique& Def, std::int32_t SessionID,
                                            const std::uint8_t* NewRecordBuffer, const std::uint8_t* OldRecordBuffer,
                                            bool ToInsert, TQDBPageItemID CurrentRecordID, bool RaiseException) {
  const bool primary = Def.ConstraintType() == ctPK;
  if (primary) {
    // A primary key may not be wholly null; the list names the columns up to the first
    // one that has a value.
    std::string nullColumns;
    // Stays true until a column with a value turns up, so one such column is enough: a key of
    // (null, 5) passes this step and goes on to the duplicate test.
    bool allNull = true;
    for (const TQDBConstraintColumn& column : Def.Columns) {
      const std::int32_t fieldNo = FieldNoByObjectID(column.ColumnObjectID, 30329);
      // Each name brings a comma along, so two null columns A and B give "A,B,", and the last
      // comma is cut off before the message is built.
      nullColumns += FTableData.FieldDefs().GetFieldDef(fieldNo).Name() + ",";
      if (!IsFieldNull(NewRecordBuffer, fieldNo)) {
        allNull = false;
        break;
      }
    }
    if (allNull) {
      // A definition without columns leaves the list empty and allNull true; calling pop_back on
      // an empty string would be undefined.
      if (!nullColumns.empty()) nullColumns.pop_back();
      return Violated(RaiseException,
                      EQDBException(30330, "Constraint '%s' violated. Value in field '%s' cannot be null",
                                    {Def.Name(), nullColumns}));
    }
  }
  // The index does the search for a duplicate; both buffers, ToInsert and the record ID are passed
  // on so that an insert and an edit can be told apart.
  if (!FTableData.IsUniqueConstraintFailed(SessionID, Def.IndexObjectID(), NewRecordBuffer, OldRecordBuffer, ToInsert,
                                           CurrentRecordID))
    return true;
  return Violated(RaiseException, DuplicateKeyError(primary, Def.Name()));
}

void TQDBBaseConstraintManager::LinkObjectId(TQDBConstraintDef& ConstraintDef) {
  switch (ConstraintDef.ConstraintType()) {
    case ctPK:
    case ctUnique: {
      auto& def = static_cast<TQDBConstraintDefUnique&>(ConstraintDef);
      const bool primary = def.ConstraintType() == ctPK;
      // The index is looked up by name among the index manager's definitions, so it has to be
      // listed there before its constraint is linked.
      const TQDBIndexDef* index = FTableData.IndexManager()->IndexDefs().GetIndexDefByName(def.IndexName());
      if (index == nullptr) throw EQDBException(primary ? 30325 : 30326, "Index '%s' not found", {def.IndexName()});
      def.SetIndexObjectID(index->ObjectID());
      for (TQDBConstraintColumn& column : def.Columns)
        column.ColumnObjectID = FieldObjectIDByName(column.ColumnName, primary ? 30331 : 30332);
      break;
    }
    case ctNotNull:
    case ctCheck: {
      auto& def = static_cast<TQDBColumnConstraintDef&>(ConstraintDef);
      def.SetColumnObjectID(FieldObjectIDByName(def.ColumnName(), 30027));
      break;
    }
    default:
      throw EQDBException(30037, "Not implemented yet");
  }
}

void TQDBBaseConstraintManager::LinkObjectIds() {
  for (std::int32_t i = 0; i < FConstraintDefs.Count(); ++i) LinkObjectId(FConstraintDefs.GetConstraintDef(i));
}

void TQDBBaseConstraintManager::FillConstraintAutoNames() {
  for (std::int32_t i = 0; i < FConstraintDefs.Count(); ++i) {
    TQDBConstraintDef& def = FConstraintDefs.GetConstraintDef(i);
    if (!def.Name().empty()) continue;
    // Only NOT NULL and CHECK constraints get a generated name; an unnamed constraint of another
    // kind ends the run with an error. This test also has to come before the cast below.
    if (def.ConstraintType() != ctNotNull && def.ConstraintType() != ctCheck)
      throw EQDBException(30038, "Not implemented yet");
    const auto& column = static_cast<const TQDBColumnConstraintDef&>(def);
    const std::string base = std::string(def.ConstraintType() == ctNotNull ? "$C_NotNull$" : "$C_Check$") +
                             column.TableName() + "$" + column.ColumnName();
    // The name is cut before it is checked, and a numbered one leaves room for its
    // number, so that long table and column names cannot give two constraints one name.
    std::string candidate = ToShortString(base);
    // Five characters are kept free, so that even 65534 fits behind the base without being cut
    // off.
    const std::string numbered = base.substr(0, kMaxShortStringLength - kAutoNameNumberDigits);
    // Each try starts again from the numbered base, so digits do not pile up: when
    // "$C_Check$Orders$Qty" is taken, the next candidates may be "$C_Check$Orders$Qty417" and then
    // "$C_Check$Orders$Qty80".
    while (FConstraintDefs.GetDefNumberByName(candidate) >= 0)
      candidate = numbered + std::to_string(plat::Random(65535));
    // Set within the loop, so the search for the next unnamed constraint already sees this name.
    def.SetName(candidate);
  }
}

void TQDBBaseConstraintManager::AddConstraintFromIndex(const TQDBIndexDef& IndexDef) {
  TQDBIndexConstraintService* service = IndexConstraintService();
  // Without the service, or when it returns no definition, the index gets no constraint and no
  // error is raised.
  if (service == nullptr) return;
  TQDBConstraintDefUnique* def = service->AddConstraintFromIndexDef(IndexDef, FConstraintDefs);
  if (def == nullptr) return;
  def->SetObjectID(FTableData.DatabaseData().GetNewObjectId());
  // Linking finds the index by name and takes its object ID from there, so the index definition
  // must already be listed with its final ID.
  LinkObjectId(*def);
}

void TQDBBaseConstraintManager::DeleteConstraintForIndexID(std::int32_t IndexObjectID) {
  const std::int32_t i = ConstraintNoForIndex(IndexObjectID);
  // An index without a constraint is no error; nothing is deleted then.
  if (i >= 0) FConstraintDefs.Delete(i);
}

// Turns a stored object ID into the field's current number, which the null test and the field
// definitions go by. The caller's error code tells which check met the missing field.
std::int32_t TQDBBaseConstraintManager::FieldNoByObjectID(std::int32_t ObjectID, std::int32_t ErrorCode) const {
  const std::int32_t fieldNo = FTableData.FieldDefs().GetDefNumberByObjectId(ObjectID);
  if (fieldNo < 0) throw EQDBException(ErrorCode, "Field #%d not found", {ObjectID});
  return fieldNo;
}

std::int32_t TQDBBaseConstraintManager::FieldObjectIDByName(const std::string& Name, std::int32_t ErrorCode) const {
  const TQDBFieldDef* field = FTableData.FieldDefs().GetFieldDefByName(Name);
  if (field == nullptr) throw EQDBException(ErrorCode, "Field '%s' not found", {Name});
  return field->ObjectID();
}

}  // namespace qdb
