#pragma once
// The table the storage tests and the tables benchmark use: Recipes (ID autoincrement,
// Name VARCHAR(40) NOT NULL, Rating INTEGER default 2 CHECK 0..4, Code INTEGER).

#include "engine/storage/catalog/QDBConstraintDefCheck.h"
#include "engine/storage/catalog/QDBConstraintDefNotNull.h"
#include "engine/storage/catalog/QDBConstraintDefs.h"
#include "engine/storage/catalog/QDBFieldDefs.h"
#include "tests/engine/storage/tables/doubles/AddFieldDef.h"

namespace qdb::test {

enum RecipeField { fID, fName, fRating, fCode };

inline void AddRecipeFields(TQDBFieldDefs& Fields) {
  AddFieldDef(Fields, "ID", aftAutoIncInteger);
  AddFieldDef(Fields, "Name", aftString, 40);
  TQDBFieldDef& rating = AddFieldDef(Fields, "Rating", aftInteger);
  rating.DefaultValue().Clear(bftSignedInt32);
  rating.DefaultValue().SetAsInteger(2);
  AddFieldDef(Fields, "Code", aftInteger);
}

// NOT NULL on Name (named automatically), CHECK C_Rating on Rating.
inline void AddRecipeConstraints(TQDBConstraintDefs& Constraints) {
  Constraints.AddNotNull().SetNames("Name", "", "");
  TQDBConstraintDefCheck& rating = Constraints.AddCheck();
  rating.SetName("C_Rating");
  rating.SetNames("Rating", "", "");
  rating.MinValue().Clear(bftSignedInt32);
  rating.MinValue().SetAsInteger(0);
  rating.MaxValue().Clear(bftSignedInt32);
  rating.MaxValue().SetAsInteger(4);
}

}  // namespace qdb::test
