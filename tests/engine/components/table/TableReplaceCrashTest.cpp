// A process killed at each write while it replaces a table of a database file. The
// name holds the old table with its rows and indexes or the new one: the replacement
// is one commit, so no cut leaves the old table under another name (a cut before it
// may leave the new one beside it). A file cut inside
// that commit asks for repair, and the repair gives back the old table or the new one
// under the name, with no side table left.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "engine/components/sessions/QDBLocalSession.h"
#include "platform/rtl/StringList.h"
#include "tests/engine/components/table/RecipeTable.h"
#include "tests/engine/components/table/TableFixture.h"
#include "tests/support/WriteReporter.h"

namespace qdb::test {
namespace {

constexpr int kReplacedRows = 40;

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
  // What the file holds under the name after the child died, repaired when it asks
  // for it: "old" or "new".
  std::string Outcome(bool& RepairNeeded) {
    RepairNeeded = FileAsksForRepair();
    if (RepairNeeded) {
      TQDBDatabase repairing;
      repairing.SetDatabaseName("Repair");
      repairing.SetDatabaseFileName(Path);
      repairing.SilentMode = true;
      repairing.RepairDatabase();
      if (FileAsksForRepair()) return "still asks for repair";
    }
    TQDBDatabase database;
    database.SetDatabaseName("Check");
    database.SetDatabaseFileName(Path);
    database.Open();
    plat::TStringList names;
    database.GetTablesList(names);
    // A kill before the replacing commit may leave the new table beside the old one in
    // a clean file; a repair leaves only the name.
    const bool sideTableLeft = names.Count() == 2 && names.IndexOf("Recipes") >= 0 &&
                               names[1 - names.IndexOf("Recipes")].rfind("NEW_Recipes_", 0) == 0;
    if (!(names.Count() == 1 && names[0] == "Recipes") && (RepairNeeded || !sideTableLeft))
      return "tables: " + names.Text();
    TQDBTable table;
    table.SetDatabaseName("Check");
    table.SetTableName("Recipes");
    table.IndexDefs().Update();
    const int indexes = table.IndexDefs().Count();
    table.Open();
    const std::size_t rows = AllNames(table).size();
    if (rows == kReplacedRows && indexes == 3) return "old";
    if (rows == 0 && indexes == 1) return "new";
    return "damaged: " + std::to_string(rows) + " rows, " + std::to_string(indexes) + " indexes";
  }
};

TEST_F(TableReplaceCrashTest, AKilledReplacementLosesNoRow) {
  UseAlias("Book");
  {
    auto maker = NewTable("Recipes");
    std::vector<RecipeRow> rows;
    for (int id = 1; id <= kReplacedRows; ++id) rows.push_back({id, id % 4, id, "Recipe " + std::to_string(id)});
    CreateRecipes(*maker, rows);
  }
  FDatabase.reset();
  const std::string fresh = FileBytes(Path);
  const ChildRun full = RunReportingChild("ReplaceRecipes", Path, -1, 1);
  ASSERT_EQ(full.CommitEnds.size(), 1u);
  int repaired = 0;
  for (std::size_t pauseAt = 1; pauseAt <= full.Writes.size(); ++pauseAt) {
    SCOPED_TRACE("killed before write " + std::to_string(pauseAt));
    for (const std::string& name : Dir.Entries()) std::filesystem::remove(Dir.File(name));
    WriteFileBytes(Path, fresh);
    const ChildRun run = RunReportingChild("ReplaceRecipes", Path, int(pauseAt), 1);
    ASSERT_TRUE(run.Paused);
    bool repairNeeded = false;
    const std::string outcome = Outcome(repairNeeded);
    repaired += repairNeeded ? 1 : 0;
    EXPECT_TRUE(outcome == "old" || outcome == "new") << outcome;
  }
  // The rollback journal undoes a cut-off commit at the next open: no kill leaves the
  // file to the repair.
  EXPECT_EQ(repaired, 0);
}

}  // namespace
}  // namespace qdb::test
