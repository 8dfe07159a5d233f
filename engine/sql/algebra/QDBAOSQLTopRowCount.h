#pragma once
// TQDBAOSQLTopRowCount: TOP n,m over a whole statement. It takes over its child's
// visible result columns and stores the rows numbered m to m+n-1 in the order the
// child stored them; the child stores at most n+m-1 rows and skips none.

#include <memory>

#include "engine/sql/algebra/QDBAOOverChild.h"

namespace qdb {

class TQDBAOSQLTopRowCount : public TQDBAOOverChild {
public:
  explicit TQDBAOSQLTopRowCount(std::unique_ptr<TQDBAO> Child);

  void SetTopRowCount(std::int32_t FirstRowNo, std::int32_t TopRowCount) override;
  bool KeepsConditionsAbove() const override { return true; }
};

}  // namespace qdb
