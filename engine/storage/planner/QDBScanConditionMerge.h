#pragma once
// Simplification of the index conditions of one search: conditions on one index are
// merged into the stricter one, contradictions found without reading a record, and
// duplicates dropped. Keys are compared by the index the conditions name.
//
// Conditions that differ in PartialCompare (a prefix against a whole value) are
// neither merged nor duplicates: their keys do not compare in one way.

#include <cstdint>
#include <functional>

namespace qdb {

class TQDBIndex;
class TQDBScanSearchCondition;
class TQDBScanSearchConditionArray;

using TQDBIndexLookup = std::function<TQDBIndex&(std::int32_t IndexID)>;

// An equality and a strict bound merge only when the equality's key covers at least as
// many fields as the bound's.
bool CanMergeScanConditions(const TQDBScanSearchCondition& C1, const TQDBScanSearchCondition& C2);
// C1 is the condition already kept, C2 the one coming; Merged: C1 now holds the
// stricter condition and C2 is dropped; Empty: no record can satisfy both.
void MergeScanConditions(TQDBIndex& Index, TQDBScanSearchCondition& C1, const TQDBScanSearchCondition& C2,
                         bool& Empty, bool& Merged);
bool AreScanConditionsEqual(TQDBIndex& Index, const TQDBScanSearchCondition& C1, const TQDBScanSearchCondition& C2);
void RemoveDuplicateScanConditions(const TQDBIndexLookup& Indexes, TQDBScanSearchConditionArray& List);
// Merges per index in order of first appearance, drops duplicates and appends the
// expression entries. With an empty result List stays as it was.
void OptimizeScanConditions(const TQDBIndexLookup& Indexes, TQDBScanSearchConditionArray& List, bool& Empty);

}  // namespace qdb
