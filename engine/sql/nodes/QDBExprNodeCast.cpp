/*
 * Converts the value of a child to a declared type, and can put such a conversion around an
 * existing node in place. Evaluation copies the child's value into the node's own holder, casts it
 * there and then shortens text to the limit.
 */
#include "engine/sql/nodes/QDBExprNodeCast.h"

#include <string>

#include "engine/foundation/types/SQLFieldType.h"
#include "engine/sql/nodes/CastTextWidth.h"
#include "engine/sql/nodes/NumericArguments.h"
#include "engine/sql/nodes/ResultHolder.h"
#include "engine/sql/nodes/TextFunctions.h"

namespace qdb {

namespace {

constexpr std::int32_t DefaultTextLimit = 4096;

}  // namespace

TQDBExprNodeCast::TQDBExprNodeCast(TNodePtr Node, TQDBAdvancedFieldType CastType, TNodePtr CastSizeNode)
    : TQDBExprNode(doCAST, std::move(Node), true, false), FCastType(CastType), LCastSizeNode(CastSizeNode.get()) {
  // LCastSizeNode was read from the pointer before this move; the child list now owns the node.
  if (CastSizeNode) AppendChild(std::move(CastSizeNode));
}

TQDBVariant* TQDBExprNodeCast::GetDataValue() {
  CopyIntoResultHolder(Value, *Children[0]->GetDataValue());
  Value.Cast(AdvancedToBaseFieldType(FCastType));
  if (!IsStringAdvancedFieldType(FCastType)) return &Value;
  // The size expression is evaluated anew at each call.
  const std::int32_t limit = LCastSizeNode ? CastSize(*LCastSizeNode->GetDataValue()) : DefaultTextLimit;
  if (TextLength(Value) <= limit) return &Value;
  if (Value.IsWideStringDataType())
    Value.SetAsWideString(Value.AsWideString().substr(0, static_cast<std::size_t>(limit)));
  else
    Value.SetAsAnsiString(Value.AsAnsiString().substr(0, static_cast<std::size_t>(limit)));
  return &Value;
}

std::int32_t TQDBExprNodeCast::GetDataSize() {
  if (LCastSizeNode) return CastSize(*LCastSizeNode->GetDataValue());
  if (!IsStringAdvancedFieldType(FCastType)) return 0;
  return CastTextWidth(Children[0]->GetDataType(), Children[0]->GetDataSize());
}

TQDBExprNode* TQDBExprNodeCast::WrapUnlessOfType(TNodePtr& Node, TQDBAdvancedFieldType Type) {
  // A cast to another type is left as it is too, so repeated calls never stack casts.
  if (!dynamic_cast<TQDBExprNodeCast*>(Node.get()) && Node->GetDataType() != Type)
    Node = std::make_unique<TQDBExprNodeCast>(std::move(Node), Type, nullptr);
  return Node.get();
}

}  // namespace qdb
