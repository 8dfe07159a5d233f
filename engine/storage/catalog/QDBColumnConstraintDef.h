#pragma once
// TQDBColumnConstraintDef: what a NOT NULL and a CHECK constraint share: the schema,
// table and column they constrain, by name and object ID, and their stream form.
//
// Stream form after the base part: the schema's, table's and column's object IDs (4
// bytes each), then the schema, table and column name, each as a count byte holding its
// length plus one followed by the name's length byte and characters. A count byte holds
// at most 255, so a name of this form has at most 254 characters; a longer one is
// refused before anything is written. Each kind moves the elements with its own codes.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/storage/catalog/QDBTableConstraintDef.h"

namespace qdb {

class TQDBColumnConstraintDef : public TQDBTableConstraintDef {
public:
  const std::string& ColumnName() const { return FColumnName; }
  void SetColumnName(std::string_view Value) { FColumnName = ToShortString(Value); }
  std::int32_t ColumnObjectID() const { return FColumnObjectID; }
  void SetColumnObjectID(std::int32_t Value) { FColumnObjectID = Value; }

  // ColumnName, TableName and the definition's own SchemaName, each cut to 255
  // characters; TableSchemaName keeps its value.
  void SetNames(std::string_view ColumnName, std::string_view TableName, std::string_view SchemaName);

  void Assign(const TQDBMetaObjectDef& Source) override;
  void LoadFromStream(plat::TStream& Stream) override;
  void SaveToStream(plat::TStream& Stream) const override;
  // A name of more than 254 characters raises its count's write code.
  void CheckStorable() const override;

protected:
  // The element codes of one direction (reading or writing) of one kind.
  struct TElementCodes {
    std::int32_t TableSchemaObjectID;
    std::int32_t TableObjectID;
    std::int32_t ColumnObjectID;
    TCountedNameForm TableSchemaName;
    TCountedNameForm TableName;
    TCountedNameForm ColumnName;
  };

  TQDBColumnConstraintDef(TQDBConstraintType ConstraintType, const TElementCodes& ReadCodes,
                          const TElementCodes& WriteCodes)
      : TQDBTableConstraintDef(ConstraintType, 0), FReadCodes(ReadCodes), FWriteCodes(WriteCodes) {}

private:
  const TElementCodes& FReadCodes;
  const TElementCodes& FWriteCodes;
  std::string FColumnName;
  std::int32_t FColumnObjectID = 0;
};

}  // namespace qdb
