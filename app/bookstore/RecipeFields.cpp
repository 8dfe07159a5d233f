/*
 * Resolves the columns of a recipes table to field pointers by name, all in the constructor's
 * initializers, so a missing column stops construction and no partly filled set is ever used.
 */
#include "app/bookstore/RecipeFields.h"

namespace larderix {

TRecipeFields::TRecipeFields(const plat::TDataSet& Recipes)
    : ID(Recipes.FieldByName("ID")),
      ItemType(Recipes.FieldByName("ItemType")),
      ParentID(Recipes.FieldByName("ParentID")),
      Name(Recipes.FieldByName("Name")),
      Mark(Recipes.FieldByName("Mark")),
      Level(Recipes.FieldByName("Level")),
      SortCode(Recipes.FieldByName("SortCode")),
      Bodies{Recipes.FieldByName("Descr"), Recipes.FieldByName("Struct"), Recipes.FieldByName("Cook"),
             Recipes.FieldByName("Comment")} {}

}  // namespace larderix
