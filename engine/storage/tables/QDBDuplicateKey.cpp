/*
 * Names the constraint that a primary or unique index implies, and builds the exception for a key
 * the index already holds.
 */
#include "engine/storage/tables/QDBDuplicateKey.h"

#include "engine/storage/catalog/QDBIndexDef.h"

namespace qdb {

std::string ImpliedConstraintName(const TQDBIndexDef& IndexDef) {
  std::string name = IndexDef.Primary() ? "C_PK" : "C_Unique";
  // Columns follow index order: a unique index on A and B gives "C_Unique$A$B".
  for (std::int32_t i = 0; i < IndexDef.ColumnCount(); ++i) name += "$" + IndexDef.GetColumn(i).FieldName;
  return name;
}

EQDBException DuplicateKeyError(bool Primary, const std::string& ConstraintName) {
  if (Primary) return EQDBException(30319, "Primary Key constraint '%s' violated. Duplicate found.", {ConstraintName});
  return EQDBException(30320, "Constraint unique '%s' violated. Duplicate found.", {ConstraintName});
}

}  // namespace qdb
