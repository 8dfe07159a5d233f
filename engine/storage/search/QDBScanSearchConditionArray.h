#pragma once
// TQDBScanSearchConditionArray: the conditions and filter expressions of one search.
// The planner fills it, lets the expressions derive index conditions from their
// comparisons, picks a start and an end condition by position, takes the nodes those
// conditions serve out of the expressions for the scan and gives them back afterwards.
//
// Chosen positions are plain integers (-1 = none), whatever the number of entries.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/storage/search/QDBScanSearchCondition.h"

namespace qdb {

class TQDBBaseExpression;
class TQDBIndexDefs;

class TQDBScanSearchConditionArray {
public:
  TQDBScanSearchConditionArray() = default;
  TQDBScanSearchConditionArray(const TQDBScanSearchConditionArray&) = delete;
  TQDBScanSearchConditionArray& operator=(const TQDBScanSearchConditionArray&) = delete;

  std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
  TQDBScanSearchCondition& Item(std::int32_t ItemNo) { return *FItems[ItemNo]; }
  const TQDBScanSearchCondition& Item(std::int32_t ItemNo) const { return *FItems[ItemNo]; }

  // An entry that holds a filter expression (no condition, no key, no index).
  void AddExpression(TQDBBaseExpression* Expression);
  // Appends a copy with its own key buffer. 10388 for a condition with neither an
  // expression nor an index; the array stays as it was.
  void AddCondition(const TQDBScanSearchCondition& ScanSearchCondition);
  // Takes over an entry made elsewhere (a merged list moving its entries).
  void Append(std::unique_ptr<TQDBScanSearchCondition> Entry);
  // 10413 outside 0 to Count - 1.
  void Delete(std::int32_t ItemNo);
  // Moves every entry out, leaving the array empty.
  std::vector<std::unique_ptr<TQDBScanSearchCondition>> TakeAll() { return std::move(FItems); }

  // Each expression entry present now derives its index conditions; then every index
  // condition is offered to the expressions for widening over a multi-column index,
  // round after round while some expression widens it.
  void CreateIndexScanConditionsFromExpressions(TQDBIndexDefs& IndexDefs, std::int32_t SessionID);
  // Deletes every derived condition that is neither the start nor the end (the last
  // entry excepted); both positions follow the entries they name.
  void RemoveUnusedConditionsCreatedFromExpressions(std::int32_t& ScanConditionNo, std::int32_t& ScanEndConditionNo);
  void ExtractChosenConditionsFromExpressions(std::int32_t ScanConditionNo, std::int32_t ScanEndConditionNo);
  // Gives every node the start and end conditions took back to its expression.
  void ReturnExtractedConditionsToExpressions(std::int32_t ScanConditionNo, std::int32_t ScanEndConditionNo);

private:
  bool IsValidPosition(std::int32_t ItemNo) const { return ItemNo >= 0 && ItemNo < Count(); }
  bool WidenOnce(TQDBScanSearchCondition& Condition, TQDBIndexDefs& IndexDefs);

  std::vector<std::unique_ptr<TQDBScanSearchCondition>> FItems;
};

}  // namespace qdb
