#include "engine/storage/planner/QDBPlannedSearch.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/streams/LittleEndian.h"
#include "engine/foundation/types/QDBFieldTypes.h"
#include "engine/storage/catalog/QDBFieldDefs.h"
#include "engine/storage/catalog/QDBIndexDef.h"
#include "engine/storage/catalog/QDBIndexDefs.h"
#include "engine/storage/expressions/QDBBaseExpression.h"
#include "engine/storage/planner/QDBExtractedNodes.h"
#include "engine/storage/planner/QDBKeptScan.h"
#include "engine/storage/planner/QDBTableSearchPlanner.h"
#include "engine/storage/search/QDBRecordBitmap.h"
#include "engine/storage/search/QDBScanSearchConditionArray.h"
#include "engine/storage/tables/QDBCursor.h"
#include "engine/storage/tables/QDBTableData.h"

namespace qdb {

namespace {

bool IsLowerBound(TQDBSearchCondition Kind) { return Kind == scGreater || Kind == scGreaterEqual; }
bool IsUpperBound(TQDBSearchCondition Kind) { return Kind == scLower || Kind == scLowerEqual; }

// Two conditions of one index form one scan range only as a lower and an upper bound
// of whole keys. Two bounds on one side cannot be ordered into a start and an end; an
// equality paired with a bound would be scanned as the range from its key to the
// bound, which holds records the equality refuses; a prefix does not order as a
// whole key. Such a neighbour stays a condition tested per record.
bool FormRange(const TQDBScanSearchCondition& A, const TQDBScanSearchCondition& B) {
  if (A.PartialCompare || B.PartialCompare) return false;
  return (IsLowerBound(A.Condition) && IsUpperBound(B.Condition)) ||
         (IsUpperBound(A.Condition) && IsLowerBound(B.Condition));
}

[[noreturn]] void RaiseNoPosition(std::int32_t Code, std::int32_t IndexID, TQDBPageItemID RecordID) {
  throw EQDBException(Code, "Cannot find record position in index %d, RecordID = %d %d",
                      {IndexID, RecordID.PageNo, std::int32_t{RecordID.ItemNo}});
}

}  // namespace

TQDBPlannedSearch::TQDBPlannedSearch(TQDBTableSearchPlanner& Planner, TQDBTableData& Table, TQDBCursor& Cursor,
                                     TQDBScanSearchConditionArray& List, bool Restart, bool GoForward,
                                     TQDBRecordBitmap* Bitmap, bool BuildBitmap)
    : FPlanner(Planner),
      FTable(Table),
      FCursor(Cursor),
      FList(List),
      FRestart(Restart),
      FGoForward(GoForward),
      FBitmap(Bitmap),
      FBuildBitmap(BuildBitmap),
      FRecord(Table.RecordManager()->FRecordBufferSize) {}

std::int32_t TQDBPlannedSearch::SessionID() const { return FCursor.SessionID(); }

TQDBIndex& TQDBPlannedSearch::Index(std::int32_t IndexID, std::int32_t NilCode) {
  if (FTable.IndexManager()->IndexDefs().GetDefByObjectId(IndexID) == nullptr)
    throw EQDBException(NilCode, "Pointer is nil");
  return FTable.IndexManager()->OpenIndex(IndexID);
}

// ---- Choice of the index -------------------------------------------------------

void TQDBPlannedSearch::ChooseScanConditions(std::int32_t& Start, std::int32_t& End) {
  Start = -1;
  End = -1;
  if (!ChooseIndexByRules(Start, End)) ChooseIndexByCost(Start, End);
  if (Start == -1 || End == -1) return;
  const int order = Index(FList.Item(Start).IndexID, 20273).CompareConditions(FList.Item(Start), FList.Item(End));
  if (FGoForward ? order > 0 : order < 0) std::swap(Start, End);
}

bool TQDBPlannedSearch::IsIndexUniqueOrAutoinc(std::int32_t IndexID) {
  const auto* def = static_cast<const TQDBIndexDef*>(FTable.IndexManager()->IndexDefs().GetDefByObjectId(IndexID));
  if (def == nullptr || def->ColumnCount() != 1) return false;
  if (def->Unique() || def->Primary()) return true;
  const TQDBFieldDefs& fields = FTable.FieldDefs();
  const std::int32_t fieldNo = fields.GetDefNumberByName(def->GetColumn(0).FieldName);
  return fieldNo >= 0 && IsAutoincAdvancedFieldType(fields.GetFieldDef(fieldNo).AdvancedFieldType());
}

bool TQDBPlannedSearch::ChooseIndexByRules(std::int32_t& Start, std::int32_t& End) {
  std::int32_t indexConditions = 0;
  std::int32_t first = -1;
  std::int32_t last = -1;
  for (std::int32_t i = 0; i < FList.Count(); ++i) {
    const TQDBScanSearchCondition& entry = FList.Item(i);
    if (entry.Condition == scNone) continue;
    if (entry.Condition == scEqual && IsIndexUniqueOrAutoinc(entry.IndexID)) {
      Start = i;
      return true;
    }
    if (++indexConditions == 1) first = i;
    last = i;
  }
  if (indexConditions == 1 && FList.Item(last).IndexID == FCursor.FIndexID) {
    Start = last;
    return true;
  }
  // A range on the cursor's own index, the only index conditions: the scan of that
  // range in the cursor's order is what the costs would choose, without the walks down
  // the index that estimating them takes at every step.
  if (indexConditions == 2 && last == first + 1 && FList.Item(first).IndexID == FCursor.FIndexID &&
      FList.Item(last).IndexID == FCursor.FIndexID && FormRange(FList.Item(first), FList.Item(last))) {
    Start = first;
    End = last;
    return true;
  }
  return false;
}

void TQDBPlannedSearch::ChooseIndexByCost(std::int32_t& Start, std::int32_t& End) {
  auto best = static_cast<double>(FTable.RecordManager()->FRecordCount);
  for (std::int32_t i = 0; i < FList.Count();) {
    const TQDBScanSearchCondition& entry = FList.Item(i);
    if (entry.Condition == scNone) {
      ++i;
      continue;
    }
    TCandidate candidate{i, i};
    if (i + 1 < FList.Count()) {
      const TQDBScanSearchCondition& next = FList.Item(i + 1);
      if (next.Condition != scNone && next.IndexID == entry.IndexID && FormRange(entry, next)) candidate.Last = i + 1;
    }
    const double cost = EstimateIndexScanCost(candidate);
    if (cost < best) {
      best = cost;
      Start = candidate.First;
      End = candidate.Last == candidate.First ? -1 : candidate.Last;
    }
    i = candidate.Last + 1;
  }
  if (Start != -1 && FTable.PageManager() != nullptr && FTable.PageManager()->PageDataSize() > 0 &&
      EstimateFullScanCost() < best) {
    Start = -1;
    End = -1;
  }
}

double TQDBPlannedSearch::EstimateIndexScanCost(TCandidate Candidate) {
  const TQDBScanSearchCondition& first = FList.Item(Candidate.First);
  const TQDBScanSearchCondition& last = FList.Item(Candidate.Last);
  TQDBIndex& index = Index(first.IndexID, 20058);
  const auto n = static_cast<double>(
      index.GetApproxRangeRecordCount(SessionID(), FTable.RecordManager()->FRecordCount, first, &last));
  const double entriesPerPage = std::max(1, index.GetMaxEntriesPerPage());
  const double pageDataSize = FTable.PageManager() != nullptr ? FTable.PageManager()->PageDataSize() : 0;
  const double recordsPages =
      pageDataSize > 0 ? n * FTable.FieldDefs().GetDiskRecordBufferSize() / pageDataSize : n;
  const bool otherIndex = FCursor.FIndexID != -1 && FCursor.FIndexID != first.IndexID;
  double cost = n / entriesPerPage;
  bool readNeeded = false;
  {
    const std::int32_t end = Candidate.Last == Candidate.First ? -1 : Candidate.Last;
    TQDBExtractedNodes extracted(FList, Candidate.First, end);
    readNeeded = IsRecordReadNeeded(Candidate.First, end);
  }
  if (readNeeded || otherIndex) cost += recordsPages;
  if (otherIndex) cost += n / entriesPerPage;
  return cost;
}

double TQDBPlannedSearch::EstimateFullScanCost() {
  const auto m = static_cast<double>(FTable.RecordManager()->FRecordCount -
                                     FTable.RecordManager()->GetApproximateRecNo(SessionID(), FCursor.CurrentRecordID));
  if (FCursor.FIndexID != -1) return m;
  return m * FTable.FieldDefs().GetDiskRecordBufferSize() / FTable.PageManager()->PageDataSize();
}

// ---- Tests of a record ---------------------------------------------------------

bool TQDBPlannedSearch::IsRecordReadNeeded(std::int32_t Start, std::int32_t End) {
  if (FCursor.FilterRecord != nullptr) return true;
  for (std::int32_t i = 0; i < FList.Count(); ++i) {
    if (i == Start || i == End) continue;
    const TQDBScanSearchCondition& entry = FList.Item(i);
    if (entry.Condition != scNone ? !entry.CreatedFromExpression
                                  : entry.Expression != nullptr && !entry.Expression->IsEmpty())
      return true;
  }
  return false;
}

bool TQDBPlannedSearch::IsRecordMatchingScanCondition(const TQDBScanSearchCondition& Condition,
                                                      const std::uint8_t* Record) {
  if (Condition.Condition == scNone) return false;
  const int order = Index(Condition.IndexID, 20058)
                        .CompareRecordBuffersByIndex(Record, Condition.KeyRecordBuffer, Condition.KeyFieldCount);
  return OrderHolds(order, Condition.Condition);
}

// Conditions derived from an expression that the scan does not serve are not tested
// here: their nodes never left the expression, which tests them as it was written
// (a prefix comparison among them cannot be tested by whole keys).
bool TQDBPlannedSearch::IsRecordMatchingConditions(std::int32_t Start, std::int32_t End, const std::uint8_t* Record,
                                                   TQDBPageItemID RecordID) {
  for (std::int32_t i = 0; i < FList.Count(); ++i) {
    if (i == Start || i == End) continue;
    const TQDBScanSearchCondition& entry = FList.Item(i);
    if (entry.Condition != scNone) {
      if (!entry.CreatedFromExpression && !IsRecordMatchingScanCondition(entry, Record)) return false;
    } else if (entry.Expression != nullptr && !entry.Expression->IsEmpty() && !entry.Expression->GetResult()) {
      return false;
    }
  }
  return FCursor.FilterRecord == nullptr || CallRecordFilter(Record, RecordID);
}

// The callback gets a record buffer of its own that carries the record ID at the
// bookmark offset; the buffer is released however the callback ends.
bool TQDBPlannedSearch::CallRecordFilter(const std::uint8_t* Record, TQDBPageItemID RecordID) {
  const std::int32_t recordSize = FTable.RecordManager()->FRecordBufferSize;
  const std::int64_t size = std::max<std::int64_t>({FCursor.FRecordBufferSize, recordSize,
                                                     std::int64_t{FCursor.FBookmarkOffset} + 6});
  TQDBMemoryBlock buffer(size);
  std::memcpy(buffer.Data(), Record, recordSize);
  PutLittleEndian<std::int32_t>(buffer.Data() + FCursor.FBookmarkOffset, RecordID.PageNo);
  PutLittleEndian<std::uint16_t>(buffer.Data() + FCursor.FBookmarkOffset + 4, RecordID.ItemNo);
  struct TBlobsCache {
    TQDBTableData& Table;
    std::uint8_t* Buffer;
    ~TBlobsCache() { Table.ClearBlobsCacheInRecordBuffer(Buffer); }
  } blobs{FTable, buffer.Data()};
  return FCursor.FilterRecord(buffer.Data(), FCursor.Dataset);
}

bool TQDBPlannedSearch::ReadRecord(TQDBPageItemID RecordID) {
  return FTable.ReadRecord(SessionID(), RecordID, FRecord.Data());
}

bool TQDBPlannedSearch::HitMatches(std::int32_t Start, std::int32_t End, TQDBPageItemID RecordID, bool& Read) {
  Read = false;
  if (!FReadNeeded) return true;
  if (!ReadRecord(RecordID)) return false;
  Read = true;
  return IsRecordMatchingConditions(Start, End, FRecord.Data(), RecordID);
}

// Scans along the cursor's order make a bitmap active only when they build it; bits
// shown otherwise would land in an inactive bitmap, numbered perhaps by an index the
// cursor no longer has.
void TQDBPlannedSearch::ShowMatch(TQDBPageItemID RecordID, bool Read) {
  if (FBitmap == nullptr || !FBuildBitmap) return;
  if (!FBitmap->IndexBased()) return FBitmap->ShowRecord(RecordID);
  if (!Read && !ReadRecord(RecordID)) return;
  TQDBIndex& index = Index(FCursor.FIndexID, 20058);
  const std::unique_ptr<TQDBIndexPosition> position = index.CreateIndexPosition();
  if (index.GetIndexPosition(SessionID(), RecordID, FRecord.Data(), *position))
    FBitmap->ShowRecord(FCursor.FIndexID, *position);
}

// ---- Scans -------------------------------------------------------------------

void TQDBPlannedSearch::PrepareScan(std::int32_t Start, std::int32_t End) {
  for (std::int32_t i = 0; i < FList.Count(); ++i)
    if (TQDBBaseExpression* expression = FList.Item(i).Expression; expression != nullptr)
      expression->AssignCursorBuffer(FRecord.Data(), false);
  FReadNeeded = IsRecordReadNeeded(Start, End);
}

bool TQDBPlannedSearch::FindByChosenConditions(std::int32_t Start, std::int32_t End, TQDBPageItemID& RecordID,
                                               TQDBKeptScan* Keep) {
  PrepareScan(Start, End);
  if (Start == -1) return FindByNavigation(RecordID);
  if (Start >= FList.Count())
    throw EQDBException(10382, "Invalid condition number = %d, count = %d", {Start, FList.Count()});
  if (FCursor.FIndexID == -1) return FindByIndexInPhysicalOrder(Start, End, RecordID);
  if (FList.Item(Start).IndexID == FCursor.FIndexID) return FindByCurrentIndex(Start, End, RecordID, Keep);
  return FindByOtherIndex(Start, End, RecordID);
}

bool TQDBPlannedSearch::ContinueKeptScan(TQDBKeptScan& Scan, TQDBPageItemID& RecordID) {
  PrepareScan(Scan.Start, Scan.End);
  return ScanCurrentIndex(Scan.Start, Scan.End, false, *Scan.SearchInfo, RecordID);
}

bool TQDBPlannedSearch::FindByNavigation(TQDBPageItemID& RecordID) {
  if (!FTable.IsDatabaseFileTable() && FBitmap != nullptr && FBuildBitmap && FList.Count() == 0 &&
      FCursor.FilterRecord == nullptr && FCursor.FIndexID == -1) {
    // The bitmap was emptied when the search began: every record needs its bit.
    FBitmap->SetSize(FTable.GetRecordBitmapSize(SessionID()));
    FBitmap->SetAllBits();
    return false;
  }
  TQDBNavigationInfo info;
  info.GetRecordMode = FGoForward ? grmNext : grmPrior;
  info.IndexID = FCursor.FIndexID;
  info.RecordID = FCursor.CurrentRecordID;
  info.RecordBuffer = FRecord.Data();
  info.FirstPosition = FRestart ? FGoForward : FCursor.FirstPosition;
  info.LastPosition = FRestart ? !FGoForward : FCursor.LastPosition;
  TQDBIndexPositionCache cache;
  const std::int32_t tableState = FTable.CurrentTableState();
  for (;;) {
    FPlanner.GetRecordByNavigationInfo(SessionID(), info, tableState, &cache);
    if (info.GetRecordResult != grrOK) return false;
    if (!IsRecordMatchingConditions(-1, -1, FRecord.Data(), info.RecordID)) continue;
    ShowMatch(info.RecordID, true);
    if (!FBuildBitmap) {
      RecordID = info.RecordID;
      return true;
    }
  }
}

bool TQDBPlannedSearch::FindByCurrentIndex(std::int32_t Start, std::int32_t End, TQDBPageItemID& RecordID,
                                           TQDBKeptScan* Keep) {
  std::unique_ptr<TQDBIndexSearchInfo> searchInfo = Index(FList.Item(Start).IndexID, 20058).CreateSearchInfo();
  // The scan starts at the current record, found in the index by its key.
  if (!FRestart && !ReadRecord(FCursor.CurrentRecordID)) return false;
  if (!ScanCurrentIndex(Start, End, FRestart, *searchInfo, RecordID)) return false;
  if (Keep != nullptr && !FBuildBitmap) Keep->SearchInfo = std::move(searchInfo);
  return true;
}

bool TQDBPlannedSearch::ScanCurrentIndex(std::int32_t Start, std::int32_t End, bool Restart,
                                         TQDBIndexSearchInfo& SearchInfo, TQDBPageItemID& RecordID) {
  TQDBIndex& index = Index(FList.Item(Start).IndexID, 20058);
  TQDBPageItemID hit = FCursor.CurrentRecordID;
  const TQDBScanSearchCondition* end = End == -1 ? nullptr : &FList.Item(End);
  for (bool restart = Restart;
       index.FindRecord(SessionID(), restart, FGoForward, &FList.Item(Start), end, FRecord.Data(), hit, SearchInfo);
       restart = false) {
    bool read = false;
    if (!HitMatches(Start, End, hit, read)) continue;
    ShowMatch(hit, read);
    if (!FBuildBitmap) {
      // A step from the record found along the cursor's index starts from here.
      FCursor.FIndexPositionCache.KeepOnlyWithin(FTable.TableStateGeneration());
      index.CacheFoundPosition(SearchInfo, hit, FTable.CurrentTableState(), FCursor.FIndexPositionCache);
      RecordID = hit;
      return true;
    }
  }
  return false;
}

bool TQDBPlannedSearch::FindByIndexInPhysicalOrder(std::int32_t Start, std::int32_t End, TQDBPageItemID& RecordID) {
  const TQDBScanSearchCondition& start = FList.Item(Start);
  TQDBIndex& index = Index(start.IndexID, 20058);
  TQDBBaseRecordManager& records = *FTable.RecordManager();
  const bool singleEqual = start.Condition == scEqual && !start.PartialCompare && index.IndexDef()->ColumnCount() == 1;
  const TQDBPageItemID current = FCursor.CurrentRecordID;
  // Continuing along the index from the current record is sound only while that record
  // still has the key; the index orders equal keys by record ID.
  bool restartScan = FRestart || !singleEqual;
  if (!restartScan) restartScan = !ReadRecord(current) || !IsRecordMatchingScanCondition(start, FRecord.Data());
  // Any scan but an equality's visits the whole range, whatever the step, so it fills
  // the bitmap with every match; the steps after it then find their record there
  // rather than scanning the range once more each. (In physical order the conditions
  // are the cursor's filters only: none depends on the current record.)
  const bool fillsBitmap = FBitmap != nullptr && (FRestart || !singleEqual);
  // Only a bitmap that may be kept is shown the matches: an equality's step, which
  // keeps none, leaves the bitmap empty instead of spending one of the table's size.
  const bool keepsBitmap = FBitmap != nullptr && (FBuildBitmap || !singleEqual);
  if (fillsBitmap) {
    FPlanner.InitRecordBitmap(*FBitmap, -1);
    if (keepsBitmap) FPlanner.PresizeRecordBitmap(*FBitmap, SessionID());
  }
  const std::unique_ptr<TQDBIndexSearchInfo> searchInfo = index.CreateSearchInfo();
  const TQDBScanSearchCondition* end = End == -1 ? nullptr : &FList.Item(End);
  const auto nearer = [&](TQDBPageItemID A, TQDBPageItemID B) {
    const int order = records.CompareRecordID(A, B);
    return FGoForward ? order < 0 : order > 0;
  };
  bool found = false;
  bool wholeRange = true;
  TQDBPageItemID best;
  TQDBPageItemID hit = current;
  for (bool restart = restartScan;
       index.FindRecord(SessionID(), restart, FGoForward, &start, end, FRecord.Data(), hit, *searchInfo);
       restart = false) {
    bool read = false;
    if (!HitMatches(Start, End, hit, read)) continue;
    if (keepsBitmap) FBitmap->ShowRecord(hit);
    if (FBuildBitmap) continue;
    if (!FRestart && !nearer(current, hit)) continue;
    if (!found || nearer(hit, best)) best = hit;
    found = true;
    if (singleEqual && (FRestart || FGoForward)) {
      wholeRange = false;
      break;
    }
  }
  if (fillsBitmap && !FBuildBitmap && wholeRange && !singleEqual) FBitmap->SetActive(true);
  if (found) RecordID = best;
  return found;
}

// The current record's place in the cursor's index, from which a scan along another
// index continues. The record read by its ID and the entry found for it must both be
// that record; anything else means the index and the table disagree.
std::unique_ptr<TQDBIndexPosition> TQDBPlannedSearch::CurrentPositionIn(TQDBIndex& CursorIndex,
                                                                        std::int32_t CursorIndexID) {
  const TQDBPageItemID currentID = FCursor.CurrentRecordID;
  TQDBNavigationInfo info;
  info.GetRecordMode = grmCurrent;
  info.RecordID = currentID;
  info.RecordBuffer = FRecord.Data();
  FTable.RecordManager()->GetRecordBuffer(SessionID(), info);
  if (info.GetRecordResult != grrOK) RaiseNoPosition(10387, CursorIndexID, currentID);
  if (info.RecordID != currentID) RaiseNoPosition(10415, CursorIndexID, currentID);
  std::unique_ptr<TQDBIndexPosition> position = CursorIndex.CreateIndexPosition();
  if (!CursorIndex.GetIndexPosition(SessionID(), currentID, FRecord.Data(), *position))
    RaiseNoPosition(10386, CursorIndexID, currentID);
  TQDBPageItemID positionID = currentID;
  CursorIndex.GetRecordIDByIndexPosition(SessionID(), *position, positionID);
  if (positionID != currentID) RaiseNoPosition(10414, CursorIndexID, currentID);
  return position;
}

bool TQDBPlannedSearch::FindByOtherIndex(std::int32_t Start, std::int32_t End, TQDBPageItemID& RecordID) {
  const std::int32_t cursorIndexID = FCursor.FIndexID;
  TQDBIndex& cursorIndex = Index(cursorIndexID, 20058);
  TQDBIndex& index = Index(FList.Item(Start).IndexID, 20058);
  std::unique_ptr<TQDBIndexPosition> current;
  if (!FRestart) current = CurrentPositionIn(cursorIndex, cursorIndexID);
  // Every step scans the whole range and fills the bitmap, which the steps after it
  // then use; not where a distinct step's condition holds only beyond the current key.
  const bool fillsBitmap = FBitmap != nullptr && (FRestart || !FCursor.IsDistinctApplied());
  if (fillsBitmap) FPlanner.InitRecordBitmap(*FBitmap, cursorIndexID);
  const std::unique_ptr<TQDBIndexSearchInfo> searchInfo = index.CreateSearchInfo();
  const TQDBScanSearchCondition* end = End == -1 ? nullptr : &FList.Item(End);
  const auto nearer = [&](const TQDBIndexPosition& A, const TQDBIndexPosition& B) {
    const int order = cursorIndex.CompareRecordPositionsInIndex(A, B);
    return FGoForward ? order < 0 : order > 0;
  };
  std::unique_ptr<TQDBIndexPosition> best;
  TQDBPageItemID bestID;
  TQDBPageItemID hit;
  for (bool restart = true;
       index.FindRecord(SessionID(), restart, FGoForward, &FList.Item(Start), end, FRecord.Data(), hit, *searchInfo);
       restart = false) {
    if (!ReadRecord(hit) || !IsRecordMatchingConditions(Start, End, FRecord.Data(), hit)) continue;
    std::unique_ptr<TQDBIndexPosition> position = cursorIndex.CreateIndexPosition();
    if (!cursorIndex.GetIndexPosition(SessionID(), hit, FRecord.Data(), *position))
      RaiseNoPosition(10432, cursorIndexID, hit);
    if (FBitmap != nullptr) FBitmap->ShowRecord(cursorIndexID, *position);
    if (FBuildBitmap) continue;
    if (current && !nearer(*current, *position)) continue;
    if (!best || nearer(*position, *best)) {
      best = std::move(position);
      bestID = hit;
    }
  }
  if (fillsBitmap && !FBuildBitmap) FBitmap->SetActive(true);
  if (best) RecordID = bestID;
  return best != nullptr;
}

}  // namespace qdb
