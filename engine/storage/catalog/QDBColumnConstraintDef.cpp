/*
 * Copies, stores and loads the part of a definition that every column constraint shares: the
 * schema, table and column it applies to, by name and object ID. The derived class hands its error
 * code tables to the constructor, so one load and one save routine serve all kinds. Saving checks
 * the name lengths first, then writes the base part, the three IDs and the three names; loading
 * reads them back in that order.
 */
#include "engine/storage/catalog/QDBColumnConstraintDef.h"

namespace qdb {

void TQDBColumnConstraintDef::SetNames(std::string_view ColumnName, std::string_view TableName,
                                       std::string_view SchemaName) {
  SetColumnName(ColumnName);
  SetTableName(TableName);
  SetSchemaName(ToShortString(SchemaName));
}

void TQDBColumnConstraintDef::Assign(const TQDBMetaObjectDef& Source) {
  const auto& source = SourceOfKind<TQDBColumnConstraintDef>(Source);
  TQDBTableConstraintDef::Assign(source);
  // The code tables are not copied: they are references bound in the constructor and belong to the
  // target's own kind.
  FColumnName = source.FColumnName;
  FColumnObjectID = source.FColumnObjectID;
}

void TQDBColumnConstraintDef::CheckStorable() const {
  // SetColumnName keeps up to 255 characters but a one-byte count allows 254, so a column name of
  // exactly 255 can be held and is still refused here.
  CheckCountedNameFits(TableSchemaName(), FWriteCodes.TableSchemaName);
  CheckCountedNameFits(TableName(), FWriteCodes.TableName);
  CheckCountedNameFits(FColumnName, FWriteCodes.ColumnName);
}

void TQDBColumnConstraintDef::LoadFromStream(plat::TStream& Stream) {
  TQDBTableConstraintDef::LoadFromStream(Stream);
  // The elements carry no tags, so this order has to match SaveToStream exactly.
  SetTableSchemaObjectID(ReadElement<std::int32_t>(Stream, FReadCodes.TableSchemaObjectID));
  SetTableObjectID(ReadElement<std::int32_t>(Stream, FReadCodes.TableObjectID));
  FColumnObjectID = ReadElement<std::int32_t>(Stream, FReadCodes.ColumnObjectID);
  SetTableSchemaName(ReadCountedName(Stream, FReadCodes.TableSchemaName));
  SetTableName(ReadCountedName(Stream, FReadCodes.TableName));
  FColumnName = ReadCountedName(Stream, FReadCodes.ColumnName);
}

void TQDBColumnConstraintDef::SaveToStream(plat::TStream& Stream) const {
  // Has to precede the base part: a name refused only by WriteCountedName below would leave half a
  // definition in the stream.
  CheckStorable();
  TQDBTableConstraintDef::SaveToStream(Stream);
  WriteElement<std::int32_t>(Stream, TableSchemaObjectID(), FWriteCodes.TableSchemaObjectID);
  WriteElement<std::int32_t>(Stream, TableObjectID(), FWriteCodes.TableObjectID);
  WriteElement<std::int32_t>(Stream, FColumnObjectID, FWriteCodes.ColumnObjectID);
  WriteCountedName(Stream, TableSchemaName(), FWriteCodes.TableSchemaName);
  WriteCountedName(Stream, TableName(), FWriteCodes.TableName);
  WriteCountedName(Stream, FColumnName, FWriteCodes.ColumnName);
}

}  // namespace qdb
