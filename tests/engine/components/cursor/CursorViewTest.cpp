// The local cursor's view restrictions and the indexes they use: DISTINCT in both
// orders, index lookups by a projection's aliases, deleting every index, and the
// filter text's expression from activation to close.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/storage/tables/QDBTableData.h"
#include "tests/engine/components/EngineFixture.h"
#include "tests/engine/components/datasets/doubles/ScriptedTextExpression.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/cursor/CursorTable.h"

namespace qdb::test {
namespace {

// Gives the tests an in-memory table of six records with one index, on Name. The expected lists
// below follow from the records filled in here, so changing those changes the results throughout.
class CursorViewTest : public EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    Session = Connect("MEMORY");
    CreateTable(*Session, "Dishes", {{"ID", aftInteger}, {"Kind", aftInteger}, {"Name", aftString, 20}},
                {{"ByName", {"Name"}}});
    Table = std::make_unique<CursorTable>(*Session, "Dishes");
    // Kind is 2, 1, 3, 1, 2, 2 for IDs 1 to 6, and the names repeat as D1, D2, D0.
    const std::int64_t kinds[] = {2, 1, 3, 1, 2, 2};
    for (std::int64_t id = 1; id <= 6; ++id) Table->Append({id, kinds[id - 1], "D" + std::to_string(id % 3)});
  }
  void TearDown() override {
    // The cursor goes before the session it was opened on, and both go before the base class
    // finalizes the engine.
    Table.reset();
    Session.reset();
    EngineTest::TearDown();
  }

  // The values of field FieldNo of every record the cursor shows, in its order.
  std::vector<std::int64_t> Walk(std::int32_t FieldNo) {
    // Reads forward from the start until a read no longer succeeds. FieldNo counts from 0 in table
    // order, so 0 is ID and 1 is Kind; Name would make std::get throw, as it holds a string.
    std::vector<std::int64_t> values;
    Table->First();
    while (Table->Read(grmNext) == grrOK) values.push_back(std::get<std::int64_t>(Table->CurrentRow()[FieldNo]));
    return values;
  }

  // Declared first, so it is built before the session and the cursor and destroyed after them.
  RegisteredScriptedExpressions Expressions;
  std::unique_ptr<TQDBLocalSession> Session;
  std::unique_ptr<CursorTable> Table;
};

TEST_F(CursorViewTest, DistinctShowsOneRecordPerValueInEitherOrder) {
  struct Case {
    const char* Order;
    std::vector<std::int64_t> Kinds;
  };
  // Both orders run on the same cursor, so the second call must replace the first view. The six
  // kinds shrink to 1, 2 and 3.
  for (const Case& c : {Case{"ASC", {1, 2, 3}}, Case{"DESC", {3, 2, 1}}}) {
    SCOPED_TRACE(c.Order);
    TQDBLocalCursor& cursor = Table->Cursor();
    cursor.ApplyDistinct(*StringList({"Kind"}), *StringList({c.Order}), *StringList({"CASE"}));
    EXPECT_TRUE(cursor.IsDistinctApplied());
    EXPECT_NE(cursor.FIndexID, -1);
    EXPECT_EQ(Walk(1), c.Kinds);
  }
}

TEST_F(CursorViewTest, IndexLookupsOfAProjectedCursorMapAnAliasToItsField) {
  TQDBLocalCursor& cursor = Table->Cursor();
  cursor.ApplyProjection(*StringList({"Name", "Kind"}), *StringList({"Title", "Sort"}));
  // Title stands for Name, which ByName covers; Sort stands for Kind, which has no index yet.
  EXPECT_TRUE(cursor.IndexExists(*StringList({"Title"}), *StringList({"ASC"}), *StringList({"CASE"})));
  EXPECT_FALSE(cursor.IndexExists(*StringList({"Sort"}), *StringList({"ASC"}), *StringList({"CASE"})));
  bool created = false;
  const std::string name = cursor.FindOrCreateIndex(*StringList({"Sort"}), *StringList({"ASC"}), *StringList({"CASE"}), created);
  EXPECT_TRUE(created);
  const TQDBIndexDef* index = cursor.GetIndexDefs().GetIndexDefByName(name);
  ASSERT_NE(index, nullptr);
  // The new index stores the table's field name and not the alias, so it still fits once the
  // projection changes.
  EXPECT_EQ(index->GetColumn(0).FieldName, "Kind");
  EXPECT_TRUE(cursor.IndexExists(*StringList({"Sort"}), *StringList({"ASC"}), *StringList({"CASE"})));
}

TEST_F(CursorViewTest, AProjectionNamingAMissingFieldLeavesTheVisibleFields) {
  TQDBLocalCursor& cursor = Table->Cursor();
  cursor.ApplyProjection(*StringList({"Name"}), *StringList({"Title"}));
  // Kind exists and Colour does not, so a projection that took over fields one by one would leave
  // a half-changed list. The earlier one must survive whole.
  EXPECT_QDB_ERROR(cursor.ApplyProjection(*StringList({"Kind", "Colour"}), *StringList({"", ""})), 10323,
                   "Cannot find field Colour - Native error: 10323");
  ASSERT_EQ(cursor.FVisibleFieldDefs.Count(), 1);
  EXPECT_EQ(cursor.FVisibleFieldDefs.GetFieldDef(0).Name(), "Title");
  // Name is the third field of the table, counted from 0, even though it is the first visible one.
  EXPECT_EQ(cursor.FVisibleFieldDefs.GetFieldDef(0).FieldNoReference(), 2);
}

TEST_F(CursorViewTest, DeleteAllIndexesLeavesNone) {
  TQDBLocalCursor& cursor = Table->Cursor();
  bool created = false;
  (void)cursor.FindOrCreateIndex(*StringList({"Kind"}), *StringList({"ASC"}), *StringList({"CASE"}), created);
  // ByName from the fixture and the one just created on Kind.
  ASSERT_EQ(cursor.GetIndexDefs().Count(), 2);
  cursor.DeleteAllIndexes();
  EXPECT_EQ(cursor.GetIndexDefs().Count(), 0);
  // The cursor's definitions and those of the table data are read separately, so a deletion that
  // reached just one of them would show. The walk after it proves that the records outlive their
  // indexes.
  EXPECT_EQ(cursor.GetTableData()->IndexManager()->IndexDefs().Count(), 0);
  EXPECT_EQ(Walk(0), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(CursorViewTest, AFilterLivesFromActivationToDeactivationOrClose) {
  TQDBLocalCursor& cursor = Table->Cursor();
  cursor.ActivateFilters("Kind = 2", false, true);
  EXPECT_EQ(Walk(0), (std::vector<std::int64_t>{1, 5, 6}));
  // The failing text must raise its error before the active filter is given up, so the walk still
  // gives the records of kind 2.
  EXPECT_EQ(Raised([&] { cursor.ActivateFilters("Kind = two", false, true); }).NativeError, 30069);
  EXPECT_EQ(Walk(0), (std::vector<std::int64_t>{1, 5, 6})) << "the previous filter stays";
  // IDs 2, 3 and 4 have another kind than 2, and the second condition drops ID 2.
  cursor.ActivateFilters("Kind <> 2 AND ID > 2", false, true);
  EXPECT_EQ(Walk(0), (std::vector<std::int64_t>{3, 4}));
  cursor.DeactivateFilters();
  // The repeated call finds no filter and must do nothing.
  cursor.DeactivateFilters();
  EXPECT_EQ(cursor.FFilterExpression, nullptr);
  EXPECT_EQ(Walk(0), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6}));
  cursor.ActivateFilters("Kind = 1", false, true);
  // Closes with the filter still active, so releasing the expression falls to CloseTable and not
  // to DeactivateFilters.
  cursor.CloseTable();
  EXPECT_EQ(cursor.FFilterExpression, nullptr);
}

}  // namespace
}  // namespace qdb::test
