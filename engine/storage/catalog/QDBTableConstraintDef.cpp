/*
 * Copies a table constraint's definition, base part first; a field added to the class must be
 * copied here too.
 */
#include "engine/storage/catalog/QDBTableConstraintDef.h"

namespace qdb {

void TQDBTableConstraintDef::Assign(const TQDBMetaObjectDef& Source) {
  const auto& source = SourceOfKind<TQDBTableConstraintDef>(Source);
  TQDBConstraintDef::Assign(source);
  FTableSchemaName = source.FTableSchemaName;
  FTableSchemaObjectID = source.FTableSchemaObjectID;
  FTableName = source.FTableName;
  FTableObjectID = source.FTableObjectID;
}

}  // namespace qdb
