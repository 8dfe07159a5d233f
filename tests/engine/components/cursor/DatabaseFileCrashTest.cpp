// A process killed at a chosen write while it commits a row through the local cursor:
// a child inserts rows (every other one with a photo larger than a page), one commit
// each, and reports each row's key once its commit returned. Reopened, the file is
// clean, the cut-off commit played back from its journal; read directly, or opened
// for repair and copied into a new file with its indexes, the table's indexes agree
// with its rows and it holds every reported row.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/foundation/memory/QDBException.h"
#include "tests/engine/components/DatabaseFileFixture.h"
#include "tests/engine/components/cursor/DishInsertingChild.h"
#include "tests/support/cursor/CursorTable.h"

namespace qdb::test {
namespace {

QDB_CHILD_SCENARIO(InsertDishesThroughCursor) { return InsertDishesThroughCursor(args); }

// The rows along Index ("" physical order), sorted by number.
std::vector<Row> SortedRows(CursorTable& Table, const std::string& Index) {
  Table.UseIndex(Index);
  Table.First();
  std::vector<Row> rows;
  while (Table.Read(grmNext) == grrOK) rows.push_back(Table.CurrentRow());
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return std::get<std::int64_t>(a[dcNumber]) < std::get<std::int64_t>(b[dcNumber]);
  });
  return rows;
}

class DatabaseFileCrashTest : public DatabaseFileTest {
protected:
  // The file's rows, checked that both indexes hold exactly the table's rows; a file
  // that asks for repair is first copied row by row into a new file.
  std::vector<Row> RowsAfterRepair(bool& RepairNeeded) {
    auto session = Connection(Path);
    session->SetConnected(true);
    RepairNeeded = session->RepairNeeded;
    std::unique_ptr<TQDBLocalSession> target = std::move(session);
    if (RepairNeeded) target = CopyForRepair(*target);
    CursorTable table(*target, "Dishes");
    const std::vector<Row> rows = SortedRows(table, "");
    EXPECT_TRUE(SortedRows(table, "idxNumber") == rows);
    EXPECT_TRUE(SortedRows(table, "idxTitle") == rows);
    return rows;
  }

  std::unique_ptr<TQDBLocalSession> CopyForRepair(TQDBLocalSession& Source) {
    const std::string repaired = Dir.File("repaired.lrx");
    std::filesystem::remove(repaired);
    auto target = Connection(repaired);
    target->CreateDatabase();
    target->SetConnected(true);
    CreateDishes(*target);
    CursorTable from(Source, "Dishes", true);
    CursorTable to(*target, "Dishes");
    from.First();
    while (from.Read(grmNext) == grrOK) {
      try {
        EXPECT_EQ(to.Append(from.CurrentRow()), 0);
      } catch (const EQDBException&) {
        // A row of the interrupted commit whose photo did not reach the file.
      }
    }
    return target;
  }
};

TEST_F(DatabaseFileCrashTest, AKilledCommitLosesNoReportedRow) {
  constexpr int kRows = 4;
  {
    auto session = Connection(Path);
    session->CreateDatabase();
    session->SetConnected(true);
    CreateDishes(*session);
  }
  const std::string fresh = FileBytes(Path);
  const ChildRun full = RunChild(Path, -1, kRows);
  ASSERT_EQ(full.CommitEnds.size(), std::size_t(kRows));
  const LastCommit commit = LastCommitOf(full, kRows);
  ASSERT_GE(commit.HeaderWrites.size(), 2u);
  for (std::size_t pauseAt = commit.First; pauseAt <= commit.Last + 1; ++pauseAt) {
    SCOPED_TRACE("killed before write " + std::to_string(pauseAt));
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << fresh;
    const ChildRun run = RunChild(Path, int(pauseAt), kRows + 1);
    ASSERT_TRUE(run.Paused);
    bool repairNeeded = true;
    const std::vector<Row> rows = RowsAfterRepair(repairNeeded);
    EXPECT_FALSE(repairNeeded);
    for (std::size_t number = 1; number <= run.CommitEnds.size(); ++number)
      EXPECT_TRUE(std::find(rows.begin(), rows.end(), Dish(std::int64_t(number))) != rows.end()) << number;
    EXPECT_EQ(ListCount(), 2u);
  }
}

}  // namespace
}  // namespace qdb::test
