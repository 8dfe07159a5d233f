// ImportTable from a dataset of another kind and from an engine table, ExportTable into
// a dataset its caller creates, with their log lines and results; and the progress
// window the copy family shows when no handler is assigned.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/engine/components/table/RecipeTable.h"
#include "tests/engine/components/table/TableFixture.h"
#include "tests/engine/components/userinterface/ScriptedUserInterface.h"
#include "tests/support/ManualClock.h"
#include "tests/support/dataset/TestDataSet.h"

namespace qdb::test {
namespace {

using Rows = std::map<int, std::string>;


// Works on the "Book" file alone. Other stands for a dataset that is no engine table: the import
// test reads from it and the export test writes into it, both with the same two columns, ID and a
// 40-character Name.
class TableImportExportTest : public TableTest {
protected:
  void SetUp() override {
    TableTest::SetUp();
    UseAlias("Book");
    Other.SetName("Other");
    Other.Columns = {{"ID", plat::ftInteger}, {"Name", plat::ftString, 40}};
    Other.Logging = false;
  }
  // Opens and closes the table itself, so a caller passes a closed one and gets it back closed.
  // Keying by ID makes the comparison independent of record order, but two records with one ID
  // would collapse into the later one.
  Rows RowsOf(TQDBTable& Table) {
    Table.Open();
    Rows rows;
    for (Table.First(); !Table.Eof(); Table.Next())
      rows[Table.FieldByName("ID")->AsInteger()] = Table.FieldByName("Name")->AsString();
    Table.Close();
    return rows;
  }
  TTestDataSet Other;
};

TEST_F(TableImportExportTest, ImportingAnotherKindOfDatasetNamesThePrimaryIndexAndLogsIndexesWithoutFields) {
  Other.AddRow({Native<std::int32_t>(7), Text("Stew")});
  Other.AddRow({Native<std::int32_t>(8), Text("Tea")});
  Other.Open();
  plat::TIndexDefs indexes(nullptr);
  indexes.Add("", "ID", plat::ixPrimary);
  indexes.Add("idxNothing", "");
  auto table = NewTable("Imported");
  // The text already in the log shows that ImportTable appends. The result is false because of the
  // one skipped index, even though both rows and the primary index arrive.
  std::string log = "before\r\n";
  EXPECT_FALSE(table->ImportTable(Other, log, &indexes));
  EXPECT_EQ(log, "before\r\nCannot import index 'idxNothing'. Index type is not supported, index skipped");
  EXPECT_EQ(RowsOf(*table), (Rows{{7, "Stew"}, {8, "Tea"}}));
  // Update leaves a list marked as current alone, so the flag is cleared first to get the indexes
  // that were really stored. The nameless primary definition comes back as "idxPrimaryKey".
  table->IndexDefs().SetUpdated(false);
  table->IndexDefs().Update();
  ASSERT_EQ(table->IndexDefs().Count(), 1);
  EXPECT_EQ(table->IndexDefs()[0].Name, "idxPrimaryKey");
  EXPECT_NE(table->IndexDefs()[0].Options & plat::ixPrimary, 0u);
}

TEST_F(TableImportExportTest, ImportingAnEngineTableTakesItsDefinitionsAndAnyFailedRecordIsLogged) {
  auto source = NewTable("Recipes");
  CreateRecipes(*source, kThreeRecipes);
  source->Open();
  auto table = NewTable("Imported");
  // The target moves to MEMORY while the source stays in the file, so definitions and rows cross
  // from one database to another. With no index list passed, the three indexes counted below come
  // from the source.
  table->SetDatabaseName("MEMORY");
  std::string log;
  EXPECT_TRUE(table->ImportTable(*source, log, nullptr)) << log;
  EXPECT_EQ(RowsOf(*table), (Rows{{1, "Soup"}, {2, "Bread"}, {3, "Salt"}}));
  table->IndexDefs().Update();
  EXPECT_EQ(table->IndexDefs().Count(), 3);
  // A MEMORY table outlives the component that made it, so the test drops it itself.
  table->DeleteTable();
}

TEST_F(TableImportExportTest, ExportingFillsTheDatasetItsCallerCreatesAndLogsWhatFailed) {
  auto table = NewTable("Recipes");
  CreateRecipes(*table, kThreeRecipes);
  std::vector<std::string> fieldsGiven;
  // Runs in the middle of ExportTable, when Other's field definitions are already filled from the
  // table. It notes all four names but creates only ID and Name, and the export still counts as a
  // success.
  const auto create = [&] {
    for (int i = 0; i < Other.FieldDefs().Count(); ++i) fieldsGiven.push_back(Other.FieldDefs()[i].Name());
    Other.Columns = {{"ID", plat::ftInteger}, {"Name", plat::ftString, 40}};
  };
  std::string log;
  EXPECT_TRUE(table->ExportTable(Other, create, log));
  EXPECT_EQ(fieldsGiven, (std::vector<std::string>{"ID", "ParentID", "SortCode", "Name"}));
  EXPECT_EQ(Other.RowCount(), 3);
  EXPECT_FALSE(table->Active());

  // An exception from the callback does not escape ExportTable: it becomes a false result and a
  // log line.
  EXPECT_FALSE(table->ExportTable(Other, [] { throw plat::Exception("no room"); }, log));
  EXPECT_EQ(log, "Error exporting table. Cannot create table due to error: no room\r\n");
  log.clear();
  Other.Close();
  // The creation step works this time and the failure comes when a record is posted, which leads
  // to the other message, with the record number. Only the start of the line is compared, because
  // the text after it is not fixed here.
  Other.FailOn = {"InternalPost"};
  EXPECT_FALSE(table->ExportTable(Other, create, log));
  const std::string line = "Error exporting table. Cannot copy data due to error: Error copying table \"Recipes\". Record #1";
  EXPECT_EQ(log.substr(0, line.size()), line);
}

// A user interface that presses Abort as soon as the window shows.
class AbortingUserInterface : public ScriptedUserInterface {
public:
  void ShowProgressWindow(const std::string& Text, int Position, TfrmWait& Window) override {
    // The base call comes first so that the window is in Log before the abort.
    ScriptedUserInterface::ShowProgressWindow(Text, Position, Window);
    Window.btnCancelClick();
  }
};

TEST_F(TableImportExportTest, TheProgressWindowShowsByDefaultButNotWhenSilentOrTemporaryAndItsAbortStops) {
  struct Case {
    std::string Name;
    bool Silent;
    bool Temporary;
    bool Shown;
  };
  for (const Case& c : std::vector<Case>{{"default", false, false, true},
                                         {"silent", true, false, false},
                                         {"temporary", false, true, false}}) {
    SCOPED_TRACE(c.Name);
    ManualClock clock;
    AbortingUserInterface ui;
    // Moves the manual clock past the show delay, so the window falls due without real waiting.
    ui.Actions.push_back([&clock] { clock.Now += TfrmWait::kShowDelayMS; });
    // The database component is shared by the three rounds, so the mode is set anew in each. The
    // table names carry the case name to keep the rounds apart.
    FDatabase->SilentMode = c.Silent;
    auto table = NewTable("Recipes" + c.Name);
    if (c.Temporary) table->SetTemporary(true);
    std::vector<RecipeRow> tenRows;  // the window shows only while under half way
    for (int id = 1; id <= 10; ++id) tenRows.push_back({id, 0, id, "Dish " + std::to_string(id)});
    CreateRecipes(*table, tenRows);
    std::string log;
    bool proceed = true;
    // Whenever the window shows, this interface aborts it, so the copy succeeds exactly in the
    // cases where nothing is shown.
    EXPECT_EQ(table->CopyTable("Copy" + c.Name, log, proceed, "", "", false, false, true, 0, 100), !c.Shown);
    if (c.Shown) {
      EXPECT_EQ(ui.Log.front(), "begin");
      EXPECT_NE(std::find(ui.Log.begin(), ui.Log.end(), "show Copy Table... 20"), ui.Log.end());
      EXPECT_EQ(ui.Log.back(), "end");
      EXPECT_EQ(log, "Terminated by User.\r\n");
    } else {
      EXPECT_TRUE(ui.Log.empty());
    }
  }
}

}  // namespace
}  // namespace qdb::test
