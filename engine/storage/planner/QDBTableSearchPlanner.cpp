/*
 * Moves a cursor through one table and finds the records that pass its range, filters and distinct
 * step. An unrestricted step is a plain read through the index or record manager, while a step
 * over a restricted view goes to FindMatchingRecord. That method answers from an active bitmap,
 * else from the scan the last step left in the cursor, else from a newly planned scan. A bitmap
 * build is the same search run from the start with BuildBitmap set. The cursor carries the state
 * between calls: current record and buffer, first and last flags, bitmap, index position cache and
 * kept scan.
 */
#include "engine/storage/planner/QDBTableSearchPlanner.h"

#include <utility>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBMemoryBlock.h"
#include "engine/storage/expressions/QDBBaseExpression.h"
#include "engine/storage/planner/QDBExtractedNodes.h"
#include "engine/storage/planner/QDBKeptScan.h"
#include "engine/storage/planner/QDBPlannedSearch.h"
#include "engine/storage/planner/QDBScanConditionMerge.h"
#include "engine/storage/search/QDBIndexPositionCache.h"
#include "engine/storage/search/QDBRecordBitmap.h"
#include "engine/storage/search/QDBScanSearchConditionArray.h"
#include "engine/storage/tables/QDBCursor.h"
#include "engine/storage/tables/QDBTableData.h"

namespace qdb {

namespace {

// A condition on the cursor's index over a key the cursor holds.
void AddCursorCondition(TQDBScanSearchConditionArray& List, const TQDBCursor& Cursor, TQDBSearchCondition Kind,
                        std::uint8_t* Key, std::int32_t KeySize, std::int32_t KeyFieldCount) {
  TQDBScanSearchCondition condition(true);
  condition.Condition = Kind;
  condition.IndexID = Cursor.FIndexID;
  condition.KeyRecordBuffer = Key;
  condition.KeyRecordBufferSize = KeySize;
  condition.KeyFieldCount = KeyFieldCount;
  List.AddCondition(condition);
}

}  // namespace

TQDBIndex& TQDBTableSearchPlanner::IndexOf(std::int32_t IndexID, std::int32_t NilCode) {
  // The definition is looked up before OpenIndex, so an ID the table does not know ends in the
  // caller's error code and never reaches OpenIndex.
  if (FTable.IndexManager() == nullptr || FTable.IndexManager()->IndexDefs().GetDefByObjectId(IndexID) == nullptr)
    throw EQDBException(NilCode, "Pointer is nil");
  return FTable.IndexManager()->OpenIndex(IndexID);
}

void TQDBTableSearchPlanner::GetRecordByNavigationInfo(std::int32_t SessionID, TQDBNavigationInfo& NavigationInfo,
                                                       std::int32_t TableState,
                                                       TQDBIndexPositionCache* IndexPositionCache) {
  // All three checks come before either manager is used, so a read that needs only the record
  // manager still fails without an index manager.
  if (FTable.RecordManager() == nullptr) throw EQDBException(10015, "Nil pointer occured");
  if (FTable.IndexManager() == nullptr) throw EQDBException(10380, "Nil pointer occured");
  if (NavigationInfo.RecordBuffer == nullptr) throw EQDBException(10016, "Nil pointer occured");
  // The current record is already known by its ID, so an index is of use only when a neighbour has
  // to be found.
  if (NavigationInfo.GetRecordMode != grmCurrent && NavigationInfo.IndexID != -1)
    FTable.IndexManager()->GetRecordBuffer(SessionID, NavigationInfo, IndexPositionCache, TableState);
  else
    FTable.RecordManager()->GetRecordBuffer(SessionID, NavigationInfo);
}

// A restricted view is searched, anything else is read directly. When the search finds nothing,
// the cursor's position and flags stay as they were and only the result tells that the end was
// reached.
TQDBGetRecordResult TQDBTableSearchPlanner::NavigateRecord(TQDBCursor& Cursor, TQDBGetRecordMode Mode,
                                                           bool BuildBitmap) {
  if (Mode != grmCurrent && Cursor.IsViewRestricted()) {
    // With either flag set the search starts afresh instead of going on from the current record. A
    // record that is found and read clears both flags, so the next step continues from it.
    const bool restart = Cursor.FirstPosition || Cursor.LastPosition;
    TQDBPageItemID found;
    if (!FindMatchingRecord(Cursor, nullptr, nullptr, restart, Mode == grmNext, found, Cursor.FRecordBitmap.get(),
                            BuildBitmap))
      return Mode == grmNext ? grrEOF : grrBOF;
    TQDBNavigationInfo info;
    // The search yields only an ID. Reading with grmCurrent fetches that record into the cursor's
    // buffer, and the cursor moves only if the read succeeds.
    info.GetRecordMode = grmCurrent;
    info.RecordID = found;
    info.RecordBuffer = Cursor.FCurrentRecordBuffer;
    FTable.RecordManager()->GetRecordBuffer(Cursor.SessionID(), info);
    if (info.GetRecordResult == grrOK) {
      Cursor.CurrentRecordID = info.RecordID;
      Cursor.FirstPosition = false;
      Cursor.LastPosition = false;
    }
    return info.GetRecordResult;
  }
  TQDBNavigationInfo info;
  info.GetRecordMode = Mode;
  info.IndexID = Cursor.FIndexID;
  info.RecordID = Cursor.CurrentRecordID;
  info.RecordBuffer = Cursor.FCurrentRecordBuffer;
  info.FirstPosition = Cursor.FirstPosition;
  info.LastPosition = Cursor.LastPosition;
  // The cache is tied to the table's present state generation before the index manager gets to use
  // it.
  Cursor.FIndexPositionCache.KeepOnlyWithin(FTable.TableStateGeneration());
  GetRecordByNavigationInfo(Cursor.SessionID(), info, FTable.CurrentTableState(), &Cursor.FIndexPositionCache);
  // With a restricted view only grmCurrent gets this far. The visibility test works on the
  // cursor's buffer, so the read must come first; a record that has left the view gives grrError
  // and leaves the position unchanged.
  if (info.GetRecordResult == grrOK && Cursor.IsViewRestricted() && !IsRecordVisibleToCursor(Cursor)) return grrError;
  // Position and flags are taken over for results other than grrOK too, so what a manager reports
  // at either end reaches the cursor.
  Cursor.CurrentRecordID = info.RecordID;
  Cursor.FirstPosition = info.FirstPosition;
  Cursor.LastPosition = info.LastPosition;
  return info.GetRecordResult;
}

// Tests the record in the cursor's buffer against both bounds in index order, each over its own
// number of key fields. A bound without a buffer is open, and without an index there is no range
// to test.
bool TQDBTableSearchPlanner::IsRecordInRange(TQDBCursor& Cursor) {
  if (!Cursor.IsRangeApplied() || Cursor.FIndexID == -1) return true;
  TQDBIndex& index = FTable.IndexManager()->OpenIndex(Cursor.FIndexID);
  if (Cursor.FRangeStartBuffer != nullptr) {
    const int order = index.CompareRecordBuffersByIndex(Cursor.FCurrentRecordBuffer, Cursor.FRangeStartBuffer,
                                                        Cursor.FRangeStartKeyFieldCount);
    // With a start of 10, a record holding 10 compares as 0: an exclusive start rejects it, an
    // inclusive one lets it through. The end bound mirrors this.
    if (Cursor.FRangeStartExclusive ? order <= 0 : order < 0) return false;
  }
  if (Cursor.FRangeEndBuffer != nullptr) {
    const int order = index.CompareRecordBuffersByIndex(Cursor.FCurrentRecordBuffer, Cursor.FRangeEndBuffer,
                                                        Cursor.FRangeEndKeyFieldCount);
    if (Cursor.FRangeEndExclusive ? order >= 0 : order > 0) return false;
  }
  return true;
}

// Works on whatever the cursor's buffer holds, so the record must be loaded first. Range, both
// filters and the callback must all agree, and the first refusal ends the test.
bool TQDBTableSearchPlanner::IsRecordVisibleToCursor(TQDBCursor& Cursor) {
  if (!IsRecordInRange(Cursor)) return false;
  for (TQDBBaseExpression* filter : {Cursor.FFilterExpression, Cursor.FSQLFilterExpression})
    if (filter != nullptr) {
      // The expression evaluates against the assigned buffer, so this has to precede GetResult for
      // each record.
      filter->AssignCursorBuffer(Cursor.FCurrentRecordBuffer, false);
      if (!filter->GetResult()) return false;
    }
  return Cursor.FilterRecord == nullptr || Cursor.FilterRecord(Cursor.FCurrentRecordBuffer, Cursor.Dataset);
}

void TQDBTableSearchPlanner::InitRecordBitmap(TQDBRecordBitmap& Bitmap, std::int32_t IndexID) {
  Bitmap.Clear();
  Bitmap.StampTableState();
  // This flag later decides how FindRecordInBitmap reads the bitmap: by record ID, or by position
  // in the cursor's index.
  Bitmap.SetIndexBased(IndexID != -1);
}

void TQDBTableSearchPlanner::PresizeRecordBitmap(TQDBRecordBitmap& Bitmap, std::int32_t SessionID) {
  // Reads the flag that InitRecordBitmap sets, so it must run after it.
  if (!Bitmap.IndexBased()) Bitmap.SetSize(FTable.GetRecordBitmapSize(SessionID));
}

void TQDBTableSearchPlanner::RefreshRecordBitmap(TQDBCursor& Cursor) {
  TQDBRecordBitmap* bitmap = Cursor.FRecordBitmap.get();
  if (bitmap == nullptr) return;
  // An active bitmap is rebuilt only once it is outdated. An inactive one is built only for a
  // restricted view, since steps over an unrestricted view do not use it.
  if (bitmap->Active() ? bitmap->Outdated() : Cursor.IsViewRestricted()) BuildRecordBitmap(Cursor);
}

void TQDBTableSearchPlanner::BuildRecordBitmap(TQDBCursor& Cursor) {
  // FindMatchingRecord takes the same lock again below, so the lock has to allow nesting within
  // one thread.
  TQDBDatabaseLock lock(FTable.DatabaseData());
  TQDBRecordBitmap& bitmap = *Cursor.FRecordBitmap;
  bitmap.Clear();
  bitmap.SetSize(FTable.GetRecordBitmapSize(Cursor.SessionID()));
  // FindMatchingRecord returns on an empty table before it touches the bitmap, which would leave
  // it inactive, so this case is completed here.
  if (FTable.RecordManager()->FRecordCount == 0) {
    // Nothing to show: an empty view that stays valid until the table changes.
    InitRecordBitmap(bitmap, Cursor.FIndexID);
    bitmap.SetActive(true);
    return;
  }
  // Has to be taken before the flags below are overwritten for the search.
  const TQDBSavedPosition position(Cursor);
  // The buffer is detached during the build and put back on both the normal and the exception
  // path, so the scan cannot write over the current record through the cursor.
  std::uint8_t* const buffer = std::exchange(Cursor.FCurrentRecordBuffer, nullptr);
  try {
    // FirstPosition also keeps PrepareScanConditions from adding the distinct condition. The scan
    // thus covers the whole view, and the distinct step is applied to the finished bitmap.
    Cursor.FirstPosition = true;
    Cursor.LastPosition = false;
    TQDBPageItemID unused;
    // Neither the result nor the ID matters here: a view without records still yields a valid,
    // active bitmap.
    FindMatchingRecord(Cursor, nullptr, nullptr, true, true, unused, &bitmap, true);
  } catch (...) {
    Cursor.FCurrentRecordBuffer = buffer;
    throw;
  }
  Cursor.FCurrentRecordBuffer = buffer;
}

void TQDBTableSearchPlanner::PrepareScanConditions(TQDBCursor& Cursor, TQDBScanSearchConditionArray& List,
                                                   TQDBScanSearchCondition* KeyCondition,
                                                   TQDBBaseExpression* Expression, bool GoForward) {
  if (KeyCondition != nullptr) {
    if (KeyCondition->IndexID == -1)
      throw EQDBException(20258,
                          "No active index is set for Key search. Set Table.IndexName to the index on search fields.");
    List.AddCondition(*KeyCondition);
  }
  // Each of the three may be null. They go in as expressions; index conditions are derived from
  // them later, in FindMatchingRecord.
  for (TQDBBaseExpression* expression : {Expression, Cursor.FFilterExpression, Cursor.FSQLFilterExpression})
    if (expression != nullptr) List.AddExpression(expression);
  // Range and distinct conditions need an index to refer to. An exclusive start becomes scGreater
  // and an inclusive one scGreaterEqual, which must stay in line with IsRecordInRange. For the
  // distinct step, a current value of 5 adds "greater than 5" going forward and "lower than 5"
  // going backward; at a first or last position there is no record to step away from.
  if (Cursor.FIndexID != -1) {
    if (Cursor.FRangeStartBuffer != nullptr)
      AddCursorCondition(List, Cursor, Cursor.FRangeStartExclusive ? scGreater : scGreaterEqual,
                         Cursor.FRangeStartBuffer, Cursor.FKeyBufferSize, Cursor.FRangeStartKeyFieldCount);
    if (Cursor.FRangeEndBuffer != nullptr)
      AddCursorCondition(List, Cursor, Cursor.FRangeEndExclusive ? scLower : scLowerEqual, Cursor.FRangeEndBuffer,
                         Cursor.FKeyBufferSize, Cursor.FRangeEndKeyFieldCount);
    // The step skips every record whose distinct fields equal the current record's.
    if (Cursor.IsDistinctApplied() && Cursor.FDistinctRecordBuffer != nullptr && !Cursor.FirstPosition &&
        !Cursor.LastPosition)
      AddCursorCondition(List, Cursor, GoForward ? scGreater : scLower, Cursor.FDistinctRecordBuffer,
                         Cursor.FRecordBufferSize, Cursor.FDistinctFieldCount);
  }
}

// RecordID holds an answer only when the result is true.
bool TQDBTableSearchPlanner::FindMatchingRecord(TQDBCursor& Cursor, TQDBBaseExpression* Expression,
                                                TQDBScanSearchCondition* KeyCondition, bool Restart, bool GoForward,
                                                TQDBPageItemID& RecordID, TQDBRecordBitmap* Bitmap,
                                                bool BuildBitmap) {
  TQDBDatabaseLock lock(FTable.DatabaseData());
  if (FTable.RecordManager()->FRecordCount == 0) return false;
  // The reset must come before the Active test below, or a step could be answered from bits that
  // belong to an older table state.
  if (Bitmap != nullptr && (BuildBitmap || Bitmap->Outdated())) {
    InitRecordBitmap(*Bitmap, Cursor.FIndexID);
    // A bitmap this search builds takes the table's size at once; a step that builds
    // none leaves it empty, for a scan that fills it to size it (a bitmap grows to
    // every record shown to it): a step that finds one row then costs no bitmap of
    // the whole table.
    if (BuildBitmap) PresizeRecordBitmap(*Bitmap, Cursor.SessionID());
  }
  // Neither Expression nor KeyCondition is consulted on this path, so a caller may pass an active
  // bitmap only where its bits already answer the whole question.
  if (Bitmap != nullptr && Bitmap->Active()) return FindRecordInBitmap(Cursor, Restart, GoForward, *Bitmap, RecordID);

  // A step over the cursor's view alone may go on with the scan the step before made;
  // a distinct step's condition moves with the current record.
  const bool viewStep = Expression == nullptr && KeyCondition == nullptr && !BuildBitmap && !Cursor.IsDistinctApplied();
  // From here on the cursor holds no kept scan until KeepScan puts one back, so a miss, a restart,
  // another kind of search or an exception cannot leave a stale one behind.
  std::shared_ptr<TQDBKeptScan> scan = std::move(Cursor.FKeptScan);
  if (viewStep && !Restart && scan &&
      scan->Serves(Cursor, GoForward, FTable.CurrentTableState(), FTable.TableStateGeneration()))
    return ContinueKeptScan(Cursor, std::move(scan), GoForward, Bitmap, RecordID);
  scan = std::make_shared<TQDBKeptScan>();
  // The list lives inside the scan object, so a scan that is kept takes its conditions along.
  TQDBScanSearchConditionArray& list = scan->List;
  PrepareScanConditions(Cursor, list, KeyCondition, Expression, GoForward);
  // Derivation comes before the merge so that derived conditions are combined with the range and
  // the key. A range start of 10 and a filter asking for less than 5 on the same index contradict
  // each other, which sets empty and skips the scan.
  list.CreateIndexScanConditionsFromExpressions(FTable.IndexManager()->IndexDefs(), Cursor.SessionID());
  bool empty = false;
  OptimizeScanConditions([this](std::int32_t IndexID) -> TQDBIndex& { return IndexOf(IndexID, 20058); }, list,
                         empty);
  bool found = false;
  if (!empty) {
    TQDBPlannedSearch search(*this, FTable, Cursor, list, Restart, GoForward, Bitmap, BuildBitmap);
    std::int32_t start = -1;
    std::int32_t end = -1;
    search.ChooseScanConditions(start, end);
    // Derived conditions that were not chosen can go, because the expressions they came from are
    // still in the list and test the same thing.
    list.RemoveUnusedConditionsCreatedFromExpressions(start, end);
    {
      // The inner block ends the extraction before the scan is kept. ContinueKeptScan repeats it
      // from the stored Start and End.
      const TQDBExtractedNodes extracted(list, start, end);
      found = search.FindByChosenConditions(start, end, RecordID, viewStep ? scan.get() : nullptr);
    }
    // Only a view step hands its scan to the search, so for other searches SearchInfo stays unset
    // and nothing is kept.
    if (found && scan->SearchInfo) {
      scan->Start = start;
      scan->End = end;
      KeepScan(Cursor, std::move(scan), GoForward, RecordID);
    }
  }
  // Set even when nothing was found or the conditions contradicted each other: an empty bitmap is
  // then the right answer for the view.
  if (Bitmap != nullptr && BuildBitmap) Bitmap->SetActive(true);
  // An active bitmap was already answered from above, so only one that became active during this
  // call gets here. Thinning it to distinct values relies on the cursor's index, hence the test
  // for -1.
  if (Restart && Bitmap != nullptr && Bitmap->Active() && Cursor.IsDistinctApplied() && Cursor.FIndexID != -1)
    IndexOf(Cursor.FIndexID, 20058).ApplyDistinctToRecordBitmap(Cursor.SessionID(), *Bitmap,
                                                                Cursor.FDistinctFieldCount);
  return found;
}

bool TQDBTableSearchPlanner::ContinueKeptScan(TQDBCursor& Cursor, std::shared_ptr<TQDBKeptScan> Scan, bool GoForward,
                                              TQDBRecordBitmap* Bitmap, TQDBPageItemID& RecordID) {
  // Restart and BuildBitmap are fixed to false, as only a plain onward step may reuse a scan.
  TQDBPlannedSearch search(*this, FTable, Cursor, Scan->List, false, GoForward, Bitmap, false);
  bool found = false;
  {
    const TQDBExtractedNodes extracted(Scan->List, Scan->Start, Scan->End);
    found = search.ContinueKeptScan(*Scan, RecordID);
  }
  // On a miss the scan is dropped with the parameter, and the next step plans anew.
  if (found) KeepScan(Cursor, std::move(Scan), GoForward, RecordID);
  return found;
}

void TQDBTableSearchPlanner::KeepScan(TQDBCursor& Cursor, std::shared_ptr<TQDBKeptScan> Scan, bool GoForward,
                                      TQDBPageItemID RecordID) {
  // Records the cursor, direction, record and table state that Serves is later asked about, so it
  // must run before the pointer is moved away.
  Scan->Found(Cursor, GoForward, RecordID, FTable.CurrentTableState(), FTable.TableStateGeneration());
  Cursor.FKeptScan = std::move(Scan);
}

bool TQDBTableSearchPlanner::FindRecordInBitmap(TQDBCursor& Cursor, bool Restart, bool GoForward,
                                                TQDBRecordBitmap& Bitmap, TQDBPageItemID& RecordID) {
  if (!Bitmap.IndexBased()) return Bitmap.FindRecord(Restart, GoForward, Cursor.CurrentRecordID, RecordID);
  const std::int32_t sessionID = Cursor.SessionID();
  TQDBIndex& index = IndexOf(Cursor.FIndexID, 20058);
  // Stays null on a restart, and the bitmap search then gets no starting position.
  std::unique_ptr<TQDBIndexPosition> current;
  if (!Restart) {
    current = index.CreateIndexPosition();
    // A current record that can no longer be read, or has no position in the index, ends the step
    // as not found.
    if (!GetIndexPositionByRecordID(sessionID, Cursor.FIndexID, *current, Cursor.CurrentRecordID)) return false;
  }
  const std::unique_ptr<TQDBIndexPosition> found = index.CreateIndexPosition();
  if (!Bitmap.FindRecord(Restart, GoForward, current.get(), *found, Cursor.FIndexID)) return false;
  IndexPositionToRecordID(sessionID, Cursor.FIndexID, RecordID, *found);
  return true;
}

bool TQDBTableSearchPlanner::GetIndexPositionByRecordID(std::int32_t SessionID, std::int32_t IndexID,
                                                        TQDBIndexPosition& IndexPos, TQDBPageItemID RecordID) {
  // The record is read into a block of its own, which leaves the cursor's buffer alone; the index
  // needs the record's bytes as well as its ID to locate the position.
  TQDBMemoryBlock record(FTable.RecordManager()->FRecordBufferSize);
  if (!FTable.ReadRecord(SessionID, RecordID, record.Data())) return false;
  return IndexOf(IndexID, 20058).GetIndexPosition(SessionID, RecordID, record.Data(), IndexPos);
}

void TQDBTableSearchPlanner::IndexPositionToRecordID(std::int32_t SessionID, std::int32_t IndexID,
                                                     TQDBPageItemID& RecordID, TQDBIndexPosition& IndexPos) {
  // The way back from GetIndexPositionByRecordID, which needs no record to be read here first.
  IndexOf(IndexID, 20058).GetRecordIDByIndexPosition(SessionID, IndexPos, RecordID);
}

}  // namespace qdb
