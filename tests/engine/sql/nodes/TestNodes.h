#pragma once
// Nodes that show how a tree evaluates its children and plans its types: one that
// counts its evaluations, one that fails when evaluated, one of any declared type.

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

// A null value of the declared type and size given.
class DeclaredNode : public TQDBExprNode {
public:
  DeclaredNode(TQDBAdvancedFieldType Type, std::int32_t Size) : TQDBExprNode(true, false), FType(Type), FSize(Size) {}
  TQDBVariant* GetDataValue() override { return &Value; }
  TQDBAdvancedFieldType GetDataType() override { return FType; }
  std::int32_t GetDataSize() override { return FSize; }

private:
  TQDBAdvancedFieldType FType;
  std::int32_t FSize;
};

}  // namespace qdb::test
