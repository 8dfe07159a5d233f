/*
 * Picks one value out of several expressions for CASE and COALESCE. One of the three factories
 * fixes the form; for CASE, the Add and Set methods then fill in entries that point at nodes the
 * child list owns. GetDataValue passes on what ChosenValue finds. GetDataType folds the types of
 * the results, and GetDataSize also rewrites the tree, putting results of another type under
 * casts.
 */
#include "engine/sql/nodes/QDBExprNodeCase.h"

#include <algorithm>

#include "engine/foundation/values/QDBResultDataType.h"
#include "engine/sql/nodes/QDBExprNodeCast.h"

namespace qdb {

TQDBExprNodeCase::TQDBExprNodeCase() : TQDBExprNode(true, false) {}

std::unique_ptr<TQDBExprNodeCase> TQDBExprNodeCase::CreateSimpleCase(TNodePtr InputExpression) {
  // make_unique cannot reach the private constructor.
  std::unique_ptr<TQDBExprNodeCase> node(new TQDBExprNodeCase());
  node->FInputExpression = node->Adopt(std::move(InputExpression));
  return node;
}

std::unique_ptr<TQDBExprNodeCase> TQDBExprNodeCase::CreateSearchedCase() {
  return std::unique_ptr<TQDBExprNodeCase>(new TQDBExprNodeCase());
}

std::unique_ptr<TQDBExprNodeCase> TQDBExprNodeCase::CreateCoalesce(std::vector<TNodePtr> Nodes) {
  std::unique_ptr<TQDBExprNodeCase> node(new TQDBExprNodeCase());
  node->FIsCoalesceExpression = true;
  for (TNodePtr& argument : Nodes) node->FCoalesceNodes.push_back(node->Adopt(std::move(argument)));
  return node;
}

void TQDBExprNodeCase::AddWhenExpression(TNodePtr Node) { FWhenExpressions.push_back(Adopt(std::move(Node))); }

void TQDBExprNodeCase::AddResultExpression(TNodePtr Node) { FResultExpressions.push_back(Adopt(std::move(Node))); }

void TQDBExprNodeCase::SetElseResultExpression(TNodePtr Node) { FElseResultExpression = Adopt(std::move(Node)); }

TQDBExprNode* TQDBExprNodeCase::Adopt(TNodePtr Node) {
  // The pointer is taken before the move, which leaves Node empty.
  TQDBExprNode* adopted = Node.get();
  AppendChild(std::move(Node));
  return adopted;
}

TQDBVariant* TQDBExprNodeCase::GetDataValue() {
  TQDBVariant* chosen = ChosenValue();
  if (chosen)
    Value.Assign(*chosen, false);
  else
    Value.Clear();
  return &Value;
}

TQDBVariant* TQDBExprNodeCase::ChosenValue() {
  if (FIsCoalesceExpression) {
    for (TQDBExprNode* argument : FCoalesceNodes) {
      TQDBVariant* value = argument->GetDataValue();
      if (!value->IsNull()) return value;
    }
    return nullptr;
  }
  // The input is evaluated once, not once per WHEN.
  const TQDBVariant* input = FInputExpression ? FInputExpression->GetDataValue() : nullptr;
  // A WHEN without a THEN, or the reverse, is ignored: three WHENs and two THENs test two pairs.
  const std::size_t count = std::min(FWhenExpressions.size(), FResultExpressions.size());
  for (std::size_t i = 0; i < count; ++i) {
    const TQDBVariant& when = *FWhenExpressions[i]->GetDataValue();
    const bool chosen = input ? input->Compare(when, false, true, false) == cmprEqual : when.AsBoolean();
    if (chosen) return FResultExpressions[i]->GetDataValue();
  }
  return FElseResultExpression ? FElseResultExpression->GetDataValue() : nullptr;
}

// Gives the addresses of the entries, so that WrapResult can repoint them; they hold only until a
// list grows.
std::vector<TQDBExprNode**> TQDBExprNodeCase::ResultSlots() {
  std::vector<TQDBExprNode**> slots;
  for (TQDBExprNode*& node : FIsCoalesceExpression ? FCoalesceNodes : FResultExpressions) slots.push_back(&node);
  if (FElseResultExpression) slots.push_back(&FElseResultExpression);
  return slots;
}

TQDBAdvancedFieldType TQDBExprNodeCase::GetDataType() {
  if (!FIsCoalesceExpression && FResultExpressions.empty()) return aftUnknown;
  const std::vector<TQDBExprNode**> slots = ResultSlots();
  if (slots.empty()) return aftUnknown;
  TQDBAdvancedFieldType type = (*slots[0])->GetDataType();
  for (std::size_t i = 1; i < slots.size(); ++i)
    type = GetResultAdvancedFieldType(type, (*slots[i])->GetDataType(), false);
  return type;
}

std::int32_t TQDBExprNodeCase::GetDataSize() {
  // The type is folded before this call wraps anything, so the results are all judged against the
  // same target.
  const TQDBAdvancedFieldType type = GetDataType();
  std::int32_t size = 0;
  for (TQDBExprNode** slot : ResultSlots()) {
    if (type != aftUnknown) WrapResult(*slot, type);
    size = std::max(size, (*slot)->GetDataSize());
  }
  return size;
}

// Finds the owning child slot by address, so Node must be a child. Entry and slot then both lead
// to the new cast, which keeps evaluation and ownership in step.
void TQDBExprNodeCase::WrapResult(TQDBExprNode*& Node, TQDBAdvancedFieldType Type) {
  const auto place = std::find_if(Children.begin(), Children.end(), [&](const TNodePtr& c) { return c.get() == Node; });
  Node = TQDBExprNodeCast::WrapUnlessOfType(*place, Type);
}

}  // namespace qdb
