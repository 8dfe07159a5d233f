// Replacing a table of a database file by another one: Dishes dropped and NewDishes
// named Dishes in one commit of the table list. Refused while either is open
// elsewhere; with a full or failing disk at each write and sync the replacement raises
// exactly when the tables stay as they were, and with the process killed at each write
// the file that does not ask for repair holds the old Dishes beside NewDishes, or the
// new Dishes alone, never neither.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "tests/engine/storage/disktables/DiskFixture.h"
#include "tests/engine/storage/disktables/FailingDisk.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileFaults.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/WriteReporter.h"

namespace qdb::test {
namespace {

using Call = FileFaults::Call;

const std::vector<Dish> kOldRows = {{"Pelmeni", "dough photo"}, {"Borscht", ""}, {"Kasha", std::string(6000, 'k')}};
const std::vector<Dish> kNewRows = {{"Shchi", std::string(9000, 's')}, {"Blini", "pan photo"}};

void Fill(DiskFixture& f, const std::string& Table, const std::vector<Dish>& Rows) {
  f.CreateDishes(f.Session, Table);
  TestCursor& cursor = f.Open(f.Session, Table);
  for (const Dish& row : Rows) ASSERT_TRUE(f.AddDish(cursor, row.Title, row.Photo));
  f.Cursors.clear();
}

// Drops Dishes and names NewDishes Dishes through the storage's table objects.
void Replace(TQDBDiskDatabaseData& Database, TestSession& Session) {
  ReplaceTable(Database, Session, "Dishes", "NewDishes");
}

// The stored table names in alphabetical order, one a line.
std::string TableNames(TQDBDiskDatabaseData& Database) {
  plat::TStringList list;
  Database.GetTablesList(list);
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < list.Count(); ++i) names.push_back(list[i]);
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string& name : names) text += name + "\n";
  return text;
}

std::vector<Dish> Rows(DiskFixture& f, const std::string& Table) {
  std::vector<Dish> rows = StoredDishes(f.Open(f.Session, Table));
  f.Cursors.clear();
  return rows;
}

// Whether the file holds the tables as they were (false) or replaced (true); fails
// the test when it holds anything else.
bool ReplacedInFile(DiskFixture& f) {
  const std::string names = TableNames(*f.Database);
  if (names == "Dishes\nNewDishes\n") {
    EXPECT_EQ(Rows(f, "Dishes"), kOldRows);
    EXPECT_EQ(Rows(f, "NewDishes"), kNewRows);
    return false;
  }
  EXPECT_EQ(names, "Dishes\n");
  EXPECT_EQ(Rows(f, "Dishes"), kNewRows);
  return true;
}

// Dishes with the old rows beside NewDishes with the new ones.
void Prepare(DiskFixture& f) {
  f.Connect(f.Session);
  Fill(f, "Dishes", kOldRows);
  Fill(f, "NewDishes", kNewRows);
}

class ReplaceTableTest : public ::testing::Test, public DiskFixture {
protected:
  void SetUp() override { Prepare(*this); }
};

TEST_F(ReplaceTableTest, TheReplacingTableTakesTheNameWithItsRowsAndIndex) {
  Replace(*Database, Session);
  EXPECT_TRUE(ReplacedInFile(*this));
  TestCursor& dishes = Open(Session);
  EXPECT_TRUE(AddDish(dishes, "Ukha"));
  Reopen();
  EXPECT_EQ(TableNames(*Database), "Dishes\n");
  std::vector<Dish> expected = kNewRows;
  expected.push_back({"Ukha", ""});
  EXPECT_EQ(Rows(*this, "Dishes"), expected);
}

TEST_F(ReplaceTableTest, RefusedWhileEitherTableIsOpenByAnotherCursor) {
  struct Case {
    const char* OpenTable;
    std::int32_t Code;
    const char* Text;
  };
  const Case cases[] = {
      {"Dishes", 20017, "Cannot delete table 'Dishes'. Table is open by another dataset - Native error: 20017"},
      {"NewDishes", 20242,
       "Cannot access table 'NewDishes' in exclusive mode. Table is open by another cursors - Native error: 20242"},
  };
  Connect(Other);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.OpenTable);
    Open(Other, c.OpenTable);
    EXPECT_QDB_ERROR(Replace(*Database, Session), c.Code, c.Text);
    Cursors.clear();
    EXPECT_FALSE(ReplacedInFile(*this));
  }
}

class ReplaceTableFaultsTest : public ::testing::TestWithParam<std::tuple<Call, int>> {};

TEST_P(ReplaceTableFaultsTest, AFailingDiskLeavesTheOldTablesOrTheReplacedOne) {
  const auto [call, error] = GetParam();
  RunOnFailingDisk(
      call, error, "replace", Prepare, [](DiskFixture& f) { Replace(*f.Database, f.Session); },
      [](DiskFixture&) {},
      [](DiskFixture& f, bool Failed) {
        // The error tells which: raised, the old tables; returned, the replaced one.
        EXPECT_EQ(ReplacedInFile(f), !Failed) << "the open database";
        f.Reopen();
        EXPECT_EQ(ReplacedInFile(f), !Failed) << "the file opened again";
      });
}

INSTANTIATE_TEST_SUITE_P(WritesAndSyncs, ReplaceTableFaultsTest,
                         ::testing::Values(std::tuple{Call::PWrite, ENOSPC}, std::tuple{Call::PWrite, EIO},
                                           std::tuple{Call::FDataSync, EIO}));

// args: path, pause before this write (-1: none), 1. Replaces Dishes by NewDishes.
QDB_CHILD_SCENARIO(ReplaceDishes) {
  RegisteredServices services;
  TQDBDiskDatabaseData database;
  database.SetDatabaseName(args.at(0));
  TestSession session;
  session.Connect(database);
  {
    WriteReporter writes(std::stoi(args.at(1)));
    Replace(database, session);
    std::cout << "committed 1" << std::endl;
  }
  database.DisconnectSession(session);
  return 0;
}

TEST_F(ReplaceTableTest, AProcessKilledAtAnyWriteLeavesTheOldTablesOrTheReplacedOne) {
  DisconnectAll();
  const std::string before = FileBytes(Path);
  const ChildRun full = RunReportingChild("ReplaceDishes", Path, -1, 1);
  ASSERT_EQ(full.CommitEnds.size(), 1u);
  bool sawOld = false;
  for (std::size_t pauseAt = 1; pauseAt <= full.Writes.size(); ++pauseAt) {
    SCOPED_TRACE("killed before write " + std::to_string(pauseAt));
    WriteFileBytes(Path, before);
    ASSERT_TRUE(RunReportingChild("ReplaceDishes", Path, int(pauseAt), 1).Paused);
    Connect(Session);
    if (!Session.RepairNeeded && !ReplacedInFile(*this)) sawOld = true;
    DisconnectAll();
  }
  EXPECT_TRUE(sawOld);
  WriteFileBytes(Path, before);
  RunReportingChild("ReplaceDishes", Path, -1, 1);
  Connect(Session);
  EXPECT_TRUE(ReplacedInFile(*this));
}

}  // namespace
}  // namespace qdb::test
