#pragma once
// TRecipeFields: the fields of a "Recipes" table that a converted item fills, looked up
// once for a whole conversion. A lookup by name compares the names in the engine's
// collation field by field, which costs more than setting the value it finds.

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

namespace larderix {

struct TRecipeFields {
  // None is null: a table without one of them raises the dataset's "Field '%s' not
  // found".
  explicit TRecipeFields(const plat::TDataSet& Recipes);

  plat::TField* ID;
  plat::TField* ItemType;
  plat::TField* ParentID;
  plat::TField* Name;
  plat::TField* Mark;
  plat::TField* Level;
  plat::TField* SortCode;
  // Descr, Struct, Cook and Comment, in the order of an old item's record.
  plat::TField* Bodies[4];
};

}  // namespace larderix
