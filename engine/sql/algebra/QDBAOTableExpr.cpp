/*
 * Runs the computed select list over a child operator and settles where the ORDER BY is carried
 * out. When the child is a table without a fitting index, Execute moves the table's order lists
 * here, rewrites their names to those this operator knows, and adds columns that are still absent.
 * Only then does the base Execute run, with the ordering now belonging to this operator.
 */
#include "engine/sql/algebra/QDBAOTableExpr.h"

#include "engine/sql/algebra/QDBAOTable.h"
#include "engine/sql/lexer/AsciiText.h"

namespace qdb {

TQDBAOTableExpr::TQDBAOTableExpr(std::unique_ptr<TQDBAO> Child) : TQDBAOOverChild(std::move(Child)) {}

void TQDBAOTableExpr::SetTopRowCount(std::int32_t FirstRowNo, std::int32_t TopRowCount) {
  TQDBAO::SetTopRowCount(FirstRowNo, TopRowCount);
  // A negative count means no limit, and the child is then left as it is.
  if (FTopRowCount >= 0) FLeftAO->SetTopRowCount(-1, TopRowCount);
}

void TQDBAOTableExpr::Execute(bool IsRootAO, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor) {
  // The table's ordering is taken over only where this operator has none of its own: an
  // outer query's ORDER BY over a derived table orders the result, not the one inside.
  auto* table = FLeftAO && FLeftAO->IsAOTable() ? static_cast<TQDBAOTable*>(FLeftAO.get()) : nullptr;
  if (table && !HasResultIndexFields() && table->TransferIndexToParentIfNeeded(FResultIndexFieldsList, FResultIndexAscDescFieldsList,
                                                    FResultIndexCaseInsFieldsList)) {
    // Aliases are replaced first so that the second step adds no needless column: if the child
    // shows Name as N, ORDER BY Name becomes N, which is found here already.
    ReplaceOrderByAliases();
    AddOrderByColumns();
  }
  TQDBAO::Execute(IsRootAO, ParentQueryAO, ParentCursor);
}

std::int32_t TQDBAOTableExpr::ChildColumn(const std::string& Name) const {
  std::int32_t childColumn = -1;
  return FLeftAO->FindFieldInFieldLinks(Name, childColumn) ? childColumn : -1;
}

void TQDBAOTableExpr::ReplaceOrderByAliases() {
  plat::TStringList names;
  for (int k = 0; k < FResultIndexFieldsList->Count(); ++k) {
    const std::string& name = (*FResultIndexFieldsList)[k];
    std::int32_t own = 0;
    // A column of this operator wins over a child column of the same name; -1 leaves the name
    // unchanged.
    const std::int32_t childColumn = FindFieldInFieldLinks(name, own) ? -1 : ChildColumn(name);
    const bool aliased = childColumn >= 0 && !FLeftAO->FieldLinks()[childColumn].DisplayName.empty();
    names.Add(aliased ? FLeftAO->FieldLinks()[childColumn].DisplayName : name);
  }
  // The new list has one entry per old entry, so it still lines up with the direction and case
  // lists. It is assigned after the loop because name refers into the old list.
  FResultIndexFieldsList->Assign(names);
}

void TQDBAOTableExpr::AddOrderByColumns() {
  for (int k = 0; k < FResultIndexFieldsList->Count(); ++k) {
    const std::string& name = (*FResultIndexFieldsList)[k];
    std::int32_t own = 0;
    if (FindFieldInFieldLinks(name, own)) continue;
    const std::int32_t childColumn = ChildColumn(name);
    if (childColumn >= 0) AddFieldLinkFromChild(childColumn, false);
  }
}

}  // namespace qdb
