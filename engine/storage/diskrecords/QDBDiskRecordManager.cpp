/*
 * Stores, changes and finds the records of one table on its disk pages. An added or deleted record
 * changes its page first, then the record page index, and the record count and table state last.
 * Init has to run before records are handled, because it sets the slot count and the scratch
 * buffer that converted records pass through; the index must also be created, opened or rebuilt.
 * Reads enter through GetRecordBuffer, which picks an end, current or step read, and a successful
 * read ends in TakeRecord.
 */
#include "engine/storage/diskrecords/QDBDiskRecordManager.h"

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/streams/LittleEndian.h"
#include "engine/foundation/streams/QDBExactTransfer.h"
#include "engine/storage/cache/QDBPage.h"
#include "engine/storage/cache/QDBPageGuard.h"
#include "engine/storage/disk/QDBDatabaseFreeSpaceManager.h"
#include "engine/storage/disk/QDBDiskPageManager.h"
#include "engine/storage/diskrecords/QDBSmallRecordPage.h"
#include "engine/storage/file/QDBDiskPageHeader.h"
#include "engine/storage/records/QDBBaseFieldManager.h"
#include "platform/rtl/Stream.h"

namespace qdb {

namespace {

// Files of older versions keep no owner on their pages.
constexpr double kFirstVersionWithPageOwners = 2.99;
// Raised by the cache for a page the file does not hold.
constexpr std::int32_t kUnreadablePageCode = 20299;

// Returns nothing, so that a void method can set the result and leave in one return statement.
void SetDiskResult(TQDBNavigationInfo& Info, TQDBGetRecordResult Result) { Info.GetRecordResult = Result; }

}  // namespace

// The index is declared before LPageManager and so is built first; it therefore takes the
// parameter, not the member. Sizes stay 0 until Init.
TQDBDiskRecordManager::TQDBDiskRecordManager(TQDBDiskPageManager& PageManager,
                                             const TQDBBaseFieldManager& FieldManager, std::int32_t TableID)
    : FRecordPageIndex(PageManager), LPageManager(PageManager), LFieldManager(FieldManager), FTableID(TableID) {}

TQDBDiskRecordManager::~TQDBDiskRecordManager() = default;

void TQDBDiskRecordManager::Init(std::int32_t RecordBufferSize, std::int32_t DiskRecordBufferSize,
                                 std::int32_t FieldCount) {
  // Checked before a field is assigned, so a record that is too large leaves the manager as it
  // was.
  const std::int32_t maxRecords = GetMaxRecordsOnPage(LPageManager.PageDataSize(), DiskRecordBufferSize);
  if (maxRecords == 0)
    throw EQDBException(20174,
                        "Cannot create table. Record is too large to fit in current database page. Please increase "
                        "page size of database file or decrease record size");
  FRecordBufferSize = RecordBufferSize;
  FDiskRecordBufferSize = DiskRecordBufferSize;
  FTempDiskRecordBuffer = TQDBMemoryBlock(DiskRecordBufferSize);
  FMaxRecordsOnPage = maxRecords;
  FRecordPageIndex.SetMaxRecordsOnPage(maxRecords);
  FRecordCount = 0;
  FTableState = 0;
  // A negative FieldCount counts as 0; converted directly to size_t it would become a huge size.
  FLastAutoIncValues.assign(std::size_t(std::max(FieldCount, 0)), 0);
}

void TQDBDiskRecordManager::LoadMostUpdated(const std::uint8_t* Buffer, std::int32_t& Offset) {
  // Both numbers are read before a member changes, so a refused count leaves the state, the count
  // and Offset untouched. With Offset 16, the state comes from bytes 16 to 19, the count from 20
  // to 23, and Offset ends at 24.
  const std::int32_t tableState = GetLittleEndian<std::int32_t>(Buffer + Offset);
  const std::int32_t recordCount = GetLittleEndian<std::int32_t>(Buffer + Offset + 4);
  if (recordCount < 0)
    throw EQDBException(20292,
                        "Invalid table RecordPageIndex or MostUpdated. RecordPageIndex.RecordCount=%d, "
                        "MostUpdated.RecordCount=%d",
                        {0, recordCount});
  // Runs while FTableState still holds the old value, and is skipped when the stored state equals
  // it.
  if (tableState != FTableState) BeginTableStateGeneration();
  FTableState = tableState;
  FRecordCount = recordCount;
  Offset += 8;
}

void TQDBDiskRecordManager::SaveMostUpdated(std::uint8_t* Buffer, std::int32_t& Offset) const {
  PutLittleEndian(Buffer + Offset, FTableState);
  PutLittleEndian(Buffer + Offset + 4, std::int32_t(FRecordCount));
  Offset += 8;
}

void TQDBDiskRecordManager::LoadMetadata(plat::TStream& Stream) {
  std::uint8_t bytes[4];
  ReadStreamExact(bytes, 4, Stream, 20189);
  const std::int32_t rootPageNo = GetLittleEndian<std::int32_t>(bytes);
  // Zero is refused along with negative numbers, before the index is opened on it.
  if (rootPageNo <= 0) throw EQDBException(20117, "Index error: invalid page number");
  FRecordPageIndex.OpenIndex(rootPageNo);
}

void TQDBDiskRecordManager::SaveMetadata(plat::TStream& Stream) const {
  std::uint8_t bytes[4];
  PutLittleEndian(bytes, FRecordPageIndex.RootPageNo());
  WriteStreamExact(bytes, 4, Stream, 20189);
}

void TQDBDiskRecordManager::CreateRecordPageIndex() { FRecordPageIndex.CreateIndex(-2); }

void TQDBDiskRecordManager::Empty(std::int32_t SessionID) {
  std::int32_t pageNo = -1;
  // The walk goes by page number: pageNo is both the page just removed and the place for the next
  // one. It needs the index entries intact, so the index is emptied after the loop.
  for (bool more = FRecordPageIndex.GetFirstRecordPage(SessionID, pageNo); more;
       more = FRecordPageIndex.GetNextRecordPage(SessionID, pageNo, pageNo))
    LPageManager.RemovePage(SessionID, pageNo);
  FRecordPageIndex.EmptyIndex(SessionID);
  FRecordCount = 0;
  ++FTableState;
}

void TQDBDiskRecordManager::Delete(std::int32_t SessionID) {
  // Has to come before the drop, since Empty finds the record pages through the index.
  Empty(SessionID);
  FRecordPageIndex.DropIndex(SessionID);
}

// Wraps the page with the slot layout from Init; changes made through the result land in Page
// itself.
TQDBSmallRecordPage TQDBDiskRecordManager::RecordPage(TQDBPage& Page) const {
  return TQDBSmallRecordPage(Page, FDiskRecordBufferSize, FMaxRecordsOnPage);
}

// Tests state, type and owner from the page header. The tests are skipped, and the page accepted,
// when header errors are suppressed or the file's version is below 2.99.
bool TQDBDiskRecordManager::IsValidRecordPage(const TQDBPage& Page) const {
  const TQDBDatabaseFreeSpaceManager* freeSpace = LPageManager.FreeSpaceManager();
  if ((freeSpace != nullptr && freeSpace->SuppressDBHeaderErrors()) ||
      LPageManager.DBHeader().Version < kFirstVersionWithPageOwners)
    return true;
  const std::uint8_t* header = Page.PageHeader();
  return GetPageState(header) <= kPageStateWrap && GetPageType(header) == ptTableRecord &&
         GetPageObjectID(header) == FTableID;
}

// The guard belongs to the caller, so the page stays held after the return. Errors other than the
// unreadable page code are passed on.
TQDBPage* TQDBDiskRecordManager::GetValidRecordPage(TQDBPageGuard& Pages, std::int32_t SessionID,
                                                    std::int32_t PageNo) {
  TQDBPage* page = nullptr;
  try {
    // Asks for any type and leaves the type to IsValidRecordPage, so that a page now used for
    // something else gives null instead of an error.
    page = Pages.GetPage(SessionID, PageNo, AnyPageType, true);
  } catch (const EQDBException& error) {
    // A page that the file no longer holds is no record page of the table.
    if (error.NativeError != kUnreadablePageCode) throw;
    return nullptr;
  }
  return IsValidRecordPage(*page) ? page : nullptr;
}

bool TQDBDiskRecordManager::AddRecord(std::int32_t SessionID, const std::uint8_t* RecordBuffer,
                                      TQDBPageItemID& RecordID) {
  TQDBPageGuard pages(LPageManager);
  std::int32_t pageNo = -1;
  TQDBKeyPath entry;
  const bool found = FRecordPageIndex.FindPageForNewRecord(SessionID, pageNo, entry);
  TQDBPage* page = nullptr;
  if (found) {
    page = pages.GetPage(SessionID, pageNo, ptTableRecord, true);
    if (!IsValidRecordPage(*page)) throw EQDBException(20141, "Cannot add record to page. Page is full");
  } else {
    page = pages.AddPage(SessionID, ptTableRecord);
    // The owner must be stamped on a new page: IsValidRecordPage and RebuildRecordPageIndex
    // recognise the table's pages by it.
    SetPageObjectID(page->PageHeader(), FTableID);
    pageNo = page->PageNo();
  }
  // The scratch buffer is shared by adding, updating and reading, so its content lasts just until
  // the next of these.
  LFieldManager.MemRecordBufferToDiskRecordBuffer(RecordBuffer, FTempDiskRecordBuffer.Data());
  RecordPage(*page).AddRecord(FTempDiskRecordBuffer.Data(), RecordID);
  // Only the record page changed since the search: the page index's entry is where it was found.
  if (found)
    FRecordPageIndex.AddRecordAt(SessionID, entry);
  else
    FRecordPageIndex.AddRecord(SessionID, pageNo, 1);
  ++FRecordCount;
  ++FTableState;
  return true;
}

bool TQDBDiskRecordManager::UpdateRecord(std::int32_t SessionID, const std::uint8_t* RecordBuffer,
                                         TQDBPageItemID RecordID) {
  TQDBPageGuard pages(LPageManager);
  TQDBPage* page = pages.GetPage(SessionID, RecordID.PageNo, ptTableRecord, true);
  if (!IsValidRecordPage(*page)) return false;
  LFieldManager.MemRecordBufferToDiskRecordBuffer(RecordBuffer, FTempDiskRecordBuffer.Data());
  // The record keeps its page, so the index and the record count need no change. A refused update
  // leaves the table state as it was.
  if (!RecordPage(*page).UpdateRecord(FTempDiskRecordBuffer.Data(), RecordID)) return false;
  ++FTableState;
  return true;
}

bool TQDBDiskRecordManager::DeleteRecord(std::int32_t SessionID, TQDBPageItemID& RecordID) {
  TQDBPageGuard pages(LPageManager);
  TQDBPage* page = pages.GetPage(SessionID, RecordID.PageNo, ptTableRecord, true);
  if (!IsValidRecordPage(*page)) return false;
  TQDBSmallRecordPage recordPage = RecordPage(*page);
  if (!recordPage.DeleteRecord(RecordID)) return false;
  // Read while the page is still held, because the next step gives it back.
  const std::int32_t left = std::int32_t(recordPage.RecordCount());
  pages.PutPage(page);
  // A page that held 3 records has 2 left and stays; one that held 1 has 0 left and is removed.
  // The index is told the remaining count in both cases.
  if (left == 0) LPageManager.RemovePage(SessionID, RecordID.PageNo);
  FRecordPageIndex.DeleteRecord(SessionID, RecordID.PageNo, left);
  --FRecordCount;
  ++FTableState;
  return true;
}

void TQDBDiskRecordManager::TakeRecord(TQDBPage& Page, TQDBPageItemID RecordID, TQDBNavigationInfo& Info,
                                       std::int32_t ErrorCode) {
  // Without a record buffer just the position is taken: the slot is not read, and ErrorCode cannot
  // be raised here.
  if (Info.RecordBuffer != nullptr) {
    if (!RecordPage(Page).GetRecordBuffer(RecordID, FTempDiskRecordBuffer.Data()))
      throw EQDBException(ErrorCode, "Record not found");
    LFieldManager.DiskRecordBufferToMemRecordBuffer(FTempDiskRecordBuffer.Data(), Info.RecordBuffer);
  }
  Info.RecordID = RecordID;
  // Clearing both flags makes the next call work from RecordID instead of from an end of the
  // table.
  Info.FirstPosition = false;
  Info.LastPosition = false;
  SetDiskResult(Info, grrOK);
}

void TQDBDiskRecordManager::GetRecordBuffer(std::int32_t SessionID, TQDBNavigationInfo& Info) {
  const TQDBGetRecordMode mode = Info.GetRecordMode;
  // An empty table answers grrEOF in every mode, grmPrior included, without a look at the index.
  if (FRecordCount == 0) return SetDiskResult(Info, grrEOF);
  // FirstPosition stands before the first record: a prior step finds nothing, while next and
  // current both read the first record. LastPosition mirrors this at the other end.
  if (Info.FirstPosition) {
    if (mode == grmPrior) return SetDiskResult(Info, grrBOF);
    return ReadEndRecord(SessionID, Info, true);
  }
  if (Info.LastPosition) {
    if (mode == grmNext) return SetDiskResult(Info, grrEOF);
    return ReadEndRecord(SessionID, Info, false);
  }
  if (mode == grmCurrent) return ReadCurrentRecord(SessionID, Info);
  // A mode still left here that is not grmNext steps backward.
  StepRecord(SessionID, Info, mode == grmNext);
}

void TQDBDiskRecordManager::ReadEndRecord(std::int32_t SessionID, TQDBNavigationInfo& Info, bool First) {
  std::int32_t pageNo = -1;
  // With no page listed, a current read is an error, while a step reports the end it ran into.
  if (!(First ? FRecordPageIndex.GetFirstRecordPage(SessionID, pageNo)
              : FRecordPageIndex.GetLastRecordPage(SessionID, pageNo)))
    return SetDiskResult(Info, Info.GetRecordMode == grmCurrent ? grrError : First ? grrEOF : grrBOF);
  TQDBPageGuard pages(LPageManager);
  TQDBPage* page = GetValidRecordPage(pages, SessionID, pageNo);
  // An end page that fails the check ends the read with grrError; the search does not move on to a
  // neighbouring page.
  if (page == nullptr) return SetDiskResult(Info, grrError);
  TQDBPageItemID recordID;
  if (First)
    RecordPage(*page).GetFirstRecordID(recordID);
  else
    RecordPage(*page).GetLastRecordID(recordID);
  TakeRecord(*page, recordID, Info, First ? 20146 : 20148);
}

void TQDBDiskRecordManager::ReadCurrentRecord(std::int32_t SessionID, TQDBNavigationInfo& Info) {
  TQDBPageGuard pages(LPageManager);
  TQDBPage* page = GetValidRecordPage(pages, SessionID, Info.RecordID.PageNo);
  std::uint8_t* into = Info.RecordBuffer != nullptr ? FTempDiskRecordBuffer.Data() : nullptr;
  // The trial read turns a free slot into grrError; TakeRecord alone would raise 20145 for it. A
  // null record buffer also gives grrError.
  if (page == nullptr || into == nullptr || !RecordPage(*page).GetRecordBuffer(Info.RecordID, into))
    return SetDiskResult(Info, grrError);
  TakeRecord(*page, Info.RecordID, Info, 20145);
}

void TQDBDiskRecordManager::StepRecord(std::int32_t SessionID, TQDBNavigationInfo& Info, bool Next) {
  TQDBPageGuard pages(LPageManager);
  // Tries the same page first. When the page is not valid, or has no further record in this
  // direction, control falls through to the index.
  if (TQDBPage* page = GetValidRecordPage(pages, SessionID, Info.RecordID.PageNo)) {
    TQDBPageItemID recordID = Info.RecordID;
    if (Next ? RecordPage(*page).GetNextRecordID(recordID) : RecordPage(*page).GetPriorRecordID(recordID))
      return TakeRecord(*page, recordID, Info, Next ? 20145 : 20147);
  }
  // If the index lists pages 7 and 12, a next step from the last record of page 7 gets 12 here and
  // takes its first record; a prior step from the first record of 12 takes the last one of 7.
  std::int32_t neighbour = -1;
  if (!FRecordPageIndex.GetRecordPageBeside(SessionID, Info.RecordID.PageNo, Next, neighbour))
    return SetDiskResult(Info, Next ? grrEOF : grrBOF);
  // An error from this read is passed on, so an unreadable neighbour is not mistaken for the end
  // of the table.
  TQDBPage* page = pages.GetPage(SessionID, neighbour, ptTableRecord, true);
  TQDBPageItemID recordID;
  if (Next)
    RecordPage(*page).GetFirstRecordID(recordID);
  else
    RecordPage(*page).GetLastRecordID(recordID);
  TakeRecord(*page, recordID, Info, Next ? 20146 : 20148);
}

// Orders by page, then by slot: page 3 slot 9 comes before page 4 slot 0. Comparing instead of
// subtracting avoids overflow.
int TQDBDiskRecordManager::CompareRecordID(TQDBPageItemID RecordID1, TQDBPageItemID RecordID2) {
  if (RecordID1.PageNo != RecordID2.PageNo) return RecordID1.PageNo < RecordID2.PageNo ? -1 : 1;
  if (RecordID1.ItemNo != RecordID2.ItemNo) return RecordID1.ItemNo < RecordID2.ItemNo ? -1 : 1;
  return 0;
}

// Ignores both arguments and answers with the middle of the table: 4 for 9 records, 0 for none.
std::int64_t TQDBDiskRecordManager::GetApproximateRecNo(std::int32_t, TQDBPageItemID) { return FRecordCount / 2; }

void TQDBDiskRecordManager::SetRecNo(std::int32_t SessionID, std::int64_t RecNo, TQDBPageItemID& RecordID) {
  std::int32_t pageNo = -1;
  std::int32_t recNoOnPage = 0;
  // The index counts records from 0, so record number 1 is looked up as 0. The range of RecNo is
  // not checked here; callers pass 1 up to the record count.
  FRecordPageIndex.GetRecordByRecNo(SessionID, RecNo - 1, pageNo, recNoOnPage);
  TQDBPageGuard pages(LPageManager);
  RecordPage(*pages.GetPage(SessionID, pageNo, ptTableRecord, true)).GetRecordID(recNoOnPage, RecordID);
}

std::int64_t TQDBDiskRecordManager::GetRecNo(std::int32_t SessionID, TQDBPageItemID RecordID) {
  std::int32_t recNoOnPage = 0;
  {
    // The inner block ends the guard's life, so the record page is given back before the index is
    // searched.
    TQDBPageGuard pages(LPageManager);
    recNoOnPage = RecordPage(*pages.GetPage(SessionID, RecordID.PageNo, ptTableRecord, true)).GetRecNoOnPage(RecordID);
  }
  std::int64_t recNo = 0;
  FRecordPageIndex.GetRecNoByRecord(SessionID, RecordID.PageNo, recNoOnPage, recNo);
  // Back to numbers from 1: with 5 records on the first page, the second record of the next page
  // is 6 to the index and 7 to the caller.
  return recNo + 1;
}

void TQDBDiskRecordManager::RebuildRecordPageIndex(std::int32_t SessionID) {
  FRecordPageIndex.CreateIndex(SessionID);
  FRecordCount = 0;
  TQDBDatabaseFreeSpaceManager* freeSpace = LPageManager.FreeSpaceManager();
  const std::int32_t pageCount = LPageManager.GetPageCount();
  // Scans the file by page number, since the old index is not consulted; page 0 is left out.
  for (std::int32_t pageNo = 1; pageNo < pageCount; ++pageNo) {
    std::int32_t count = 0;
    try {
      // Without a free space manager, system pages cannot be told apart, so each page is skipped
      // and the new index stays empty.
      if (freeSpace == nullptr || freeSpace->IsSystemPage(pageNo)) continue;
      TQDBPageGuard pages(LPageManager);
      TQDBPage* page = pages.GetPage(SessionID, pageNo, ptTableRecord, true);
      // The owner is compared here too, because IsValidRecordPage may accept a page without
      // looking at it, which would let in other tables' pages. A page marked unused is left out
      // even if its header still names this table.
      if (GetPageObjectID(page->PageHeader()) != FTableID || !IsValidRecordPage(*page) ||
          !freeSpace->GetPageUsageFromPFS(pageNo))
        continue;
      count = std::int32_t(RecordPage(*page).RecordCount());
    } catch (const EQDBException&) {
      continue;  // a page of another type or unreadable is no record page
    }
    // Pages without records stay out of the index: an end read or step expects a record on the
    // page it is led to. DeleteRecord keeps the same rule.
    if (count == 0) continue;
    // Stands outside the try block, so that an error of the index itself stops the rebuild instead
    // of passing for a bad page.
    FRecordPageIndex.AddRecord(SessionID, pageNo, count);
    FRecordCount += count;
  }
}

void TQDBDiskRecordManager::ValidateRecordPageIndex(std::int32_t SessionID) {
  FRecordPageIndex.Validate(SessionID, std::int32_t(FRecordCount));
  // A listed page that cannot be read would stop every walk over the table at it; the
  // rebuild that this error leads to lists only the pages that read.
  std::int32_t pageNo = -1;
  for (bool more = FRecordPageIndex.GetFirstRecordPage(SessionID, pageNo); more;
       more = FRecordPageIndex.GetNextRecordPage(SessionID, pageNo, pageNo)) {
    // One guard per pass, so the walk does not hold all the table's pages at once.
    TQDBPageGuard pages(LPageManager);
    // The page itself is not used; the read is made for the error it may raise.
    pages.GetPage(SessionID, pageNo, ptTableRecord, true);
  }
}

}  // namespace qdb
