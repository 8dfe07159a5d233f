/*
 * Reduces the index conditions of one search to fewer, stricter ones, or finds that no record can
 * satisfy them. OptimizeScanConditions groups the list by index and offers each coming condition
 * to those already kept for its index. A pair must pass CanMergeScanConditions before
 * MergeScanConditions compares the two keys and looks up the outcome in OutcomeOf. Duplicates left
 * by the merging are dropped next, then the expression entries are added, and only at the end is
 * the caller's list replaced.
 */
#include "engine/storage/planner/QDBScanConditionMerge.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/storage/search/QDBScanSearchCondition.h"
#include "engine/storage/search/QDBScanSearchConditionArray.h"
#include "engine/storage/tables/QDBIndex.h"

namespace qdb {

namespace {

// What merging two conditions of one index gives: one of them (or the shorter or
// longer one) in C1's place, no record at all, both kept, or the longer one turned
// into an equality.
enum class TMergeOutcome { C1, C2, Shorter, Longer, Empty, Keep, Equal };

// Cmp orders C1's key against C2's over the fields both have, so 0 can also mean that one key is a
// prefix of the other. With equal field counts all the Shorter and Longer flags are true, so they
// read as "not longer" and "not shorter".
struct TMergeCase {
  int Cmp;
  bool C1Shorter;
  bool C1Longer;
  bool C2Shorter;
  bool C2Longer;
  bool EqualCounts;
};

TMergeOutcome ByOrder(int Cmp, TMergeOutcome Below, TMergeOutcome Same, TMergeOutcome Above) {
  return Cmp < 0 ? Below : Cmp == 0 ? Same : Above;
}

// Assumes a pair that passed CanMergeScanConditions. Keep is the answer wherever one condition
// cannot stand for both, so it never loses a restriction.
TMergeOutcome OutcomeOf(TQDBSearchCondition K1, TQDBSearchCondition K2, const TMergeCase& c) {
  using O = TMergeOutcome;
  const int cmp = c.Cmp;
  switch (K1) {
    case scEqual:
      switch (K2) {
        case scEqual: return cmp == 0 ? O::Longer : O::Empty;
        case scLower: return cmp < 0 ? O::C1 : O::Empty;
        case scGreater: return cmp > 0 ? O::C1 : O::Empty;
        // At equal leading fields, (a,b) = (5,3) already implies a <= 5, so C1 is enough. But a =
        // 5 does not imply (a,b) <= (5,3), so both stay.
        case scLowerEqual: return ByOrder(cmp, O::C1, c.C1Longer ? O::C1 : O::Keep, O::Empty);
        case scGreaterEqual: return ByOrder(cmp, O::Empty, c.C1Longer ? O::C1 : O::Keep, O::C1);
        default: return O::Keep;
      }
    case scLower:
      switch (K2) {
        case scEqual: return cmp > 0 ? O::C2 : O::Empty;
        // On a tie the shorter strict bound is stricter: a < 5 rules out (5,2), which (a,b) <
        // (5,3) lets through. For inclusive bounds it is the reverse, and the longer key wins.
        case scLower: return ByOrder(cmp, O::C1, O::Shorter, O::C2);
        case scGreater: return cmp > 0 ? O::Keep : O::Empty;
        case scLowerEqual: return cmp <= 0 ? O::C1 : O::C2;
        // On a tie, a < 5 contradicts (a,b) >= (5,3), while (a,b) < (5,3) with a >= 5 still admits
        // (5,2).
        case scGreaterEqual: return ByOrder(cmp, O::Empty, c.C1Shorter ? O::Empty : O::Keep, O::Keep);
        default: return O::Keep;
      }
    case scGreater:
      switch (K2) {
        case scEqual: return cmp < 0 ? O::C2 : O::Empty;
        case scLower: return cmp < 0 ? O::Keep : O::Empty;
        case scGreater: return ByOrder(cmp, O::C2, O::Shorter, O::C1);
        case scLowerEqual: return ByOrder(cmp, O::Keep, c.C1Shorter ? O::Empty : O::Keep, O::Empty);
        case scGreaterEqual: return cmp >= 0 ? O::C1 : O::C2;
        default: return O::Keep;
      }
    case scLowerEqual:
      switch (K2) {
        case scEqual: return ByOrder(cmp, O::Empty, c.C2Longer ? O::C2 : O::Keep, O::C2);
        case scLower: return ByOrder(cmp, O::C1, O::Keep, O::C2);
        case scGreater: return ByOrder(cmp, O::Empty, c.C2Shorter ? O::Empty : O::Keep, O::Keep);
        case scLowerEqual: return ByOrder(cmp, O::C1, O::Longer, O::C2);
        // a <= 5 with a >= 5 leaves just a = 5. With unequal counts the range is wider than one
        // key, so both bounds stay.
        case scGreaterEqual: return ByOrder(cmp, O::Empty, c.EqualCounts ? O::Equal : O::Keep, O::Keep);
        default: return O::Keep;
      }
    case scGreaterEqual:
      switch (K2) {
        case scEqual: return ByOrder(cmp, O::C2, c.C2Longer ? O::C2 : O::Keep, O::Empty);
        case scLower: return ByOrder(cmp, O::Keep, c.C2Shorter ? O::Empty : O::Keep, O::Empty);
        case scGreater: return cmp > 0 ? O::C1 : O::C2;
        case scLowerEqual: return ByOrder(cmp, O::Keep, c.EqualCounts ? O::Equal : O::Keep, O::Empty);
        case scGreaterEqual: return ByOrder(cmp, O::C2, O::Longer, O::C1);
        default: return O::Keep;
      }
    default: return O::Keep;
  }
}

bool IsStrictBound(TQDBSearchCondition Kind) { return Kind == scLower || Kind == scGreater; }

}  // namespace

bool CanMergeScanConditions(const TQDBScanSearchCondition& C1, const TQDBScanSearchCondition& C2) {
  // A prefix key and a whole key, or two prefix keys, do not compare as the merge
  // table assumes ("ab" as a prefix and "abc" as a value both hold for "abc").
  if (C1.PartialCompare || C2.PartialCompare) return false;
  // With a = 5 and (a,b) < (5,3) only the first field is compared, giving 0, and the table would
  // answer Empty although (5,2) satisfies both.
  if (C1.Condition == scEqual && IsStrictBound(C2.Condition)) return C1.KeyFieldCount >= C2.KeyFieldCount;
  if (C2.Condition == scEqual && IsStrictBound(C1.Condition)) return C2.KeyFieldCount >= C1.KeyFieldCount;
  return true;
}

// Both flags false means that the two conditions must stay side by side. The caller checks
// beforehand that both name this index and can be merged.
void MergeScanConditions(TQDBIndex& Index, TQDBScanSearchCondition& C1, const TQDBScanSearchCondition& C2,
                         bool& Empty, bool& Merged) {
  Empty = false;
  Merged = false;
  if (C1.Condition == scNone || C2.Condition == scNone) return;
  const std::int32_t fewer = std::min(C1.KeyFieldCount, C2.KeyFieldCount);
  const std::int32_t more = std::max(C1.KeyFieldCount, C2.KeyFieldCount);
  // Only the leading fields present in both keys are compared, since the shorter key says nothing
  // about the rest.
  const TMergeCase mergeCase{Index.CompareRecordBuffersByIndex(C1.KeyRecordBuffer, C2.KeyRecordBuffer, fewer),
                             C1.KeyFieldCount == fewer, C1.KeyFieldCount == more,
                             C2.KeyFieldCount == fewer, C2.KeyFieldCount == more,
                             C1.KeyFieldCount == C2.KeyFieldCount};
  // With equal counts the shorter and the longer are C1.
  const bool c1IsShorter = C1.KeyFieldCount <= C2.KeyFieldCount;
  const bool c1IsLonger = C1.KeyFieldCount >= C2.KeyFieldCount;
  const auto takeC2 = [&] {
    if (&C1 != &C2) C1.Assign(C2);
  };
  switch (OutcomeOf(C1.Condition, C2.Condition, mergeCase)) {
    case TMergeOutcome::C1: Merged = true; break;
    case TMergeOutcome::C2: takeC2(); Merged = true; break;
    case TMergeOutcome::Shorter: if (!c1IsShorter) takeC2(); Merged = true; break;
    case TMergeOutcome::Longer: if (!c1IsLonger) takeC2(); Merged = true; break;
    case TMergeOutcome::Equal: if (!c1IsLonger) takeC2(); C1.Condition = scEqual; Merged = true; break;
    case TMergeOutcome::Empty: Empty = true; break;
    case TMergeOutcome::Keep: break;
  }
}

bool AreScanConditionsEqual(TQDBIndex& Index, const TQDBScanSearchCondition& C1, const TQDBScanSearchCondition& C2) {
  // The cheap tests come first, so keys are compared only when both conditions use the same index
  // and the same number of fields.
  return C1.IndexID == C2.IndexID && C1.Condition == C2.Condition && C1.Condition != scNone &&
         C1.KeyFieldCount == C2.KeyFieldCount && C1.PartialCompare == C2.PartialCompare &&
         Index.CompareRecordBuffersByIndex(C1.KeyRecordBuffer, C2.KeyRecordBuffer, C1.KeyFieldCount) == 0;
}

void RemoveDuplicateScanConditions(const TQDBIndexLookup& Indexes, TQDBScanSearchConditionArray& List) {
  std::int32_t i = 0;
  while (List.Count() > 1 && i < List.Count()) {
    const TQDBScanSearchCondition& entry = List.Item(i);
    bool duplicate = false;
    if (entry.Condition != scNone)
      for (std::int32_t j = 0; j < List.Count() && !duplicate; ++j)
        duplicate = j != i && AreScanConditionsEqual(Indexes(entry.IndexID), entry, List.Item(j));
    // The next entry moves into place i, so i advances only when nothing was deleted. Of equal
    // entries the last one survives: A, B, A becomes B, A.
    if (duplicate)
      List.Delete(i);
    else
      ++i;
  }
}

void OptimizeScanConditions(const TQDBIndexLookup& Indexes, TQDBScanSearchConditionArray& List, bool& Empty) {
  Empty = false;
  std::vector<std::int32_t> indexIDs;
  for (std::int32_t i = 0; i < List.Count(); ++i)
    if (const TQDBScanSearchCondition& entry = List.Item(i); entry.Condition != scNone &&
        std::find(indexIDs.begin(), indexIDs.end(), entry.IndexID) == indexIDs.end())
      indexIDs.push_back(entry.IndexID);

  TQDBScanSearchConditionArray merged;
  for (const std::int32_t indexID : indexIDs) {
    TQDBIndex& index = Indexes(indexID);
    // Groups are appended one index after another, so the entries from here on all belong to the
    // current index.
    const std::int32_t firstOfIndex = merged.Count();
    for (std::int32_t i = 0; i < List.Count(); ++i) {
      const TQDBScanSearchCondition& coming = List.Item(i);
      if (coming.Condition == scNone || coming.IndexID != indexID) continue;
      bool mergedAny = false;
      // The loop goes on after a merge, because one condition can tighten several kept ones. With
      // > 3 and < 10 kept, a coming = 5 replaces both, and the two equal entries are reduced to
      // one below.
      for (std::int32_t k = firstOfIndex; k < merged.Count(); ++k) {
        TQDBScanSearchCondition& kept = merged.Item(k);
        if (!CanMergeScanConditions(kept, coming)) continue;
        bool empty = false;
        bool wasMerged = false;
        MergeScanConditions(index, kept, coming, empty, wasMerged);
        if (empty) {
          Empty = true;
          return;
        }
        mergedAny = mergedAny || wasMerged;
      }
      if (!mergedAny) merged.AddCondition(coming);
    }
  }
  RemoveDuplicateScanConditions(Indexes, merged);
  for (std::int32_t i = 0; i < List.Count(); ++i)
    if (List.Item(i).Condition == scNone) merged.AddExpression(List.Item(i).Expression);
  // List is first changed here, after the last early return, which is why an empty result leaves
  // it intact.
  const auto replaced = List.TakeAll();
  for (auto& entry : merged.TakeAll()) List.Append(std::move(entry));
}

}  // namespace qdb
