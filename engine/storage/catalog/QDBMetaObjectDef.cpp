/*
 * Copies, reads and writes the base part of a definition. TQDBIndexDef calls these methods ahead
 * of its own steps, so the name and object ID come first in its stream form.
 */
#include "engine/storage/catalog/QDBMetaObjectDef.h"

#include "engine/storage/catalog/QDBDefStream.h"

namespace qdb {

void TQDBMetaObjectDef::SetName(std::string_view Value) { FName = ToShortString(Value); }

void TQDBMetaObjectDef::Assign(const TQDBMetaObjectDef& Source) {
  FName = Source.FName;
  FObjectID = Source.FObjectID;
  FSchemaName = Source.FSchemaName;
  FSchemaID = Source.FSchemaID;
}

// Leaves the schema name and ID as they were.
void TQDBMetaObjectDef::LoadFromStream(plat::TStream& Stream) {
  FName = ReadShortString(Stream, 10166, 10167);
  FObjectID = ReadElement<std::int32_t>(Stream, 10169);
}

void TQDBMetaObjectDef::SaveToStream(plat::TStream& Stream) const {
  WriteShortString(Stream, FName, 10164, 10165);
  WriteElement<std::int32_t>(Stream, FObjectID, 10168);
}

}  // namespace qdb
