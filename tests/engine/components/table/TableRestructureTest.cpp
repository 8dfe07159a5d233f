// RestructureTable on every database: a renamed column keeps its values, a new one is
// empty, a dropped one is gone; a stop, a copy error or a layout the engine refuses
// leaves the old table with its rows and no side table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/StringList.h"
#include "tests/engine/components/table/RecipeTable.h"
#include "tests/engine/components/table/TableFixture.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {


// Restructures a table of three recipes in each kind of database and checks what stands
// afterwards. SetUp leaves the table open, so a test can edit its restructure definitions at once;
// RestructureTable then applies them to the closed table. The result is read back through the same
// table object: FieldNames and Column leave it open, while Tables closes it again. ExpectOldTable
// joins these reads into the check shared by the cases that must change nothing.
class TableRestructureTest : public TableOnEveryDatabase {
protected:
  void SetUp() override {
    TableOnEveryDatabase::SetUp();
    Table = NewTable("Recipes");
    CreateRecipes(*Table, kThreeRecipes);
    Table->Open();
  }
  void TearDown() override {
    Table.reset();
    TableOnEveryDatabase::TearDown();
  }

  // The new layout: Name renamed to Title, SortCode dropped with the indexes over it,
  // Notes added (Required when asked).
  void ChangeLayout(bool NotesRequired = false) {
    TQDBAdvFieldDefs& fields = Table->RestructureFieldDefs();
    // The lookup ignores case: NAME finds the field Name. Renaming the definition in place, not
    // deleting it and adding another, is what lets the column keep its values.
    fields.Find("NAME")->Name = "Title";
    fields.DeleteFieldDef("SortCode");
    fields.Add("Notes", aftString, 20, NotesRequired);
    Table->RestructureIndexDefs().DeleteIndexDef("idxParent");
    Table->RestructureIndexDefs().DeleteIndexDef("idxSortName");
    Table->Close();
  }

  std::vector<std::string> FieldNames() {
    Table->Open();
    std::vector<std::string> names;
    for (int i = 0; i < Table->Fields().Count(); ++i) names.push_back(Table->Fields()[i]->FieldName());
    return names;
  }

  std::vector<std::string> Column(const std::string& Name) {
    Table->SetIndexName("idxID");
    Table->Open();
    std::vector<std::string> values;
    // A null becomes the word null, so that it can be told from an empty string.
    for (Table->First(); !Table->Eof(); Table->Next())
      values.push_back(Table->FieldByName(Name)->IsNull() ? "null" : Table->FieldByName(Name)->AsString());
    return values;
  }

  std::vector<std::string> Tables() {
    Table->Open();
    plat::TStringList list;
    Table->Database()->GetTablesList(list);
    Table->Close();
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list[i]);
    return names;
  }

  void ExpectOldTable() {
    EXPECT_EQ(FieldNames(), (std::vector<std::string>{"ID", "ParentID", "SortCode", "Name"}));
    EXPECT_EQ(Column("Name"), (std::vector<std::string>{"Soup", "Bread", "Salt"}));
    Table->Close();
    EXPECT_EQ(Tables(), std::vector<std::string>{"Recipes"});
  }

  std::unique_ptr<TQDBTable> Table;
};

INSTANTIATE_TEST_SUITE_P(Databases, TableRestructureTest, ::testing::Values("MEMORY", "TEMP", "Book"));

TEST_P(TableRestructureTest, RenamedColumnsKeepTheirValuesNewOnesAreEmptyDroppedOnesGone) {
  ChangeLayout();
  std::vector<int> reports;
  Table->OnRestructureProgress = [&](plat::TComponent&, int Percent, bool&) { reports.push_back(Percent); };
  std::string log;
  EXPECT_TRUE(Table->RestructureTable(log));
  EXPECT_EQ(log, "");
  // One report comes per row. The numbers fit a whole step of 100 / 3 = 33 for each, so the last
  // is 99 and not 100.
  EXPECT_EQ(reports, (std::vector<int>{33, 66, 99}));
  EXPECT_EQ(FieldNames(), (std::vector<std::string>{"ID", "ParentID", "Title", "Notes"}));
  EXPECT_EQ(Column("Title"), (std::vector<std::string>{"Soup", "Bread", "Salt"}));
  EXPECT_EQ(Column("ParentID"), (std::vector<std::string>{"0", "0", "1"}));
  EXPECT_EQ(Column("Notes"), (std::vector<std::string>{"null", "null", "null"}));
  Table->Close();
  EXPECT_EQ(Tables(), std::vector<std::string>{"Recipes"});
}

TEST_P(TableRestructureTest, AStopOrAFailedCopyLeavesTheOldTable) {
  ChangeLayout();
  Table->OnRestructureProgress = [](plat::TComponent&, int, bool& Continue) { Continue = false; };
  std::string log;
  EXPECT_FALSE(Table->RestructureTable(log));
  EXPECT_EQ(log, "Terminated by User.\r\n");
  ExpectOldTable();

  // ChangeLayout looks up NAME again, though its first call renamed that definition to Title, so
  // the definitions must match the old layout again by now.
  Table->Open();
  ChangeLayout(true);  // no record has notes
  // Without this the handler would stop the copy again and hide the error of the required column.
  Table->OnRestructureProgress = nullptr;
  log.clear();
  EXPECT_THROW(Table->RestructureTable(log), plat::Exception);
  EXPECT_EQ(log.substr(0, 50), "Error copying table \"Recipes\". Record #1 was not i");
  ExpectOldTable();
}

TEST_P(TableRestructureTest, ALayoutTheEngineRefusesIsLoggedAndLeavesTheOldTable) {
  // A second field named ID makes the create step fail before a row is copied; this comes back as
  // false with a log, not as an exception.
  Table->RestructureFieldDefs().Add("ID", aftInteger, 0, false);
  Table->Close();
  std::string log;
  EXPECT_FALSE(Table->RestructureTable(log));
  EXPECT_EQ(log.substr(0, 57), "Error restructuring table. Cannot create table due to err");
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
  ExpectOldTable();
}

}  // namespace
}  // namespace qdb::test
