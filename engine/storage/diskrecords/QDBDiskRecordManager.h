#pragma once
// TQDBDiskRecordManager: the records of one table of a database file, on record pages
// of M fixed-size slots found through the table's record page index. A record's ID is
// its page and slot; physical order is page number, then slot.
//
// Failures are passed on with their cause (a full disk, an I/O error), and the
// counters change only after the page work succeeded, so that the table object can
// take a failed change back. Emptying the table advances the table state, so that no
// later state repeats one that bitmaps and positions were stamped with. A step from
// a record whose page is no longer a record page of the table goes on with the index's
// next (prior) record page after (before) that page number.

#include <cstdint>
#include <vector>

#include "engine/foundation/memory/QDBMemoryBlock.h"
#include "engine/storage/pageindexes/QDBBTreeRecordPageIndex.h"
#include "engine/storage/tables/QDBBaseRecordManager.h"

namespace plat {
class TStream;
}

namespace qdb {

class TQDBBaseFieldManager;
class TQDBDiskPageManager;
class TQDBPage;
class TQDBPageGuard;
class TQDBSmallRecordPage;

class TQDBDiskRecordManager : public TQDBBaseRecordManager {
public:
  TQDBDiskRecordManager(TQDBDiskPageManager& PageManager, const TQDBBaseFieldManager& FieldManager,
                        std::int32_t TableID);
  ~TQDBDiskRecordManager() override;

  TQDBBTreeRecordPageIndex& RecordPageIndex() { return FRecordPageIndex; }
  std::int32_t MaxRecordsOnPage() const { return FMaxRecordsOnPage; }
  const std::vector<std::int64_t>& LastAutoIncValues() const { return FLastAutoIncValues; }

  // Sizes the manager for the table's records: 20174 when a record does not fit a page.
  void Init(std::int32_t RecordBufferSize, std::int32_t DiskRecordBufferSize, std::int32_t FieldCount);

  // TableState and the low 32 bits of RecordCount at Offset, which advances by 8. A
  // negative stored count is refused (20292).
  void LoadMostUpdated(const std::uint8_t* Buffer, std::int32_t& Offset);
  void SaveMostUpdated(std::uint8_t* Buffer, std::int32_t& Offset) const;
  // The root page of the record page index: a short stream raises 20189, a number that
  // names no page 20117.
  void LoadMetadata(plat::TStream& Stream);
  void SaveMetadata(plat::TStream& Stream) const;
  void CreateRecordPageIndex();

  void Empty(std::int32_t SessionID) override;
  // Empties the table and drops its index.
  void Delete(std::int32_t SessionID);

  bool AddRecord(std::int32_t SessionID, const std::uint8_t* RecordBuffer, TQDBPageItemID& RecordID) override;
  bool UpdateRecord(std::int32_t SessionID, const std::uint8_t* RecordBuffer, TQDBPageItemID RecordID) override;
  bool DeleteRecord(std::int32_t SessionID, TQDBPageItemID& RecordID) override;
  void GetRecordBuffer(std::int32_t SessionID, TQDBNavigationInfo& NavigationInfo) override;
  int CompareRecordID(TQDBPageItemID RecordID1, TQDBPageItemID RecordID2) override;
  std::int64_t GetApproximateRecNo(std::int32_t SessionID, TQDBPageItemID RecordID) override;

  // Record numbers in physical order, from 1.
  void SetRecNo(std::int32_t SessionID, std::int64_t RecNo, TQDBPageItemID& RecordID);
  std::int64_t GetRecNo(std::int32_t SessionID, TQDBPageItemID RecordID);

  // Makes a new index from the record pages of the table that the file holds.
  void RebuildRecordPageIndex(std::int32_t SessionID);
  // 20292 when the index and RecordCount disagree; the error of the first page the
  // index lists that does not read as a record page (cut off, damaged, of another type).
  void ValidateRecordPageIndex(std::int32_t SessionID);

private:
  TQDBSmallRecordPage RecordPage(TQDBPage& Page) const;
  bool IsValidRecordPage(const TQDBPage& Page) const;
  // The page as a record page of this table, or nil when it is not one (or is gone).
  TQDBPage* GetValidRecordPage(TQDBPageGuard& Pages, std::int32_t SessionID, std::int32_t PageNo);
  // The end record (first or last) of the table: grmCurrent and steps from an end.
  void ReadEndRecord(std::int32_t SessionID, TQDBNavigationInfo& Info, bool First);
  void StepRecord(std::int32_t SessionID, TQDBNavigationInfo& Info, bool Next);
  void ReadCurrentRecord(std::int32_t SessionID, TQDBNavigationInfo& Info);
  // Copies the record in Slot of Page to the navigation info: ErrorCode when it is free.
  void TakeRecord(TQDBPage& Page, TQDBPageItemID RecordID, TQDBNavigationInfo& Info, std::int32_t ErrorCode);

  TQDBBTreeRecordPageIndex FRecordPageIndex;
  TQDBDiskPageManager& LPageManager;
  const TQDBBaseFieldManager& LFieldManager;
  std::int32_t FTableID;
  std::int32_t FMaxRecordsOnPage = 0;
  std::vector<std::int64_t> FLastAutoIncValues;
  std::int32_t FDiskRecordBufferSize = 0;
  TQDBMemoryBlock FTempDiskRecordBuffer;
};

}  // namespace qdb
