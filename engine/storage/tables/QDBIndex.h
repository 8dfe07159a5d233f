#pragma once
// TQDBIndex: one index of a table as an object. The index manager opens one per index
// on first use; the B-tree record index does the work. It holds its own copy of the
// index definition.
//
// Record changes reach it through the cursor: InsertRecord adds, DeleteRecord removes
// the entry of the record in the cursor's current record buffer at the cursor's
// current record ID. An update comes in two calls: before the new record is stored
// (the old entry, keyed by the cursor's edit buffer, can still be found) and after it.

#include <cstdint>
#include <memory>

#include "engine/storage/file/QDBPageItemID.h"
#include "engine/storage/search/QDBIndexPosition.h"
#include "engine/storage/tables/QDBNavigationInfo.h"

namespace qdb {

class TQDBBaseIndexManager;
class TQDBCursor;
class TQDBIndexDef;
class TQDBRecordBitmap;
class TQDBScanSearchCondition;
struct TQDBIndexPositionCache;

// The state of one index scan, made and read by the index alone.
class TQDBIndexSearchInfo {
public:
  virtual ~TQDBIndexSearchInfo() = default;
};

class TQDBIndex {
public:
  explicit TQDBIndex(TQDBBaseIndexManager& IndexManager);
  TQDBIndex(const TQDBIndex&) = delete;
  TQDBIndex& operator=(const TQDBIndex&) = delete;
  virtual ~TQDBIndex();

  TQDBIndexDef* IndexDef() const { return FIndexDef.get(); }
  TQDBBaseIndexManager& IndexManager() const { return FIndexManager; }

  // Takes a copy of aIndexDef (unless it is the held copy). An implementation then
  // builds the index from every record of the cursor's table and writes the new root
  // page number into aIndexDef and into its copy.
  virtual void CreateIndex(TQDBCursor& Cursor, TQDBIndexDef& aIndexDef);
  virtual void DropIndex(std::int32_t SessionID) = 0;
  virtual void EmptyIndex(std::int32_t SessionID) = 0;
  // Takes a new copy of aIndexDef.
  virtual void OpenIndex(const TQDBIndexDef& aIndexDef);
  virtual void RebuildTemporaryIndex(TQDBCursor& Cursor) = 0;
  virtual void GetRecordBuffer(std::int32_t SessionID, TQDBNavigationInfo& NavigationInfo,
                               TQDBIndexPositionCache* IndexPositionCache, std::int32_t TableState) = 0;
  // The same step for a current record that no longer exists, from the nearest entry.
  virtual void GetClosestRecordBuffer(std::int32_t SessionID, TQDBNavigationInfo& NavigationInfo,
                                      TQDBIndexPositionCache* IndexPositionCache, std::int32_t TableState) = 0;
  virtual std::unique_ptr<TQDBIndexPosition> CreateIndexPosition() = 0;
  virtual bool GetIndexPosition(std::int32_t SessionID, TQDBPageItemID RecordID, const std::uint8_t* RecordBuffer,
                                TQDBIndexPosition& IndexPosition) = 0;
  virtual int CompareRecordPositionsInIndex(const TQDBIndexPosition& RecordPosition1,
                                            const TQDBIndexPosition& RecordPosition2) = 0;
  // 1-based, in index order.
  virtual std::int64_t GetRecNoByRecordID(std::int32_t SessionID, TQDBPageItemID RecordID,
                                          const std::uint8_t* RecordBuffer) = 0;
  virtual TQDBPageItemID GetRecordIDByRecNo(std::int32_t SessionID, std::int64_t RecNo) = 0;
  virtual void ApplyDistinctToRecordBitmap(std::int32_t SessionID, TQDBRecordBitmap& Bitmap,
                                           std::int32_t DistinctFieldCount) = 0;
  virtual std::unique_ptr<TQDBIndexSearchInfo> CreateSearchInfo() = 0;
  virtual bool FindRecord(std::int32_t SessionID, bool Restart, bool GoForward,
                          const TQDBScanSearchCondition* StartScanCondition,
                          const TQDBScanSearchCondition* EndScanCondition, std::uint8_t* RecordBuffer,
                          TQDBPageItemID& RecordID, TQDBIndexSearchInfo& SearchInfo) = 0;
  // Keeps in Cache where the latest record FindRecord found through SearchInfo stands,
  // so that a step from that record needs no new search; an index without positions
  // keeps nothing.
  virtual void CacheFoundPosition(const TQDBIndexSearchInfo&, TQDBPageItemID, std::int32_t,
                                  TQDBIndexPositionCache&) {}
  virtual int CompareRecordBuffersByIndex(const std::uint8_t* Buffer1, const std::uint8_t* Buffer2,
                                          std::int32_t IndexFieldCount) = 0;
  virtual int CompareConditions(const TQDBScanSearchCondition& Condition1,
                                const TQDBScanSearchCondition& Condition2) = 0;
  virtual std::int64_t GetApproxRangeRecordCount(std::int32_t SessionID, std::int64_t TableRecordCount,
                                                 const TQDBScanSearchCondition& RangeCondition1,
                                                 const TQDBScanSearchCondition* RangeCondition2) = 0;
  // False when the record's key would duplicate a key of a unique index.
  virtual bool CanInsertRecord(std::int32_t SessionID, const std::uint8_t* RecordBuffer) = 0;
  virtual bool CanUpdateRecord(std::int32_t SessionID, const std::uint8_t* OldRecordBuffer,
                               const std::uint8_t* NewRecordBuffer) = 0;
  virtual void InsertRecord(TQDBCursor& Cursor) = 0;
  virtual void DeleteRecord(TQDBCursor& Cursor) = 0;
  virtual void UpdateRecord(TQDBCursor& Cursor, bool BeforeNewRecordIsStored) = 0;
  // Whether UpdateRecord moves the entry of the cursor's record (edit buffer: the old
  // record, current buffer: the new one): only then is there an entry to take back.
  // An index that always replaces the entry answers true.
  virtual bool UpdateMovesEntry(TQDBCursor&) { return true; }
  virtual std::int32_t GetMaxEntriesPerPage() = 0;
  virtual void GetRecordIDByIndexPosition(std::int32_t SessionID, const TQDBIndexPosition& IndexPos,
                                          TQDBPageItemID& RecordID) = 0;

protected:
  std::unique_ptr<TQDBIndexDef> FIndexDef;

private:
  TQDBBaseIndexManager& FIndexManager;
};

// Makes the index objects of an index manager (the B-tree record index).
class TQDBIndexFactory {
public:
  virtual ~TQDBIndexFactory() = default;
  virtual std::unique_ptr<TQDBIndex> CreateIndexObject(TQDBBaseIndexManager& IndexManager) = 0;
};

}  // namespace qdb
