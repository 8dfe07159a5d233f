#pragma once
// TQDBExprNodeBlob: MIMETOBIN, the bytes a MIME Base64 text stands for, held as an 8-bit
// string whose data keep every byte (zero bytes included; text readers stop at the
// first).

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
