/*
 * Measures string values and maps an argument's declared type to the result type of the text
 * functions.
 */
#include "engine/sql/nodes/TextFunctions.h"

#include "engine/foundation/types/SQLFieldType.h"

namespace qdb {

std::int32_t TextLength(const TQDBVariant& Value) {
  if (Value.IsNull() || !Value.IsStringDataType()) return -1;
  const TQDBValueView view = Value.View();
  return static_cast<std::int32_t>(Value.IsWideStringDataType() ? view.WideLength() : view.AnsiText().size());
}

TQDBAdvancedFieldType TextFunctionResultType(TQDBAdvancedFieldType ArgumentType) {
  if (IsStringAdvancedFieldType(ArgumentType)) return ArgumentType;
  // Only non-string types get here; the base type decides, so every type based on bftClob gives
  // aftString.
  switch (AdvancedToBaseFieldType(ArgumentType)) {
    case bftClob: return aftString;
    case bftWideClob: return aftWideString;
    default: return ArgumentType;
  }
}

}  // namespace qdb
