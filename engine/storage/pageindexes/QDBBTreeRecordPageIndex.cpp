/*
 * Keeps a record count per page and derives from it both where a new record may go and how record
 * numbers map to pages. Inserting normally runs FindPageForNewRecord and then AddRecordAt with the
 * same position, which saves a second search. Record numbers are not stored: they come from
 * summing counts while walking the entries in page order, so their cost grows with the number of
 * pages passed. Page lookups that return false leave their output page number untouched.
 */
#include "engine/storage/pageindexes/QDBBTreeRecordPageIndex.h"

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"

namespace qdb {

// Amount is ignored, as the question is whether one more record fits. With a maximum of 10, a page
// holding 9 has room and one holding 10 has none. Until SetMaxRecordsOnPage is called the maximum
// is 0 and no page has room.
bool TQDBBTreeRecordPageIndex::HasFreeSpace(std::int32_t Value, std::int32_t) { return Value < FMaxRecordsOnPage; }

bool TQDBBTreeRecordPageIndex::FindPageForNewRecord(std::int32_t SessionID, std::int32_t& PageNo) {
  TQDBKeyPath position;
  return FindPageForNewRecord(SessionID, PageNo, position);
}

bool TQDBBTreeRecordPageIndex::FindPageForNewRecord(std::int32_t SessionID, std::int32_t& PageNo,
                                                    TQDBKeyPath& Position) {
  return FindPageWithFreeSpace(SessionID, 1, PageNo, Position);
}

void TQDBBTreeRecordPageIndex::AddRecord(std::int32_t SessionID, std::int32_t PageNo, std::int32_t AddCount) {
  AddToPageValue(SessionID, AddCount, PageNo);
}

void TQDBBTreeRecordPageIndex::AddRecordAt(std::int32_t SessionID, const TQDBKeyPath& Position) {
  // Position must still name the entry that was found, so no entry may be inserted or removed
  // between the search and this call.
  AddToValueAt(SessionID, 1, Position);
}

void TQDBBTreeRecordPageIndex::DeleteRecord(std::int32_t SessionID, std::int32_t PageNo, std::int32_t NewItemCount) {
  // The 1 matters only if NewItemCount is negative, when the stored count is lowered by one;
  // otherwise NewItemCount replaces it.
  SubtractFromPageValue(SessionID, 1, NewItemCount, PageNo);
}

bool TQDBBTreeRecordPageIndex::GetFirstRecordPage(std::int32_t SessionID, std::int32_t& PageNo) {
  TQDBKeyPath position;
  if (!GetFirstIndexPosition(SessionID, position)) return false;
  PageNo = GetPageNoAtPosition(SessionID, position);
  return true;
}

bool TQDBBTreeRecordPageIndex::GetLastRecordPage(std::int32_t SessionID, std::int32_t& PageNo) {
  TQDBKeyPath position;
  if (!GetLastIndexPosition(SessionID, position)) return false;
  PageNo = GetPageNoAtPosition(SessionID, position);
  return true;
}

// Steps from the entry of CurrentPageNo, which therefore has to be indexed: a missing one throws,
// while false means there is no page further that way. GetRecordPageBeside suits a page whose
// entry may already be gone.
bool TQDBBTreeRecordPageIndex::GetNeighbourRecordPage(std::int32_t SessionID, std::int32_t CurrentPageNo, bool Next,
                                                      std::int32_t& PageNo) {
  TQDBKeyPath position;
  if (!FindPageEntry(SessionID, CurrentPageNo, position))
    throw EQDBException(Next ? 20104 : 20105, "Invalid page number");
  if (!(Next ? NextIndexPosition(SessionID, position) : PriorIndexPosition(SessionID, position))) return false;
  PageNo = GetPageNoAtPosition(SessionID, position);
  return true;
}

bool TQDBBTreeRecordPageIndex::GetRecordPageBeside(std::int32_t SessionID, std::int32_t PageNo, bool Next,
                                                   std::int32_t& Neighbour) {
  TQDBKeyPath position;
  if (!FindPageBeside(SessionID, PageNo, Next, position)) return false;
  Neighbour = GetPageNoAtPosition(SessionID, position);
  return true;
}

bool TQDBBTreeRecordPageIndex::GetNextRecordPage(std::int32_t SessionID, std::int32_t CurrentPageNo,
                                                 std::int32_t& NextPageNo) {
  return GetNeighbourRecordPage(SessionID, CurrentPageNo, true, NextPageNo);
}

bool TQDBBTreeRecordPageIndex::GetPriorRecordPage(std::int32_t SessionID, std::int32_t CurrentPageNo,
                                                  std::int32_t& PriorPageNo) {
  return GetNeighbourRecordPage(SessionID, CurrentPageNo, false, PriorPageNo);
}

// Walks from the first page, keeping in before the number of records on the pages passed. With
// counts 5, 3 and 4, RecNo 6 is not below 5, then is below 8, giving the second page and record 1
// on it. RecNo 12 passes all three pages and throws.
void TQDBBTreeRecordPageIndex::GetRecordByRecNo(std::int32_t SessionID, std::int64_t RecNo, std::int32_t& PageNo,
                                                std::int32_t& RecNoOnPage) {
  if (RecNo < 0) throw EQDBException(OwnErrorCode::InvalidRecordNumber, "Invalid record number %d", {RecNo});
  TQDBKeyPath position;
  std::int64_t before = 0;
  for (bool more = GetFirstIndexPosition(SessionID, position); more; more = NextIndexPosition(SessionID, position)) {
    const std::int32_t value = GetPageValue(SessionID, position);
    if (RecNo < before + value) {
      PageNo = GetPageNoAtPosition(SessionID, position);
      RecNoOnPage = std::int32_t(RecNo - before);
      return;
    }
    before += value;
  }
  throw EQDBException(20113, "Cannot set RecNo greater than RecordCount");
}

// The inverse of GetRecordByRecNo: it walks back from the page's entry and adds the counts of the
// pages before it. With counts 5, 3 and 4, record 1 on the second page gives 5 + 1 = 6.
void TQDBBTreeRecordPageIndex::GetRecNoByRecord(std::int32_t SessionID, std::int32_t PageNo,
                                                std::int32_t RecNoOnPage, std::int64_t& RecNo) {
  RecNo = 0;
  TQDBKeyPath position;
  if (!FindPageEntry(SessionID, PageNo, position)) throw EQDBException(20114, "Invalid page number");
  while (PriorIndexPosition(SessionID, position)) RecNo += GetPageValue(SessionID, position);
  RecNo += RecNoOnPage;
}

// Sums the counts of all entries; an empty index sums to 0 and so agrees only with a stored count
// of 0.
void TQDBBTreeRecordPageIndex::Validate(std::int32_t SessionID, std::int32_t StoredRecordCount) {
  std::int32_t sum = 0;
  TQDBKeyPath position;
  for (bool more = GetFirstIndexPosition(SessionID, position); more; more = NextIndexPosition(SessionID, position))
    sum += GetPageValue(SessionID, position);
  if (sum != StoredRecordCount)
    throw EQDBException(20292,
                        "Invalid table RecordPageIndex or MostUpdated. RecordPageIndex.RecordCount=%d, "
                        "MostUpdated.RecordCount=%d",
                        {sum, StoredRecordCount});
}

}  // namespace qdb
