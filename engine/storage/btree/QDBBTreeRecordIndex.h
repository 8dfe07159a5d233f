#pragma once
// TQDBBTreeRecordIndex: the table index as a B-tree whose leaf entries hold the short
// key of a record's index columns and the record's identifier. The index manager
// creates, opens and drops it and passes every record change through it; the table
// navigates in its order, maps record numbers, tests uniqueness and scans key ranges
// with it. The root page number lives in the index definition and never changes.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/storage/btree/QDBBTreePositions.h"
#include "engine/storage/btree/QDBKeyPath.h"
#include "engine/storage/btree/QDBRecordKeyRef.h"
#include "engine/storage/tables/QDBIndex.h"

namespace qdb {

class TQDBBTreePage;
class TQDBSteppingPosition;
class TQDBPageManager;
class TQDBTableData;

// The state of one range scan.
struct TQDBBTreeSearchInfo : TQDBIndexSearchInfo {
  bool Direction = false;  // the direction of the first step that found a record
  bool Started = false;
  std::unique_ptr<TQDBKeyPath> EndPosition;
  // An equality without an end position: the scan ends at the first entry whose key
  // differs from the condition's.
  bool EndsAfterEqualKeys = false;
  TQDBKeyPath Position;
};

class TQDBBTreeRecordIndex : public TQDBIndex {
public:
  explicit TQDBBTreeRecordIndex(TQDBBaseIndexManager& IndexManager);

  TQDBRecordKeyRef& KeyRef() { return FKeyRef; }

  // A new tree filled from the records of the cursor's table. A key too large for the
  // pages is refused (20035); a unique or primary index over duplicate keys raises the
  // constraint's violation (30319, 30320) and leaves no page of the build behind.
  void CreateIndex(TQDBCursor& Cursor, TQDBIndexDef& aIndexDef) override;
  void DropIndex(std::int32_t SessionID) override;
  void EmptyIndex(std::int32_t SessionID) override;
  void OpenIndex(const TQDBIndexDef& aIndexDef) override;
  void RebuildTemporaryIndex(TQDBCursor& Cursor) override;
  void GetRecordBuffer(std::int32_t SessionID, TQDBNavigationInfo& NavigationInfo,
                       TQDBIndexPositionCache* IndexPositionCache, std::int32_t TableState) override;
  void GetClosestRecordBuffer(std::int32_t SessionID, TQDBNavigationInfo& NavigationInfo,
                              TQDBIndexPositionCache* IndexPositionCache, std::int32_t TableState) override;
  std::unique_ptr<TQDBIndexPosition> CreateIndexPosition() override;
  bool GetIndexPosition(std::int32_t SessionID, TQDBPageItemID RecordID, const std::uint8_t* RecordBuffer,
                        TQDBIndexPosition& IndexPosition) override;
  int CompareRecordPositionsInIndex(const TQDBIndexPosition& RecordPosition1,
                                    const TQDBIndexPosition& RecordPosition2) override;
  std::int64_t GetRecNoByRecordID(std::int32_t SessionID, TQDBPageItemID RecordID,
                                  const std::uint8_t* RecordBuffer) override;
  // RecNo from 1: below 1 is refused (20041), past the entries raises 20075.
  TQDBPageItemID GetRecordIDByRecNo(std::int32_t SessionID, std::int64_t RecNo) override;
  void ApplyDistinctToRecordBitmap(std::int32_t SessionID, TQDBRecordBitmap& Bitmap,
                                   std::int32_t DistinctFieldCount) override;
  std::unique_ptr<TQDBIndexSearchInfo> CreateSearchInfo() override;
  bool FindRecord(std::int32_t SessionID, bool Restart, bool GoForward, const TQDBScanSearchCondition* StartScanCondition,
                  const TQDBScanSearchCondition* EndScanCondition, std::uint8_t* RecordBuffer,
                  TQDBPageItemID& RecordID, TQDBIndexSearchInfo& SearchInfo) override;
  void CacheFoundPosition(const TQDBIndexSearchInfo& SearchInfo, TQDBPageItemID RecordID, std::int32_t TableState,
                          TQDBIndexPositionCache& Cache) override;
  int CompareRecordBuffersByIndex(const std::uint8_t* Buffer1, const std::uint8_t* Buffer2,
                                  std::int32_t IndexFieldCount) override;
  int CompareConditions(const TQDBScanSearchCondition& Condition1, const TQDBScanSearchCondition& Condition2) override;
  std::int64_t GetApproxRangeRecordCount(std::int32_t SessionID, std::int64_t TableRecordCount,
                                         const TQDBScanSearchCondition& RangeCondition1,
                                         const TQDBScanSearchCondition* RangeCondition2) override;
  bool CanInsertRecord(std::int32_t SessionID, const std::uint8_t* RecordBuffer) override;
  bool CanUpdateRecord(std::int32_t SessionID, const std::uint8_t* OldRecordBuffer,
                       const std::uint8_t* NewRecordBuffer) override;
  void InsertRecord(TQDBCursor& Cursor) override;
  void DeleteRecord(TQDBCursor& Cursor) override;
  void UpdateRecord(TQDBCursor& Cursor, bool BeforeNewRecordIsStored) override;
  // Only a change of the whole key moves the entry.
  bool UpdateMovesEntry(TQDBCursor& Cursor) override;
  std::int32_t GetMaxEntriesPerPage() override;
  void GetRecordIDByIndexPosition(std::int32_t SessionID, const TQDBIndexPosition& IndexPos,
                                  TQDBPageItemID& RecordID) override;

private:
  TQDBTableData& Table() const;
  TQDBPageManager& Pages() const;
  std::int32_t RootPageNo() const;
  // Steps over the pages the index lives on now (they depend on the definition).
  TQDBBTreePositions Positions();
  std::int32_t IndexID() const;
  // The key reference over the definition and the table, its references record IDs.
  void AssignKeyRef();
  // The root page, 'Code "Invalid page number"' when the index has no tree.
  TQDBBTreePage Root(std::int32_t SessionID, std::int32_t Code);
  void FillFromTable(TQDBCursor& Cursor);
  void InsertEntry(std::int32_t SessionID, const std::uint8_t* RecordBuffer, TQDBPageItemID RecordID);
  // A unique or primary index refuses a record whose key it already holds (30319,
  // 30320); any other index takes every key.
  void RefuseDuplicate(std::int32_t SessionID, const std::uint8_t* RecordBuffer);

  bool GetFirstIndexPosition(std::int32_t SessionID, TQDBKeyPath& Position);
  bool GetLastIndexPosition(std::int32_t SessionID, TQDBKeyPath& Position);
  TQDBPageItemID GetPositionReference(std::int32_t SessionID, const TQDBKeyPath& Position);
  // The record ID of the entry at Position, from the leaf's IDs kept with a stepping
  // cursor's position (read there first when they are not).
  TQDBPageItemID SteppingReference(std::int32_t SessionID, const TQDBKeyPath& Position, TQDBSteppingPosition& Stepping,
                                   std::int32_t TableState);
  // The record at Position into the navigation info, and into the cache when given;
  // Stepping: the cache's position when it is a stepping one (nil otherwise).
  void DeliverRecord(std::int32_t SessionID, const TQDBKeyPath& Position, TQDBNavigationInfo& NavigationInfo,
                     TQDBIndexPositionCache* IndexPositionCache, std::int32_t TableState,
                     TQDBSteppingPosition* Stepping);
  static void DeliverEnd(TQDBNavigationInfo& NavigationInfo);
  // One step of a cursor from the position its cache keeps (Kept, standing on the
  // navigation's record), moved in place.
  void StepKeptPosition(std::int32_t SessionID, TQDBNavigationInfo& NavigationInfo, TQDBIndexPositionCache& Cache,
                        std::int32_t TableState, TQDBSteppingPosition& Kept);
  void CachePosition(const TQDBKeyPath& Position, TQDBPageItemID RecordID, std::int32_t TableState,
                     TQDBIndexPositionCache& Cache) const;
  void KeepPosition(const TQDBKeyPath& Position, TQDBPageItemID RecordID, std::int32_t TableState,
                    TQDBIndexPositionCache& Cache, TQDBSteppingPosition& Kept) const;
  // The cache's position when it is one a stepping cursor keeps; nil otherwise.
  static TQDBSteppingPosition* SteppingPositionIn(TQDBIndexPositionCache* Cache);

  // The first (or last) entry meeting Operator with the key of the condition's key
  // record over FieldCount leading columns; with PartialCompare text compares as
  // prefixes by base letters. The key reference is restored afterwards.
  bool FindByScanCondition(std::int32_t SessionID, bool First, const TQDBScanSearchCondition& Condition,
                           TQDBSearchCondition Operator, std::int32_t FieldCount, bool PartialCompare,
                           TQDBKeyPath& Position);
  // Where a scan starts; AtStart: the position is the first entry to deliver (no step).
  bool PositionToScanStart(std::int32_t SessionID, bool Restart, bool GoForward,
                           const TQDBScanSearchCondition* StartScanCondition, const std::uint8_t* RecordBuffer,
                           TQDBPageItemID RecordID, TQDBBTreeSearchInfo& SearchInfo, bool& AtStart);
  bool PositionToScanEnd(std::int32_t SessionID, bool GoForward, const TQDBScanSearchCondition* StartScanCondition,
                         const TQDBScanSearchCondition* EndScanCondition, TQDBBTreeSearchInfo& SearchInfo);
  // The condition's key over its leading columns against the entry at Position: -1,
  // 0 or 1; with PartialCompare text compares as prefixes, by base letters if asked.
  int CompareWithEntry(std::int32_t SessionID, const TQDBScanSearchCondition& Condition, bool PartialCompare,
                       bool ByBaseLetters, const TQDBKeyPath& Position);
  // Whether the entry at Position meets the condition by the exact prefix rule.
  bool MeetsExactly(std::int32_t SessionID, const TQDBScanSearchCondition& Condition, TQDBSearchCondition Operator,
                    const TQDBKeyPath& Position);

  TQDBRecordKeyRef FKeyRef;
};

// Makes B-tree record indexes for the index managers.
class TQDBBTreeIndexFactory : public TQDBIndexFactory {
public:
  std::unique_ptr<TQDBIndex> CreateIndexObject(TQDBBaseIndexManager& IndexManager) override {
    return std::make_unique<TQDBBTreeRecordIndex>(IndexManager);
  }
};

}  // namespace qdb
