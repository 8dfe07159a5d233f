#pragma once
// TQDBExprNodeBlob: MIMETOBIN, the bytes a MIME Base64 text stands for, kept as an 8-bit
// string (zero bytes included).

#include "engine/sql/nodes/QDBExprNode.h"

namespace qdb {

class TQDBExprNodeBlob : public TQDBExprNode {
public:
  using TQDBExprNode::TQDBExprNode;

  // 30157 "Unknown operator: '%s'" for an operator other than doMIMETOBIN; a text that
  // is no Base64 raises the string format's error.
  TQDBVariant* GetDataValue() override;
  TQDBAdvancedFieldType GetDataType() override { return aftString; }
  std::int32_t GetDataSize() override { return 0; }
};

}  // namespace qdb
