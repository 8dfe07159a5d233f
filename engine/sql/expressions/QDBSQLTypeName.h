#pragma once
// The declared field type an SQL type name stands for (CAST, column definitions).

#include <string_view>

#include "engine/foundation/types/QDBFieldTypes.h"

namespace qdb {

// The name upper-cased and looked up among the SQL type names; aftUnknown when none
// matches.
TQDBAdvancedFieldType SQLNameToAdvancedFieldType(std::string_view TypeName);

}  // namespace qdb
