#pragma once
// TQDBTableConstraintDef: what every constraint of a table names: the table and its
// schema, by name and object ID. Each kind stores them in its own form.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/storage/catalog/QDBConstraintDef.h"
#include "engine/storage/catalog/QDBDefStream.h"

namespace qdb {

class TQDBTableConstraintDef : public TQDBConstraintDef {
public:
  const std::string& TableSchemaName() const { return FTableSchemaName; }
  void SetTableSchemaName(std::string_view Value) { FTableSchemaName = ToShortString(Value); }
  std::int32_t TableSchemaObjectID() const { return FTableSchemaObjectID; }
  void SetTableSchemaObjectID(std::int32_t Value) { FTableSchemaObjectID = Value; }
  const std::string& TableName() const { return FTableName; }
  void SetTableName(std::string_view Value) { FTableName = ToShortString(Value); }
  std::int32_t TableObjectID() const { return FTableObjectID; }
  void SetTableObjectID(std::int32_t Value) { FTableObjectID = Value; }

  void Assign(const TQDBMetaObjectDef& Source) override;

protected:
  using TQDBConstraintDef::TQDBConstraintDef;

private:
  std::string FTableSchemaName;
  std::int32_t FTableSchemaObjectID = 0;
  std::string FTableName;
  std::int32_t FTableObjectID = 0;
};

}  // namespace qdb
