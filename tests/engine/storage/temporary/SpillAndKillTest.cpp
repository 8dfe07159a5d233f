// A temporary table that outgrows its memory budget, in a child process: its records,
// index pages and BLOB values spill into temporary files that no one else can see and
// that nothing of outlives the process, not even a kill.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "engine/foundation/streams/QDBTemporaryStream.h"
#include "engine/storage/temporary/QDBTemporaryRecordManager.h"
#include "tests/engine/storage/temporary/TemporaryTableFixture.h"
#include "tests/support/ChildProcess.h"

namespace qdb::test {
namespace {

// The engine memory the child's tables take their budgets from: 200 KB of records and
// 51 index pages in memory.
constexpr std::int64_t kChildMemoryLimit = 2 * 1024 * 1024;

std::string RowName(std::int32_t Row) { return "row " + std::to_string((Row * 7919) % 100003); }
std::vector<std::uint8_t> RowPicture(std::int32_t Row) {
  return Bytes(400 + Row % 300, static_cast<std::uint32_t>(Row));
}

bool AllSpilled(TQDBTemporaryTableData& Table) {
  const auto* blobs = dynamic_cast<const TQDBTemporaryStream*>(&Table.BLOBFile()->Stream());
  return Table.TemporaryRecordManager()->RecordFile() != nullptr &&
         Table.TemporaryPageManager()->PageFile() != nullptr && blobs != nullptr && !blobs->InMemory();
}

// Every row, in physical order and in name order, with its picture.
bool ReadsBackIntact(TestCursor& Cursor, std::int32_t Rows) {
  std::vector<std::string> names;
  Cursor.SetIndexName("");
  Cursor.InternalFirst();
  for (std::int32_t row = 0; row < Rows; ++row) {
    if (Cursor.GetRecordBuffer(grmNext) != grrOK || GetInt(Cursor, rCode) != row ||
        GetText(Cursor, rName) != RowName(row) || TemporaryTableFixture::ReadPicture(Cursor) != RowPicture(row))
      return false;
    names.push_back(RowName(row));
  }
  if (Cursor.GetRecordBuffer(grmNext) != grrEOF) return false;
  std::sort(names.begin(), names.end());
  std::vector<std::string> byName;
  Cursor.SetIndexName("idxName");
  Cursor.InternalFirst();
  while (Cursor.GetRecordBuffer(grmNext) == grrOK) {
    if (TemporaryTableFixture::ReadPicture(Cursor) != RowPicture(GetInt(Cursor, rCode))) return false;
    byName.push_back(GetText(Cursor, rName));
  }
  return byName == names;
}

// Fills a temporary table until its records, pages and BLOB values all spilled, reads
// it back, and waits to be killed.
QDB_CHILD_SCENARIO(FillTemporaryTable) {
  TemporaryTables tables(kChildMemoryLimit);
  auto cursor = std::make_unique<TestCursor>(tables.Session, "Results");
  AddResultFields(cursor->FFieldDefs);
  AddIndexDef(cursor->FIndexDefs, "idxName", {"Name"});
  cursor->Open();
  std::int32_t rows = 0;
  while (!AllSpilled(tables.Table()) || rows < 5000) {
    const std::vector<std::uint8_t> picture = RowPicture(rows);
    if (!TemporaryTables::Insert(*cursor, RowName(rows), rows, &picture)) {
      std::cout << "insert failed at " << rows << std::endl;
      return 1;
    }
    ++rows;
  }
  std::cout << "spilled " << rows << std::endl;
  std::string line;
  std::getline(std::cin, line);
  std::cout << (ReadsBackIntact(*cursor, rows) ? "intact" : "damaged") << std::endl;
  std::getline(std::cin, line);
  return 0;
}

// The files of the process that lie in Folder and were deleted.
std::vector<std::string> DeletedFilesIn(pid_t Pid, const std::string& Folder) {
  std::vector<std::string> files;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(Pid) + "/fd")) {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
    if (!error && target.starts_with(Folder + "/") && target.ends_with(" (deleted)")) files.push_back(target);
  }
  return files;
}

TEST(SpillAndKillTest, SpilledFilesAreInvisibleAndVanishWithAKilledProcess) {
  TempDir folder;
  folder.UseAsTemporaryFolder();
  ChildProcess child = ChildProcess::Start("FillTemporaryTable");
  const std::string spilled = child.ReadLine(std::chrono::seconds(240));
  ASSERT_TRUE(spilled.starts_with("spilled ")) << spilled;
  EXPECT_TRUE(folder.Entries().empty());
  // The record file, the page file and the BLOB file, each open and unlinked.
  EXPECT_EQ(DeletedFilesIn(child.Pid(), folder.Path()).size(), 3u);

  child.WriteLine("read");
  EXPECT_EQ(child.ReadLine(std::chrono::seconds(240)), "intact");
  EXPECT_TRUE(folder.Entries().empty());
  child.Kill(SIGKILL);
  EXPECT_EQ(child.Wait(), 128 + SIGKILL);
  EXPECT_TRUE(folder.Entries().empty());
}

}  // namespace
}  // namespace qdb::test
