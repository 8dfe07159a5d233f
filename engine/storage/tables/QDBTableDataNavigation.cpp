// The table object's navigation: record reads in a cursor's view, counts, record
// numbers, Locate and FindKey.
#include <algorithm>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBMemoryBlock.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"
#include "engine/storage/search/QDBScanSearchCondition.h"
#include "engine/storage/tables/QDBCursor.h"
#include "engine/storage/tables/QDBTableData.h"

namespace qdb {

namespace {

// Answers a cursor's navigation requests under the database lock, choosing each time between the
// whole table and the cursor's restricted view. An unrestricted view is counted and numbered by
// the table itself or the applied index; a restricted one goes through the cursor's record bitmap,
// which has to be refreshed before it is read. Record reads and searches are handed to the
// planner. The outcome lives in the cursor: CurrentRecordID plus the FirstPosition and
// LastPosition flags, which are cleared once it stands on a numbered or found record.
TQDBRecordBitmap& BitmapOf(const TQDBCursor& Cursor) {
  if (!Cursor.FRecordBitmap) throw EQDBException(OwnErrorCode::NoRecordBitmap, "Nil pointer occured");
  return *Cursor.FRecordBitmap;
}

// The cursor's distinct buffer, given back through the cursor on every path.
class TDistinctBuffer {
public:
  explicit TDistinctBuffer(TQDBCursor& Cursor) : FCursor(Cursor) {
    FCursor.FDistinctRecordBuffer = FCursor.AllocateRecordBuffer();
  }
  TDistinctBuffer(const TDistinctBuffer&) = delete;
  TDistinctBuffer& operator=(const TDistinctBuffer&) = delete;
  ~TDistinctBuffer() {
    if (FCursor.FDistinctRecordBuffer != nullptr) FCursor.FreeRecordBuffer(FCursor.FDistinctRecordBuffer);
    FCursor.FDistinctRecordBuffer = nullptr;
  }

private:
  TQDBCursor& FCursor;
};

}  // namespace

// The bit number depends on the index's maximum entries per page, so BitNoToIndexPosition has to
// use the same figure for the same index to get back to this position.
std::int64_t TQDBTableData::IndexPositionToBitNo(std::int32_t IndexID, const TQDBIndexPosition& IndexPos) {
  return IndexPos.GetBitmapRecNoByIndexPosition(FIndexManager->OpenIndex(IndexID).GetMaxEntriesPerPage());
}

void TQDBTableData::BitNoToIndexPosition(std::int32_t IndexID, TQDBIndexPosition& IndexPos, std::int64_t BitNo) {
  IndexPos.FillItemsByBitmapRecNo(BitNo, FIndexManager->OpenIndex(IndexID).GetMaxEntriesPerPage());
}

TQDBGetRecordResult TQDBTableData::GetRecordBuffer(TQDBCursor& Cursor, TQDBGetRecordMode GetRecordMode) {
  TQDBDatabaseLock lock(FDatabaseData);
  if (FRecordManager->FRecordCount == 0) return grrEOF;
  // The distinct key is needed only when stepping away from a real record: grmCurrent does not
  // step, and a cursor flagged first or last takes the plain path below.
  if (Cursor.IsDistinctApplied() && GetRecordMode != grmCurrent && !Cursor.FirstPosition && !Cursor.LastPosition) {
    // The planner skips every record with the current record's distinct key, which it
    // reads from this buffer.
    TDistinctBuffer distinct(Cursor);
    if (!ReadRecord(Cursor.SessionID(), Cursor.CurrentRecordID, Cursor.FDistinctRecordBuffer)) return grrError;
    // The result is computed before the distinct buffer's destructor runs, so the buffer stays
    // valid for the whole navigation.
    return Planner().NavigateRecord(Cursor, GetRecordMode, false);
  }
  return Planner().NavigateRecord(Cursor, GetRecordMode, false);
}

std::int64_t TQDBTableData::GetRecordCount(TQDBCursor& Cursor) {
  TQDBDatabaseLock lock(FDatabaseData);
  if (!Cursor.IsViewRestricted()) return InternalGetRecordCount(Cursor);
  Planner().RefreshRecordBitmap(Cursor);
  return BitmapOf(Cursor).GetRecordCount();
}

std::int64_t TQDBTableData::GetRecNo(TQDBCursor& Cursor) {
  TQDBDatabaseLock lock(FDatabaseData);
  // -1 stands for "no record number". GetRecordCount takes the database lock again while it is
  // held here, so this relies on the lock nesting.
  if (Cursor.FirstPosition || Cursor.LastPosition || GetRecordCount(Cursor) == 0) return -1;
  Planner().RefreshRecordBitmap(Cursor);
  const std::int32_t sessionID = Cursor.SessionID();
  const bool restricted = Cursor.IsViewRestricted();
  if (Cursor.IsIndexApplied()) {
    // The unrestricted index lookup takes the record's contents as well as its ID, so the stored
    // record is read into a scratch buffer, leaving the cursor's own buffers alone.
    TQDBMemoryBlock record(GetMemoryRecordSize());
    if (!ReadRecord(sessionID, Cursor.CurrentRecordID, record.Data())) return -1;
    TQDBIndex& index = FIndexManager->OpenIndex(Cursor.FIndexID);
    if (!restricted) return index.GetRecNoByRecordID(sessionID, Cursor.CurrentRecordID, record.Data());
    std::unique_ptr<TQDBIndexPosition> position = index.CreateIndexPosition();
    if (!Planner().GetIndexPositionByRecordID(sessionID, Cursor.FIndexID, *position, Cursor.CurrentRecordID))
      return -1;
    return BitmapOf(Cursor).GetRecNoByIndexPos(Cursor.FIndexID, *position);
  }
  return restricted ? BitmapOf(Cursor).GetRecNoByRecordID(Cursor.CurrentRecordID) : InternalGetRecNo(Cursor);
}

void TQDBTableData::SetRecNo(TQDBCursor& Cursor, std::int64_t RecNo) {
  TQDBDatabaseLock lock(FDatabaseData);
  // For a restricted view this call also refreshes the bitmap, which the lookups below depend on.
  const std::int64_t count = GetRecordCount(Cursor);
  // Returning here leaves an empty view's cursor untouched and keeps the clamp valid, as its upper
  // bound must not be below 1. With a count of 10, record number 0 becomes 1 and 15 becomes 10.
  if (count == 0) return;
  // Numbers below 1 mean the first record; none reaches a bit, slot or index as -1.
  RecNo = std::clamp<std::int64_t>(RecNo, 1, count);
  Cursor.FirstPosition = false;
  Cursor.LastPosition = false;
  const std::int32_t sessionID = Cursor.SessionID();
  const bool restricted = Cursor.IsViewRestricted();
  if (Cursor.IsIndexApplied()) {
    TQDBIndex& index = FIndexManager->OpenIndex(Cursor.FIndexID);
    if (!restricted) {
      Cursor.CurrentRecordID = index.GetRecordIDByRecNo(sessionID, RecNo);
      return;
    }
    // The bitmap yields a position within the index, which the planner then turns into the record
    // ID.
    std::unique_ptr<TQDBIndexPosition> position = index.CreateIndexPosition();
    BitmapOf(Cursor).GetIndexPosByRecNo(Cursor.FIndexID, RecNo, *position);
    Planner().IndexPositionToRecordID(sessionID, Cursor.FIndexID, Cursor.CurrentRecordID, *position);
  } else if (restricted) {
    Cursor.CurrentRecordID = BitmapOf(Cursor).GetRecordIDByRecNo(RecNo);
  } else {
    InternalSetRecNo(Cursor, RecNo);
  }
}

bool TQDBTableData::Locate(TQDBCursor& Cursor, TQDBBaseExpression* SearchExpression) {
  if (SearchExpression == nullptr) throw EQDBException(10272, "Nil pointer occured");
  TQDBDatabaseLock lock(FDatabaseData);
  if (!PositionOnMatch(Cursor, SearchExpression, nullptr)) return false;
  // The search only sets the record ID, so the record is read here at the new position.
  GetRecordBuffer(Cursor, grmCurrent);
  return true;
}

// Searches by the key held in the cursor's key buffer, on the cursor's current index. Unlike
// Locate, it only positions the cursor and does not read the record afterwards.
bool TQDBTableData::FindKey(TQDBCursor& Cursor, TQDBSearchCondition SearchCondition) {
  TQDBDatabaseLock lock(FDatabaseData);
  TQDBScanSearchCondition key(true);
  key.Condition = SearchCondition;
  key.KeyFieldCount = Cursor.FKeyFieldCount;
  key.KeyRecordBuffer = Cursor.FKeyBuffer;
  key.KeyRecordBufferSize = Cursor.FKeyBufferSize;
  key.IndexID = Cursor.FIndexID;
  return PositionOnMatch(Cursor, nullptr, &key);
}

bool TQDBTableData::PositionOnMatch(TQDBCursor& Cursor, TQDBBaseExpression* Expression,
                                    TQDBScanSearchCondition* KeyCondition) {
  // Saved before the try block, so a failure here leaves nothing to restore or free. Every later
  // path frees it exactly once; a miss or an exception restores it first.
  std::uint8_t* position = Cursor.SavePosition();
  try {
    TQDBPageItemID found;
    const bool isFound = Planner().FindMatchingRecord(Cursor, Expression, KeyCondition, true, true, found, nullptr, false);
    if (isFound) {
      Cursor.FirstPosition = false;
      Cursor.LastPosition = false;
      Cursor.CurrentRecordID = found;
    } else {
      Cursor.RestorePosition(position);
    }
    TQDBCursor::FreePosition(position);
    return isFound;
  } catch (...) {
    Cursor.RestorePosition(position);
    TQDBCursor::FreePosition(position);
    throw;
  }
}

}  // namespace qdb
