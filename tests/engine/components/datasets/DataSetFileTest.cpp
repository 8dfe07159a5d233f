// The engine dataset on a table of a database file, reached through the database
// component of the file's alias.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/components/errors/QDBEngineError.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "tests/engine/components/DatabaseFileFixture.h"
#include "tests/engine/components/cursor/TallyTable.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ManualClock.h"
#include "tests/support/cursor/CursorTable.h"
#include "tests/support/cursor/TestTableDataSet.h"

namespace qdb::test {
namespace {

using DataSetFileTest = DatabaseFileTest;

// A database component opening the file at Path multi-user, and a dataset on its
// Tallies standing on the first record.
struct SharedTallies {
  explicit SharedTallies(const std::string& Path) {
    Database.SetDatabaseName("Book");
    Database.SetDatabaseFileName(Path);
    Database.MultiUser = true;
    Database.Open();
    DataSet.SetDatabaseName("Book");
    DataSet.Open();
    DataSet.First();
  }

  TQDBDatabase Database;
  TestTableDataSet DataSet{nullptr, "Tallies"};
};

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

// Another multi-user connection of the process changed or deleted the record the
// dataset shows: the edit finds it out once it holds the record's lock (-4, -6), the
// delete too (-7); the dataset stays browsing the values it read.
TEST_F(DataSetFileTest, ARecordAnotherConnectionChangedOrDeletedIsRefusedWithItsCode) {
  struct Case {
    const char* Name;
    std::function<std::int32_t(CursorTable&)> OtherChange;
    std::function<void(TestTableDataSet&)> Attempt;
    std::int32_t Code;
  };
  const auto edit = [](TestTableDataSet& ds) { ds.Edit(); };
  const auto remove = [](TestTableDataSet& ds) { ds.Delete(); };
  const auto changeHits = [](CursorTable& Other) { return Other.Edit({{tcHits, std::int64_t{9}}}); };
  const auto deleteRecord = [](CursorTable& Other) { return Other.Delete(); };
  const Case cases[] = {
      {"edit of a changed record", changeHits, edit, -4},
      {"edit of a deleted record", deleteRecord, edit, -6},
      {"delete of a deleted record", deleteRecord, remove, -7},
  };
  int fileNo = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = Dir.File("Case" + std::to_string(++fileNo) + ".lrx");
    CreateFile(path);
    CreateTallies(*ConnectFile(path));
    SharedTallies shared(path);
    TestTableDataSet& ds = shared.DataSet;
    auto other = FileConnection(path, Alias("Other"));
    other->MultiUser = true;
    other->SetConnected(true);
    {
      CursorTable tallies(*other, "Tallies");
      tallies.UseIndex("idxID");
      ASSERT_TRUE(tallies.SeekKey({std::int64_t{1}}));
      ASSERT_EQ(c.OtherChange(tallies), 0);
    }
    try {
      c.Attempt(ds);
      FAIL() << "the change went through";
    } catch (const EQDBEngineError& error) {
      EXPECT_EQ(error.ErrorCode(), c.Code);
    }
    EXPECT_EQ(ds.State(), plat::dsBrowse);
    EXPECT_EQ(ds.FieldByName("Hits")->AsInteger(), 0);
    EXPECT_EQ(ChangeLocks(*shared.Database.Handle()), std::vector<TQDBLockType>{})
        << "the refused change keeps no lock";
  }
}

// Another process editing record 1 (the child of the cursor's multi-user tests) holds
// the record's lock: the dataset's edit is refused with -12 after the lock's tries,
// and goes through once that connection is gone.
TEST_F(DataSetFileTest, EditingARecordAnotherProcessEditsRaisesRecordLocked) {
  CreateFile(Path);
  CreateTallies(*ConnectFile(Path));
  ChildProcess editor = ChildProcess::Start("DisconnectWhileEditing", {Path, "plain"});
  ASSERT_EQ(editor.ReadLine(), "editing");
  SharedTallies shared(Path);
  TestTableDataSet& ds = shared.DataSet;
  ManualClock clock;
  ASSERT_EQ(ds.FieldByName("ID")->AsInteger(), 1);
  try {
    ds.Edit();
    FAIL() << "a locked record was edited";
  } catch (const EQDBEngineError& error) {
    EXPECT_EQ(error.ErrorCode(), -12);
    EXPECT_EQ(error.Message(), "Quillstore Engine Error # -12 Record is locked");
  }
  EXPECT_EQ(clock.Sleeps, 14);
  EXPECT_EQ(ds.State(), plat::dsBrowse);
  editor.WriteLine("go");
  ASSERT_EQ(editor.ReadLine(), "disconnected");
  ds.Edit();
  ds.FieldByName("Hits")->SetAsInteger(4);
  ds.Post();
  ds.Close();
  ds.Open();
  EXPECT_EQ(ds.FieldByName("Hits")->AsInteger(), 4);
  editor.WriteLine("quit");
  EXPECT_EQ(editor.Wait(), 0);
}

}  // namespace
}  // namespace qdb::test
