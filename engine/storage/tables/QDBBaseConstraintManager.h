#pragma once
// TQDBBaseConstraintManager: the constraints of one table (NOT NULL, CHECK with a
// minimum and a maximum, PRIMARY KEY, UNIQUE), tied to the object IDs of the table's
// fields and indexes, named when unnamed, and checked against a record before the
// cursor layer hands it to the table. Uniqueness is checked through the indexes.
// Foreign keys are declared among the kinds but not supported.

#include <cstdint>

#include "engine/storage/catalog/QDBConstraintDefs.h"
#include "engine/storage/file/QDBPageItemID.h"
#include "platform/rtl/Stream.h"

namespace qdb {

class TQDBColumnConstraintDef;
class TQDBConstraintDefCheck;
class TQDBConstraintDefUnique;
class TQDBIndexDef;
class TQDBTableData;

class TQDBBaseConstraintManager {
public:
  explicit TQDBBaseConstraintManager(TQDBTableData& TableData) : FTableData(TableData) {}
  TQDBBaseConstraintManager(const TQDBBaseConstraintManager&) = delete;
  TQDBBaseConstraintManager& operator=(const TQDBBaseConstraintManager&) = delete;

  void LoadMetadata(plat::TStream& Stream) { FConstraintDefs.LoadFromStream(Stream); }
  void SaveMetadata(plat::TStream& Stream) { FConstraintDefs.SaveToStream(Stream); }

  TQDBConstraintDefs& ConstraintDefs() { return FConstraintDefs; }

  // True when the record in NewRecordBuffer (OldRecordBuffer: as editing began) meets
  // every constraint. The first violation raises, or with RaiseException off gives
  // false. Unique keys are checked only with CheckUniqueIndexes: those of the PRIMARY
  // KEY and UNIQUE constraints, then those of primary and unique indexes that no
  // constraint covers.
  bool CheckConstraints(std::int32_t SessionID, const std::uint8_t* NewRecordBuffer,
                        const std::uint8_t* OldRecordBuffer, bool ToInsert, TQDBPageItemID CurrentRecordID,
                        bool RaiseException, bool CheckUniqueIndexes);
  // Fills the object IDs a definition refers to from the names it holds.
  void LinkObjectId(TQDBConstraintDef& ConstraintDef);
  void LinkObjectIds();
  // Names every unnamed NOT NULL and CHECK constraint "$C_NotNull$<table>$<column>" or
  // "$C_Check$...", with a random number added while the name is taken.
  void FillConstraintAutoNames();
  // The PRIMARY KEY or UNIQUE constraint a new index implies, linked.
  void AddConstraintFromIndex(const TQDBIndexDef& IndexDef);
  void DeleteConstraintForIndexID(std::int32_t IndexObjectID);

private:
  // The number of the field with that object ID; ErrorCode "Field #%d not found".
  std::int32_t FieldNoByObjectID(std::int32_t ObjectID, std::int32_t ErrorCode) const;
  std::int32_t FieldObjectIDByName(const std::string& Name, std::int32_t ErrorCode) const;
  // True when the constraint holds; a violation raises, or gives false without
  // RaiseException.
  bool CheckNotNull(const TQDBColumnConstraintDef& Def, const std::uint8_t* NewRecordBuffer, bool RaiseException);
  bool CheckRange(const TQDBConstraintDefCheck& Def, const std::uint8_t* NewRecordBuffer, bool RaiseException);
  bool CheckUnique(const TQDBConstraintDefUnique& Def, std::int32_t SessionID, const std::uint8_t* NewRecordBuffer,
                   const std::uint8_t* OldRecordBuffer, bool ToInsert, TQDBPageItemID CurrentRecordID,
                   bool RaiseException);

  bool CheckIndexesWithoutConstraint(std::int32_t SessionID, const std::uint8_t* NewRecordBuffer,
                                     const std::uint8_t* OldRecordBuffer, bool ToInsert,
                                     TQDBPageItemID CurrentRecordID, bool RaiseException);
  // The number of the PRIMARY KEY or UNIQUE constraint of the index, or -1.
  std::int32_t ConstraintNoForIndex(std::int32_t IndexObjectID) const;

  TQDBConstraintDefs FConstraintDefs;
  TQDBTableData& FTableData;
};

}  // namespace qdb
