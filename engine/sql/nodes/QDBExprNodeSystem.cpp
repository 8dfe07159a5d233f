/*
 * Evaluates ROWNUM and LASTAUTOINC: the constructor does the table and column lookup once, and
 * GetDataValue then asks the open table or steps a counter. Both results go into the node's one
 * Value holder, so the next evaluation overwrites what an earlier returned pointer shows.
 */
#include "engine/sql/nodes/QDBExprNodeSystem.h"

#include <limits>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/types/SQLFieldType.h"
#include "platform/rtl/Exception.h"

namespace qdb {

TQDBExprNodeSystem::TQDBExprNodeSystem(TQDBDataOperator Operator, const std::string& SessionName,
                                       const std::string& DatabaseName, const std::string& TableName,
                                       const std::string& ColumnName, bool InMemory)
    : TQDBExprNode(Operator, false, false), FColumnName(ColumnName) {
  // Any other operator leaves FTable null and FFieldType at aftUnknown, which the ROWNUM branches
  // never read.
  if (Operator != doLASTAUTOINC) return;
  FTable = OpenLastAutoincTable(SessionName, DatabaseName, TableName, InMemory);
  FFieldType = FTable->FindColumnType(ColumnName);
  if (FFieldType == aftUnknown) throw EQDBException(30337, "Field '%s' not found", {ColumnName});
}

TQDBVariant* TQDBExprNodeSystem::GetDataValue() {
  switch (Operator) {
    case doLASTAUTOINC:
      Value.Clear(AdvancedToBaseFieldType(FFieldType));
      Value.SetAsInt64(FTable->LastAutoincValue(FColumnName));
      return &Value;
    case doROWNUM:
      // Tested before the step, so 2147483647 is still returned once and the next call throws with
      // the counter unchanged.
      if (FRowNumValue == std::numeric_limits<std::int32_t>::max()) throw plat::EIntOverflow();
      ++FRowNumValue;
      Value.Clear(bftUnknown);
      Value.SetAsInteger(FRowNumValue);
      return &Value;
    default:
      throw EQDBException(30338, "Unknown operator: '%s'", {OperatorToText(Operator)});
  }
}

TQDBAdvancedFieldType TQDBExprNodeSystem::GetDataType() {
  switch (Operator) {
    case doLASTAUTOINC: return FFieldType;
    case doROWNUM: return aftInteger;
    default: return aftUnknown;
  }
}

}  // namespace qdb
