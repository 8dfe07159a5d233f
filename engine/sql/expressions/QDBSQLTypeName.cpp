/*
 * Maps an SQL type name to its field type by an exact search of upper-cased names; the first
 * matching row wins.
 */
#include "engine/sql/expressions/QDBSQLTypeName.h"

#include "engine/foundation/types/SQLFieldType.h"
#include "platform/text/CaseMapping.h"

namespace qdb {

TQDBAdvancedFieldType SQLNameToAdvancedFieldType(std::string_view TypeName) {
  const std::string name = plat::AnsiUpperCase(TypeName);
  for (const TSQLFieldType& row : SQLFieldTypes) {
    if (row.SqlName == name) return row.AdvancedFieldType;
  }
  return aftUnknown;
}

}  // namespace qdb
