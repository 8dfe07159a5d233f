// The engine dataset on a table of a database file, reached through the database
// component of the file's alias.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "tests/engine/components/DatabaseFileFixture.h"
#include "tests/support/cursor/CursorTable.h"
#include "tests/support/cursor/TestTableDataSet.h"

namespace qdb::test {
namespace {

using DataSetFileTest = DatabaseFileTest;

TEST_F(DataSetFileTest, ATableOfAFileIsReadAndChangedThroughItsDatabaseComponent) {
  CreateFile(Path);
  {
    auto session = ConnectFile(Path);
    CreateTable(*session, "Recipes", {{"ID", aftAutoIncInteger}, {"Name", aftString, 20}}, {});
    CursorTable table(*session, "Recipes");
    for (const char* name : {"Soup", "Pie"}) table.Append({{}, std::string(name)});
  }
  TQDBDatabase database;  // joins the default session
  database.SetDatabaseName("Book");
  database.SetDatabaseFileName(Path);
  database.Open();
  {
    TestTableDataSet ds(nullptr, "Recipes");
    ds.SetDatabaseName("Book");
    ds.Open();
    EXPECT_EQ(ds.Database(), &database);
    EXPECT_EQ(ds.Log, (std::vector<std::string>{"OpenCursor", "SetDBFlag 0 on", "CreateHandle", "InternalOpen",
                                                 "InternalInitFieldDefs", "PrepareCursor"}));
    EXPECT_EQ(database.RefCount, 1);
    ds.Last();
    ds.Edit();
    ds.FieldByName("Name")->SetAsString("Tart");
    ds.Post();
    ds.Insert();
    ds.FieldByName("Name")->SetAsString("Stew");
    ds.Post();
    ds.Close();
    EXPECT_EQ(database.RefCount, 0);
    ds.Open();
    std::vector<std::string> names;
    for (ds.First(); !ds.Eof(); ds.Next()) names.push_back(ds.FieldByName("Name")->AsString());
    EXPECT_EQ(names, (std::vector<std::string>{"Soup", "Tart", "Stew"}));
  }
  EXPECT_EQ(database.DataSetCount(), 0);
  EXPECT_TRUE(database.Connected());
}

}  // namespace
}  // namespace qdb::test
