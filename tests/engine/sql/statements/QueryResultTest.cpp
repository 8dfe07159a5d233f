// Queries that open a result: the book's tree query live and read-only, refreshing,
// preparing and unpreparing around an open result, and a database closed under it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "tests/engine/sql/statements/BookRecipes.h"
#include "tests/engine/sql/statements/QueryFixture.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// Opens SELECT queries on the recipes table and compares their rows, written as "ID:Name", with
// fixed lists. A live result sends its edits to the table, which StoredRows reads back through a
// table component of its own; a result that is not live has to run again to show later changes.
// The remaining tests follow the open and prepared states through Open, Close, UnPrepare, a change
// of text and the closing of the database. The names and order in the lists depend on the rows
// made by kCreateBookRecipes.
class QueryResultTest : public QueryOnEveryDatabase {
protected:
  void SetUp() override {
    QueryOnEveryDatabase::SetUp();
    Exec(kCreateBookRecipes);
  }

  // "ID:Name" of every row from the first.
  static std::vector<std::string> Rows(TQDBDataSet& DataSet) {
    std::vector<std::string> rows;
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next())
      rows.push_back(DataSet.FieldByName("ID")->AsString() + ":" + DataSet.FieldByName("Name")->AsString());
    return rows;
  }
  // Reads through a new table component, so it shows what reached the table and not what the query
  // holds in its own result.
  std::vector<std::string> StoredRows() {
    auto table = NewTable("Recipes");
    table->SetIndexName("idxID");
    table->Open();
    return Rows(*table);
  }
};

INSTANTIATE_TEST_SUITE_P(Places, QueryResultTest, ::testing::Values("MEMORY", "Book"));

// The order kBookQuery gives: the sections 2 and 1 first, then recipe 4 of section 2, then recipes
// 3 and 5 of section 1.
const std::vector<std::string> kTreeOrder = {"2:Выпечка", "1:Супы", "4:Пирог", "3:Борщ", "5:Уха"};

TEST_P(QueryResultTest, TheLiveBookQueryPostsItsEditsIntoTheTable) {
  TQDBQuery& query = NewQuery(kBookQuery);
  query.SetRequestLive(true);
  query.Open();
  EXPECT_FALSE(query.ReadOnly());
  EXPECT_EQ(query.Fields().Count(), 5);
  EXPECT_EQ(Rows(query), kTreeOrder);
  // If the row is not found the test stops, so that the edit cannot fall on another row.
  ASSERT_TRUE(query.Locate("ID", plat::TVariant::FromInteger(3), 0));
  query.Edit();
  query.FieldByName("Name")->SetAsString("Щи");
  query.FieldByName("Mark")->SetAsInteger(2);
  query.Post();
  // After Post the cursor is still on the edited record, and the new name can be read from it.
  EXPECT_EQ(query.FieldByName("Name")->AsString(), "Щи");
  EXPECT_EQ(StoredRows(), (std::vector<std::string>{"1:Супы", "2:Выпечка", "3:Щи", "4:Пирог", "5:Уха"}));
}

TEST_P(QueryResultTest, AReadOnlyResultRunsAgainOnRefresh) {
  TQDBQuery& query = NewQuery(kBookQuery);
  query.Open();
  EXPECT_TRUE(query.ReadOnly());
  EXPECT_FALSE(query.CanModify());
  // Another query adds the row, so the open result cannot know of it before Refresh.
  Exec("INSERT INTO Recipes (ParentID, ItemType, Mark, Name, Level, SortCode) VALUES (2, 2, 1, 'Блины', 1, 0)");
  query.Refresh();
  std::vector<std::string> expected = kTreeOrder;
  // The new row gets ID 6. It belongs to section 2 and its SortCode 0 puts it ahead of recipe 4,
  // so it comes right after the two sections, at position 2.
  expected.insert(expected.begin() + 2, "6:Блины");
  EXPECT_EQ(Rows(query), expected);
}

TEST_P(QueryResultTest, EveryOpenRunsTheTextAgainWithItsParameters) {
  TQDBQuery& query = NewQuery("select ID, Name from Recipes where ParentID = :P order by SortCode");
  query.Prepare();
  query.ParamByName("P").SetValue(plat::TVariant::FromInteger(1));
  query.ParamByName("P").SetDataType(plat::ftInteger);
  query.Open();
  EXPECT_EQ(Rows(query), (std::vector<std::string>{"3:Борщ", "5:Уха"}));
  query.Close();
  // Close ends the result but not the preparation, so the second Open needs only the new parameter
  // value.
  EXPECT_TRUE(query.Prepared());
  query.ParamByName("P").SetValue(plat::TVariant::FromInteger(2));
  query.Open();
  EXPECT_EQ(Rows(query), std::vector<std::string>{"4:Пирог"});
}

// A column compared with a null parameter takes two nulls as equal: the parameter
// matches the rows whose column is null, whether the column has an index or not.
TEST_P(QueryResultTest, ANullParameterMatchesTheRowsWhoseColumnIsNull) {
  Exec("INSERT INTO Recipes (ItemType, Name, Level, SortCode) VALUES (1, 'Без родителя', 0, 3)");
  // The pass without an index has to come first, because the index made in the second pass stays
  // on the table.
  for (bool indexed : {false, true}) {
    if (indexed) Exec("CREATE INDEX idxParent ON Recipes (ParentID)");
    for (bool live : {false, true}) {
      TQDBQuery& query = NewQuery("select ID, Name from Recipes where ParentID = :P");
      query.SetRequestLive(live);
      query.ParamByName("P").SetDataType(plat::ftInteger);
      // Clear makes the value null while the type set above stays an integer.
      query.ParamByName("P").Clear();
      query.Open();
      EXPECT_EQ(Rows(query), std::vector<std::string>{"6:Без родителя"}) << "indexed " << indexed << ", live " << live;
      query.Close();
      // The same query then gets an ordinary value, which shows that the null match does not
      // linger.
      query.ParamByName("P").SetValue(plat::TVariant::FromInteger(2));
      query.Open();
      EXPECT_EQ(Rows(query), std::vector<std::string>{"4:Пирог"}) << "indexed " << indexed << ", live " << live;
    }
  }
}

// A result that is not live is a copy: BLOB values, small, large and null, are copied
// into it in their stored form.
TEST_P(QueryResultTest, AResultCopyHoldsTheBLOBValues) {
  // A value of 70,000 bytes stands for the large case, and a few letters for the small one. The
  // rows that are not updated keep a null Descr, which reads as an empty string.
  const std::string large(70000, 'x');
  TQDBQuery& update = NewQuery("UPDATE Recipes SET Descr = :D WHERE ID = :ID");
  for (const auto& [id, text] : std::vector<std::pair<int, std::string>>{{3, "Свёкла"}, {4, large}}) {
    update.ParamByName("D").SetDataType(plat::ftBlob);
    update.ParamByName("D").SetValue(plat::TVariant::FromString(text));
    update.ParamByName("ID").SetValue(plat::TVariant::FromInteger(id));
    update.ExecSQL();
  }
  TQDBQuery& query = NewQuery("select ID, Descr from Recipes order by ID");
  query.Open();
  ASSERT_TRUE(query.ReadOnly());
  std::vector<std::string> values;
  for (; !query.Eof(); query.Next()) {
    const std::string descr = query.FieldByName("Descr")->AsString();
    // Only an exact match of the whole value becomes "large". A damaged one would show its first
    // 20 bytes, which keeps the failure message short.
    values.push_back(query.FieldByName("ID")->AsString() + ":" + (descr == large ? "large" : descr.substr(0, 20)));
  }
  EXPECT_EQ(values, (std::vector<std::string>{"1:", "2:", "3:Свёкла", "4:large", "5:"}));
}

TEST_P(QueryResultTest, PreparingAndUnpreparingAroundAnOpenResult) {
  TQDBQuery& query = NewQuery(kBookQuery);
  query.Open();
  // Open has prepared the query by itself, which is why an explicit Prepare is refused while the
  // result is open. The refusal leaves the flags as they were.
  EXPECT_TRUE(query.Prepared());
  EXPECT_EQ(query.DBFlags(), 1);
  EXPECT_QDB_ERROR(query.Prepare(), 30141, "Cannot perform this operation on an open dataset - Native error: 30141");
  EXPECT_EQ(query.DBFlags(), 1);

  plat::TStringList same;
  same.SetText(kBookQuery);
  query.SetSQL(same);
  EXPECT_TRUE(query.Active()) << "the same text again";

  // Unpreparing closes the open result as well and gives back the database flags.
  query.UnPrepare();
  EXPECT_FALSE(query.Active());
  EXPECT_FALSE(query.Prepared());
  EXPECT_EQ(query.DBFlags(), 0);

  query.Open();
  query.SetPrepared(false);
  EXPECT_FALSE(query.Active());
  EXPECT_EQ(query.RowsAffected(), -1) << "a run that gave a cursor keeps no count";

  query.Open();
  // Even an empty line makes the text a different one, so the result closes and the preparation is
  // dropped.
  query.SQL().Add("");
  EXPECT_FALSE(query.Active()) << "another text";
  EXPECT_EQ(query.DBFlags(), 0);
}

TEST_P(QueryResultTest, AFailingOpenLeavesTheDatabaseAsItWas) {
  TQDBQuery& query = NewQuery("select ID from nosuch");
  EXPECT_THROW(query.Open(), EQDBException);
  EXPECT_FALSE(query.Active());
  EXPECT_FALSE(query.Prepared());
  EXPECT_EQ(query.DBFlags(), 0);
  // The silent mode can be checked only where there is a database component. It must be off after
  // the failed open and also after the good one that follows.
  if (FDatabase) {
    EXPECT_FALSE(FDatabase->SilentMode);
    query.SQL().SetText(kBookQuery);
    query.Open();
    EXPECT_FALSE(FDatabase->SilentMode);
  }
}

// Both the query and the table are open when the database closes. Closing it must close both and
// also unprepare the query.
TEST_F(QueryTest, ClosingTheDatabaseClosesTheQueryFirst) {
  UseAlias("Book");
  Exec(kCreateBookRecipes);
  TQDBQuery& query = NewQuery(kBookQuery);
  query.SetRequestLive(true);
  query.Open();
  auto table = NewTable("Recipes");
  table->Open();
  FDatabase->Close();
  EXPECT_FALSE(query.Active());
  EXPECT_FALSE(query.Prepared());
  EXPECT_FALSE(table->Active());
}

}  // namespace
}  // namespace qdb::test
