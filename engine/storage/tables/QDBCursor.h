#pragma once
// TQDBCursor: one dataset's view of one table: the table's definitions as the cursor
// holds them, the visible fields (all fields, or the columns of a projection), the
// position, the active index, the key range, the filters, the record buffers and the
// open BLOB streams. The dataset layer reaches the storage engine only through a
// cursor, and the table objects read the cursor's fields while they navigate for it,
// so the fields are public as the table objects use them.
//
// This is the abstract base; the component layer's local cursor implements the record
// operations. Field numbers are visible field numbers unless DirectAccess, when they
// are table field numbers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/compression/QDBCompression.h"
#include "engine/foundation/types/QDBEnums.h"
#include "engine/storage/catalog/QDBConstraintDefs.h"
#include "engine/storage/catalog/QDBFieldDefs.h"
#include "engine/storage/catalog/QDBIndexDefs.h"
#include "engine/storage/componentservices/QDBFilterRecordFunc.h"
#include "engine/storage/disk/QDBPassword.h"
#include "engine/storage/file/QDBPageItemID.h"
#include "engine/storage/search/QDBIndexPositionCache.h"
#include "engine/storage/search/QDBRecordBitmap.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Variant.h"

namespace qdb {

class TQDBAO;
class TQDBBaseExpression;
class TQDBBaseSession;
class TQDBKeptScan;
class TQDBStream;
class TQDBTableData;
class TQDBVariant;
// The operators of expressions; the expression layer defines the values.
enum TQDBDataOperator : std::uint8_t;

class TQDBCursor {
public:
  TQDBCursor();
  TQDBCursor(const TQDBCursor&) = delete;
  TQDBCursor& operator=(const TQDBCursor&) = delete;
  virtual ~TQDBCursor();

  virtual void CreateTable(TQDBFieldDefs& FieldDefs, TQDBIndexDefs& IndexDefs, TQDBConstraintDefs& ConstraintDefs) = 0;
  virtual void DeleteTable() = 0;
  virtual void EmptyTable() = 0;
  virtual void RenameTable(const std::string& NewTableName) = 0;
  virtual void InternalInitFieldDefs() = 0;
  virtual void OpenTableByFieldDefs(TQDBFieldDefs& FieldDefs, TQDBIndexDefs& IndexDefs,
                                    TQDBConstraintDefs& ConstraintDefs) = 0;
  virtual void CloseTable() = 0;
  virtual void LockTableData() = 0;
  virtual void UnlockTableData() = 0;
  virtual bool LockTable(TQDBLockType LockType, std::int32_t TryCount, std::int32_t Delay,
                         bool AllowXIRWAfterSIRW) = 0;
  virtual bool UnlockTable(TQDBLockType LockType, bool IgnoreIfNoLock) = 0;
  // Renames a field of FFieldDefs: 30345 "Field '%s' not found", 30346 "Cannot rename
  // field '%s'. Field '%s' already exists". The new name is cut to 255 characters
  // before it is checked.
  virtual void RenameField(const std::string& FieldName, const std::string& NewFieldName);
  virtual TQDBIndexDefs& GetIndexDefs() { return FIndexDefs; }
  virtual void AddIndex(TQDBIndexDef& IndexDef) = 0;
  virtual void DeleteIndex(const std::string& Name) = 0;
  virtual void DeleteAllIndexes() = 0;
  virtual std::string FindOrCreateIndex(const plat::TStrings& FieldNamesList, const plat::TStrings& AscDescList,
                                        const plat::TStrings& CaseSensitivityList, bool& IsCreated) = 0;
  virtual bool IndexExists(const plat::TStrings& FieldNamesList, const plat::TStrings& AscDescList,
                           const plat::TStrings& CaseSensitivityList) = 0;
  virtual void CopyFieldValue(std::int32_t SrcFieldNo, bool DirectAccess, std::int32_t DestFieldNo,
                              TQDBCursor& DestCursor) = 0;
  // The current record's BLOB field SrcFieldNo into DestCursor's current record by its
  // stored bytes, where those are the value itself and a copy through BLOB streams
  // would write them unchanged; false, with nothing written, otherwise.
  virtual bool CopyStoredBLOB(std::int32_t SrcFieldNo, std::int32_t DestFieldNo, TQDBCursor& DestCursor) = 0;
  virtual void InternalInitRecord(std::uint8_t* RecordBuffer, bool InsertMode) = 0;
  // Returns a buffer of AllocateRecordBuffer to the memory manager; Buffer becomes nil.
  virtual void FreeRecordBuffer(std::uint8_t*& Buffer);
  virtual std::int64_t GetRecordCount() = 0;
  virtual TQDBGetRecordResult GetRecordBuffer(TQDBGetRecordMode GetRecordMode) = 0;
  virtual void SetRecNo(std::int64_t Value) = 0;
  virtual std::int64_t GetRecNo() = 0;
  virtual int CompareRecordsOrder(TQDBPageItemID RecordID1, TQDBPageItemID RecordID2) = 0;
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  virtual void InternalInsert() = 0;
  virtual void InternalEdit() = 0;
  virtual void InternalCancel(bool ToInsert) = 0;
  virtual void InternalPost(bool ToInsert) = 0;
  virtual void InternalDelete() = 0;
  virtual bool IsRecordLocked() = 0;
  virtual void ApplyDistinct(const plat::TStrings& FieldNamesList, const plat::TStrings& AscDescList,
                             const plat::TStrings& CaseSensitivityList) = 0;
  virtual void ActivateFilters(const std::string& FilterText, bool CaseInsensitive, bool PartialKey) = 0;
  virtual void DeactivateFilters() = 0;
  virtual bool Locate(const std::string& KeyFields, const plat::TVariant& KeyValues, bool CaseInsensitive,
                      bool PartialKey) = 0;
  virtual bool FindKey(TQDBSearchCondition SearchCondition) = 0;
  virtual bool IsAnyRecordMatchCondition(const std::string& FieldName, TQDBDataOperator Operator,
                                         const TQDBVariant& Value) = 0;
  // A stream over a BLOB field of the current record, or nullptr when none can be made.
  // The cursor keeps it in FBLOBStreams and frees it when it closes the field's BLOB.
  virtual TQDBStream* InternalCreateBlobStream(bool ToInsert, bool ToEdit, std::int32_t FieldNo,
                                               TQDBBLOBOpenMode OpenMode, bool CanDoGetRecordBuffer) = 0;
  virtual void InternalCloseBLOB(std::int32_t FieldNo) = 0;
  virtual void ClearBLOBStreams(bool WriteOnly) = 0;
  virtual std::int64_t LastAutoincValue(std::int32_t FieldNo) = 0;
  virtual void BeginBatchUpdate() = 0;
  virtual void EndBatchUpdate() = 0;
  virtual void CancelBatchUpdate() = 0;
  virtual bool CheckConstraints(bool ToInsert) = 0;
  // The shared table object the cursor has open; nullptr while it has none.
  virtual TQDBTableData* GetTableData() const { return nullptr; }

  // Field access in the dataset layer's form: 10005 / 10006 for a field number outside
  // the visible fields.
  bool GetFieldData(std::int32_t FieldNo, void* Buffer, const std::uint8_t* RecordBuffer);
  void SetFieldData(std::int32_t FieldNo, const void* Buffer, std::uint8_t* RecordBuffer);
  // The field of the current record as a value; null (of type bftUnknown) for a null
  // field. 20191 (DirectAccess) / 10317 for a field number outside the fields.
  void GetFieldValue(TQDBVariant& Value, std::int32_t FieldNo, bool DirectAccess);
  // Converts Value itself to the field's storage type and stores it into RecordBuffer
  // (the current record when nil); a null Value makes the field null. 20192 / 20193 for
  // a field number outside the fields; a value that does not convert or does not fit
  // (20056) leaves the record as it was.
  void SetFieldValue(TQDBVariant& Value, std::int32_t FieldNo, bool DirectAccess, std::uint8_t* RecordBuffer);
  // Zeroes what lies after the text of every string field (all of a null one), so that
  // records holding equal strings are equal byte by byte.
  void ClearStringFieldsGarbage(std::uint8_t* RecordBuffer);

  // A zero-filled record buffer of RecordBufferSize bytes.
  std::uint8_t* AllocateRecordBuffer();
  // A zero-filled key buffer of KeyBufferSize bytes.
  std::uint8_t* AllocateKeyRecordBuffer();
  void InternalInitKeyBuffer(std::uint8_t* RecordBuffer);

  // An 8-byte snapshot of FirstPosition, LastPosition and CurrentRecordID; freed only
  // by FreePosition.
  std::uint8_t* SavePosition() const;
  void RestorePosition(const std::uint8_t* Pos);
  static void FreePosition(std::uint8_t*& Pos);

  bool IsIndexApplied() const { return FIndexID != -1; }
  bool IsDistinctApplied() const { return FDistinctFieldCount > 0; }
  bool IsFilterApplied() const {
    return FFilterExpression != nullptr || FilterRecord != nullptr || FSQLFilterExpression != nullptr;
  }
  bool IsRangeApplied() const { return FRangeStartBuffer != nullptr || FRangeEndBuffer != nullptr; }
  bool IsViewRestricted() const { return IsFilterApplied() || IsRangeApplied() || IsDistinctApplied(); }
  // Forgets what steps found over the view as it was: the record bitmap is built again
  // on its next use, the kept scan searched again.
  void DisableRecordBitmap();
  // The range keys are not copied: the caller keeps them alive.
  void ApplyRange(std::uint8_t* StartBuffer, std::uint8_t* EndBuffer, std::int32_t StartKeyFieldCount,
                  std::int32_t EndKeyFieldCount, bool StartExclusive, bool EndExclusive);
  void ResetRange();
  // The WHERE condition of a live query, bound to this cursor; not owned.
  void SetSQLFilter(TQDBBaseExpression* FilterExpr, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor);
  // The visible fields become the named table fields, renamed to their aliases.
  void ApplyProjection(const plat::TStrings& FieldNamesList, const plat::TStrings& AliasList);
  // The active index by name; none (index ID -1) when no index has that name.
  void SetIndexName(const std::string& Name);

  // The cursor's session number; -1 without a session.
  std::int32_t SessionID() const;
  bool InTransaction() const;

  bool FSettingProjection = false;
  std::string FTableName;
  std::string FIndexName;
  std::int32_t FIndexID = -1;
  bool FReadOnly = false;
  bool FExclusive = false;
  bool FInMemory = false;
  bool FTemporary = false;
  TQDBBaseSession* FSession = nullptr;
  bool FIsOpen = false;
  bool FPhysicalOrder = false;
  std::unique_ptr<TQDBIndexPosition> FCurrentRecordPositionInIndex;
  std::uint8_t* FCurrentRecordBuffer = nullptr;
  std::uint8_t* FDistinctRecordBuffer = nullptr;
  std::uint8_t* FEditRecordBuffer = nullptr;
  TQDBPassword FPassword;
  TQDBConstraintDefs FConstraintDefs;
  TQDBCompression FBLOBCompression{};
  TQDBFieldDefs FFieldDefs;
  TQDBFieldDefs FVisibleFieldDefs;
  TQDBIndexDefs FIndexDefs;
  std::vector<std::unique_ptr<TQDBStream>> FBLOBStreams;  // in the order they were opened
  std::unique_ptr<TQDBRecordBitmap> FRecordBitmap;
  TQDBIndexPositionCache FIndexPositionCache;
  // The planner's scan along the cursor's index, for the next step over the view.
  std::shared_ptr<TQDBKeptScan> FKeptScan;
  bool FTableLockedByCursor = false;
  bool FBatchUpdate = false;
  // While a post stores the record its constraint check passed under the same locks:
  // that check searched every unique and primary index for the record's keys and found
  // none, so that the indexes need not search them again.
  bool FUniqueKeysSearched = false;
  bool FDisableTempFiles = false;
  bool FIsRepairing = false;
  // What an open for repair found damaged and rebuilt; empty when the table was sound.
  std::string FRepairedDamage;
  // The records that the table counted but that the rebuild found on no readable page.
  std::int64_t FRecordsLostByRepair = 0;
  // The rebuild found the records by a scan of pages whose free-space maps were
  // rebuilt from the page headers: a page freed before may have come back.
  bool FRecordsUncertainByRepair = false;
  std::int32_t FErrorCode = 0;
  std::string FErrorMessage;
  bool FIsDesignMode = false;
  std::int32_t FRecordBufferSize = 0;
  std::int32_t FRecordSize = 0;
  std::int32_t FKeyBufferSize = 0;
  std::int32_t FKeyOffset = 0;
  std::int32_t FKeyFieldCount = 0;
  std::int32_t FFieldValuesOffset = 0;
  std::int32_t FCalculatedFieldsOffset = 0;
  std::int32_t FBookmarkOffset = 0;
  TQDBBaseExpression* FFilterExpression = nullptr;
  TQDBBaseExpression* FSQLFilterExpression = nullptr;
  std::uint8_t* FKeyBuffer = nullptr;
  std::uint8_t* FRangeStartBuffer = nullptr;
  std::uint8_t* FRangeEndBuffer = nullptr;
  bool FRangeStartExclusive = false;
  bool FRangeEndExclusive = false;
  std::int32_t FRangeStartKeyFieldCount = 0;
  std::int32_t FRangeEndKeyFieldCount = 0;
  std::int32_t FDistinctFieldCount = 0;
  TQDBPageItemID CurrentRecordID;
  std::int32_t CurrentIndexID = -1;
  bool FirstPosition = false;
  bool LastPosition = false;
  TQDBFilterRecordFunc FilterRecord = nullptr;
  void* Dataset = nullptr;

private:
  // The table field behind a field number: the number itself with DirectAccess, else
  // the visible field's reference. CountCode when the number lies outside the fields.
  std::int32_t TableFieldNo(std::int32_t FieldNo, bool DirectAccess, std::int32_t CountCode) const;
};

// Restores a cursor's position snapshot and frees it however the scope ends.
class TQDBSavedPosition {
public:
  explicit TQDBSavedPosition(TQDBCursor& Cursor) : FCursor(Cursor), FPos(Cursor.SavePosition()) {}
  TQDBSavedPosition(const TQDBSavedPosition&) = delete;
  TQDBSavedPosition& operator=(const TQDBSavedPosition&) = delete;
  ~TQDBSavedPosition() {
    FCursor.RestorePosition(FPos);
    TQDBCursor::FreePosition(FPos);
  }

private:
  TQDBCursor& FCursor;
  std::uint8_t* FPos;
};

// Makes the cursor's edit buffer (the record as editing began) its current buffer for
// a scope, so that index entries of the old record can be put back.
class TQDBEditBufferAsCurrent {
public:
  explicit TQDBEditBufferAsCurrent(TQDBCursor& Cursor) : FCursor(Cursor) {
    std::swap(FCursor.FCurrentRecordBuffer, FCursor.FEditRecordBuffer);
  }
  TQDBEditBufferAsCurrent(const TQDBEditBufferAsCurrent&) = delete;
  TQDBEditBufferAsCurrent& operator=(const TQDBEditBufferAsCurrent&) = delete;
  ~TQDBEditBufferAsCurrent() { std::swap(FCursor.FCurrentRecordBuffer, FCursor.FEditRecordBuffer); }

private:
  TQDBCursor& FCursor;
};

}  // namespace qdb
