// The walk that joins and grouping read their inputs with, over a table in index order
// that another table object changes between two steps: each step finds the row that
// follows in the table as it is then, and a walk sent back to a row goes on from it.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/foundation/values/QDBVariant.h"
#include "engine/sql/algebra/TableRowWalk.h"
#include "tests/engine/sql/algebra/OperatorTree.h"

namespace qdb::test {
namespace {

class TableRowWalkTest : public OperatorTreeOnEveryDatabase {
protected:
  // Field K of the walk's row; nothing at the end.
  static Cell KeyOf(TQDBTableRowWalk& Walk) {
    if (Walk.AtEnd()) return std::nullopt;
    TQDBVariant value;
    Walk.ReadField(value, Walk.Row(), Walk.TableFieldNo(0, true));
    return value.IsNull() ? std::nullopt : Cell(value.AsInteger());
  }
  static void Write(TQDBTable& Table, const Cell& Key) {
    if (Key)
      Table.FieldByName("K")->SetAsInteger(*Key);
    else
      Table.FieldByName("K")->Clear();
    Table.Post();
  }
};

INSTANTIATE_TEST_SUITE_P(Databases, TableRowWalkTest, ::testing::Values("MEMORY", "Book"));

TEST_P(TableRowWalkTest, EachStepFindsTheNextRowOfTheTableAsItIsThen) {
  MakeTable("R", {"K", "W"}, {{1, 10}, {3, 30}, {5, 50}, {7, 70}});
  auto table = NewTable("R");
  table->Open();
  table->AddIndex("ByK", "K", plat::TIndexOptions{});
  table->SetIndexName("ByK");
  auto writer = NewTable("R");
  writer->Open();
  TQDBTableRowWalk walk(*table);

  ASSERT_TRUE(walk.First());
  EXPECT_EQ(KeyOf(walk), Cell(1));
  ASSERT_TRUE(walk.Next());
  EXPECT_EQ(KeyOf(walk), Cell(3));
  const TQDBPageItemID three = walk.RecordID();
  // Rows added before and after the walk's row: only the one after it is met.
  for (const Cell key : {Cell(2), Cell(4)}) {
    writer->Insert();
    Write(*writer, key);
  }
  ASSERT_TRUE(walk.Next());
  EXPECT_EQ(KeyOf(walk), Cell(4));
  // The row ahead moves behind the walk, a null key sorts first.
  writer->First();
  while (writer->FieldByName("K")->AsInteger() != 5) writer->Next();
  writer->Edit();
  Write(*writer, std::nullopt);
  ASSERT_TRUE(walk.Next());
  EXPECT_EQ(KeyOf(walk), Cell(7));
  EXPECT_FALSE(walk.Next());
  EXPECT_TRUE(walk.AtEnd());

  walk.GoTo(three);
  EXPECT_EQ(KeyOf(walk), Cell(3));
  ASSERT_TRUE(walk.Next());
  EXPECT_EQ(KeyOf(walk), Cell(4));
  std::vector<Cell> again;
  for (bool row = walk.First(); row; row = walk.Next()) again.push_back(KeyOf(walk));
  EXPECT_EQ(again, (std::vector<Cell>{std::nullopt, 1, 2, 3, 4, 7}));
}

}  // namespace
}  // namespace qdb::test
