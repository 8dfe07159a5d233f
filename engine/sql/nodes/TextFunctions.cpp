#include "engine/sql/nodes/TextFunctions.h"

#include "engine/foundation/types/SQLFieldType.h"

namespace qdb {

TQDBAdvancedFieldType TextFunctionResultType(TQDBAdvancedFieldType ArgumentType) {
  if (IsStringAdvancedFieldType(ArgumentType)) return ArgumentType;
  switch (AdvancedToBaseFieldType(ArgumentType)) {
    case bftClob: return aftString;
    case bftWideClob: return aftWideString;
    default: return ArgumentType;
  }
}

}  // namespace qdb
