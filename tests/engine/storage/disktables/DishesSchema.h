#pragma once
// The table the disk table tests and the disk tables benchmark use: Dishes (ID
// autoincrement, Title VARCHAR(40), Photo BLOB).

#include "engine/storage/catalog/QDBFieldDefs.h"
#include "tests/engine/storage/tables/doubles/AddFieldDef.h"

namespace qdb::test {

enum DishField { dID, dTitle, dPhoto };

inline void AddDishFields(TQDBFieldDefs& Fields) {
  AddFieldDef(Fields, "ID", aftAutoIncInteger);
  AddFieldDef(Fields, "Title", aftString, 40);
  AddFieldDef(Fields, "Photo", aftBlob);
}

}  // namespace qdb::test
