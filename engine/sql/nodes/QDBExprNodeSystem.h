#pragma once
// TQDBExprNodeSystem: ROWNUM, a counter of this node's evaluations (1 at the first,
// never reset), and LASTAUTOINC of a table's column, read from a table that stays open
// for the node's lifetime so that every evaluation sees the current last value.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/sql/nodes/QDBExprNode.h"
#include "engine/sql/nodes/QDBLastAutoincTable.h"

namespace qdb {

class TQDBExprNodeSystem : public TQDBExprNode {
public:
  // For doLASTAUTOINC the table is opened here and the column looked up: 30337 "Field
  // '%s' not found" for a column the table does not have. ROWNUM opens nothing.
  TQDBExprNodeSystem(TQDBDataOperator Operator, const std::string& SessionName, const std::string& DatabaseName,
                     const std::string& TableName, const std::string& ColumnName, bool InMemory);

  // 30338 "Unknown operator: '%s'" for an operator other than the two; the platform's
  // integer overflow once ROWNUM has counted past the 32-bit range.
  TQDBVariant* GetDataValue() override;
  // The column's declared type for LASTAUTOINC, aftInteger for ROWNUM.
  TQDBAdvancedFieldType GetDataType() override;
  std::int32_t GetDataSize() override { return 0; }

private:
  std::string FColumnName;
  std::unique_ptr<TQDBLastAutoincTable> FTable;
  TQDBAdvancedFieldType FFieldType = aftUnknown;
  std::int32_t FRowNumValue = 0;
};

}  // namespace qdb
