// Commits of a database file: the order of writes and syncs that makes a cut-off
// commit detectable, failed syncs and writes, and the repair mark that no later commit
// may clear but a completed retry of this process's own, with real processes killed in
// the middle of a commit.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <iostream>
#include <optional>
#include <string>

#include "engine/storage/disk/QDBDatabaseFreeSpaceManager.h"
#include "engine/storage/disk/QDBDiskPageManager.h"
#include "tests/engine/storage/disk/DiskFileHelpers.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/TempDir.h"

namespace qdb::test {
namespace {

using Call = FileFaults::Call;

constexpr std::int32_t kPageSize = 512;
constexpr std::int32_t kFirstPage = 2;
constexpr int kPageCount = 10;

std::string At(std::int64_t Offset) { return "write@" + std::to_string(Offset); }

// Lets the next Count calls of the kind through unchanged.
void PassCalls(FileFaults& Faults, Call Kind, int Count) {
  for (int i = 0; i < Count; ++i) Faults.Limit(Kind, std::numeric_limits<std::size_t>::max());
}

// Fails every call of the kind from now on, as a medium that has gone bad.
void FailFromNowOn(FileFaults& Faults, Call Kind, int Error) {
  for (int i = 0; i < 1000; ++i) Faults.Fail(Kind, Error);
}
std::int64_t PageOffset(std::int32_t PageNo) { return kDefaultOffsetToFirstPage + std::int64_t(PageNo) * kPageSize; }

// Stops the process for good before its write number Writes + 1, telling the parent
// "paused", so that the parent can kill it there.
class PauseBeforeWrite : public FileFaults {
public:
  explicit PauseBeforeWrite(int Writes) : FWritesLeft(Writes) {}
  ssize_t PWrite(int Descriptor, const void* Buffer, size_t Count, off_t Offset) override {
    if (FWritesLeft-- == 0) {
      std::cout << "paused" << std::endl;
      for (;;) pause();
    }
    return FileFaults::PWrite(Descriptor, Buffer, Count, Offset);
  }

private:
  int FWritesLeft;
};

// args: path, fill, and how many page writes of the commit to let through before the
// process stops (none: the commit completes). Rewrites the test's pages multi-user.
QDB_CHILD_SCENARIO(CommitPages) {
  TQDBDiskPageManager manager;
  OpenDisk(manager, args.at(0), "", true);
  std::vector<std::int32_t> pages(kPageCount);
  for (int i = 0; i < kPageCount; ++i) pages[i] = kFirstPage + i;
  ChangePages(manager, pages, args.at(1)[0]);
  std::optional<PauseBeforeWrite> pause;
  if (args.size() > 2) pause.emplace(1 + std::stoi(args[2]));  // mark 1, then the pages
  manager.ApplyChanges(0);
  std::cout << "committed" << std::endl;
  std::string line;
  std::getline(std::cin, line);
  return 0;
}

class DiskCommitTest : public ::testing::Test {
protected:
  void SetUp() override {
    manager.CreateAndOpenDatabase(path, {}, kPageSize, 8);
    pages = CommitNewPages(manager, kPageCount, 'a');
    ASSERT_EQ(pages.front(), kFirstPage);
    ASSERT_EQ(pages.back(), kFirstPage + kPageCount - 1);
    ASSERT_EQ(StoredHeader(path).TotalPageCount, 14);
    start = FileBytes(path);
  }

  // Puts the file back as SetUp left it and opens it again, single-user.
  void Restart() {
    manager.CloseDatabase();
    WriteFileBytes(path, start);
    OpenDisk(manager, path);
  }

  // The first data byte of each of the test's pages as stored.
  std::string StoredFills() {
    std::string fills;
    for (std::int32_t pageNo : pages) fills += StoredPage(path, pageNo, kPageSize)[kDiskPageHeaderSize];
    return fills;
  }

  bool ReopensNeedingRepair() {
    TQDBDiskPageManager opener;
    return OpenDisk(opener, path);
  }

  TempDir dir;
  std::string path = dir.File("book.qdb");
  TQDBDiskPageManager manager;
  std::vector<std::int32_t> pages;
  std::string start;
};

TEST_F(DiskCommitTest, OneChangedPageCostsItsWriteTwoMarksAndThreeSyncs) {
  ChangePages(manager, {pages[3]}, 'b');
  const std::int32_t stateBefore = StoredHeader(path).State;
  CallLog log;
  manager.ApplyChanges(0);
  // In a file this process holds alone the header in memory is the stored one: the
  // commit does not read it first.
  EXPECT_EQ(log.Log, (std::vector<std::string>{At(0), "sync", At(PageOffset(pages[3])), "sync", At(0), "sync"}));
  EXPECT_EQ(log.Calls(Call::PWrite), 3);
  EXPECT_EQ(log.Calls(Call::FDataSync), 3);

  const TQDBDBHeader header = StoredHeader(path);
  EXPECT_EQ(header.State, stateBefore + 1);
  EXPECT_EQ(header.WriteChangesState, kWriteChangesDone);
}

// In a file this process holds alone, pages taken and given back leave the maps and the
// header on disk as the last commit left them; the commit writes the header only as its
// marks and each changed map page once. A growth writes its new map pages at once,
// before any header counts them.
TEST_F(DiskCommitTest, TheMapsAndTheHeaderOfACommitThatTakesManyPagesAreWrittenOnceAtTheCommit) {
  std::vector<std::int32_t> added;
  CallLog log;
  {
    TQDBPageGuard guard(manager);
    for (int i = 0; i < 40; ++i) {
      TQDBPage* page = guard.AddPage(0, ptTableRecord);
      FillPage(*page, 'n');
      added.push_back(page->PageNo());
    }
  }
  EXPECT_EQ(std::count(log.Log.begin(), log.Log.end(), At(0)), 0);
  EXPECT_EQ(StoredHeader(path).TotalPageCount, 14);
  EXPECT_EQ(std::count(log.Log.begin(), log.Log.end(), At(PageOffset(0))), 0);
  EXPECT_EQ(std::count(log.Log.begin(), log.Log.end(), At(PageOffset(1))), 0);

  log.Log.clear();
  manager.ApplyChanges(0);
  EXPECT_EQ(std::count(log.Log.begin(), log.Log.end(), At(0)), 2);
  EXPECT_EQ(std::count(log.Log.begin(), log.Log.end(), At(PageOffset(0))), 1);
  EXPECT_EQ(std::count(log.Log.begin(), log.Log.end(), At(PageOffset(1))), 1);
  manager.CloseDatabase();

  TQDBDiskPageManager reopened;
  ASSERT_FALSE(OpenDisk(reopened, path));
  EXPECT_EQ(reopened.DBHeader().LastUsedPageNo, added.back());
  for (std::int32_t pageNo : added) {
    EXPECT_EQ(FirstDataByte(reopened, pageNo), 'n') << pageNo;
    EXPECT_TRUE(reopened.FreeSpaceManager()->GetPageUsageFromPFS(pageNo)) << pageNo;
  }
  EXPECT_EQ(reopened.FreeSpaceManager()->GetPage(), added.back() + 1);
}

// Pages taken by a transaction that rolls back leave nothing on disk to mend: the file
// reopens clean, and the next allocation hands out the same first page.
TEST_F(DiskCommitTest, PagesTakenByARolledBackTransactionAreFreeAfterAReopen) {
  std::int32_t first = -1;
  {
    TQDBPageGuard guard(manager);
    for (int i = 0; i < 20; ++i) {
      const std::int32_t pageNo = guard.AddPage(0, ptTableRecord)->PageNo();
      if (first == -1) first = pageNo;
    }
  }
  manager.CancelChanges(0);
  manager.CloseDatabase();
  TQDBDiskPageManager reopened;
  ASSERT_FALSE(OpenDisk(reopened, path));
  EXPECT_EQ(reopened.FreeSpaceManager()->GetPage(), first);
}

TEST_F(DiskCommitTest, ASessionWithoutChangesLeavesTheFileAlone) {
  (void)FirstDataByte(manager, pages[0]);
  FileFaults faults;
  manager.ApplyChanges(0);
  manager.ApplyChanges(7);
  EXPECT_EQ(faults.TotalCalls(), 0);
}

TEST_F(DiskCommitTest, NewFileAndItsFolderAreSyncedAndNewMapsPrecedeTheHeader) {
  manager.CloseDatabase();
  {
    CallLog log;
    manager.CreateAndOpenDatabase(dir.File("new.qdb"), {}, kPageSize, 8);
    ASSERT_GE(log.Log.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(log.Log.end() - 2, log.Log.end()),
              (std::vector<std::string>{"sync", "folder-sync"}));
  }
  CallLog log;
  TQDBPageGuard(manager).AddPage(0, ptTableRecord);  // formats the first PFS and EAM pages
  manager.ApplyChanges(0);
  const auto position = [&](const std::string& Call) {
    return std::find(log.Log.begin(), log.Log.end(), Call) - log.Log.begin();
  };
  EXPECT_LT(position(At(PageOffset(0))), position("sync"));
  EXPECT_LT(position(At(PageOffset(1))), position("sync"));
  EXPECT_EQ(std::count(log.Log.begin(), log.Log.end(), At(0)), 2);  // the commit's two marks
  EXPECT_LT(position("sync"), position(At(0)));
}

// A failed sync may have dropped what it could not write, and a second one would
// answer success for it: the commit fails at once, and the repair mark goes to the file
// once more, as the failed sync may have lost the first.
TEST_F(DiskCommitTest, AFailedSyncFailsTheCommitAndTheFileKeepsItsRepairMark) {
  for (int sync = 1; sync <= 3; ++sync)
    for (int error : {EIO, ENOSPC})
      for (bool persistent : {false, true}) {
        SCOPED_TRACE("sync " + std::to_string(sync) + ", " + std::strerror(error) +
                     (persistent ? ", for good" : ", once"));
        Restart();
        ChangePages(manager, {pages[3], pages[4]}, 'b');
        {
          CallLog log;
          PassCalls(log, Call::FDataSync, sync - 1);
          if (persistent)
            FailFromNowOn(log, Call::FDataSync, error);
          else
            log.Fail(Call::FDataSync, error);
          EXPECT_QDB_ERROR(manager.ApplyChanges(0), 30379,
                           "Cannot flush file buffers for file: '" + path + "'. ErrorCode:" + std::to_string(error) +
                               ". ErrorMessage: " + std::strerror(error) + " - Native error: 30379");
          auto failed = log.Log.begin();
          for (int i = 0; i < sync; ++i) failed = std::find(failed + (i > 0), log.Log.end(), "sync");
          EXPECT_EQ(std::vector<std::string>(failed, log.Log.end()),
                    (std::vector<std::string>{"sync", At(kWriteChangesStateOffset), "sync"}));
        }
        EXPECT_TRUE(ReopensNeedingRepair());

        ChangePages(manager, {pages[5]}, 'c');
        manager.ApplyChanges(0);
        EXPECT_EQ(StoredFills(), "aaabbcaaaa");
        EXPECT_TRUE(ReopensNeedingRepair());
      }
}

// Every write of a commit that changes two pages and releases six, the last release
// cutting a step off the file's end, fails for good in turn. Once the fault is gone the
// session applies its changes again: the commit is completed, and the file reopens
// clean with the released pages free.
TEST_F(DiskCommitTest, ACommitThatFailedAtAnyWriteIsCompletedWhenAppliedAgain) {
  const std::vector<std::int32_t> released(pages.begin() + 4, pages.end());
  int failedCommits = 0;
  for (int writes = 0;; ++writes) {
    SCOPED_TRACE("writes let through: " + std::to_string(writes));
    Restart();
    ChangePages(manager, {pages[0], pages[1]}, 'b');
    for (std::int32_t pageNo : released) manager.RemovePage(0, pageNo);
    bool failed = false;
    {
      FileFaults faults;
      PassCalls(faults, Call::PWrite, writes);
      FailFromNowOn(faults, Call::PWrite, writes % 2 == 0 ? EIO : ENOSPC);
      try {
        manager.ApplyChanges(0);
      } catch (const EQDBException&) {
        failed = true;
      }
    }
    if (!failed) break;
    ++failedCommits;
    ASSERT_NO_THROW(manager.ApplyChanges(0));
    manager.CloseDatabase();

    TQDBDiskPageManager reopened;
    EXPECT_FALSE(OpenDisk(reopened, path));
    EXPECT_EQ(reopened.DBHeader().TotalPageCount, 6);
    EXPECT_EQ(reopened.DBHeader().LastUsedPageNo, pages[3]);
    EXPECT_EQ(FileBytes(path).size(), std::size_t(kDefaultOffsetToFirstPage + 6 * kPageSize));
    std::string fills;
    for (int i = 0; i < 4; ++i) fills += FirstDataByte(reopened, pages[i]);
    EXPECT_EQ(fills, "bbaa");
    for (int i = 0; i < kPageCount; ++i)
      EXPECT_EQ(reopened.FreeSpaceManager()->GetPageUsageFromPFS(pages[i]), i < 4) << pages[i];
  }
  EXPECT_GE(failedCommits, 13);  // mark 1, six releases, the cut's header, two pages, two maps, mark 2
}

// Commits of other sessions leave the mark while a session's commit is half written;
// the last of them to complete clears it, unless one was given up.
TEST_F(DiskCommitTest, TheMarkStaysUntilEveryHalfWrittenCommitIsCompleted) {
  Restart();
  const auto failAfterFirstPage = [&](char Fill) {
    ChangePages(manager, {pages[0], pages[1]}, Fill, 0);
    FileFaults faults;
    PassCalls(faults, Call::PWrite, 2);  // mark 1 and the first page
    FailFromNowOn(faults, Call::PWrite, EIO);
    EXPECT_QDB_ERROR(manager.ApplyChanges(0), 10469,
                     "Cannot Write to file: '" + path + "' Position = " + std::to_string(PageOffset(pages[1])) +
                         ", Count = 512, FilePosition = " + std::to_string(PageOffset(pages[1])) +
                         ", FileSize = " + std::to_string(start.size()) +
                         ", ErrorCode:5. ErrorMessage: Input/output error - Native error: 10469");
  };
  failAfterFirstPage('b');
  ChangePages(manager, {pages[5]}, 'c', 1);
  manager.ApplyChanges(1);
  EXPECT_EQ(StoredHeader(path).WriteChangesState, kWriteChangesInProgress);
  manager.ApplyChanges(0);
  EXPECT_EQ(StoredHeader(path).WriteChangesState, kWriteChangesDone);
  EXPECT_EQ(StoredFills(), "bbaaacaaaa");

  failAfterFirstPage('d');
  manager.CancelChanges(0);
  ChangePages(manager, {pages[5]}, 'e', 1);
  manager.ApplyChanges(1);
  ChangePages(manager, {pages[6]}, 'f', 0);
  manager.ApplyChanges(0);
  EXPECT_EQ(StoredFills(), "dbaaaefaaa");
  EXPECT_TRUE(ReopensNeedingRepair());
}

TEST_F(DiskCommitTest, AFailedCommitKeepsTheRepairMarkForEveryLaterCommit) {
  manager.CloseDatabase();
  OpenDisk(manager, path, "", true);
  TQDBDiskPageManager other;
  OpenDisk(other, path, "", true);

  ChangePages(manager, {pages[0], pages[1]}, 'b');
  {
    FileFaults faults;
    faults.Limit(Call::PWrite, std::size_t(1) << 30);  // mark 1 goes through
    faults.Fail(Call::PWrite, EIO);                     // the first page fails, and its retry
    faults.Fail(Call::PWrite, EIO);
    EXPECT_EQ(Raised([&] { manager.ApplyChanges(0); }).NativeError, 10469);
  }
  EXPECT_EQ(StoredHeader(path).WriteChangesState, kWriteChangesInProgress);

  ChangePages(other, {pages[5]}, 'c');
  other.ApplyChanges(0);  // finds the mark under the header lock
  EXPECT_EQ(StoredHeader(path).WriteChangesState, kWriteChangesInProgress);
  manager.ApplyChanges(0);  // the failed commit's pages, once more
  EXPECT_EQ(StoredHeader(path).WriteChangesState, kWriteChangesInProgress);
  EXPECT_EQ(StoredFills(), "bbaaacaaaa");
  EXPECT_TRUE(ReopensNeedingRepair());
}

TEST_F(DiskCommitTest, AProcessKilledInTheMiddleOfItsCommitLeavesTheFileNeedingRepair) {
  manager.CloseDatabase();
  OpenDisk(manager, path, "", true);  // keeps running while the other process dies

  ChildProcess dying = ChildProcess::Start("CommitPages", {path, "b", "4"});
  ASSERT_EQ(dying.ReadLine(), "paused");
  dying.Kill(SIGKILL);
  EXPECT_EQ(dying.Wait(), 128 + SIGKILL);
  EXPECT_EQ(StoredFills(), "bbbbaaaaaa");  // 4 of its 10 pages reached the file
  EXPECT_EQ(StoredHeader(path).WriteChangesState, kWriteChangesInProgress);
  EXPECT_TRUE(ReopensNeedingRepair());

  // Later commits, of the process that kept running and of a new one, succeed and
  // keep the mark.
  ChangePages(manager, {pages[9]}, 'c');
  manager.ApplyChanges(0);
  EXPECT_TRUE(ReopensNeedingRepair());
  ChildProcess later = ChildProcess::Start("CommitPages", {path, "d"});
  ASSERT_EQ(later.ReadLine(), "committed");
  later.WriteLine("end");
  EXPECT_EQ(later.Wait(), 0);
  EXPECT_EQ(StoredFills(), "dddddddddd");
  EXPECT_TRUE(ReopensNeedingRepair());
}

TEST_F(DiskCommitTest, AProcessKilledAfterItsCommitLeavesTheFileClean) {
  manager.CloseDatabase();
  ChildProcess child = ChildProcess::Start("CommitPages", {path, "b"});
  ASSERT_EQ(child.ReadLine(), "committed");
  child.Kill(SIGKILL);
  EXPECT_EQ(child.Wait(), 128 + SIGKILL);
  EXPECT_EQ(StoredFills(), "bbbbbbbbbb");
  EXPECT_FALSE(ReopensNeedingRepair());
}

}  // namespace
}  // namespace qdb::test
