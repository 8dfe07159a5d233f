#pragma once
// TQDBTemporaryRecordManager: the records of a temporary table, appended and numbered
// and never changed or deleted. The first records, up to a budget of a tenth of the
// free memory when the manager is made, lie in a cache in memory; the rest go to a
// record file, a self-deleting temporary file made on first need. A record bound for
// the file waits in TempPage until the next record is added or a file record is read.
//
// Record n lies in the cache when n < MaxCachedRecordCount (or temporary files are
// disabled), otherwise at (n - MaxCachedRecordCount) x RecordBufferSize in the file.
// Every record added and every emptying advances the table state, so that record
// bitmaps, temporary indexes and cached index positions of other cursors notice.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/QDBMemoryBlock.h"
#include "engine/foundation/streams/QDBFileStream.h"
#include "engine/storage/temporary/QDBRecordCacheBlocks.h"
#include "engine/storage/tables/QDBBaseRecordManager.h"

namespace qdb {

class TQDBTemporaryRecordManager : public TQDBBaseRecordManager {
public:
  // 10124 "Invalid record size = 0" for a record size of 0; RecordsPerPage below 1
  // becomes 1. FreeMemorySize is the free engine memory the budget is a tenth of.
  TQDBTemporaryRecordManager(std::int32_t RecordBufferSize, std::int32_t RecordsPerPage, std::int32_t AllocRecordsBy,
                             bool DisableTempFiles, std::int64_t FreeMemorySize);
  ~TQDBTemporaryRecordManager() override;

  void Empty(std::int32_t SessionID) override;
  // Appends the record; False, with the table as it was, when it cannot be stored.
  bool AddRecord(std::int32_t SessionID, const std::uint8_t* RecordBuffer, TQDBPageItemID& RecordID) override;
  // Records of a temporary table are never changed or deleted: both answer False.
  bool UpdateRecord(std::int32_t, const std::uint8_t*, TQDBPageItemID) override { return false; }
  bool DeleteRecord(std::int32_t, TQDBPageItemID&) override { return false; }
  // Only the last record can be taken back, and only it is.
  void TakeBackAddedRecord(std::int32_t SessionID, TQDBPageItemID RecordID) override;
  void GetRecordBuffer(std::int32_t SessionID, TQDBNavigationInfo& NavigationInfo) override;
  int CompareRecordID(TQDBPageItemID RecordID1, TQDBPageItemID RecordID2) override;
  // The record number + 1, or -1 beyond the records.
  std::int64_t GetApproximateRecNo(std::int32_t SessionID, TQDBPageItemID RecordID) override;

  std::int32_t RecordsPerPage() const { return FRecordsPerPage; }
  std::int64_t MaxCachedRecordCount() const { return FMaxCachedRecordCount; }
  std::int64_t CachedRecordCount() const { return FCachedRecordCount; }
  std::int64_t AllocatedRecordCount() const { return FAllocatedRecordCount; }
  std::int32_t TempPageRecordCount() const { return FTempPageRecordCount; }
  // The record file, or nil while no record went beyond the budget.
  const TQDBFileStream* RecordFile() const { return FTempPageFile.get(); }

private:
  bool IsCached(std::int64_t RecordNo) const { return FDisableTempFiles || RecordNo < FMaxCachedRecordCount; }
  void AddToCache(const std::uint8_t* RecordBuffer);
  std::uint8_t* CachedRecord(std::int64_t RecordNo) const {
    return FCacheBlocks[static_cast<std::size_t>(RecordNo / FAllocRecordsBy)] +
           RecordNo % FAllocRecordsBy * FRecordBufferSize;
  }
  void AddToFile(const std::uint8_t* RecordBuffer);
  // Writes the records waiting in TempPage at their place in the record file.
  void FlushTempPage();
  void ReadRecord(std::uint8_t* RecordBuffer, std::int64_t RecordNo);
  std::int64_t FileOffset(std::int64_t RecordNo) const {
    return (RecordNo - FMaxCachedRecordCount) * FRecordBufferSize;
  }

  std::int32_t FRecordsPerPage;
  std::int32_t FPageSize;
  std::int64_t FCachedRecordCount = 0;
  // The cache in blocks of AllocRecordsBy records (the last one may be cut at the
  // budget): growing it never moves the records already cached.
  TQDBRecordCacheBlocks FCacheBlocks;
  std::int64_t FAllocatedRecordCount = 0;
  TQDBMemoryBlock FTempPage;
  std::int32_t FTempPageRecordCount = 0;
  std::unique_ptr<TQDBFileStream> FTempPageFile;
  std::int64_t FMaxCachedRecordCount;
  std::int32_t FAllocRecordsBy;
  bool FDisableTempFiles;
};

}  // namespace qdb
