#pragma once
// Nodes that show how a tree evaluates its children: one that counts its evaluations
// and one that fails when evaluated.

#include <cstdint>

#include "engine/foundation/memory/QDBException.h"
#include "engine/sql/nodes/QDBExprNode.h"

namespace qdb::test {

// Gives 1, 2, 3, ... as INTEGER, one more at every evaluation.
class CountingNode : public TQDBExprNode {
public:
  CountingNode() : TQDBExprNode(true, false) {}
  TQDBVariant* GetDataValue() override {
    Value.Clear(bftSignedInt32);
    Value.SetAsInteger(++Evaluations);
    return &Value;
  }
  TQDBAdvancedFieldType GetDataType() override { return aftInteger; }
  std::int32_t Evaluations = 0;
};

// Raises 99999 "evaluated" when evaluated; its type is INTEGER.
class FailingNode : public TQDBExprNode {
public:
  FailingNode() : TQDBExprNode(true, false) {}
  TQDBVariant* GetDataValue() override { throw EQDBException(99999, "evaluated"); }
  TQDBAdvancedFieldType GetDataType() override { return aftInteger; }
};

}  // namespace qdb::test
