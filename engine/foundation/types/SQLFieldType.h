#pragma once
// The SQL type-name table: every mapping between declared types, storage types and
// the dataset framework's field types, and every type name in an engine message, is a
// lookup in it. Lookups scan the rows in order and take the first that matches, so an
// earlier row decides where several match (bftChar gives aftChar, never aftGuid).

#include <array>
#include <string_view>

#include "engine/foundation/types/QDBFieldTypes.h"
#include "platform/data/FieldType.h"

namespace qdb {

struct TSQLFieldType {
  std::string_view SqlName;  // upper case
  TQDBAdvancedFieldType AdvancedFieldType;
  TQDBBaseFieldType BaseFieldType;
  plat::TFieldType FieldType;
};

extern const std::array<TSQLFieldType, 62> SQLFieldTypes;

// bftUnknown when no row has the declared type.
TQDBBaseFieldType AdvancedToBaseFieldType(TQDBAdvancedFieldType DataType);
// aftUnknown when no row has the storage type.
TQDBAdvancedFieldType BaseToAdvancedFieldType(TQDBBaseFieldType DataType);
// ftUnknown when no row has the declared type.
plat::TFieldType AdvancedToFieldType(TQDBAdvancedFieldType DataType);
// Raises 30289 "Unknown DataType: '%s'" with the field type's ordinal when no row has it.
TQDBAdvancedFieldType FieldTypeToAdvancedFieldType(plat::TFieldType FieldType);

// The SQL name of the first row with the type, else "Unknown".
std::string_view GetAdvancedFieldTypeName(TQDBAdvancedFieldType DataType);
std::string_view GetBaseFieldTypeName(TQDBBaseFieldType DataType);

}  // namespace qdb
