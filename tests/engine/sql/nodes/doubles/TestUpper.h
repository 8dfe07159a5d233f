#pragma once
// TestUpper: UPPER or LOWER of one operand, standing in for the string-function node:
// ANSI text mapped to one case, null staying null.

#include <memory>

#include "engine/sql/nodes/QDBExprNode.h"
#include "platform/text/CaseMapping.h"

namespace qdb::test {

class TestUpper : public TQDBExprNode {
public:
  TestUpper(TQDBDataOperator Op, std::unique_ptr<TQDBExprNode> Operand) : TQDBExprNode(Op, std::move(Operand), false, false) {}

  TQDBVariant* GetDataValue() override {
    const TQDBVariant& operand = *Children[0]->GetDataValue();
    Value.Clear(bftVarchar);
    if (!operand.IsNull())
      Value.SetAsAnsiString(Operator == doUPPER ? plat::AnsiUpperCase(operand.AsAnsiString())
                                                : plat::AnsiLowerCase(operand.AsAnsiString()));
    return &Value;
  }
};

}  // namespace qdb::test
