#include "engine/sql/nodes/QDBExprNodeBlob.h"

#include <string>

#include "engine/foundation/formats/StringFormatRegistry.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/sql/nodes/ResultHolder.h"

namespace qdb {

TQDBVariant* TQDBExprNodeBlob::GetDataValue() {
  if (Operator != doMIMETOBIN) throw EQDBException(30157, "Unknown operator: '%s'", {OperatorToText(Operator)});
  const std::string bytes = FormatToBytes(Children[0]->GetDataValue()->AsAnsiString(), fmtMIME64);
  PrepareResultHolder(Value, bftVarchar);
  Value.SetAsAnsiString(bytes);
  return &Value;
}

}  // namespace qdb
