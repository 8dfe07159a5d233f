#pragma once
// TQDBAOSQLTopRowCount: TOP n,m over a whole statement. It takes over its child's
// visible result columns and stores the rows numbered m to m+n-1 in the order the
// child stored them; the child stores at most n+m-1 rows and skips none.

#include <memory>

#include "engine/sql/operators/QDBAO.h"

namespace qdb {

class TQDBAOSQLTopRowCount : public TQDBAO {
public:
  explicit TQDBAOSQLTopRowCount(std::unique_ptr<TQDBAO> Child);

  void InternalFirst() override { FLeftAO->First(); }
  void InternalNext() override { FLeftAO->Next(); }
  bool InternalGetEof() override { return FLeftAO->GetEof(); }
  std::int64_t InternalGetRecordCount() override { return FLeftAO->GetRecordCount(); }
  void SetTopRowCount(std::int32_t FirstRowNo, std::int32_t TopRowCount) override;
};

}  // namespace qdb
