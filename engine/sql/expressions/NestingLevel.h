#pragma once
// TNestingLevel: the levels one rule call adds to the parse's nesting depth, taken
// back when the call returns. A level beyond TQDBExpression::MaxNestingDepth raises
// 30064 at the current token, the one that would go deeper.

#include <cstdint>

#include "engine/foundation/memory/QDBOwnErrorCodes.h"
#include "engine/sql/expressions/QDBExpression.h"

namespace qdb {

class TNestingLevel {
public:
  explicit TNestingLevel(TQDBExpression& Expression) : FExpression(Expression) {}
  TNestingLevel(const TNestingLevel&) = delete;
  TNestingLevel& operator=(const TNestingLevel&) = delete;
  ~TNestingLevel() { FExpression.FNestingDepth -= FLevels; }

  void Deepen() {
    if (FExpression.FNestingDepth >= TQDBExpression::MaxNestingDepth) {
      FExpression.RaiseAtToken(OwnErrorCode::ExpressionTooDeep,
                               "Expression is nested too deeply at line %d, column %d");
    }
    ++FExpression.FNestingDepth;
    ++FLevels;
  }

private:
  TQDBExpression& FExpression;
  std::int32_t FLevels = 0;
};

}  // namespace qdb
