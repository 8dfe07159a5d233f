/*
 * Copies a constraint's base fields and then its kind, so the target reports its source's kind.
 */
#include "engine/storage/catalog/QDBConstraintDef.h"

namespace qdb {

void TQDBConstraintDef::Assign(const TQDBMetaObjectDef& Source) {
  const auto& source = SourceOfKind<TQDBConstraintDef>(Source);
  TQDBMetaObjectDef::Assign(source);
  FConstraintType = source.FConstraintType;
}

}  // namespace qdb
