// A recipe-like table of ten thousand rows driven end to end through the local
// cursor, checked against a model at each step.
#include <gtest/gtest.h>

#include "tests/engine/components/EngineFixture.h"
#include "tests/engine/components/cursor/RecipeModel.h"

namespace qdb::test {
namespace {

constexpr std::int64_t kRecipeCount = 10000;

using RecipeTableTest = EngineTest;

// Every order walked, the record numbers and the key searches agree with the model.
void ExpectTableMatches(CursorTable& Table, const RecipeModel& Model) {
  for (const char* index : {"", "idxID", "idxTitle"}) ExpectWalksMatch(Table, Model, index);
  ExpectRecordNumbersMatch(Table, Model);
  ExpectKeysFound(Table, Model);
}

// Appends kRecipeCount generated rows to the table and its model, then checks the two agree.
void AppendAndExpectMatch(CursorTable& Table, RecipeModel& Model) {
  RecipeGenerator generator;
  AppendRecipes(Table, Model, generator, kRecipeCount);
  ExpectTableMatches(Table, Model);
}

TEST_F(RecipeTableTest, TempTableIsWalkedNumberedAndSearchedAndRefusesChanges) {
  auto session = Connect("TEMP");
  CreateRecipeTable(*session, "Recipes");
  CursorTable table(*session, "Recipes");
  RecipeModel model;
  AppendAndExpectMatch(table, model);

  table.UseIndex("idxID");
  ASSERT_TRUE(table.SeekKey({std::int64_t{5}}));
  EXPECT_EQ(table.Edit({{rcRating, std::int64_t{1}}}), -9);
  EXPECT_EQ(table.Delete(), -10);
  ExpectWalksMatch(table, model, "idxID");
}

TEST_F(RecipeTableTest, MemoryTableIsWalkedSearchedEditedAndDeletedFrom) {
  auto session = Connect("MEMORY");
  CreateRecipeTable(*session, "Recipes");
  CursorTable table(*session, "Recipes");
  RecipeModel model;
  AppendAndExpectMatch(table, model);

  // A new title moves the row to the front of the title order; the cursor stays on it.
  const std::int64_t moved = 4321;
  table.UseIndex("idxTitle");
  ASSERT_TRUE(table.SeekKey({TitleOf(model.at(moved))}));
  while (IDOf(table.CurrentRow()) != moved) ASSERT_EQ(table.Read(grmNext), grrOK);
  Row& edited = model.at(moved);
  edited[rcTitle] = std::string("0 first of all");
  edited[rcPicture] = std::string("a new picture");
  ASSERT_EQ(table.Edit({{rcTitle, edited[rcTitle]}, {rcPicture, edited[rcPicture]}}), 0);
  ASSERT_EQ(table.Read(grmCurrent), grrOK);
  EXPECT_TRUE(table.CurrentRow() == edited);
  table.First();
  ASSERT_EQ(table.Read(grmNext), grrOK);
  EXPECT_EQ(IDOf(table.CurrentRow()), moved);

  // A deleted row leaves the cursor on the next row of its order, the last row on the
  // one before it.
  table.UseIndex("idxID");
  for (std::int64_t id : {std::int64_t{1}, std::int64_t{500}, std::int64_t{501}, moved, kRecipeCount}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(table.SeekKey({id}));
    ASSERT_EQ(table.Delete(), 0);
    const auto next = model.upper_bound(id);
    const std::int64_t neighbour = next != model.end() ? next->first : std::prev(model.find(id))->first;
    model.erase(id);
    ASSERT_EQ(table.Read(grmCurrent), grrOK);
    EXPECT_EQ(IDOf(table.CurrentRow()), neighbour);
  }
  ExpectTableMatches(table, model);
}

}  // namespace
}  // namespace qdb::test
