#pragma once
// TQDBAOTableExpr: the computed-select-list operator. It starts with its child's
// visible result columns, named by their display names; SetResultFields then adds the
// computed columns, whose expressions read them. Its rows are the child's rows.

#include <memory>

#include "engine/sql/algebra/QDBAOOverChild.h"

namespace qdb {

class TQDBAOTableExpr : public TQDBAOOverChild {
public:
  explicit TQDBAOTableExpr(std::unique_ptr<TQDBAO> Child);

  // The child stores at most as many rows as this operator may need: rows are skipped
  // only by the TOP operator above.
  void SetTopRowCount(std::int32_t FirstRowNo, std::int32_t TopRowCount) override;
  void Execute(bool IsRootAO, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor) override;

private:
  // ORDER BY names that are a child column's alias become that alias.
  void ReplaceOrderByAliases();
  // ORDER BY columns of the child that are no column here are stored too.
  void AddOrderByColumns();
  // The child column that Name denotes (by name or display name), or -1.
  std::int32_t ChildColumn(const std::string& Name) const;
};

}  // namespace qdb
