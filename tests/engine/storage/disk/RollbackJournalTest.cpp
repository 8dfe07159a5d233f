// The rollback journal beside a database file as openers meet it: a commit's journal
// left hot by a failure that could not be undone is played back once; a journal cut
// off in its head, one left by a commit that returned, and one beside a file that
// took the place of its own are never played; an opener that may not write the file
// refuses a hot journal and changes nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/storage/disk/QDBDiskPageManager.h"
#include "tests/engine/storage/disk/DiskFileHelpers.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/TempDir.h"

namespace qdb::test {
namespace {

using Call = FileFaults::Call;

constexpr int kJournaledPageCount = 10;

class RollbackJournalTest : public ::testing::Test {
public:
  void SetUp() override {
    manager.CreateAndOpenDatabase(path, {}, kPageSize, 8);
    pages = CommitNewPages(manager, kJournaledPageCount, 'a');
    manager.CloseDatabase();
    clean = FileBytes(path);
  }

  // Leaves the file with mark 1, two of five changed pages written, and the journal
  // of that commit: the pages' writes failed for good, the play-back's as well.
  void LeaveHotJournal() {
    OpenDisk(manager, path);
    ChangePages(manager, {pages[0], pages[1], pages[2], pages[3], pages[4]}, 'b');
    {
      FileFaults faults;
      for (int i = 0; i < 4; ++i) faults.Limit(Call::PWrite, std::size_t(1) << 30);  // journal, mark 1, 2 pages
      for (int i = 0; i < 100; ++i) faults.Fail(Call::PWrite, EIO);
      EXPECT_EQ(Raised([&] { manager.ApplyChanges(0); }).NativeError, 30614);
    }
    manager.CancelChanges(0);
    manager.CloseDatabase();
    ASSERT_TRUE(std::filesystem::exists(journal));
    ASSERT_EQ(StoredHeader(path).WriteChangesState, kWriteChangesInProgress);
    ASSERT_EQ(Fills(), "bbaaaaaaaa");
  }

  std::string Fills() const {
    std::string fills;
    for (std::int32_t pageNo : pages) fills += StoredPage(path, pageNo, kPageSize)[kDiskPageHeaderSize];
    return fills;
  }

  TempDir dir;
  std::string path = dir.File("book.qdb");
  std::string journal = path + "-journal";
  TQDBDiskPageManager manager;
  std::vector<std::int32_t> pages;
  std::string clean;
};

TEST_F(RollbackJournalTest, AnOpenerPlaysBackOnlyTheJournalOfTheCommitCutOffInTheFile) {
  struct TCase {
    const char* Name;
    std::function<void(RollbackJournalTest&)> Prepare;
    bool RepairNeeded;
    const char* Fills;
    bool JournalLeft;
  };
  const std::vector<TCase> cases = {
      {"a hot journal", [](RollbackJournalTest&) {}, false, "aaaaaaaaaa", false},
      {"a journal cut off in its head",
       [](RollbackJournalTest& T) { std::filesystem::resize_file(T.journal, 30); }, true, "bbaaaaaaaa", true},
      {"a journal cut off before its sync, beside the file it never changed",
       [](RollbackJournalTest& T) {
         WriteFileBytes(T.path, T.clean);
         std::filesystem::resize_file(T.journal, 600);
       },
       false, "aaaaaaaaaa", false},
      {"the journal of a commit that returned since",
       [](RollbackJournalTest& T) {
         const std::string hot = FileBytes(T.journal);
         OpenDisk(T.manager, T.path);
         ChangePages(T.manager, {T.pages[0], T.pages[9]}, 'c');
         T.manager.ApplyChanges(0);
         T.manager.CloseDatabase();
         WriteFileBytes(T.journal, hot);
       },
       false, "caaaaaaaac", false},
      {"a journal beside a file that took its file's place",
       [](RollbackJournalTest& T) {
         WriteFileBytes(T.path, T.clean);
         TQDBDBHeader header = StoredHeader(T.path);
         header.WriteChangesState = kWriteChangesInProgress;  // a file damaged another way
         header.State += 7;
         std::uint8_t record[kDBHeaderSize];
         header.SaveTo(record);
         PatchFile(T.path, 0, record, sizeof record);
       },
       true, "aaaaaaaaaa", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFileBytes(path, clean);
    LeaveHotJournal();
    c.Prepare(*this);
    const std::string before = FileBytes(path);
    TQDBDiskPageManager opener;
    EXPECT_EQ(OpenDisk(opener, path), c.RepairNeeded);
    EXPECT_EQ(Fills(), c.Fills);
    EXPECT_EQ(std::filesystem::exists(journal), c.JournalLeft);
    if (c.RepairNeeded) {
      EXPECT_EQ(FileBytes(path), before);
    }
    opener.CloseDatabase();
    std::filesystem::remove(journal);
  }
}

TEST_F(RollbackJournalTest, TheFileAfterAPlayBackIsTheLastReturnedCommitByteForByte) {
  LeaveHotJournal();
  TQDBDiskPageManager opener;
  ASSERT_FALSE(OpenDisk(opener, path));
  opener.CloseDatabase();
  EXPECT_EQ(FileBytes(path), clean);
}

TEST_F(RollbackJournalTest, AnOpenerThatMayNotWriteRefusesAHotJournalAndChangesNothing) {
  LeaveHotJournal();
  const std::string file = FileBytes(path);
  const std::string hot = FileBytes(journal);
  TQDBDiskPageManager reader;
  bool readOnly = true;
  bool repairNeeded = false;
  bool multiUser = false;
  EXPECT_QDB_ERROR(reader.OpenDatabase(path, {}, readOnly, repairNeeded, false, multiUser), 30615,
                   "Database file '" + path +
                       "' holds a commit that was cut off; only a program that may write the file can undo it"
                       " - Native error: 30615");
  reader.CloseDatabase();
  EXPECT_EQ(FileBytes(path), file);
  EXPECT_EQ(FileBytes(journal), hot);

  // Once the file can be written, the commit is undone.
  TQDBDiskPageManager writer;
  EXPECT_FALSE(OpenDisk(writer, path));
  EXPECT_EQ(Fills(), "aaaaaaaaaa");
}

}  // namespace
}  // namespace qdb::test
