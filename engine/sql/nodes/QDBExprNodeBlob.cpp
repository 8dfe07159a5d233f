#include "engine/sql/nodes/QDBExprNodeBlob.h"

#include <string>

#include "engine/foundation/formats/StringFormatRegistry.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"

namespace qdb {

TQDBVariant* TQDBExprNodeBlob::GetDataValue() {
  if (Operator != doMIMETOBIN)
    throw EQDBException(OwnErrorCode::UnknownBlobOperator, "Unknown operator: '%s'", {OperatorToText(Operator)});
  const std::string bytes = FormatToBytes(Children[0]->GetDataValue()->AsAnsiString(), fmtMIME64);
  if (bytes.empty()) {
    Value.Clear(bftVarchar);
    return &Value;
  }
  // Every decoded byte and the terminating zero: a text setter would stop at the first
  // zero byte.
  Value.SetData(bytes.c_str(), static_cast<std::int32_t>(bytes.size() + 1), bftVarchar, true);
  return &Value;
}

}  // namespace qdb
