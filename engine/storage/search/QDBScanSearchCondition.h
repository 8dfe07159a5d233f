#pragma once
// TQDBScanSearchCondition: one condition an index scan can serve (a comparison of the
// leading columns of an index with a key), or one filter expression the scan leaves to
// be evaluated. Conditions made from a filter expression remember the expressions and
// nodes they came from, so that the planner can take those nodes out of the filter
// while the index serves them and give them back afterwards.

#include <cstdint>
#include <vector>

#include "engine/foundation/types/QDBEnums.h"

namespace qdb {

class TQDBBaseExpression;
class TQDBExprNode;

class TQDBScanSearchCondition {
public:
  // No key buffer, index -1, no expression. With ExternalKeyRecordBuffer the key buffer
  // set later belongs to the caller and is never released here.
  explicit TQDBScanSearchCondition(bool ExternalKeyRecordBuffer);
  TQDBScanSearchCondition(const TQDBScanSearchCondition&) = delete;
  TQDBScanSearchCondition& operator=(const TQDBScanSearchCondition&) = delete;
  ~TQDBScanSearchCondition();

  // Releases an owned key buffer; an external one is only forgotten.
  void ClearKeyRecordBuffer();
  // Takes Source's condition, a zero-initialised owned copy of its key buffer (none when
  // it has none), its sizes, index, expression, flags and both parent lists (the
  // expressions and nodes themselves are shared).
  void Assign(const TQDBScanSearchCondition& Source);

  bool ExternalKeyRecordBuffer() const { return FExternalKeyRecordBuffer; }

  TQDBBaseExpression* Expression = nullptr;
  TQDBSearchCondition Condition = scNone;
  std::uint8_t* KeyRecordBuffer = nullptr;
  std::int32_t KeyRecordBufferSize = 0;
  std::int32_t KeyFieldCount = 0;
  std::int32_t IndexID = -1;
  bool CreatedFromExpression = false;
  std::vector<TQDBBaseExpression*> ParentExpressions;
  std::vector<TQDBExprNode*> ParentExpressionNodes;
  bool PartialCompare = false;

private:
  bool FExternalKeyRecordBuffer;
};

// True when a comparison result (below, at or above 0) satisfies Condition; scNone
// holds for every result.
bool OrderHolds(int Order, TQDBSearchCondition Condition);

}  // namespace qdb
