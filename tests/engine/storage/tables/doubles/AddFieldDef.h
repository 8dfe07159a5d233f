#pragma once
// Adds a field of the type and size given to a list of field definitions, as the tests
// and benchmarks build their tables.

#include <cstdint>
#include <string>

#include "engine/storage/catalog/QDBFieldDefs.h"

namespace qdb::test {

inline TQDBFieldDef& AddFieldDef(TQDBFieldDefs& Fields, const std::string& Name, TQDBAdvancedFieldType Type,
                                 std::int32_t Size = 0) {
  TQDBFieldDef& def = Fields.AddCreated();
  def.SetName(Name);
  def.SetFieldDefDataType(Type, Size);
  return def;
}

}  // namespace qdb::test
