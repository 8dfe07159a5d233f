// Range scans, range estimates and DISTINCT of the B-tree record index.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/streams/LittleEndian.h"
#include "engine/storage/btree/QDBBTreePage.h"
#include "engine/storage/btree/QDBBTreeRecordIndex.h"
#include "engine/storage/catalog/QDBIndexDef.h"
#include "engine/storage/search/QDBRecordBitmap.h"
#include "engine/storage/search/QDBScanSearchCondition.h"

namespace qdb {

namespace {

// Puts the key reference's per-search state back however a search ends.
class TCompareState {
public:
  // Sets the key reference up for one search: FieldCount leading columns, and text as prefixes if
  // asked. With FieldCount 1 on a three-column index, only the first column decides. RecordBuffer
  // may be null, as DISTINCT passes it.
  TCompareState(TQDBRecordKeyRef& KeyRef, std::int32_t FieldCount, const std::uint8_t* RecordBuffer,
                bool PartialCompare, bool ByBaseLetters)
      : FKeyRef(KeyRef), FRecordBuffer(RecordBuffer) {
    FKeyRef.SetCompareFieldCount(FieldCount);
    FKeyRef.SetPartialCompare(RecordBuffer, PartialCompare);
    FKeyRef.SetPrefixByBaseLetters(ByBaseLetters);
  }
  TCompareState(const TCompareState&) = delete;
  TCompareState& operator=(const TCompareState&) = delete;
  // Goes back to the defaults (all parts, no prefixes), not to the values found on entry. Two of
  // these must therefore not nest on one key reference: the inner one would end the outer one's
  // settings.
  ~TCompareState() {
    FKeyRef.SetPrefixByBaseLetters(false);
    FKeyRef.SetPartialCompare(FRecordBuffer, false);
    FKeyRef.SetCompareFieldCount(FKeyRef.PartCount());
  }

private:
  TQDBRecordKeyRef& FKeyRef;
  const std::uint8_t* FRecordBuffer;
};

// Start must be given when End is null, since its operator then serves both ends of the scan.
TQDBSearchCondition EndOperator(const TQDBScanSearchCondition* Start, const TQDBScanSearchCondition* End) {
  return (End != nullptr ? End : Start)->Condition;
}

}  // namespace

// First picks the side: true finds the lowest entry meeting Operator, false the highest.
// PartialCompare also turns on comparison by base letters, so a prefix search finds a run wider
// than the exact matches, and FindRecord filters that run.
bool TQDBBTreeRecordIndex::FindByScanCondition(std::int32_t SessionID, bool First,
                                               const TQDBScanSearchCondition& Condition, TQDBSearchCondition Operator,
                                               std::int32_t FieldCount, bool PartialCompare, TQDBKeyPath& Position) {
  TQDBBTreePage root(Pages(), FKeyRef, SessionID, RootPageNo());
  const TQDBRecordShortKey key(FKeyRef, Condition.KeyRecordBuffer);
  // Declared last so that it is destroyed first, while the key and the root page still exist. The
  // key is built before the column count is narrowed.
  TCompareState state(FKeyRef, FieldCount, Condition.KeyRecordBuffer, PartialCompare, PartialCompare);
  Position.Clear();
  return root.FindByCondition(SessionID, First, key.Get(), Operator, Position);
}

// The sign is that of the condition's key against the entry, so -1 means the entry lies above the
// key. Position must end at a leaf entry.
int TQDBBTreeRecordIndex::CompareWithEntry(std::int32_t SessionID, const TQDBScanSearchCondition& Condition,
                                           bool PartialCompare, bool ByBaseLetters, const TQDBKeyPath& Position) {
  const TQDBRecordShortKey key(FKeyRef, Condition.KeyRecordBuffer);
  TQDBBTreePage leaf(Pages(), FKeyRef, SessionID, Position.LastItem().PageNo);
  const std::int32_t entryNo = Position.LastItem().EntryNo;
  TCompareState state(FKeyRef, Condition.KeyFieldCount, Condition.KeyRecordBuffer, PartialCompare, ByBaseLetters);
  return FKeyRef.CompareShortKeys(key.Get(), leaf.GetPKey(entryNo), true, SessionID, nullptr,
                                  leaf.GetPReference(entryNo));
}

bool TQDBBTreeRecordIndex::MeetsExactly(std::int32_t SessionID, const TQDBScanSearchCondition& Condition,
                                        TQDBSearchCondition Operator, const TQDBKeyPath& Position) {
  // The comparison is negated because the operator is read as "entry against key": an entry above
  // the key compares as -1, becomes 1 and so meets scGreater.
  return OrderHolds(-CompareWithEntry(SessionID, Condition, true, false, Position), Operator);
}

std::unique_ptr<TQDBIndexSearchInfo> TQDBBTreeRecordIndex::CreateSearchInfo() {
  return std::make_unique<TQDBBTreeSearchInfo>();
}

// Leaves SearchInfo.Position so that FindRecord's loop reaches the first entry to deliver. A
// restart stands on that entry and sets AtStart; a scan going on from a current record stands one
// step before it. False means that there is nothing to scan.
bool TQDBBTreeRecordIndex::PositionToScanStart(std::int32_t SessionID, bool Restart, bool GoForward,
                                               const TQDBScanSearchCondition* StartScanCondition,
                                               const std::uint8_t* RecordBuffer, TQDBPageItemID RecordID,
                                               TQDBBTreeSearchInfo& SearchInfo, bool& AtStart) {
  TQDBKeyPath& position = SearchInfo.Position;
  AtStart = Restart;
  if (StartScanCondition == nullptr) {
    if (Restart) return Positions().MoveIndexPosition(SessionID, RootPageNo(), true, GoForward, position);
    return GetIndexPosition(SessionID, RecordID, RecordBuffer, position);
  }
  if (!FindByScanCondition(SessionID, GoForward, *StartScanCondition, StartScanCondition->Condition,
                           StartScanCondition->KeyFieldCount, StartScanCondition->PartialCompare, position))
    return false;
  if (Restart) return true;
  TQDBKeyPath current;
  if (!GetIndexPosition(SessionID, RecordID, RecordBuffer, current)) return false;
  const int order = current.Compare(position);
  // Going forward with the start at entry 5 of a leaf, a current record at entry 3 moves the
  // position to 4, and the next step delivers 5. A current record at 7 is kept as the position,
  // and the step delivers 8. A record exactly on the start counts as already delivered.
  if (GoForward ? order < 0 : order > 0) {
    // The current record lies before the start: one step back, so that the next step
    // lands on the start (which needs no step when nothing lies before it).
    TQDBKeyPath back;
    // The step is tried on a copy, so a failed move leaves the position on the start itself.
    back.Assign(position);
    if (Positions().MoveIndexPosition(SessionID, RootPageNo(), false, !GoForward, back))
      position.Assign(back);
    else
      AtStart = true;
  } else {
    position.Assign(current);
  }
  return true;
}

bool TQDBBTreeRecordIndex::PositionToScanEnd(std::int32_t SessionID, bool GoForward,
                                             const TQDBScanSearchCondition* StartScanCondition,
                                             const TQDBScanSearchCondition* EndScanCondition,
                                             TQDBBTreeSearchInfo& SearchInfo) {
  // Without a start condition no end is set, whatever EndScanCondition holds, and the scan runs
  // until no further step is possible.
  if (StartScanCondition == nullptr) return true;
  // An equality ends where its run of equal keys ends: each step compares its entry
  // with the key rather than a second descent finding the last equal entry first.
  if (EndScanCondition == nullptr && StartScanCondition->Condition == scEqual) {
    SearchInfo.EndsAfterEqualKeys = true;
    return true;
  }
  const TQDBScanSearchCondition& end = EndScanCondition != nullptr ? *EndScanCondition : *StartScanCondition;
  SearchInfo.EndPosition = std::make_unique<TQDBKeyPath>();
  // The end is searched from the opposite side: going forward it is the last entry that meets the
  // end condition. For keys from 10 to 20 that is the last entry not above 20. False means that no
  // entry meets it, so the scan is empty.
  return FindByScanCondition(SessionID, !GoForward, end, end.Condition, end.KeyFieldCount,
                             StartScanCondition->PartialCompare, *SearchInfo.EndPosition);
}

// Each call delivers one entry, and SearchInfo carries the scan from call to call. RecordBuffer
// and RecordID describe the current record only until the scan has started; later calls step on
// from the kept position. RecordBuffer is read here, not filled.
bool TQDBBTreeRecordIndex::FindRecord(std::int32_t SessionID, bool Restart, bool GoForward,
                                      const TQDBScanSearchCondition* StartScanCondition,
                                      const TQDBScanSearchCondition* EndScanCondition, std::uint8_t* RecordBuffer,
                                      TQDBPageItemID& RecordID, TQDBIndexSearchInfo& SearchInfo) {
  auto* info = dynamic_cast<TQDBBTreeSearchInfo*>(&SearchInfo);
  if (info == nullptr) throw EQDBException(20077, "Pointer is nil");
  // A started scan still holds its old end, which is located only before the first delivery, so a
  // restart needs new search info.
  if (Restart && info->Started) throw EQDBException(20078, "Index error: invalid params");
  if (RootPageNo() == -1) return false;
  bool atStart = false;
  // Started is set only by a delivered record, so a call that found nothing is followed by one
  // that positions anew.
  if (Restart || !info->Started) {
    if (!PositionToScanStart(SessionID, Restart, GoForward, StartScanCondition, RecordBuffer, RecordID, *info, atStart))
      return false;
    if (!info->Started && !PositionToScanEnd(SessionID, GoForward, StartScanCondition, EndScanCondition, *info))
      return false;
  }
  // Prefixes are located by base letters: entries that differ from the prefix in case
  // or accents lie in that run and are passed over here.
  const bool filter = StartScanCondition != nullptr && StartScanCondition->PartialCompare;
  for (;;) {
    if (!atStart && !Positions().MoveIndexPosition(SessionID, RootPageNo(), false, GoForward, info->Position))
      return false;
    // Cleared after the first round; otherwise a start entry rejected by the filter would be
    // tested again without end.
    atStart = false;
    if (info->EndPosition) {
      const int order = info->Position.Compare(*info->EndPosition);
      // The end entry itself is still delivered. A range whose start lies beyond its end stops
      // here in the first round.
      if (GoForward ? order > 0 : order < 0) return false;
    }
    // Compares by the same base-letter rule that located the start. The exact rule would end the
    // scan at the first variant in case or accents, though matches may follow it.
    if (info->EndsAfterEqualKeys &&
        CompareWithEntry(SessionID, *StartScanCondition, StartScanCondition->PartialCompare,
                         StartScanCondition->PartialCompare, info->Position) != 0)
      return false;
    if (filter && !(MeetsExactly(SessionID, *StartScanCondition, StartScanCondition->Condition, info->Position) &&
                    MeetsExactly(SessionID, EndScanCondition != nullptr ? *EndScanCondition : *StartScanCondition,
                                 EndOperator(StartScanCondition, EndScanCondition), info->Position)))
      continue;
    break;
  }
  RecordID = GetPositionReference(SessionID, info->Position);
  if (!info->Started) {
    info->Direction = GoForward;
    info->Started = true;
  }
  return true;
}

void TQDBBTreeRecordIndex::CacheFoundPosition(const TQDBIndexSearchInfo& SearchInfo, TQDBPageItemID RecordID,
                                              std::int32_t TableState, TQDBIndexPositionCache& Cache) {
  const auto* info = dynamic_cast<const TQDBBTreeSearchInfo*>(&SearchInfo);
  // Before the first delivery there is no found position, so the cache is left as it was.
  if (info != nullptr && info->Started) CachePosition(info->Position, RecordID, TableState, Cache);
}

// Tells which side of a range the first condition bounds: -1 for a lower bound, 1 for an upper
// one, 0 otherwise. The second condition plays no part.
int TQDBBTreeRecordIndex::CompareConditions(const TQDBScanSearchCondition& Condition1,
                                            const TQDBScanSearchCondition&) {
  switch (Condition1.Condition) {
    case scGreater:
    case scGreaterEqual: return -1;
    case scLower:
    case scLowerEqual: return 1;
    default: return 0;
  }
}

// Takes the distance between the first and the last matching entry as a share of the index,
// reading two paths instead of the range. The conditions may come in either order; a single one
// serves as both bounds.
std::int64_t TQDBBTreeRecordIndex::GetApproxRangeRecordCount(std::int32_t SessionID, std::int64_t TableRecordCount,
                                                             const TQDBScanSearchCondition& RangeCondition1,
                                                             const TQDBScanSearchCondition* RangeCondition2) {
  if (RootPageNo() == -1) throw EQDBException(20125, "Invalid page number");
  const TQDBScanSearchCondition& other = RangeCondition2 != nullptr ? *RangeCondition2 : RangeCondition1;
  const bool firstIsLower = CompareConditions(RangeCondition1, other) < 0;
  const TQDBScanSearchCondition& lower = firstIsLower ? RangeCondition1 : other;
  const TQDBScanSearchCondition& upper = firstIsLower ? other : RangeCondition1;
  TQDBKeyPath first, last;
  if (!FindByScanCondition(SessionID, true, lower, lower.Condition, lower.KeyFieldCount, false, first) ||
      !FindByScanCondition(SessionID, false, upper, upper.Condition, lower.KeyFieldCount, false, last))
    return 0;
  // With the first entry at 0.2 and the last at 0.5 of the index, 1000 records give 300. A range
  // whose last entry lies before its first gives a negative value, which the clamp turns into 0.
  const double estimate = std::round((last.GetApproxRecNoInPercents() - first.GetApproxRecNoInPercents()) *
                                     double(TableRecordCount));
  return std::clamp<std::int64_t>(std::int64_t(estimate), 0, TableRecordCount);
}

// Walks the whole index in key order, where records equal in the leading DistinctFieldCount
// columns are neighbours. The first visible record of each run stays and the later ones are
// hidden.
void TQDBBTreeRecordIndex::ApplyDistinctToRecordBitmap(std::int32_t SessionID, TQDBRecordBitmap& Bitmap,
                                                       std::int32_t DistinctFieldCount) {
  TCompareState state(FKeyRef, DistinctFieldCount, nullptr, false, false);
  // Copies are needed because the key and reference pointers belong to a leaf object that lives
  // for one round only. A reference takes six bytes: a 32-bit and a 16-bit number.
  std::vector<std::uint8_t> keptKey(FKeyRef.ShortKeySize()), keptReference(6);
  bool kept = false;
  const bool byPosition = Bitmap.IndexBased();
  const std::int32_t indexID = FIndexDef->ObjectID();
  TQDBKeyPath position;
  for (bool more = GetFirstIndexPosition(SessionID, position); more;
       more = Positions().NextIndexPosition(SessionID, position)) {
    TQDBBTreePage leaf(Pages(), FKeyRef, SessionID, position.LastItem().PageNo);
    const std::uint8_t* key = leaf.GetPKey(position.LastItem().EntryNo);
    const std::uint8_t* reference = leaf.GetPReference(position.LastItem().EntryNo);
    const TQDBPageItemID recordID{GetLittleEndian<std::int32_t>(reference),
                                  GetLittleEndian<std::uint16_t>(reference + 4)};
    // A bitmap of a cursor with an index is numbered by positions in that index.
    const bool visible = byPosition ? Bitmap.IsRecordVisible(indexID, position) : Bitmap.IsRecordVisible(recordID);
    // A record already hidden must not become the kept one, or the visible records with its key
    // would all vanish from the result.
    if (!visible) continue;
    if (kept && FKeyRef.CompareShortKeys(keptKey.data(), key, true, SessionID, keptReference.data(), reference) == 0) {
      if (byPosition)
        Bitmap.HideRecord(indexID, position);
      else
        Bitmap.HideRecord(recordID);
      continue;
    }
    std::memcpy(keptKey.data(), key, keptKey.size());
    std::memcpy(keptReference.data(), reference, 6);
    kept = true;
  }
}

}  // namespace qdb
