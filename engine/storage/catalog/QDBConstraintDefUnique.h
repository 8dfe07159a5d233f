#pragma once
// TQDBConstraintDefUnique: columns whose values together are unique in the table,
// kept by the index it names; TQDBConstraintDefPrimary is the table's primary key.
//
// Stream form after the base part: the schema's, table's and index's object IDs (4
// bytes each), the schema, table and index name, each as a 4-byte count holding its
// length plus one followed by the name's length byte and characters, the column count
// (4), and per column its object ID (4) and its name in the same counted form.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/catalog/QDBTableConstraintDef.h"

namespace qdb {

struct TQDBConstraintColumn {
  std::string ColumnName;
  std::int32_t ColumnObjectID = 0;
};

class TQDBConstraintDefUnique : public TQDBTableConstraintDef {
public:
  TQDBConstraintDefUnique() : TQDBTableConstraintDef(ctUnique, -1) {}

  const std::string& IndexName() const { return FIndexName; }
  void SetIndexName(std::string_view Value) { FIndexName = ToShortString(Value); }
  std::int32_t IndexObjectID() const { return FIndexObjectID; }
  void SetIndexObjectID(std::int32_t Value) { FIndexObjectID = Value; }
  // Column names longer than 255 characters are refused when stored.
  std::vector<TQDBConstraintColumn> Columns;

  // Names, object IDs and every column.
  void Assign(const TQDBMetaObjectDef& Source) override;
  void LoadFromStream(plat::TStream& Stream) override;
  void SaveToStream(plat::TStream& Stream) const override;
  // A column name of more than 255 characters raises 30321.
  void CheckStorable() const override;

protected:
  explicit TQDBConstraintDefUnique(TQDBConstraintType ConstraintType) : TQDBTableConstraintDef(ConstraintType, -1) {}

private:
  std::string FIndexName;
  std::int32_t FIndexObjectID = 0;
};

class TQDBConstraintDefPrimary : public TQDBConstraintDefUnique {
public:
  TQDBConstraintDefPrimary() : TQDBConstraintDefUnique(ctPK) {}
};

}  // namespace qdb
