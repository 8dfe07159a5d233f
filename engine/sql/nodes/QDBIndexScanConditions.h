#pragma once
// What comparisons and IS [NOT] NULL share when they offer themselves to the search
// planner as index-scan conditions.

#include <cstdint>

#include "engine/foundation/types/QDBEnums.h"
#include "engine/storage/search/QDBScanSearchCondition.h"

namespace qdb {

class TQDBCursor;
class TQDBExprNodeField;
class TQDBIndexDef;

// Whether the field carries the name of index column ColumnNo (ASCII case folded).
bool NamesIndexColumn(const TQDBExprNodeField& Field, const TQDBIndexDef& IndexDef, std::int32_t ColumnNo);
// A temporary index that another session made, which this one must not use.
bool IsOtherSessionsIndex(const TQDBIndexDef& IndexDef, std::int32_t SessionID);

// A condition on IndexDef with its own zeroed key buffer of the cursor's record size,
// no key field yet, made from an expression.
class TQDBNewIndexScanCondition : public TQDBScanSearchCondition {
public:
  TQDBNewIndexScanCondition(TQDBCursor& Cursor, const TQDBIndexDef& IndexDef, TQDBSearchCondition SearchCondition,
                            bool PartialKey);
};

}  // namespace qdb
