#include "engine/storage/temporary/QDBTemporaryRecordManager.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/streams/QDBExactTransfer.h"
#include "engine/storage/temporary/QDBTemporaryRecordID.h"

namespace qdb {

namespace {

// Records are kept in memory up to a tenth of the free memory.
constexpr std::int64_t kRecordBudgetShareOfFreeMemory = 10;

// A read from an end of the table: the mode that moves into the table finds the record
// at that end, the other one stays out, and there is no current record.
TQDBGetRecordResult StepFromEnd(TQDBGetRecordMode Mode, TQDBGetRecordMode Inward, TQDBGetRecordResult Outward) {
  if (Mode == Inward) return grrOK;
  return Mode == grmCurrent ? grrError : Outward;
}

}  // namespace

TQDBTemporaryRecordManager::TQDBTemporaryRecordManager(std::int32_t RecordBufferSize, std::int32_t RecordsPerPage,
                                                       std::int32_t AllocRecordsBy, bool DisableTempFiles,
                                                       std::int64_t FreeMemorySize)
    : FRecordsPerPage(std::max(RecordsPerPage, 1)),
      FPageSize(0),
      FMaxCachedRecordCount(0),
      FAllocRecordsBy(std::max(AllocRecordsBy, 1)),
      FDisableTempFiles(DisableTempFiles) {
  if (RecordBufferSize <= 0) throw EQDBException(10124, "Invalid record size = %d", {RecordBufferSize});
  FRecordBufferSize = RecordBufferSize;
  FMaxCachedRecordCount = FreeMemorySize / kRecordBudgetShareOfFreeMemory / RecordBufferSize;
  FPageSize = FRecordsPerPage * RecordBufferSize;
  FTempPage = TQDBMemoryBlock(FPageSize);
}

TQDBTemporaryRecordManager::~TQDBTemporaryRecordManager() = default;

void TQDBTemporaryRecordManager::Empty(std::int32_t) {
  FRecordCount = 0;
  FTempPageRecordCount = 0;
  FCacheBlocks.Clear();
  FCachedRecordCount = 0;
  FAllocatedRecordCount = 0;
  FTempPageFile.reset();
  ++FTableState;
}

bool TQDBTemporaryRecordManager::AddRecord(std::int32_t, const std::uint8_t* RecordBuffer, TQDBPageItemID& RecordID) {
  try {
    if (IsCached(FRecordCount))
      AddToCache(RecordBuffer);
    else
      AddToFile(RecordBuffer);
  } catch (...) {
    return false;
  }
  RecordID = TemporaryRecordID(FRecordCount);
  ++FRecordCount;
  ++FTableState;
  return true;
}

void TQDBTemporaryRecordManager::TakeBackAddedRecord(std::int32_t, TQDBPageItemID RecordID) {
  const std::int64_t last = FRecordCount - 1;
  if (FRecordCount == 0 || TemporaryRecordNo(RecordID) != last) return;
  if (IsCached(last))
    --FCachedRecordCount;
  else if (FTempPageRecordCount > 0)
    --FTempPageRecordCount;
  // A record already written to the file is overwritten by the next one, which takes
  // its number and so its place.
  FRecordCount = last;
  ++FTableState;
}

void TQDBTemporaryRecordManager::AddToCache(const std::uint8_t* RecordBuffer) {
  if (FCachedRecordCount == FAllocatedRecordCount) {
    std::int64_t grown = FAllocatedRecordCount + FAllocRecordsBy;
    if (!FDisableTempFiles) grown = std::min(grown, FMaxCachedRecordCount);
    // The count changes only once the block is there, so a refused growth leaves the
    // cache as it was. A slot is read only once a record was copied into it whole, so
    // the block is not zeroed first (a TEMP table per query run would pay for it).
    FCacheBlocks.Add((grown - FAllocatedRecordCount) * FRecordBufferSize);
    FAllocatedRecordCount = grown;
  }
  if (FCachedRecordCount < FAllocRecordsBy) FCacheBlocks.Reach((FCachedRecordCount + 1) * FRecordBufferSize);
  std::memcpy(CachedRecord(FCachedRecordCount), RecordBuffer, static_cast<std::size_t>(FRecordBufferSize));
  ++FCachedRecordCount;
}

void TQDBTemporaryRecordManager::AddToFile(const std::uint8_t* RecordBuffer) {
  if (!FTempPageFile) FTempPageFile = std::make_unique<TQDBFileStream>(GetTemporaryFileName());
  FlushTempPage();
  std::memcpy(FTempPage.Data() + FTempPageRecordCount * FRecordBufferSize, RecordBuffer,
              static_cast<std::size_t>(FRecordBufferSize));
  ++FTempPageRecordCount;
}

void TQDBTemporaryRecordManager::FlushTempPage() {
  if (FTempPageRecordCount == 0) return;
  if (FTempPageRecordCount > FRecordsPerPage)
    throw EQDBException(10126, "Invalid record count = %d. Limit is %d", {FTempPageRecordCount, FRecordsPerPage});
  SeekStreamExact(*FTempPageFile, FileOffset(FRecordCount - FTempPageRecordCount), 10128);
  const std::int32_t bytes = FTempPageRecordCount * FRecordBufferSize;
  // A short write leaves the records waiting, to be written again at the same place.
  if (FTempPageFile->Write(FTempPage.Data(), bytes) != bytes) throw EQDBException(10125, "Error writing to stream");
  FTempPageRecordCount = 0;
}

void TQDBTemporaryRecordManager::ReadRecord(std::uint8_t* RecordBuffer, std::int64_t RecordNo) {
  if (IsCached(RecordNo)) {
    if (RecordNo >= FCachedRecordCount) throw EQDBException(10127, "Error retrieving record");
    std::memcpy(RecordBuffer, CachedRecord(RecordNo), static_cast<std::size_t>(FRecordBufferSize));
    return;
  }
  FlushTempPage();
  const std::int64_t position = FileOffset(RecordNo);
  SeekStreamExact(*FTempPageFile, position, 10129);
  const std::int32_t read = FTempPageFile->Read(RecordBuffer, FRecordBufferSize);
  if (read != FRecordBufferSize) RaiseShortRead(10130, position, FTempPageFile->Size(), FRecordBufferSize, read);
}

void TQDBTemporaryRecordManager::GetRecordBuffer(std::int32_t, TQDBNavigationInfo& NavigationInfo) {
  std::int64_t recordNo = TemporaryRecordNo(NavigationInfo.RecordID);
  TQDBGetRecordResult result = grrOK;
  if (FRecordCount == 0) {
    result = grrEOF;
  } else if (NavigationInfo.FirstPosition) {
    result = StepFromEnd(NavigationInfo.GetRecordMode, grmNext, grrBOF);
    if (result == grrOK) {
      recordNo = 0;
      NavigationInfo.FirstPosition = false;
    }
  } else if (NavigationInfo.LastPosition) {
    result = StepFromEnd(NavigationInfo.GetRecordMode, grmPrior, grrEOF);
    if (result == grrOK) {
      recordNo = FRecordCount - 1;
      NavigationInfo.LastPosition = false;
    }
  } else if (NavigationInfo.GetRecordMode == grmCurrent) {
    if (recordNo >= FRecordCount) result = grrError;
  } else if (NavigationInfo.GetRecordMode == grmNext) {
    if (recordNo >= FRecordCount - 1)
      result = grrEOF;
    else
      ++recordNo;
  } else if (recordNo <= 0) {
    result = grrBOF;
  } else {
    recordNo = std::min(recordNo, FRecordCount) - 1;
  }
  if (result == grrOK) ReadRecord(NavigationInfo.RecordBuffer, recordNo);
  NavigationInfo.RecordID = TemporaryRecordID(recordNo);
  NavigationInfo.GetRecordResult = result;
}

int TQDBTemporaryRecordManager::CompareRecordID(TQDBPageItemID RecordID1, TQDBPageItemID RecordID2) {
  const std::int64_t first = TemporaryRecordNo(RecordID1);
  const std::int64_t second = TemporaryRecordNo(RecordID2);
  return first == second ? 0 : first > second ? 1 : -1;
}

std::int64_t TQDBTemporaryRecordManager::GetApproximateRecNo(std::int32_t, TQDBPageItemID RecordID) {
  const std::int64_t recordNo = TemporaryRecordNo(RecordID);
  return recordNo < FRecordCount ? recordNo + 1 : -1;
}

}  // namespace qdb
