#include "engine/storage/search/QDBScanSearchConditionArray.h"

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/catalog/QDBIndexDef.h"
#include "engine/storage/catalog/QDBIndexDefs.h"
#include "engine/storage/expressions/QDBBaseExpression.h"

namespace qdb {

namespace {

// Whether an index scan under this condition guarantees everything its nodes say. A
// condition widened over further columns with a range kind does not: (a, b) > (5, 3)
// also holds for (6, 1), which "a > 5 AND b > 3" refuses.
bool IsGuaranteedByScan(const TQDBScanSearchCondition& Condition) {
  return Condition.KeyFieldCount <= 1 || Condition.Condition == scEqual;
}

}  // namespace

void TQDBScanSearchConditionArray::AddExpression(TQDBBaseExpression* Expression) {
  auto entry = std::make_unique<TQDBScanSearchCondition>(false);
  entry->Expression = Expression;
  FItems.push_back(std::move(entry));
}

void TQDBScanSearchConditionArray::AddCondition(const TQDBScanSearchCondition& ScanSearchCondition) {
  if (ScanSearchCondition.Expression == nullptr && ScanSearchCondition.IndexID == -1)
    throw EQDBException(10388, "Invalid scan condition - indexID = %d, count = %d",
                        {ScanSearchCondition.IndexID, Count()});
  auto entry = std::make_unique<TQDBScanSearchCondition>(false);
  entry->Assign(ScanSearchCondition);
  FItems.push_back(std::move(entry));
}

void TQDBScanSearchConditionArray::Append(std::unique_ptr<TQDBScanSearchCondition> Entry) {
  FItems.push_back(std::move(Entry));
}

void TQDBScanSearchConditionArray::Delete(std::int32_t ItemNo) {
  if (!IsValidPosition(ItemNo))
    throw EQDBException(10413, "Invalid item number - ItemNo = %d, ItemCount = %d", {ItemNo, Count()});
  if (!FItems[ItemNo]) throw EQDBException(10414, "Nil pointer occured");
  FItems.erase(FItems.begin() + ItemNo);
}

void TQDBScanSearchConditionArray::CreateIndexScanConditionsFromExpressions(TQDBIndexDefs& IndexDefs,
                                                                             std::int32_t SessionID) {
  const std::int32_t present = Count();
  bool anyExpression = false;
  for (std::int32_t i = 0; i < present; ++i)
    if (TQDBBaseExpression* expression = FItems[i]->Expression; expression != nullptr) {
      anyExpression = true;
      expression->CreateIndexScanConditions(IndexDefs, *this, SessionID);
    }
  if (!anyExpression) return;
  for (auto& entry : FItems)
    if (entry->Expression == nullptr)
      while (WidenOnce(*entry, IndexDefs)) {
      }
}

// A strict bound widened over a further column is weaker than it was: "a > 5" and
// "b > 3" give (a, b) > (5, 3), which (5, 4) satisfies. A derived bound keeps its
// nodes in the filter, which still tests "a > 5"; a bound of the key, the range or the
// distinct step has no node and would be lost, so it is not widened. Neither is a
// prefix, whose key has no further column.
bool TQDBScanSearchConditionArray::WidenOnce(TQDBScanSearchCondition& Condition, TQDBIndexDefs& IndexDefs) {
  const bool strict = Condition.Condition == scGreater || Condition.Condition == scLower;
  if (Condition.PartialCompare || (strict && !Condition.CreatedFromExpression)) return false;
  auto* indexDef = static_cast<TQDBIndexDef*>(IndexDefs.GetDefByObjectId(Condition.IndexID));
  if (indexDef == nullptr || indexDef->ColumnCount() < 2) return false;
  for (auto& entry : FItems)
    if (entry->Expression != nullptr && entry->Expression->ExtendMultiFieldIndexCondition(Condition, *indexDef))
      return true;
  return false;
}

void TQDBScanSearchConditionArray::RemoveUnusedConditionsCreatedFromExpressions(std::int32_t& ScanConditionNo,
                                                                                 std::int32_t& ScanEndConditionNo) {
  const auto findUnused = [&] {
    for (std::int32_t i = 0; i + 1 < Count(); ++i)
      if (FItems[i]->CreatedFromExpression && i != ScanConditionNo && i != ScanEndConditionNo) return i;
    return std::int32_t{-1};
  };
  for (std::int32_t unused = findUnused(); unused != -1; unused = findUnused()) {
    Delete(unused);
    if (ScanConditionNo > unused) --ScanConditionNo;
    if (ScanEndConditionNo > unused) --ScanEndConditionNo;
  }
}

void TQDBScanSearchConditionArray::ExtractChosenConditionsFromExpressions(std::int32_t ScanConditionNo,
                                                                          std::int32_t ScanEndConditionNo) {
  const std::int32_t start = IsValidPosition(ScanConditionNo) && IsGuaranteedByScan(Item(ScanConditionNo))
                                 ? ScanConditionNo
                                 : -1;
  const std::int32_t end = IsValidPosition(ScanEndConditionNo) && IsGuaranteedByScan(Item(ScanEndConditionNo))
                               ? ScanEndConditionNo
                               : -1;
  if (start == -1 && end == -1) return;
  for (auto& entry : FItems)
    if (entry->Expression != nullptr) entry->Expression->RemoveExtractedNodes(*this, start, end);
}

void TQDBScanSearchConditionArray::ReturnExtractedConditionsToExpressions(std::int32_t ScanConditionNo,
                                                                          std::int32_t ScanEndConditionNo) {
  const auto giveBack = [&](std::int32_t Chosen) {
    if (!IsValidPosition(Chosen) || !IsGuaranteedByScan(Item(Chosen))) return;
    const TQDBScanSearchCondition& condition = Item(Chosen);
    for (std::size_t j = 0; j < condition.ParentExpressions.size(); ++j)
      condition.ParentExpressions[j]->AddNode(condition.ParentExpressionNodes[j]);
  };
  giveBack(ScanConditionNo);
  if (ScanEndConditionNo != ScanConditionNo) giveBack(ScanEndConditionNo);
}

}  // namespace qdb
