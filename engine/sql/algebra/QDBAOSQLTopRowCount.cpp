#include "engine/sql/algebra/QDBAOSQLTopRowCount.h"

#include <algorithm>
#include <limits>

namespace qdb {

TQDBAOSQLTopRowCount::TQDBAOSQLTopRowCount(std::unique_ptr<TQDBAO> Child) : TQDBAOOverChild(std::move(Child)) {}

void TQDBAOSQLTopRowCount::SetTopRowCount(std::int32_t FirstRowNo, std::int32_t TopRowCount) {
  TQDBAO::SetTopRowCount(FirstRowNo, TopRowCount);
  // The rows the child may need: the first FirstRowNo - 1 are skipped here.
  const std::int64_t needed = std::max<std::int64_t>(FFirstRowNo, 1) - 1 + std::max(TopRowCount, 0);
  FLeftAO->SetTopRowCount(-1, static_cast<std::int32_t>(std::min<std::int64_t>(needed, std::numeric_limits<std::int32_t>::max())));
}

}  // namespace qdb
