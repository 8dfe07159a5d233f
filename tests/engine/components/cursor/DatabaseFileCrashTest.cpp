// A process killed at a chosen write while it commits a row through the local cursor:
// a child inserts rows (every other one with a photo larger than a page), one commit
// each, and reports each row's key once its commit returned. Reopened, the file is
// clean when the child died before the commit's mark 1 or after its mark 2, and asks
// for repair otherwise; read directly, or opened for repair and copied into a new file
// with its indexes, the table's indexes agree with its rows and it holds every
// reported row.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "engine/foundation/memory/QDBException.h"
#include "tests/engine/components/DatabaseFileFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileFaults.h"
#include "tests/support/cursor/CursorTable.h"

namespace qdb::test {
namespace {

enum DishColumn : std::int32_t { dcNumber, dcTitle, dcPhoto };

Row Dish(std::int64_t Number) {
  const std::string photo = Number % 2 == 0 ? std::string(9000, char('a' + Number)) : "photo " + std::to_string(Number);
  return {Number, "Dish " + std::to_string(Number), photo};
}

void CreateDishes(TQDBLocalSession& Session) {
  CreateTable(Session, "Dishes", {{"Number", aftInteger}, {"Title", aftString, 40}, {"Photo", aftBlob}},
              {{"idxNumber", {"Number"}, true, true}, {"idxTitle", {"Title"}}});
}

std::unique_ptr<TQDBLocalSession> Connection(const std::string& Path) {
  auto session = std::make_unique<TQDBLocalSession>();
  session->DatabaseName = "Book";
  session->DatabaseFileName = Path;
  return session;
}

// Reports every write ("write OFFSET"); stops the process for good before its write
// number PauseAt, telling the parent "paused".
class WriteReporter : public FileFaults {
public:
  explicit WriteReporter(int PauseAt) : FPauseAt(PauseAt) {}
  ssize_t PWrite(int Descriptor, const void* Buffer, size_t Count, off_t Offset) override {
    if (++FWrites == FPauseAt) {
      std::cout << "paused" << std::endl;
      for (;;) pause();
    }
    std::cout << "write " << Offset << std::endl;
    return FileFaults::PWrite(Descriptor, Buffer, Count, Offset);
  }

private:
  int FPauseAt;
  int FWrites = 0;
};

// Inserts dishes 1 to Count into the file, pausing before write PauseAt.
QDB_CHILD_SCENARIO(InsertDishesThroughCursor) {
  InitializeEngine();
  {
    auto session = Connection(args.at(0));
    session->SetConnected(true);
    CursorTable dishes(*session, "Dishes");
    WriteReporter writes(std::stoi(args.at(1)));
    for (std::int64_t number = 1; number <= std::stoi(args.at(2)); ++number) {
      if (dishes.Append(Dish(number)) != 0) return 2;
      std::cout << "committed " << number << std::endl;
    }
  }
  FinalizeEngine();
  return 0;
}

struct ChildRun {
  std::vector<std::int64_t> Writes;     // offsets, in order
  std::vector<std::size_t> CommitEnds;  // writes done when each commit returned
  bool Paused = false;
};

ChildRun RunChild(const std::string& Path, int PauseAt, int Count) {
  ChildRun run;
  ChildProcess child =
      ChildProcess::Start("InsertDishesThroughCursor", {Path, std::to_string(PauseAt), std::to_string(Count)});
  for (std::string line = child.ReadLine(); line != "<eof>" && line != "<timeout>"; line = child.ReadLine()) {
    if (line == "paused") {
      run.Paused = true;
      child.Kill(SIGKILL);
      break;
    }
    if (line.rfind("write ", 0) == 0) run.Writes.push_back(std::stoll(line.substr(6)));
    if (line.rfind("committed ", 0) == 0) run.CommitEnds.push_back(run.Writes.size());
    if (run.CommitEnds.size() == std::size_t(Count)) break;
  }
  EXPECT_EQ(child.Wait(), run.Paused ? 128 + SIGKILL : 0);
  return run;
}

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
  // The writes of the last insert, and its commit's marks among them: the header sits
  // at the start of the file and is also written as pages are taken, but mark 1 and
  // mark 2 are the commit's last two writes of it.
  const std::size_t first = full.CommitEnds[kRows - 2] + 1, last = full.CommitEnds[kRows - 1];
  std::vector<std::size_t> marks;
  for (std::size_t write = first; write <= last; ++write)
    if (full.Writes[write - 1] == 0) marks.push_back(write);
  ASSERT_GE(marks.size(), 2u);
  for (std::size_t pauseAt = first; pauseAt <= last + 1; ++pauseAt) {
    SCOPED_TRACE("killed before write " + std::to_string(pauseAt));
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << fresh;
    const ChildRun run = RunChild(Path, int(pauseAt), kRows + 1);
    ASSERT_TRUE(run.Paused);
    const bool clean = pauseAt <= marks[marks.size() - 2] || pauseAt > marks.back();
    bool repairNeeded = false;
    const std::vector<Row> rows = RowsAfterRepair(repairNeeded);
    EXPECT_EQ(repairNeeded, !clean);
    for (std::size_t number = 1; number <= run.CommitEnds.size(); ++number)
      EXPECT_TRUE(std::find(rows.begin(), rows.end(), Dish(std::int64_t(number))) != rows.end()) << number;
    EXPECT_EQ(ListCount(), 2u);
  }
}

}  // namespace
}  // namespace qdb::test
