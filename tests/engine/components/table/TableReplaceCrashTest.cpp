// A process killed at each write while it replaces a table of a database file. In
// every file that does not ask for repair the name holds the old table with its rows
// and indexes or the new one: the replacement is one commit, so no cut leaves the old
// table under another name.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "engine/components/sessions/QDBLocalSession.h"
#include "tests/engine/components/table/RecipeTable.h"
#include "tests/engine/components/table/TableFixture.h"
#include "tests/support/WriteReporter.h"

namespace qdb::test {
namespace {

constexpr int kRows = 40;

// Replaces Recipes in the file (args: path, PauseAt, 1), pausing before write PauseAt.
QDB_CHILD_SCENARIO(ReplaceRecipes) {
  InitializeEngine();
  {
    TQDBDatabase database;
    database.SetDatabaseName("Book");
    database.SetDatabaseFileName(args.at(0));
    database.Open();
    TQDBTable table;
    table.SetDatabaseName("Book");
    table.SetTableName("Recipes");
    table.FieldDefs().Add("Code", plat::ftInteger);
    table.IndexDefs().Add("idxCode", "Code", plat::ixPrimary);
    WriteReporter writes(std::stoi(args.at(1)));
    table.CreateTable();
    std::cout << "committed 1" << std::endl;
  }
  FinalizeEngine();
  return 0;
}

class TableReplaceCrashTest : public TableTest {
protected:
  // What the file holds under the name after the child died: "old" or "new".
  std::string Outcome(bool& RepairNeeded) {
    TQDBLocalSession session;
    session.DatabaseName = "Check";
    session.DatabaseFileName = Path;
    session.SetConnected(true);
    RepairNeeded = session.RepairNeeded;
    if (RepairNeeded) return "repair";
    const bool named = session.TableExists("Recipes");
    session.SetConnected(false);
    if (!named) return "lost";
    TQDBDatabase database;
    database.SetDatabaseName("Check");
    database.SetDatabaseFileName(Path);
    database.Open();
    TQDBTable table;
    table.SetDatabaseName("Check");
    table.SetTableName("Recipes");
    table.IndexDefs().Update();
    const int indexes = table.IndexDefs().Count();
    table.Open();
    const std::size_t rows = AllNames(table).size();
    if (rows == kRows && indexes == 3) return "old";
    if (rows == 0 && indexes == 1) return "new";
    return "damaged: " + std::to_string(rows) + " rows, " + std::to_string(indexes) + " indexes";
  }
};

TEST_F(TableReplaceCrashTest, AKilledReplacementLosesNoRow) {
  UseAlias("Book");
  {
    auto maker = NewTable("Recipes");
    std::vector<RecipeRow> rows;
    for (int id = 1; id <= kRows; ++id) rows.push_back({id, id % 4, id, "Recipe " + std::to_string(id)});
    CreateRecipes(*maker, rows);
  }
  FDatabase.reset();
  const std::string fresh = FileBytes(Path);
  const ChildRun full = RunReportingChild("ReplaceRecipes", Path, -1, 1);
  ASSERT_EQ(full.CommitEnds.size(), 1u);
  int clean = 0;
  for (std::size_t pauseAt = 1; pauseAt <= full.Writes.size(); ++pauseAt) {
    SCOPED_TRACE("killed before write " + std::to_string(pauseAt));
    WriteFileBytes(Path, fresh);
    const ChildRun run = RunReportingChild("ReplaceRecipes", Path, int(pauseAt), 1);
    ASSERT_TRUE(run.Paused);
    bool repairNeeded = false;
    const std::string outcome = Outcome(repairNeeded);
    if (repairNeeded) continue;
    ++clean;
    EXPECT_TRUE(outcome == "old" || outcome == "new") << outcome;
  }
  EXPECT_GT(clean, 0);
}

}  // namespace
}  // namespace qdb::test
