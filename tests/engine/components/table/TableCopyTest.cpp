// CopyTable: copies into the same database, another file and the in-memory database,
// the refusals with their codes and log lines, overwriting, and a stop.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/data/IntegerField.h"
#include "tests/engine/components/table/RecipeTable.h"
#include "tests/engine/components/table/TableFixture.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {


// Builds a three-record Recipes table on a chosen alias, runs both forms of CopyTable on it and
// reads the destination back through another component. The short form raises on a refusal, while
// the long form can answer false and write a line to the log; its first flag ignores errors and
// its second allows overwriting. Checks of copied rows go through NamesOf, so they cover the order
// of the primary index too. A second fixture further down checks that the counter of an
// autoincrement column travels with the table.
class TableCopyTest : public TableTest {
protected:
  std::unique_ptr<TQDBTable> Recipes(const std::string& Alias) {
    UseAlias(Alias);
    auto table = NewTable("Recipes");
    CreateRecipes(*table, kThreeRecipes);
    return table;
  }
  // The names of table Name on the alias, in the order of its primary index.
  std::vector<std::string> NamesOf(const std::string& Name, const std::string& Alias) {
    // Opening along idxID needs that index in the destination, so a copy that took the records but
    // lost its primary index does not pass.
    auto table = NewTable(Name);
    table->SetDatabaseName(Alias);
    table->SetIndexName("idxID");
    table->Open();
    return AllNames(*table);
  }
  // Only the first call creates the file; a later one gives the same path and keeps its tables.
  // The file has to exist beforehand, because CopyTable does not create a database file for its
  // destination.
  std::string OtherFile() {
    const std::string other = Dir.File("Other.lrx");
    if (!std::filesystem::exists(other)) CreateFile(other);
    return other;
  }
};

struct OntoItselfCase {
  std::string Alias;
  std::string Dest;  // "<path>" and "<link>" stand for the table's file
  std::string NewName;
};

TEST_F(TableCopyTest, ACopyOntoTheTableItselfIsRefusedWhateverNamesTheDatabase) {
  const std::vector<OntoItselfCase> cases = {
      {"Book", "", "Recipes"},         {"Book", "<path>", "RECIPES"}, {"Book", "<link>", "Recipes"},
      {"Book", "<dotted>", "Recipes"}, {"MEMORY", "MEMORY", "Recipes"}, {"MEMORY", "", "recipes"},
  };
  for (const OntoItselfCase& c : cases) {
    SCOPED_TRACE(c.Alias + " " + c.Dest);
    // Each case makes Recipes anew, and some add a link or a directory, so the fixture is rebuilt
    // to keep one case's files and tables out of the next.
    TearDown();
    SetUp();
    auto table = Recipes(c.Alias);
    std::string dest = c.Dest;
    if (dest == "<path>") dest = Path;
    if (dest == "<link>") {
      dest = Dir.File("Link.lrx");
      std::filesystem::create_symlink(Path, dest);
    }
    // The path runs through "sub" and back out, so it differs as text but names the same file. The
    // directory must exist for the file system to resolve the "..".
    if (dest == "<dotted>") dest = Dir.File("sub") + "/../Book.lrx", std::filesystem::create_directory(Dir.File("sub"));
    // The message shows the destination as the caller wrote it, not as resolved: the link case
    // expects Link.lrx. An empty destination means the table's own database. The table name keeps
    // its stored spelling, so a copy to "RECIPES" is still reported as "Recipes".
    const std::string label = c.Dest.empty() ? (c.Alias == "Book" ? Path : "MEMORY") : dest;
    EXPECT_QDB_ERROR(table->CopyTable(c.NewName, dest, ""), 30447,
                     "Cannot copy table '" + label + ".Recipes' into it self - Native error: 30447");
    std::string log;
    bool proceed = true;
    // Ignoring errors and allowing overwriting are both on here, and the copy is still refused.
    // Overwriting would otherwise drop the very table that is to be read.
    EXPECT_FALSE(table->CopyTable(c.NewName, log, proceed, dest, "", true, true, true, 0, 100));
    EXPECT_EQ(log, "Cannot copy table '" + label + ".Recipes' into it self\r\n");
    EXPECT_EQ(NamesOf("Recipes", c.Alias), (std::vector<std::string>{"Soup", "Bread", "Salt"}));
    EXPECT_FALSE(table->Active());
  }
}

TEST_F(TableCopyTest, ACopyTakesRecordsAndIndexesIntoTheSameFileAnotherFileOrMemory) {
  auto table = Recipes("Book");
  const std::string other = OtherFile();
  EXPECT_TRUE(table->CopyTable("Copy", "", ""));
  EXPECT_EQ(NamesOf("Copy", "Book"), (std::vector<std::string>{"Soup", "Bread", "Salt"}));
  EXPECT_TRUE(table->CopyTable("Recipes", other, ""));
  // The copy above reached the file by its path alone; this component gives the file an alias so
  // that NamesOf can open it.
  TQDBDatabase otherDatabase;
  otherDatabase.SetDatabaseName("Other");
  otherDatabase.SetDatabaseFileName(other);
  otherDatabase.Open();
  EXPECT_EQ(NamesOf("Recipes", "Other"), (std::vector<std::string>{"Soup", "Bread", "Salt"}));
  EXPECT_TRUE(table->CopyTable("Recipes", "MEMORY", ""));
  EXPECT_EQ(NamesOf("Recipes", "MEMORY"), (std::vector<std::string>{"Soup", "Bread", "Salt"}));
  // The in-memory copy lies in no file of the test directory, so the test drops it itself.
  auto copy = NewTable("Recipes");
  copy->SetDatabaseName("MEMORY");
  copy->DeleteTable();
}

TEST_F(TableCopyTest, AnExistingDestinationIsRefusedWith30448Or10515UnlessOverwritten) {
  auto table = Recipes("Book");
  struct Case {
    std::string Dest;
    std::int32_t Code;
    std::string Label;
  };
  // The same text comes with two codes: 30448 when the destination is the table's own database,
  // 10515 when it is another one, here the in-memory database.
  for (const Case& c : std::vector<Case>{{"", 30448, Path}, {"MEMORY", 10515, "MEMORY"}}) {
    SCOPED_TRACE(c.Label);
    auto existing = NewTable("Copy");
    existing->SetDatabaseName(c.Dest.empty() ? "Book" : c.Dest);
    // The existing table has one column and no index, so reading names along idxID afterwards
    // proves that its definition was replaced, not just its rows.
    existing->FieldDefs().Add("X", plat::ftInteger);
    existing->CreateTable();
    EXPECT_QDB_ERROR(table->CopyTable("Copy", c.Dest, ""), c.Code,
                     "Table '" + c.Label + ".Copy' already exists - Native error: " + std::to_string(c.Code));
    std::string log;
    bool proceed = true;
    EXPECT_FALSE(table->CopyTable("Copy", log, proceed, c.Dest, "", true, false, true, 0, 100));
    EXPECT_EQ(log, "Table '" + c.Label + ".Copy' already exists\r\n");
    EXPECT_TRUE(table->CopyTable("Copy", log, proceed, c.Dest, "", false, true, true, 0, 100));
    EXPECT_EQ(NamesOf("Copy", c.Dest.empty() ? "Book" : c.Dest), (std::vector<std::string>{"Soup", "Bread", "Salt"}));
    // The component deletes by name, so this drops the copy that has replaced its own table.
    existing->DeleteTable();
  }
}

TEST_F(TableCopyTest, ADestinationThatCannotBeOpenedRaisesOrIsLogged) {
  auto table = Recipes("Book");
  const std::string missing = Dir.File("Missing.lrx");
  EXPECT_THROW(table->CopyTable("Copy", missing, ""), plat::Exception);
  std::string log;
  bool proceed = true;
  EXPECT_FALSE(table->CopyTable("Copy", log, proceed, missing, "", true, false, true, 0, 100));
  // The log line wraps the message of the failed opening, which is why the path appears twice.
  EXPECT_EQ(log, "Create table '" + missing + ".Copy' error: 'Database file '" + missing + "' does not exist'\r\n");
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(TableCopyTest, AFieldDefinitionWithoutAFieldObjectIsRefusedWith20297EvenUnderIgnoreErrors) {
  auto table = Recipes("Book");
  // With one field object created by hand, opening creates none for the other columns. ParentID is
  // therefore the first column without a field, and the one the message names.
  auto* id = new plat::TIntegerField(table.get());
  id->SetFieldName("ID");
  id->SetDataSet(table.get());
  const std::string message =
      "Cannot copy table \"Recipes\". Field object for field \"ParentID\" is not created. - Native error: 20297";
  EXPECT_QDB_ERROR(table->CopyTable("Copy", "", ""), 20297, message);
  std::string log;
  bool proceed = true;
  // This error is raised from the long form as well, although errors are to be ignored, so a
  // caller cannot rely on the log alone.
  EXPECT_QDB_ERROR(table->CopyTable("Copy", log, proceed, "", "", true, false, true, 0, 100), 20297, message);
  EXPECT_FALSE(table->Active());
  auto copy = NewTable("Copy");
  EXPECT_FALSE(copy->Exists());
}

TEST_F(TableCopyTest, AStoppedCopyAnswersFalseAndTheTableIsBackOnItsRecord) {
  auto table = Recipes("Book");
  table->SetIndexName("idxID");
  table->Open();
  // Moves off the first record, so that the check for "Bread" shows the position restored and not
  // merely a table at its start.
  table->Next();
  std::vector<int> reports;
  table->OnCopyProgress = [&](plat::TComponent&, int Percent, bool& Continue) {
    reports.push_back(Percent);
    Continue = false;
  };
  std::string log;
  bool proceed = true;
  EXPECT_FALSE(table->CopyTable("Copy", log, proceed, "", "", false, false, true, 10, 20));
  EXPECT_EQ(log, "Terminated by User.\r\n");
  // The progress range is 10 to 20 over three records: after the first one, 10 + 10 * 1 / 3 gives
  // 13. The handler stops the copy there, so no second report follows.
  EXPECT_EQ(reports, (std::vector<int>{13}));
  EXPECT_TRUE(table->Active());
  EXPECT_EQ(CurrentName(*table), "Bread");
  table->Close();
  // A stop does not remove the destination: the record copied before the report stays in it.
  EXPECT_EQ(NamesOf("Copy", "Book"), (std::vector<std::string>{"Soup"}));
}

}  // namespace
}  // namespace qdb::test

namespace qdb::test {
namespace {

// Counters carried over: after the top rows were deleted, a copy and a restructured
// table give a new row a key above every key the table ever gave.
class TableCounterTest : public TableOnEveryDatabase {
protected:
  // Gives keys 1 to 5 and deletes 5 and 4, leaving 3 as the highest stored key. A counter rebuilt
  // from the rows would go on with 4, one carried over goes on with 6.
  std::unique_ptr<TQDBTable> Dishes() {
    auto table = NewTable("Dishes");
    table->AdvFieldDefs().Add("ID", aftAutoInc, 0, false);
    table->AdvFieldDefs().Add("Name", aftString, 20, false);
    table->AdvIndexDefs().Add("idxID", "ID", plat::ixPrimary);
    table->CreateTable();
    table->Open();
    for (const char* name : {"a", "b", "c", "d", "e"}) {
      table->Insert();
      table->FieldByName("Name")->SetAsString(name);
      table->Post();
    }
    table->Last();
    table->Delete();
    table->Last();
    table->Delete();
    table->Close();
    return table;
  }
  // Uses up a key of the table it is given, so a second call on the same table would answer one
  // more.
  static int NextKey(TQDBTable& Table) {
    Table.Open();
    Table.Insert();
    Table.FieldByName("Name")->SetAsString("new");
    Table.Post();
    const int key = Table.FieldByName("ID")->AsInteger();
    Table.Close();
    return key;
  }
};

// TEMP tables keep no deletes, so the top rows cannot go there.
INSTANTIATE_TEST_SUITE_P(Databases, TableCounterTest, ::testing::Values("MEMORY", "Book"));

TEST_P(TableCounterTest, ACopyAndARestructuredTableGoOnWhereTheTableStopped) {
  auto table = Dishes();
  EXPECT_TRUE(table->CopyTable("Copy", "", ""));
  auto copy = NewTable("Copy");
  EXPECT_EQ(NextKey(*copy), 6);
  copy->DeleteTable();

  table->Open();
  table->RestructureFieldDefs().Add("Notes", aftString, 20, false);
  table->Close();
  EXPECT_TRUE(table->RestructureTable());
  // Still 6, because the earlier insert went into the copy, whose counter runs apart from this
  // table's.
  EXPECT_EQ(NextKey(*table), 6);
}

}  // namespace
}  // namespace qdb::test
