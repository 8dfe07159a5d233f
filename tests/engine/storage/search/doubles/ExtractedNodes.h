#pragma once
// What the test expressions do when the planner removes the nodes its chosen scan
// conditions took: find, among the nodes of those conditions, the ones that belong to
// the expression.

#include <cstddef>
#include <cstdint>

#include "engine/storage/expressions/QDBBaseExpression.h"
#include "engine/storage/search/QDBScanSearchCondition.h"
#include "engine/storage/search/QDBScanSearchConditionArray.h"

namespace qdb::test {

// Calls Take with each node of Expression held by the conditions numbered ScanConditionNo
// and ScanEndConditionNo; a number outside the array names no condition.
template <class TakeNode>
void ForEachExtractedNode(const TQDBScanSearchConditionArray& ScanConditions, std::int32_t ScanConditionNo,
                          std::int32_t ScanEndConditionNo, const TQDBBaseExpression* Expression, TakeNode Take) {
  for (const std::int32_t chosen : {ScanConditionNo, ScanEndConditionNo}) {
    if (chosen < 0 || chosen >= ScanConditions.Count()) continue;
    const TQDBScanSearchCondition& condition = ScanConditions.Item(chosen);
    for (std::size_t j = 0; j < condition.ParentExpressions.size(); ++j)
      if (condition.ParentExpressions[j] == Expression) Take(condition.ParentExpressionNodes[j]);
  }
}

}  // namespace qdb::test
