#pragma once
// TQDBTemporaryTableData: a table of the temporary database. Records are appended
// and numbered (TQDBTemporaryRecordManager) and never changed or deleted; index pages
// lie in a TQDBTemporaryPageManager; BLOB values are appended to the table's BLOB file
// (TQDBTemporaryBLOBFile), and a record holds the offset of its value's entry.
//
// The store changes its memory pages in place (TQDBInPlaceTableData): every change
// applies its pages at once, inside a transaction too, a failed record change is
// undone step by step, and a cancel keeps the pages rather than free pages a tree
// still reaches. Transactions therefore do not cover temporary tables.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/QDBMemoryManager.h"
#include "engine/storage/btree/QDBBTreeRecordIndex.h"
#include "engine/storage/memory/QDBInPlaceTableData.h"
#include "engine/storage/temporary/QDBTemporaryBLOBFile.h"
#include "engine/storage/temporary/QDBTemporaryPageManager.h"

namespace qdb {

class TQDBTemporaryRecordManager;

class TQDBTemporaryTableData : public TQDBInPlaceTableData {
public:
  // Budgets of the record and page managers are a tenth of BudgetMemory's free memory
  // when each is made.
  TQDBTemporaryTableData(TQDBDatabaseData& aDatabaseData, std::int32_t RecordsPerPage, std::int32_t AllocRecordsBy,
                         TQDBMemoryManager& BudgetMemory = MemoryManager);
  // Empties the table, deletes its indexes and frees its files.
  ~TQDBTemporaryTableData() override;

  void CreateRecordManager() override;
  void CreateFieldManager(TQDBFieldDefs& FieldDefs) override;
  void CreateIndexManager(TQDBIndexDefs& IndexDefs) override;
  void CreateConstraintManager(TQDBConstraintDefs& ConstraintDefs) override;
  // 10132 "Error creating table - no fields were specified" without fields.
  void CreateTable(TQDBCursor* Cursor, TQDBFieldDefs& FieldDefs, TQDBIndexDefs& IndexDefs,
                   TQDBConstraintDefs& ConstraintDefs) override;
  // Leaves no record, empty indexes and a fresh, empty BLOB file.
  void EmptyTable(TQDBCursor* Cursor) override;
  void OpenTable(TQDBCursor& Cursor) override;
  void AddIndex(TQDBIndexDef& IndexDef, TQDBCursor& Cursor) override;
  void DeleteIndex(std::int32_t IndexID, TQDBCursor* Cursor) override;
  std::int64_t GetRecordBitmapSize(std::int32_t SessionID) override;
  std::int64_t RecordIDToBitNo(TQDBPageItemID RecordID) override;
  TQDBPageItemID BitNoToRecordID(std::int64_t BitNo) override;

  // 10144 without a BLOB file. A written stream is appended to the BLOB file as a new
  // entry, whose offset the field takes; an empty one makes the field null.
  void WriteBLOBFieldToRecordBuffer(TQDBCursor& Cursor, std::int32_t FieldNo, TQDBStream& BLOBStream) override;
  // 10140 without a BLOB file; a new empty value with bomWrite or a null field, else
  // the field's entry (also in a record being inserted).
  std::unique_ptr<TQDBStream> InternalCreateBlobStream(TQDBCursor& Cursor, bool ToInsert, std::int32_t FieldNo,
                                                       TQDBBLOBOpenMode OpenMode) override;
  void GetDirectBlobData(TQDBCursor& Cursor, std::int32_t FieldNo, std::uint8_t* RecordBuffer,
                         TQDBPartialTemporaryBLOBDescriptor& BLOBDescriptor, std::uint8_t*& pBlobData) override;
  // 10506 without a BLOB file.
  void SetDirectBlobData(TQDBCursor& Cursor, std::int32_t FieldNo, std::uint8_t* RecordBuffer,
                         TQDBPartialTemporaryBLOBDescriptor& BLOBDescriptor, std::uint8_t*& pBlobData) override;
  void FreeDirectBlobData(TQDBCursor& Cursor, std::int32_t FieldNo, std::uint8_t* RecordBuffer,
                          TQDBPartialTemporaryBLOBDescriptor& BLOBDescriptor, std::uint8_t*& pBlobData) override;

  bool InsertRecord(TQDBCursor& Cursor) override;
  // Whether AppendPlainRecord may store a record: the table has no index to keep and no
  // large object or auto-increment field to fill in.
  bool TakesPlainRecords() const;
  // Stores Record as it stands, straight into the record store, for a result table
  // that only its operator writes: nothing is checked, undone or indexed per record.
  // False, with the table as it was, when the record cannot be stored.
  bool AppendPlainRecord(std::int32_t SessionID, const std::uint8_t* Record);
  // Records of a temporary table are never changed or deleted.
  bool DeleteRecord(TQDBCursor&) override { return false; }
  bool UpdateRecord(TQDBCursor&) override { return false; }
  // Record number RecNo - 1, number 0 for RecNo 1 or less.
  void InternalSetRecNo(TQDBCursor& Cursor, std::int64_t RecNo) override;
  std::int64_t InternalGetRecNo(TQDBCursor& Cursor) override;
  std::int64_t InternalGetRecordCount(TQDBCursor& Cursor) override;
  std::int64_t LastAutoincValue(std::int32_t FieldNo, TQDBBaseSession& Session) override;

  TQDBTemporaryPageManager* TemporaryPageManager() const { return FTemporaryPageManager.get(); }
  TQDBTemporaryRecordManager* TemporaryRecordManager() const;
  // The BLOB file, or nil when the table has no BLOB field.
  TQDBTemporaryBLOBFile* BLOBFile() const { return FBLOBFile.get(); }

private:
  void CreateBLOBFile();
  void FreeBLOBFile() { FBLOBFile.reset(); }
  TQDBTemporaryBLOBFile& BLOBFileOrRaise(std::int32_t ErrorCode) const;
  std::int64_t BLOBOffset(const std::uint8_t* RecordBuffer, std::int32_t FieldNo) const;
  void SetBLOBOffset(std::uint8_t* RecordBuffer, std::int32_t FieldNo, std::int64_t Offset) const;
  // Frees the managers and files; the destructor's work, which may raise.
  void FreeTable();

  std::unique_ptr<TQDBTemporaryPageManager> FTemporaryPageManager;
  std::unique_ptr<TQDBTemporaryBLOBFile> FBLOBFile;
  std::int32_t FRecordsPerPage;
  std::int32_t FAllocRecordsBy;
  TQDBMemoryManager& FBudgetMemory;
  TQDBBTreeIndexFactory FIndexFactory;
};

}  // namespace qdb
