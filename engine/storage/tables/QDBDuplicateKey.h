#pragma once
// The error of a key that a primary or unique index already holds, named after the
// constraint that the index carries, or would carry when the table has none for it.

#include <string>

#include "engine/foundation/memory/QDBException.h"

namespace qdb {

class TQDBIndexDef;

// "C_PK" or "C_Unique", then "$" and the field name of each column, as the constraint
// that a primary or unique index implies is named.
std::string ImpliedConstraintName(const TQDBIndexDef& IndexDef);
// 30319 for a primary key, 30320 for a unique constraint.
EQDBException DuplicateKeyError(bool Primary, const std::string& ConstraintName);

}  // namespace qdb
