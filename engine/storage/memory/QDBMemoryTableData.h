#pragma once
// TQDBMemoryTableData: a table of the in-memory database. Its records lie in a
// TQDBMemoryRecordManager, its indexes on a TQDBMemoryPageManager of its own, each
// non-null BLOB value in a block of its own (QDBMemoryBLOBBlock.h); BLOB streams never
// move into temporary files.
//
// A stored BLOB value belongs to its record: it is freed when the record is deleted
// (after the delete succeeded), when an update that replaces it was stored, or when
// the table is emptied or freed. A value written into a cursor's record buffer is an
// edit block of the table until the insert or update that stores it succeeds; writing
// over it, clearing the field or dropping the buffer's BLOB cache frees it, and the
// table frees those left when it goes. A stored value is never freed through a
// cursor's buffer, so a cancelled or refused edit leaves the stored record whole.
//
// A failed record change is undone step by step (the pages are changed in place), and
// the page changes are applied after every change.

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/storage/btree/QDBBTreeRecordIndex.h"
#include "engine/storage/memory/QDBInPlaceTableData.h"
#include "engine/storage/memory/QDBMemoryPageManager.h"
#include "engine/storage/memory/QDBMemoryRecordManager.h"

namespace qdb {

class TQDBMemoryTableData : public TQDBInPlaceTableData {
public:
  TQDBMemoryTableData(TQDBDatabaseData& aDatabaseData, std::int32_t AllocRecordsBy);
  // Frees the records with their BLOB values, the indexes and the pages.
  ~TQDBMemoryTableData() override;

  void CreateRecordManager() override;
  void CreateFieldManager(TQDBFieldDefs& FieldDefs) override;
  void CreateIndexManager(TQDBIndexDefs& IndexDefs) override;
  // 30040 "Not implemented yet" for a foreign key or an unknown kind, before anything
  // is changed.
  void CreateConstraintManager(TQDBConstraintDefs& ConstraintDefs) override;
  // 10025 without fields (unless the engine is in design mode). A definition that
  // fails leaves the table without managers, as before.
  void CreateTable(TQDBCursor* Cursor, TQDBFieldDefs& FieldDefs, TQDBIndexDefs& IndexDefs,
                   TQDBConstraintDefs& ConstraintDefs) override;
  void EmptyTable(TQDBCursor* Cursor) override;
  void OpenTable(TQDBCursor& Cursor) override;
  void AddIndex(TQDBIndexDef& IndexDef, TQDBCursor& Cursor) override;
  void DeleteIndex(std::int32_t IndexID, TQDBCursor* Cursor) override;
  std::int64_t GetRecordBitmapSize(std::int32_t SessionID) override;
  std::int64_t RecordIDToBitNo(TQDBPageItemID RecordID) override { return RecordID.PageNo; }
  TQDBPageItemID BitNoToRecordID(std::int64_t BitNo) override { return {static_cast<std::int32_t>(BitNo), 0}; }

  // Frees the edit blocks the buffer holds and makes their fields null.
  void ClearBlobsCacheInRecordBuffer(std::uint8_t* RecordBuffer) override;
  // Nothing: reading a value caches nothing here, and the buffer's edit blocks are
  // values written for the record, not caches.
  void ReleaseBlobReadCaches(std::uint8_t*) override {}
  // 10118 for a non-null field without an address. An edit block is freed; a stored
  // value stays with its record. The field becomes null.
  void ClearBLOBFieldInRecordBuffer(std::uint8_t* RecordBuffer, std::int32_t FieldNo) override;
  // Only when the stream's Modified is set: an empty stream makes the field null,
  // otherwise the value's region becomes a new edit block (10117 when the holding
  // stream reads short). A stream not made by the component layer raises 30610.
  void WriteBLOBFieldToRecordBuffer(TQDBCursor& Cursor, std::int32_t FieldNo, TQDBStream& BLOBStream) override;
  // 10420 for a field of block size 0, 10112 for a non-null field without an address
  // or without the component layer's stream factory.
  std::unique_ptr<TQDBStream> InternalCreateBlobStream(TQDBCursor& Cursor, bool ToInsert, std::int32_t FieldNo,
                                                       TQDBBLOBOpenMode OpenMode) override;
  // 10511 for a non-null field without an address; pBlobData receives a copy of the
  // region from the engine memory manager (nil for a null field).
  void GetDirectBlobData(TQDBCursor& Cursor, std::int32_t FieldNo, std::uint8_t* RecordBuffer,
                         TQDBPartialTemporaryBLOBDescriptor& BLOBDescriptor, std::uint8_t*& pBlobData) override;
  void SetDirectBlobData(TQDBCursor& Cursor, std::int32_t FieldNo, std::uint8_t* RecordBuffer,
                         TQDBPartialTemporaryBLOBDescriptor& BLOBDescriptor, std::uint8_t*& pBlobData) override;
  void FreeDirectBlobData(TQDBCursor& Cursor, std::int32_t FieldNo, std::uint8_t* RecordBuffer,
                          TQDBPartialTemporaryBLOBDescriptor& BLOBDescriptor, std::uint8_t*& pBlobData) override;

  bool InsertRecord(TQDBCursor& Cursor) override;
  bool DeleteRecord(TQDBCursor& Cursor) override;
  bool UpdateRecord(TQDBCursor& Cursor) override;
  void InternalSetRecNo(TQDBCursor& Cursor, std::int64_t RecNo) override;
  std::int64_t InternalGetRecNo(TQDBCursor& Cursor) override;
  std::int64_t InternalGetRecordCount(TQDBCursor& Cursor) override;
  std::int64_t LastAutoincValue(std::int32_t FieldNo, TQDBBaseSession& Session) override;

  std::int32_t AllocRecordsBy() const { return FAllocRecordsBy; }
  std::int32_t LoadedRecordCount() const { return FLoadedRecordCount; }
  TQDBMemoryPageManager& MemoryPageManager() const { return *FMemoryPageManager; }
  // The record manager; 10009 without one.
  TQDBMemoryRecordManager& MemoryRecords(std::int32_t ErrorCode = 10009) const;
  // How many edit blocks are not stored yet.
  std::size_t EditBlockCount() const { return FEditBlocks.size(); }

protected:
  // The maker of the table's index objects: B-tree indexes.
  virtual TQDBIndexFactory& IndexFactory() { return FBTreeIndexFactory; }

private:
  // The block addresses of the BLOB fields of a record that are not null.
  std::vector<void*> BLOBBlocksOf(const std::uint8_t* RecordBuffer) const;
  // Those of the stored record; ErrorCode without a record manager.
  std::vector<void*> StoredBLOBBlocks(TQDBPageItemID RecordID, std::int32_t ErrorCode) const;
  void FreeBlocks(const std::vector<void*>& Blocks);
  void FreeAllStoredBLOBs();
  // The buffer's blocks are stored now: they are no longer edit blocks.
  void BlocksStored(const std::uint8_t* RecordBuffer);
  // Puts Block (nil: none) into the field, freeing the edit block it replaces.
  void ReplaceFieldBlock(std::uint8_t* RecordBuffer, std::int32_t FieldNo, void* Block);
  std::int32_t BLOBOffset(std::int32_t FieldNo) const;

  std::int32_t FLoadedRecordCount = 0;
  const std::int32_t FAllocRecordsBy;
  std::unique_ptr<TQDBMemoryPageManager> FMemoryPageManager = std::make_unique<TQDBMemoryPageManager>();
  TQDBBTreeIndexFactory FBTreeIndexFactory;
  std::unordered_set<void*> FEditBlocks;
};

}  // namespace qdb
