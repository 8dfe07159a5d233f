// Commits of a database file: the order of writes and syncs that makes a cut-off
// commit detectable, and the repair mark that no later commit may clear, with real
// processes killed in the middle of a commit.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>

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
};

TEST_F(DiskCommitTest, OneChangedPageCostsItsWriteTwoMarksAndTwoSyncs) {
  ChangePages(manager, {pages[3]}, 'b');
  const std::int32_t stateBefore = StoredHeader(path).State;
  CallLog log;
  manager.ApplyChanges(0);
  EXPECT_EQ(log.Log, (std::vector<std::string>{"read@0", At(0), "sync", At(PageOffset(pages[3])), "sync", At(0)}));
  EXPECT_EQ(log.Calls(Call::PWrite), 3);
  EXPECT_EQ(log.Calls(Call::FDataSync), 2);

  const TQDBDBHeader header = StoredHeader(path);
  EXPECT_EQ(header.State, stateBefore + 1);
  EXPECT_EQ(header.WriteChangesState, kWriteChangesDone);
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
  const auto position = [&](const std::string& Call) {
    return std::find(log.Log.begin(), log.Log.end(), Call) - log.Log.begin();
  };
  EXPECT_LT(position(At(PageOffset(0))), position("sync"));
  EXPECT_LT(position(At(PageOffset(1))), position("sync"));
  EXPECT_EQ(std::count(log.Log.begin(), log.Log.end(), At(0)), 1);
  EXPECT_LT(position("sync"), position(At(0)));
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
