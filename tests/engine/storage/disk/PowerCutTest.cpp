// Power cuts in the middle of commits. The file calls of a few commits are recorded,
// those on the rollback journal and the folder included; after every call, the folder
// is rebuilt as a power cut can leave it: what was not synced lost, or the last write
// torn at a 512-byte boundary, or some unsynced writes on the disk and the last torn.
// Whatever the cut, the file opens clean, its journal played back, with the pages of
// the last commit that returned or of the one in flight, whole, never two mixed; and a
// play-back cut off in turn is played again to the same commit.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/storage/disk/QDBDatabaseFreeSpaceManager.h"
#include "engine/storage/disk/QDBDiskPageManager.h"
#include "tests/engine/storage/disk/DiskFileHelpers.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PowerCutRecorder.h"
#include "tests/support/SeededSample.h"
#include "tests/support/TempDir.h"

namespace qdb::test {
namespace {


// The pages of the file after a commit: the data pages with their fill, and the pages
// released so far, which must be free.
struct TCommitPages {
  std::map<std::int32_t, char> Fills;
  std::set<std::int32_t> Released;
};

// Where a commit's changes lie among the recorded ones: from its mark 1 up to its
// return.
struct TCommitSpan {
  std::size_t Begin;
  std::size_t Returned;
};

class PowerCutTest : public ::testing::Test {
protected:
  void SetUp() override {
    manager.CreateAndOpenDatabase(path, {}, kPageSize, 8);
    for (std::int32_t pageNo : CommitNewPages(manager, 10, 'a')) expected[0].Fills[pageNo] = 'a';  // pages 2 to 11
    manager.CloseDatabase();
    OpenDisk(manager, path);
  }

  // Runs Work and applies session 0's changes; the calls in between form a commit.
  template <class Work>
  void Commit(PowerCutRecorder& Recorder, Work work, TCommitPages Pages) {
    work();
    const std::size_t begin = Recorder.Calls();
    manager.ApplyChanges(0);
    spans.push_back({begin, Recorder.Calls()});
    expected.push_back(std::move(Pages));
  }

  // The commits that returned before a cut after Calls calls, and those begun.
  std::size_t CommitsReturned(std::size_t Calls) const {
    return std::size_t(std::count_if(spans.begin(), spans.end(), [&](const TCommitSpan& Span) { return Span.Returned <= Calls; }));
  }
  std::size_t CommitsBegun(std::size_t Calls) const {
    return std::size_t(std::count_if(spans.begin(), spans.end(), [&](const TCommitSpan& Span) { return Span.Begin < Calls; }));
  }

  // Each image of the folder after a cut reopens (shared or alone) without repair, at a
  // commit no older than the last one returned before the cut and no newer than the last
  // one begun, with exactly that commit's pages.
  // Then, when given, goes on with each file so opened and the pages of its commit.
  void ExpectEachCutReopensAtAWholeCommit(
      const std::vector<std::map<std::string, std::string>>& Images, const std::vector<std::size_t>& ImageCalls,
      std::int32_t StateBefore, bool Shared,
      const std::function<void(TQDBDiskPageManager&, const TCommitPages&)>& Then = {}) {
    for (std::size_t i = 0; i < Images.size(); ++i) {
      const std::size_t calls = ImageCalls[i];
      SCOPED_TRACE("calls kept: " + std::to_string(calls) + ", cut kind " + std::to_string(i % 3));
      for (const std::string& name : cutDir.Entries()) std::filesystem::remove(cutDir.File(name));
      for (const auto& [name, bytes] : Images[i]) WriteFileBytes(cutDir.File(name), bytes);
      TQDBDiskPageManager opened;
      bool needsRepair = true;
      ASSERT_NO_THROW(needsRepair = OpenDisk(opened, cutDir.File("book.qdb"), "", Shared));
      EXPECT_FALSE(needsRepair);
      const std::size_t commit = std::size_t(opened.DBHeader().State - StateBefore);
      ASSERT_GE(commit, CommitsReturned(calls));
      ASSERT_LE(commit, CommitsBegun(calls));
      ExpectPagesOf(opened, expected[commit]);
      if (Then) Then(opened, expected[commit]);
    }
  }

  // Records three commits (five pages changed; three added, growing the file, and one
  // released; two changed and seven released, cutting the file) and keeps the folder
  // as a cut after each of their calls leaves it, in the three kinds of cut.
  void RecordThreeCommits(std::vector<std::map<std::string, std::string>>& Images,
                          std::vector<std::size_t>& ImageCalls) {
    PowerCutRecorder recorder(dir.Path());
    TCommitPages pages = expected.back();
    for (std::int32_t pageNo = 2; pageNo <= 6; ++pageNo) pages.Fills[pageNo] = 'b';
    Commit(recorder, [&] { ChangePages(manager, {2, 3, 4, 5, 6}, 'b'); }, pages);

    pages.Fills.erase(7);
    pages.Released.insert(7);
    for (std::int32_t pageNo : {12, 13, 14}) pages.Fills[pageNo] = 'c';
    std::vector<std::int32_t> added;
    Commit(
        recorder,
        [&] {
          TQDBPageGuard guard(manager);
          for (int i = 0; i < 3; ++i) {
            TQDBPage* page = guard.AddPage(0, ptTableRecord);
            FillPage(*page, 'c');
            added.push_back(page->PageNo());
          }
          manager.RemovePage(0, 7);
        },
        pages);
    ASSERT_EQ(added, (std::vector<std::int32_t>{12, 13, 14}));

    pages.Fills[2] = pages.Fills[3] = 'd';
    for (std::int32_t pageNo = 8; pageNo <= 14; ++pageNo) {
      pages.Fills.erase(pageNo);
      pages.Released.insert(pageNo);
    }
    Commit(
        recorder,
        [&] {
          ChangePages(manager, {2, 3}, 'd');
          for (std::int32_t pageNo = 8; pageNo <= 14; ++pageNo) manager.RemovePage(0, pageNo);
        },
        pages);
    using Cut = PowerCutRecorder::Cut;
    for (std::size_t calls = 0; calls <= recorder.Calls(); ++calls)
      for (Cut cut : {Cut::Dropped, Cut::Torn, Cut::Subset}) {
        Images.push_back(recorder.FilesAfterCut(calls, cut, unsigned(calls)));
        ImageCalls.push_back(calls);
      }
  }

  void ExpectPagesOf(TQDBDiskPageManager& Opened, const TCommitPages& Pages) {
    for (const auto& [pageNo, fill] : Pages.Fills) {
      EXPECT_EQ(FirstDataByte(Opened, pageNo), fill) << "page " << pageNo;
      EXPECT_TRUE(Opened.FreeSpaceManager()->GetPageUsageFromPFS(pageNo)) << "page " << pageNo;
    }
    for (std::int32_t pageNo : Pages.Released)
      EXPECT_FALSE(Opened.FreeSpaceManager()->GetPageUsageFromPFS(pageNo)) << "page " << pageNo;
  }

  TempDir dir;
  TempDir cutDir;
  std::string path = dir.File("book.qdb");
  TQDBDiskPageManager manager;
  std::vector<TCommitPages> expected = {{}};
  std::vector<TCommitSpan> spans;
};

TEST_F(PowerCutTest, ACutFileReopensCleanWithTheLastReturnedCommitOrTheOneInFlightWhole) {
  std::vector<std::map<std::string, std::string>> images;
  std::vector<std::size_t> imageCalls;
  RecordThreeCommits(images, imageCalls);
  ASSERT_EQ(StoredHeader(path).TotalPageCount, 14);  // the cut took 8 of 22 pages

  const std::int32_t stateBefore = StoredHeader(path).State - 3;
  ExpectEachCutReopensAtAWholeCommit(images, imageCalls, stateBefore, false);
}

// The files a power cut leaves marked inside a commit, with its journal: the opener's
// play-back is itself cut after each of its calls, and the next opener plays it again
// to the same commit. QDB_PLAYBACK_CUTS asks for more of the marked files (0: all).
TEST_F(PowerCutTest, APlayBackCutAfterAnyCallIsPlayedAgainToTheSameCommit) {
  std::vector<std::map<std::string, std::string>> images;
  std::vector<std::size_t> imageCalls;
  RecordThreeCommits(images, imageCalls);
  const std::int32_t stateBefore = StoredHeader(path).State - 3;
  std::vector<std::size_t> marked;
  for (std::size_t i = 0; i < images.size(); ++i) {
    const std::string& file = images[i]["book.qdb"];
    if (images[i].count("book.qdb-journal") != 0 && file.size() > kWriteChangesStateOffset &&
        std::uint8_t(file[kWriteChangesStateOffset]) == kWriteChangesInProgress)
      marked.push_back(i);
  }
  ASSERT_GT(marked.size(), 10u);
  TempDir replayDir;
  std::size_t replays = 0;
  for (const std::size_t i : SeededSample(marked, "QDB_PLAYBACK_CUTS", 12, 17)) {
    SCOPED_TRACE("marked file " + std::to_string(i));
    for (const std::string& name : cutDir.Entries()) std::filesystem::remove(cutDir.File(name));
    for (const auto& [name, bytes] : images[i]) WriteFileBytes(cutDir.File(name), bytes);
    std::vector<std::map<std::string, std::string>> playBackCuts;
    std::int32_t state = 0;
    {
      PowerCutRecorder recorder(cutDir.Path());
      TQDBDiskPageManager opened;
      ASSERT_FALSE(OpenDisk(opened, cutDir.File("book.qdb")));
      state = opened.DBHeader().State;
      using Cut = PowerCutRecorder::Cut;
      for (std::size_t calls = 0; calls <= recorder.Calls(); ++calls)
        for (Cut cut : {Cut::Dropped, Cut::Torn, Cut::Subset})
          playBackCuts.push_back(recorder.FilesAfterCut(calls, cut, unsigned(calls)));
    }
    for (std::size_t j = 0; j < playBackCuts.size(); ++j) {
      SCOPED_TRACE("play-back cut " + std::to_string(j));
      for (const std::string& name : replayDir.Entries()) std::filesystem::remove(replayDir.File(name));
      for (const auto& [name, bytes] : playBackCuts[j]) WriteFileBytes(replayDir.File(name), bytes);
      TQDBDiskPageManager reopened;
      bool needsRepair = true;
      ASSERT_NO_THROW(needsRepair = OpenDisk(reopened, replayDir.File("book.qdb")));
      EXPECT_FALSE(needsRepair);
      ASSERT_EQ(reopened.DBHeader().State, state);
      ExpectPagesOf(reopened, expected[std::size_t(state - stateBefore)]);
      ++replays;
    }
  }
  EXPECT_GT(replays, 100u);
}

// args: path. Opens the file shared; for each line of page numbers, answers the page
// count its header gives and the first data byte of each page, as a reader beside the
// writer sees them.
QDB_CHILD_SCENARIO(ReadSharedPages) {
  TQDBDiskPageManager reader;
  OpenDisk(reader, args.at(0), "", true);
  std::cout << "ready" << std::endl;
  for (std::string line; std::getline(std::cin, line) && !line.empty();) {
    std::istringstream pages(line);
    std::string answer = std::to_string(reader.GetPageCount()) + " ";
    for (std::int32_t pageNo; pages >> pageNo;) answer += FirstDataByte(reader, pageNo);
    std::cout << answer << std::endl;
  }
  return 0;
}

// The same cuts in a shared file, which grows ahead of its pages: commits of new pages
// whose growths lengthen the file, and others whose growths fall inside the tail synced
// before, while another process reads each commit's pages as it returns.
TEST_F(PowerCutTest, ASharedFileCutInsideOrAfterAGrowthAheadReopensClean) {
  manager.CloseDatabase();
  OpenDisk(manager, path, "", true);
  ChildProcess reader = ChildProcess::Start("ReadSharedPages", {path});
  ASSERT_EQ(reader.ReadLine(), "ready");
  std::vector<std::map<std::string, std::string>> images;
  std::vector<std::size_t> imageCalls;
  int sizeChanges = 0;
  {
    PowerCutRecorder recorder(dir.Path());
    FileFaults calls;
    for (const char fill : std::string("bcdefgh")) {
      TCommitPages pages = expected.back();
      std::string added;
      {
        TQDBPageGuard guard(manager);
        for (int i = 0; i < 9; ++i) {
          TQDBPage* page = guard.AddPage(0, ptTableRecord);
          FillPage(*page, fill);
          pages.Fills[page->PageNo()] = fill;
          added += std::to_string(page->PageNo()) + " ";
        }
      }
      Commit(recorder, [] {}, pages);
      reader.WriteLine(added);
      EXPECT_EQ(reader.ReadLine(), std::to_string(manager.DBHeader().TotalPageCount) + " " + std::string(9, fill));
    }
    sizeChanges = calls.Calls(FileFaults::Call::FTruncate);
    using Cut = PowerCutRecorder::Cut;
    for (std::size_t calls = 0; calls <= recorder.Calls(); ++calls)
      for (Cut cut : {Cut::Dropped, Cut::Torn, Cut::Subset}) {
        images.push_back(recorder.FilesAfterCut(calls, cut, unsigned(calls)));
        imageCalls.push_back(calls);
      }
  }
  reader.WriteLine("");
  EXPECT_EQ(reader.Wait(), 0);
  const std::int32_t growths = (StoredHeader(path).TotalPageCount - 14) / 8;  // a step of one extent
  ASSERT_GT(growths, sizeChanges) << "no growth fell inside the tail";
  ASSERT_GT(sizeChanges, 1);

  const std::int32_t stateBefore = StoredHeader(path).State - std::int32_t(spans.size());
  ExpectEachCutReopensAtAWholeCommit(images, imageCalls, stateBefore, true);
}

// Commits whose session took pages ahead give back the ones left over inside the
// commit: whatever the cut, the file reopened hands out pages as a sound one does, none
// of the commit's own and none twice, its header naming no used page past its last.
TEST_F(PowerCutTest, ACutCommitThatGivesBackPagesTakenAheadLeavesMapsAndHeaderAgreeing) {
  manager.CloseDatabase();
  OpenDisk(manager, path, "", true);
  std::vector<std::map<std::string, std::string>> images;
  std::vector<std::size_t> imageCalls;
  {
    PowerCutRecorder recorder(dir.Path());
    for (const char fill : std::string("bc")) {
      TCommitPages pages = expected.back();
      {
        TQDBPageGuard guard(manager);
        for (int i = 0; i < 20; ++i) {  // turns of 1, 2, 4, 8 and 16 pages: 11 left over
          TQDBPage* page = guard.AddPage(0, ptTableRecord);
          FillPage(*page, fill);
          pages.Fills[page->PageNo()] = fill;
        }
      }
      Commit(recorder, [] {}, pages);
    }
    using Cut = PowerCutRecorder::Cut;
    for (std::size_t calls = 0; calls <= recorder.Calls(); ++calls)
      for (Cut cut : {Cut::Dropped, Cut::Torn, Cut::Subset}) {
        images.push_back(recorder.FilesAfterCut(calls, cut, unsigned(calls)));
        imageCalls.push_back(calls);
      }
  }
  const std::int32_t stateBefore = StoredHeader(path).State - std::int32_t(spans.size());
  ExpectEachCutReopensAtAWholeCommit(images, imageCalls, stateBefore, true,
                                     [](TQDBDiskPageManager& Opened, const TCommitPages& Pages) {
                                       std::set<std::int32_t> handedOut;
                                       for (int i = 0; i < 40; ++i) {
                                         std::int32_t pageNo = -1;
                                         ASSERT_NO_THROW(pageNo = Opened.FreeSpaceManager()->GetPage());
                                         EXPECT_EQ(Pages.Fills.count(pageNo), 0u) << "page " << pageNo;
                                         EXPECT_TRUE(handedOut.insert(pageNo).second) << "page " << pageNo;
                                       }
                                     });
}

}  // namespace
}  // namespace qdb::test
