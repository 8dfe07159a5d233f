// Commits of a database file: the order of journal writes, writes and syncs that makes
// a cut-off commit undoable, failed syncs and writes undone at once or left to the
// next opener, and real processes killed in the middle of a commit.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <limits>
#include <iostream>
#include <optional>
#include <string>

#include "engine/storage/disk/QDBDatabaseFreeSpaceManager.h"
#include "engine/storage/disk/QDBDiskPageManager.h"
#include "engine/storage/file/QDBUnplacedFile.h"
#include "tests/engine/storage/disk/DiskFileHelpers.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/TempDir.h"
#include "tests/support/VectoredWriteLog.h"

namespace qdb::test {
namespace {

using Call = FileFaults::Call;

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

// A write of Pages of the test's pages from the one at Index, as VectoredWriteLog logs it.
std::string PageWrite(int Index, int Pages) {
  const std::string offset = std::to_string(PageOffset(kFirstPage + Index));
  return Pages == 1 ? "write@" + offset : "writev@" + offset + "+" + std::to_string(Pages);
}

// The writes of a commit that reach the test's pages, as VectoredWriteLog logs them.
std::vector<std::string> CommitPageWrites(TQDBDiskPageManager& Manager) {
  VectoredWriteLog log;
  Manager.ApplyChanges(0);
  // The journal's writes start at its own byte 0, the header's at the file's.
  std::vector<std::string> pageWrites;
  for (const std::string& write : log.Log)
    if (std::stoll(write.substr(write.find('@') + 1)) >= PageOffset(kFirstPage)) pageWrites.push_back(write);
  return pageWrites;
}

// args: path, fill, and how many page writes of the commit to let through before the
// process stops (none: the commit completes). Rewrites the test's pages multi-user.
QDB_CHILD_SCENARIO(CommitPages) {
  TQDBDiskPageManager manager;
  OpenDisk(manager, args.at(0), "", true);
  std::vector<std::int32_t> pages(kPageCount);
  for (int i = 0; i < kPageCount; ++i) pages[i] = kFirstPage + i;
  ChangePages(manager, pages, args.at(1)[0]);
  std::optional<PauseBeforeWrite> pause;
  if (args.size() > 2) pause.emplace(2 + std::stoi(args[2]));  // the journal, mark 1, then the pages
  manager.ApplyChanges(0);
  std::cout << "committed" << std::endl;
  std::string line;
  std::getline(std::cin, line);
  return 0;
}

// args: path, and how many writes of the commit to let through before the process
// stops. Gives back three of the test's pages, 3 to 5, multi-user.
QDB_CHILD_SCENARIO(GiveBackPages) {
  TQDBDiskPageManager manager;
  OpenDisk(manager, args.at(0), "", true);
  for (std::int32_t pageNo = 3; pageNo <= 5; ++pageNo) manager.RemovePage(0, pageNo);
  PauseBeforeWrite pause(std::stoi(args.at(1)));
  manager.ApplyChanges(0);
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
    startState = StoredHeader(path).State;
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
  std::int32_t startState = 0;
};

// The originals of the page and the header reach the journal, synced, before mark 1.
TEST_F(DiskCommitTest, OneChangedPageCostsItsOriginalItsWriteTwoMarksAndFourSyncs) {
  ChangePages(manager, {pages[3]}, 'b');
  const std::int32_t stateBefore = StoredHeader(path).State;
  CallLog log;
  manager.ApplyChanges(0);
  // In a file this process holds alone the header in memory is the stored one: the
  // commit reads only the originals it keeps.
  EXPECT_EQ(log.Log, (std::vector<std::string>{"read@0", "read@" + std::to_string(PageOffset(pages[3])),
                                                "journal-write@0", "journal-sync", At(0), "sync",
                                                At(PageOffset(pages[3])), "sync", At(0), "sync"}));
  EXPECT_EQ(log.Calls(Call::FDataSync), 4);
  EXPECT_EQ(log.Calls(Call::FSync), 0);  // the journal's name was synced by the first commit

  const TQDBDBHeader header = StoredHeader(path);
  EXPECT_EQ(header.State, stateBefore + 1);
  EXPECT_EQ(header.WriteChangesState, kWriteChangesDone);
}

// A page given back is written only in its state word (the removed mark). Pages given
// back that follow one another in the file are read in one read for the journal's
// originals of their state words, then read once more and written back in one write,
// with their marks and every other byte as it was; a page apart keeps its 4-byte read
// and write. The journal keeps the state words alone either way, and the file ends as
// releases page by page (the pages given back in descending order) leave it.
TEST_F(DiskCommitTest, PagesGivenBackInARowAreReadAndWrittenAsOneRun) {
  const auto stateWord = [&](const char* Kind, int Index) {
    return std::string(Kind) + "@" + std::to_string(PageOffset(pages[std::size_t(Index)]) + kPageStateOffset) + "+4";
  };
  const auto run = [&](const char* Kind, int Index, int Pages) {
    return std::string(Kind) + "@" + std::to_string(PageOffset(pages[std::size_t(Index)])) + "+" +
           std::to_string(Pages * kPageSize);
  };
  const struct {
    const char* Name;
    std::vector<int> Released;  // indexes into the test's pages, in the order given back
    std::vector<std::string> PageTransfers;
  } cases[] = {
      {"one page", {2}, {stateWord("read", 2), stateWord("write", 2)}},
      {"three in a row", {2, 3, 4}, {run("read", 2, 3), run("read", 2, 3), run("write", 2, 3)}},
      {"runs with gaps and one apart",
       {0, 2, 3, 5, 6, 7},
       {stateWord("read", 0), run("read", 2, 2), run("read", 5, 3), stateWord("write", 0), run("read", 2, 2),
        run("write", 2, 2), run("read", 5, 3), run("write", 5, 3)}},
      {"neighbours given back in descending order",
       {3, 2},
       {stateWord("read", 3), stateWord("read", 2), stateWord("write", 3), stateWord("write", 2)}},
  };
  const auto giveBack = [&](const std::vector<int>& Indexes) {
    Restart();
    for (int index : Indexes) manager.RemovePage(0, pages[std::size_t(index)]);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    giveBack(std::vector<int>(c.Released.rbegin(), c.Released.rend()));
    manager.ApplyChanges(0);
    const std::string pageByPage = FileBytes(path);

    giveBack(c.Released);
    std::vector<std::string> pageTransfers;
    {
      CallLog log;
      manager.ApplyChanges(0);
      for (std::size_t i = 0; i < log.Log.size(); ++i) {
        const std::string& call = log.Log[i];
        if (call.rfind("read@", 0) != 0 && call.rfind("write@", 0) != 0) continue;
        if (std::stoll(call.substr(call.find('@') + 1)) >= PageOffset(kFirstPage))
          pageTransfers.push_back(call + "+" + std::to_string(log.Sizes[i]));
      }
    }
    EXPECT_EQ(pageTransfers, c.PageTransfers);
    EXPECT_TRUE(FileBytes(path) == pageByPage);

    TQDBRollbackJournal::TContent journal;
    ASSERT_EQ(TQDBRollbackJournal::Read(path, journal), TQDBRollbackJournal::TFound::Whole);
    for (int index : c.Released) {
      const std::int64_t pageAt = PageOffset(pages[std::size_t(index)]);
      std::vector<std::pair<std::int64_t, std::uint32_t>> images;
      for (const auto& image : journal.Images)
        if (image.Offset < pageAt + kPageSize && image.Offset + image.Length > pageAt)
          images.emplace_back(image.Offset, image.Length);
      ASSERT_EQ(images, (std::vector<std::pair<std::int64_t, std::uint32_t>>{{pageAt + kPageStateOffset, 4}}));
    }
    for (const auto& image : journal.Images)
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(journal.BytesOf(image)), image.Length),
                start.substr(std::size_t(image.Offset), image.Length));

    manager.CloseDatabase();
    TQDBDiskPageManager reopened;
    ASSERT_FALSE(OpenDisk(reopened, path));
    for (int index : c.Released)
      EXPECT_FALSE(reopened.FreeSpaceManager()->GetPageUsageFromPFS(pages[std::size_t(index)]));
    reopened.CloseDatabase();
    OpenDisk(manager, path);
  }
}

// Fails the reads at Offset from the Occurrence-th on (the retry of a failed read too).
class FailReadAt : public FileFaults {
public:
  FailReadAt(off_t Offset, int Occurrence) : FOffset(Offset), FLeft(Occurrence) {}
  ssize_t PRead(int Descriptor, void* Buffer, size_t Count, off_t Offset) override {
    if (Offset == FOffset && --FLeft <= 0) {
      errno = EIO;
      return -1;
    }
    return FileFaults::PRead(Descriptor, Buffer, Count, Offset);
  }

private:
  off_t FOffset;
  int FLeft;
};

// The read of a run of pages given back fails: for the journal's originals, before
// mark 1, or for their release, after the session's pages are written. The commit
// fails with the read's error and leaves the file as it was; made again, it commits.
TEST_F(DiskCommitTest, AFailedReadOfPagesGivenBackInARowFailsTheCommitAndLeavesTheFile) {
  const std::vector<std::int32_t> released{pages[2], pages[3], pages[4]};
  const auto change = [&] {
    ChangePages(manager, {pages[0]}, 'b');
    for (std::int32_t pageNo : released) manager.RemovePage(0, pageNo);
  };
  const struct {
    const char* Name;
    int Occurrence;
    std::int32_t Error;
  } cases[] = {{"for the journal", 1, 10468}, {"for the release", 2, 20198}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Restart();
    change();
    {
      FailReadAt faults(PageOffset(released.front()), c.Occurrence);
      EXPECT_EQ(Raised([&] { manager.ApplyChanges(0); }).NativeError, c.Error);
    }
    EXPECT_TRUE(FileBytes(path) == start);
    EXPECT_FALSE(ReopensNeedingRepair());
    manager.CancelChanges(0);
    change();
    ASSERT_NO_THROW(manager.ApplyChanges(0));
    EXPECT_EQ(StoredFills(), "baaaaaaaaa");  // a page given back keeps its bytes but for its state word
    manager.CloseDatabase();
    TQDBDiskPageManager reopened;
    ASSERT_FALSE(OpenDisk(reopened, path));
    for (std::int32_t pageNo : released) EXPECT_FALSE(reopened.FreeSpaceManager()->GetPageUsageFromPFS(pageNo));
    reopened.CloseDatabase();
    OpenDisk(manager, path);
  }
}

// In a file written whole beside its place (no journal, nothing played back), a commit
// that failed once the first page's number was free leaves that release unfinished;
// the next commit completes it without marking that page again, and gives back the
// pages after it still as one run.
TEST_F(DiskCommitTest, AReleaseLeftUnfinishedBreaksTheRunOfPagesGivenBack) {
  const TQDBUnplacedFile unplaced(path);
  Restart();
  const std::vector<std::int32_t> released{pages[2], pages[3], pages[4]};
  for (std::int32_t pageNo : released) manager.RemovePage(0, pageNo);
  {
    FailReadAt faults(PageOffset(1), 1);  // the extent map, read once the first page's number is free
    EXPECT_THROW(manager.ApplyChanges(0), EQDBException);
  }
  CallLog log;
  manager.ApplyChanges(0);
  std::vector<std::string> pageTransfers;
  for (std::size_t i = 0; i < log.Log.size(); ++i) {
    const std::string& call = log.Log[i];
    if ((call.rfind("read@", 0) == 0 || call.rfind("write@", 0) == 0) &&
        std::stoll(call.substr(call.find('@') + 1)) >= PageOffset(kFirstPage))
      pageTransfers.push_back(call + "+" + std::to_string(log.Sizes[i]));
  }
  const std::string run = std::to_string(PageOffset(pages[3])) + "+" + std::to_string(2 * kPageSize);
  EXPECT_EQ(pageTransfers, (std::vector<std::string>{"read@" + run, "write@" + run}));
  for (std::int32_t pageNo : released) EXPECT_FALSE(manager.FreeSpaceManager()->GetPageUsageFromPFS(pageNo));
}

// Changed pages that follow one another in the file reach it in one vectored write, a
// page apart from the others in a write of its own; every page holds its change after.
TEST_F(DiskCommitTest, ChangedPagesInARowAreWrittenInOneCall) {
  const auto writeAt = PageWrite;
  const struct {
    const char* Name;
    std::vector<int> Changed;  // indexes into the test's pages
    std::vector<std::string> PageWrites;
    const char* Fills;
  } cases[] = {
      {"ten in a row", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {writeAt(0, 10)}, "bbbbbbbbbb"},
      {"two runs and one apart", {0, 1, 2, 5, 6, 8}, {writeAt(0, 3), writeAt(5, 2), writeAt(8, 1)}, "bbbaabbaba"},
      {"each apart", {1, 3}, {writeAt(1, 1), writeAt(3, 1)}, "ababaaaaaa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Restart();
    std::vector<std::int32_t> changed;
    for (int index : c.Changed) changed.push_back(pages[std::size_t(index)]);
    ChangePages(manager, changed, 'b');
    EXPECT_EQ(CommitPageWrites(manager), c.PageWrites);
    EXPECT_EQ(StoredFills(), c.Fills);
    EXPECT_FALSE(ReopensNeedingRepair());
  }
}

// A page changed back to the bytes the file holds, its state word too (a value written
// again as it was), is neither kept in the journal nor written, and stays as stored;
// the changed pages around it keep one original and one write per run. A page whose
// state word alone differs is written, its state advanced.
TEST_F(DiskCommitTest, PagesThatHoldWhatTheFileHoldsAreNeitherJournaledNorWritten) {
  using TRun = std::pair<int, int>;  // index of the first of the test's pages, page count
  const struct {
    const char* Name;
    std::vector<int> AsStored, Changed, StateChanged;  // indexes into the test's pages
    std::vector<std::string> PageWrites;
    std::vector<TRun> Originals;
    const char* Fills;
  } cases[] = {
      {"all as stored", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}, {}, {}, {}, "aaaaaaaaaa"},
      {"one as stored amid changed ones",
       {2},
       {0, 1, 3, 4},
       {},
       {PageWrite(0, 2), PageWrite(3, 2)},
       {{0, 2}, {3, 2}},
       "bbabbaaaaa"},
      {"a state word alone changed", {4, 6}, {}, {5}, {PageWrite(5, 1)}, {{5, 1}}, "aaaaaaaaaa"},
  };
  const auto indexesToPages = [&](const std::vector<int>& Indexes) {
    std::vector<std::int32_t> numbers;
    for (int index : Indexes) numbers.push_back(pages[std::size_t(index)]);
    return numbers;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Restart();
    ChangePages(manager, indexesToPages(c.AsStored), 'a');
    ChangePages(manager, indexesToPages(c.Changed), 'b');
    {
      TQDBPageGuard guard(manager);
      for (std::int32_t pageNo : indexesToPages(c.StateChanged)) {
        TQDBPage* page = guard.GetPage(0, pageNo, AnyPageType, true);
        SetPageState(page->PageHeader(), GetPageState(page->PageHeader()) + 7);
        page->SetIsDirty(true);
      }
    }
    EXPECT_EQ(CommitPageWrites(manager), c.PageWrites);
    EXPECT_EQ(StoredFills(), c.Fills);

    TQDBRollbackJournal::TContent journal;
    ASSERT_EQ(TQDBRollbackJournal::Read(path, journal), TQDBRollbackJournal::TFound::Whole);
    std::vector<TRun> originals;
    for (const auto& image : journal.Images)
      if (image.Offset >= PageOffset(kFirstPage))
        originals.emplace_back(int((image.Offset - PageOffset(kFirstPage)) / kPageSize), int(image.Length / kPageSize));
    EXPECT_EQ(originals, c.Originals);

    for (std::int32_t pageNo : indexesToPages(c.AsStored)) {
      const std::size_t at = std::size_t(PageOffset(pageNo));
      EXPECT_TRUE(StoredPage(path, pageNo, kPageSize) == start.substr(at, kPageSize)) << pageNo;
      EXPECT_EQ(FirstDataByte(manager, pageNo), 'a') << pageNo;
    }
    for (std::int32_t pageNo : indexesToPages(c.StateChanged)) {
      const std::size_t at = std::size_t(PageOffset(pageNo));
      const auto state = [](const std::string& Page) {
        return GetPageState(reinterpret_cast<const std::uint8_t*>(Page.data()));
      };
      EXPECT_EQ(state(StoredPage(path, pageNo, kPageSize)), state(start.substr(at, kPageSize)) + 8) << pageNo;
    }
    EXPECT_FALSE(ReopensNeedingRepair());
  }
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
// answer success for it: the commit fails at once. Its originals go back and are
// synced; the file is as before, clean, and the session commits again once it has
// cancelled its changes. When the faults stay, the play-back fails too: the commit's
// outcome is unknown (30614), and the next opener plays the journal back.
TEST_F(DiskCommitTest, ACommitThatFailsAtASyncOrAWriteLeavesTheFileAsBefore) {
  struct TCase {
    Call Kind;
    int Passed;  // calls of the kind let through first
    int Error;
    bool Persistent;
  };
  std::vector<TCase> cases;
  for (int error : {EIO, ENOSPC})
    for (bool persistent : {false, true}) {
      for (int sync = 0; sync < 4; ++sync) cases.push_back({Call::FDataSync, sync, error, persistent});
      for (int write = 0; write < 5; ++write) cases.push_back({Call::PWrite, write, error, persistent});
    }
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Kind == Call::PWrite ? "write " : "sync ") + std::to_string(c.Passed + 1) + ", " +
                 std::strerror(c.Error) + (c.Persistent ? ", for good" : ", once"));
    Restart();
    ChangePages(manager, {pages[3], pages[4]}, 'b');
    std::int32_t code = 0;
    {
      FileFaults faults;
      PassCalls(faults, c.Kind, c.Passed);
      if (c.Persistent) {
        FailFromNowOn(faults, c.Kind, c.Error);
      } else {
        // The file layer tries a failed write once more.
        for (int i = 0; i < (c.Kind == Call::PWrite ? 2 : 1); ++i) faults.Fail(c.Kind, c.Error);
      }
      code = Raised([&] { manager.ApplyChanges(0); }).NativeError;
    }
    // The journal's own failures (its write, its sync) come before any change; a
    // failure that stays fails the play-back too.
    const bool undone = !c.Persistent || c.Passed == 0;
    if (undone) {
      EXPECT_NE(code, 30614);
      EXPECT_EQ(StoredFills(), "aaaaaaaaaa");
      EXPECT_EQ(StoredHeader(path).WriteChangesState, kWriteChangesDone);
      EXPECT_FALSE(ReopensNeedingRepair());
    } else {
      EXPECT_EQ(code, 30614);
    }
    // A failure of the journal itself keeps the session's changes for another try;
    // any later one leaves the session to cancel them.
    if (c.Passed > 0) {
      EXPECT_QDB_ERROR(manager.ApplyChanges(0), 30616,
                       "Cannot commit changes: the last commit of this session failed. Cancel the changes and make "
                       "them again - Native error: 30616");
    }
    manager.CancelChanges(0);
    if (!undone) {
      // Only the next opener can undo it: this process may have written part of it.
      manager.CloseDatabase();
      ASSERT_FALSE(OpenDisk(manager, path));
      EXPECT_EQ(StoredFills(), "aaaaaaaaaa");
      EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    }
    ChangePages(manager, {pages[5]}, 'c');
    manager.ApplyChanges(0);
    EXPECT_EQ(StoredFills(), "aaaaacaaaa");
    EXPECT_FALSE(ReopensNeedingRepair());
    manager.CloseDatabase();
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    OpenDisk(manager, path);
  }
}

// A commit that fails for good at any of its syncs or writes, and cannot be undone
// then (30614), is undone by the same process once the disk recovers, before it reads
// a page again: its next commit leaves the file clean, and the file opens without a
// repair.
TEST_F(DiskCommitTest, AfterAnUnknownOutcomeAndARecoveredDiskTheNextCommitLeavesTheFileClean) {
  struct TCase {
    Call Kind;
    int Passed;
    int Error;
  };
  std::vector<TCase> cases;
  for (int error : {EIO, ENOSPC}) {
    for (int sync = 1; sync < 4; ++sync) cases.push_back({Call::FDataSync, sync, error});
    for (int write = 1; write < 5; ++write) cases.push_back({Call::PWrite, write, error});
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Kind == Call::PWrite ? "write " : "sync ") + std::to_string(c.Passed + 1) + ", " +
                 std::strerror(c.Error));
    Restart();
    ChangePages(manager, {pages[3], pages[4]}, 'b');
    {
      FileFaults faults;
      PassCalls(faults, c.Kind, c.Passed);
      FailFromNowOn(faults, c.Kind, c.Error);
      EXPECT_EQ(Raised([&] { manager.ApplyChanges(0); }).NativeError, 30614);
    }
    manager.CancelChanges(0);
    ChangePages(manager, {pages[5]}, 'c');
    ASSERT_NO_THROW(manager.ApplyChanges(0));
    EXPECT_EQ(StoredHeader(path).WriteChangesState, kWriteChangesDone);
    EXPECT_EQ(StoredHeader(path).State, startState + 1);
    manager.CloseDatabase();
    EXPECT_EQ(StoredFills(), "aaaaacaaaa");
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    EXPECT_FALSE(ReopensNeedingRepair());
    OpenDisk(manager, path);
  }
}

// Every write of a commit that changes two pages and releases six, the last release
// cutting a step off the file's end, fails in turn, once. The commit is played back:
// the released pages are in use again and the file has its old size; once the session
// has made its changes again, they commit and the file reopens clean with the released
// pages free.
TEST_F(DiskCommitTest, ACommitThatFailedAtAnyWriteIsUndoneAndMadeAgain) {
  const std::vector<std::int32_t> released(pages.begin() + 4, pages.end());
  const auto change = [&] {
    ChangePages(manager, {pages[0], pages[1]}, 'b');
    for (std::int32_t pageNo : released) manager.RemovePage(0, pageNo);
  };
  int failedCommits = 0;
  for (int writes = 0;; ++writes) {
    SCOPED_TRACE("writes let through: " + std::to_string(writes));
    Restart();
    change();
    bool failed = false;
    {
      FileFaults faults;
      PassCalls(faults, Call::PWrite, writes);
      faults.Fail(Call::PWrite, writes % 2 == 0 ? EIO : ENOSPC);
      faults.Fail(Call::PWrite, writes % 2 == 0 ? EIO : ENOSPC);
      try {
        manager.ApplyChanges(0);
      } catch (const EQDBException& Failure) {
        EXPECT_NE(Failure.NativeError, 30614) << Failure.what();
        failed = true;
      }
    }
    if (!failed) break;
    ++failedCommits;
    EXPECT_EQ(FileBytes(path), start);
    manager.CancelChanges(0);
    change();
    ASSERT_NO_THROW(manager.ApplyChanges(0));
    manager.CloseDatabase();

    TQDBDiskPageManager reopened;
    EXPECT_FALSE(OpenDisk(reopened, path));
    EXPECT_EQ(reopened.DBHeader().TotalPageCount, 6);
    EXPECT_EQ(reopened.DBHeader().LastUsedPageNo, pages[3]);
    EXPECT_EQ(reopened.DBHeader().State, startState + 1);
    EXPECT_EQ(FileBytes(path).size(), std::size_t(kDefaultOffsetToFirstPage + 6 * kPageSize));
    std::string fills;
    for (int i = 0; i < 4; ++i) fills += FirstDataByte(reopened, pages[i]);
    EXPECT_EQ(fills, "bbaa");
    for (int i = 0; i < kPageCount; ++i)
      EXPECT_EQ(reopened.FreeSpaceManager()->GetPageUsageFromPFS(pages[i]), i < 4) << pages[i];
  }
  // the journal, mark 1, the six releases in one write, the cut's header, two pages, two maps, mark 2
  EXPECT_GE(failedCommits, 9);
}

// A failed commit of one session in a file shared between processes is undone under
// the header lock it holds: the other process's commits find the file clean.
TEST_F(DiskCommitTest, AFailedCommitInASharedFileLeavesItCleanForTheOthers) {
  manager.CloseDatabase();
  OpenDisk(manager, path, "", true);
  TQDBDiskPageManager other;
  OpenDisk(other, path, "", true);

  ChangePages(manager, {pages[0], pages[1]}, 'b');
  {
    FileFaults faults;
    PassCalls(faults, Call::PWrite, 2);  // the journal and mark 1 go through
    faults.Fail(Call::PWrite, EIO);      // the first page fails, and its retry
    faults.Fail(Call::PWrite, EIO);
    EXPECT_EQ(Raised([&] { manager.ApplyChanges(0); }).NativeError, 10469);
  }
  EXPECT_EQ(StoredHeader(path).WriteChangesState, kWriteChangesDone);

  ChangePages(other, {pages[5]}, 'c');
  other.ApplyChanges(0);
  EXPECT_EQ(StoredHeader(path).WriteChangesState, kWriteChangesDone);
  manager.CancelChanges(0);
  ChangePages(manager, {pages[0]}, 'd');
  manager.ApplyChanges(0);
  EXPECT_EQ(StoredFills(), "daaaacaaaa");
  EXPECT_FALSE(ReopensNeedingRepair());
}

// The commit of a process killed part way is undone by whoever meets it first: a
// process that keeps running on the file, at its next look at the header, or the next
// opener.
TEST_F(DiskCommitTest, AProcessKilledInTheMiddleOfItsCommitIsUndoneByTheNextToMeetIt) {
  for (bool runningFirst : {true, false}) {
    SCOPED_TRACE(runningFirst ? "the running process meets it" : "an opener meets it");
    Restart();
    manager.CloseDatabase();
    OpenDisk(manager, path, "", true);  // keeps running while the other process dies

    ChildProcess dying = ChildProcess::Start("CommitPages", {path, "b", "3"});
    ASSERT_EQ(dying.ReadLine(), "paused");
    dying.Kill(SIGKILL);
    EXPECT_EQ(dying.Wait(), 128 + SIGKILL);
    EXPECT_EQ(StoredFills(), "bbbaaaaaaa");  // 3 of its 10 pages reached the file
    EXPECT_EQ(StoredHeader(path).WriteChangesState, kWriteChangesInProgress);

    if (runningFirst) {
      EXPECT_EQ(manager.GetPageCount(), 14);  // reads the header under its lock
      EXPECT_EQ(StoredFills(), "aaaaaaaaaa");
    }
    EXPECT_FALSE(ReopensNeedingRepair());
    EXPECT_EQ(StoredFills(), "aaaaaaaaaa");
    ChangePages(manager, {pages[9]}, 'c');
    manager.ApplyChanges(0);
    ChildProcess later = ChildProcess::Start("CommitPages", {path, "d"});
    ASSERT_EQ(later.ReadLine(), "committed");
    later.WriteLine("end");
    EXPECT_EQ(later.Wait(), 0);
    EXPECT_EQ(StoredFills(), "dddddddddd");
    EXPECT_FALSE(ReopensNeedingRepair());
  }
}

// The running process meets the dead commit when it next takes a page: the free-space
// manager that reads the header plays the journal back and goes on from the file as
// the play-back left it.
TEST_F(DiskCommitTest, AProcessKilledInTheMiddleOfItsCommitIsUndoneByTheNextPageTaken) {
  manager.CloseDatabase();
  OpenDisk(manager, path, "", true);
  ChildProcess dying = ChildProcess::Start("CommitPages", {path, "b", "3"});
  ASSERT_EQ(dying.ReadLine(), "paused");
  dying.Kill(SIGKILL);
  EXPECT_EQ(dying.Wait(), 128 + SIGKILL);
  ASSERT_EQ(StoredHeader(path).WriteChangesState, kWriteChangesInProgress);

  const std::vector<std::int32_t> added = CommitNewPages(manager, 2, 'n');
  EXPECT_EQ(StoredFills(), "aaaaaaaaaa");
  EXPECT_EQ(added, (std::vector<std::int32_t>{12, 13}));
  EXPECT_FALSE(ReopensNeedingRepair());
}

// A commit killed after it gave pages back in the free-space maps, before its mark 2:
// the running process reads the maps with the header that calls for the play-back, and
// takes its next page from the maps as the play-back left them, not from those it read.
TEST_F(DiskCommitTest, PagesGivenBackByAKilledCommitAreNotTakenByTheNextPageTaken) {
  manager.CloseDatabase();
  const std::string bytesBefore = FileBytes(path);
  int commitWrites = 0;
  {
    TQDBDiskPageManager counting;
    OpenDisk(counting, path, "", true);
    for (std::int32_t pageNo = 3; pageNo <= 5; ++pageNo) counting.RemovePage(0, pageNo);
    FileFaults calls;
    counting.ApplyChanges(0);
    commitWrites = calls.Calls(Call::PWrite);
  }
  WriteFileBytes(path, bytesBefore);
  OpenDisk(manager, path, "", true);
  EXPECT_EQ(CommitNewPages(manager, 1, 'n'), std::vector<std::int32_t>{12});

  ChildProcess dying = ChildProcess::Start("GiveBackPages", {path, std::to_string(commitWrites - 1)});
  ASSERT_EQ(dying.ReadLine(), "paused");
  dying.Kill(SIGKILL);
  EXPECT_EQ(dying.Wait(), 128 + SIGKILL);
  ASSERT_EQ(StoredHeader(path).WriteChangesState, kWriteChangesInProgress);
  ASSERT_EQ(StoredPage(path, 0, kPageSize)[kDiskPageHeaderSize] & 0x38, 0) << "pages 3 to 5 free in the map";

  EXPECT_EQ(CommitNewPages(manager, 2, 'm'), (std::vector<std::int32_t>{13, 14}));
  EXPECT_EQ(StoredFills(), "aaaaaaaaaa");
  EXPECT_FALSE(ReopensNeedingRepair());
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
