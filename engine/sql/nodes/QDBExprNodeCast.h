#pragma once
// TQDBExprNodeCast: CAST of its first child to a declared type, with an optional size
// expression (the second child) for text targets.

#include "engine/sql/nodes/QDBExprNode.h"

namespace qdb {

class TQDBExprNodeCast : public TQDBExprNode {
public:
  // CastSizeNode may be nullptr; otherwise it becomes the second child.
  TQDBExprNodeCast(TNodePtr Node, TQDBAdvancedFieldType CastType, TNodePtr CastSizeNode);

  // Child 1 converted to the target's storage type (a null stays null, of that type);
  // a text cut to its first size characters (4096 without a size). A size below 1 or
  // beyond 32 bits raises 30143; conversion errors pass through.
  TQDBVariant* GetDataValue() override;
  TQDBAdvancedFieldType GetDataType() override { return FCastType; }
  // The size expression's value; else for a text target the text width of the source
  // type (CastTextWidth.h); else 0.
  std::int32_t GetDataSize() override;

  // Puts Node, unless it is a cast already or of that type, under a new cast to Type
  // (without size) in the same place. Returns what is in the place afterwards.
  static TQDBExprNode* WrapUnlessOfType(TNodePtr& Node, TQDBAdvancedFieldType Type);

  TQDBAdvancedFieldType FCastType;
  TQDBExprNode* LCastSizeNode;  // the second child, or nullptr
};

}  // namespace qdb
