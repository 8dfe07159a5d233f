// A recipe-like table of ten thousand rows driven end to end through the local
// cursor, checked against a model at each step.
#include <gtest/gtest.h>

#include "tests/engine/components/EngineFixture.h"
#include "tests/engine/components/cursor/RecipeModel.h"

namespace qdb::test {
namespace {

constexpr std::int64_t kRecipeCount = 10000;

using RecipeTableTest = EngineTest;

TEST_F(RecipeTableTest, TempTableIsWalkedNumberedAndSearchedAndRefusesChanges) {
  auto session = Connect("TEMP");
  CreateRecipeTable(*session, "Recipes");
  CursorTable table(*session, "Recipes");
  RecipeModel model;
  RecipeGenerator generator;
  AppendRecipes(table, model, generator, kRecipeCount);
  for (const char* index : {"", "idxID", "idxTitle"}) ExpectWalksMatch(table, model, index);
  ExpectRecordNumbersMatch(table, model);
  ExpectKeysFound(table, model);

  table.UseIndex("idxID");
  ASSERT_TRUE(table.SeekKey({std::int64_t{5}}));
  EXPECT_EQ(table.Edit({{rcRating, std::int64_t{1}}}), -9);
  EXPECT_EQ(table.Delete(), -10);
  ExpectWalksMatch(table, model, "idxID");
}

}  // namespace
}  // namespace qdb::test
