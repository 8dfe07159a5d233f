/*
 * Manages who owns a condition's key buffer and turns comparison results into yes or no. The flag
 * set at construction decides whether the buffer is freed, and Assign always leaves the target as
 * owner of its own copy.
 */
#include "engine/storage/search/QDBScanSearchCondition.h"

#include <cstring>

#include "engine/foundation/memory/QDBMemoryManager.h"

namespace qdb {

TQDBScanSearchCondition::TQDBScanSearchCondition(bool ExternalKeyRecordBuffer)
    : FExternalKeyRecordBuffer(ExternalKeyRecordBuffer) {}

TQDBScanSearchCondition::~TQDBScanSearchCondition() { ClearKeyRecordBuffer(); }

void TQDBScanSearchCondition::ClearKeyRecordBuffer() {
  if (KeyRecordBuffer != nullptr && !FExternalKeyRecordBuffer) MemoryManager.FreeAndNillMem(KeyRecordBuffer);
  // Forgotten in both cases, so clearing again, as the destructor does, frees nothing twice.
  KeyRecordBuffer = nullptr;
}

void TQDBScanSearchCondition::Assign(const TQDBScanSearchCondition& Source) {
  if (&Source == this) return;
  Condition = Source.Condition;
  // Must run before the flag is reset, or a caller's external buffer would be freed as if owned.
  ClearKeyRecordBuffer();
  FExternalKeyRecordBuffer = false;
  if (Source.KeyRecordBuffer != nullptr && Source.KeyRecordBufferSize > 0) {
    KeyRecordBuffer = static_cast<std::uint8_t*>(MemoryManager.AllocMem(Source.KeyRecordBufferSize));
    std::memcpy(KeyRecordBuffer, Source.KeyRecordBuffer, Source.KeyRecordBufferSize);
  }
  // Copied even when no buffer was, so test the pointer, not the size, for a key.
  KeyRecordBufferSize = Source.KeyRecordBufferSize;
  KeyFieldCount = Source.KeyFieldCount;
  IndexID = Source.IndexID;
  Expression = Source.Expression;
  CreatedFromExpression = Source.CreatedFromExpression;
  PartialCompare = Source.PartialCompare;
  ParentExpressions = Source.ParentExpressions;
  ParentExpressionNodes = Source.ParentExpressionNodes;
}

// Just the sign of Order counts: -7 satisfies scLower and scLowerEqual as -1 does.
bool OrderHolds(int Order, TQDBSearchCondition Condition) {
  switch (Condition) {
    case scNone: return true;
    case scEqual: return Order == 0;
    case scLower: return Order < 0;
    case scGreater: return Order > 0;
    case scLowerEqual: return Order <= 0;
    case scGreaterEqual: return Order >= 0;
  }
  return false;
}

}  // namespace qdb
