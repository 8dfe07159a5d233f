// Power cuts in the middle of commits. The writes, size changes and syncs of a few
// commits are recorded; every prefix of them, and every prefix whose last write is torn
// in half, is laid onto a copy of the file as it was before them, as a power cut can
// leave the file. Whatever the cut, the file opens; a file whose last commit returned
// reopens clean with that commit's pages; any other reopens needing repair or clean
// with the pages of one whole commit, never with the pages of two mixed.
//
// A write is on the disk at the latest when the next sync returns, so a prefix can be
// what a cut anywhere before that sync leaves: the commits that returned by then count
// as returned.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/storage/disk/QDBDatabaseFreeSpaceManager.h"
#include "engine/storage/disk/QDBDiskPageManager.h"
#include "tests/engine/storage/disk/DiskFileHelpers.h"
#include "tests/support/TempDir.h"

namespace qdb::test {
namespace {

constexpr std::int32_t kPageSize = 512;

// One change of the file as the system received it.
struct TFileChange {
  enum TKind { Write, Size, Sync } Kind;
  std::int64_t Offset;  // of a write; the new size of a size change
  std::string Bytes;    // of a write
};

class RecordFileChanges : public FileFaults {
public:
  ssize_t PWrite(int Descriptor, const void* Buffer, size_t Count, off_t Offset) override {
    Changes.push_back({TFileChange::Write, Offset, std::string(static_cast<const char*>(Buffer), Count)});
    return FileFaults::PWrite(Descriptor, Buffer, Count, Offset);
  }
  int FTruncate(int Descriptor, off_t Length) override {
    Changes.push_back({TFileChange::Size, Length, {}});
    return FileFaults::FTruncate(Descriptor, Length);
  }
  int FDataSync(int Descriptor) override {
    Changes.push_back({TFileChange::Sync, 0, {}});
    return FileFaults::FDataSync(Descriptor);
  }

  std::vector<TFileChange> Changes;
};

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
    before = FileBytes(path);
    OpenDisk(manager, path);
  }

  // Runs Work and applies session 0's changes; the changes in between form a commit.
  template <class Work>
  void Commit(RecordFileChanges& Recorder, Work work, TCommitPages Pages) {
    work();
    const std::size_t begin = Recorder.Changes.size();
    manager.ApplyChanges(0);
    spans.push_back({begin, Recorder.Changes.size()});
    expected.push_back(std::move(Pages));
  }

  // The file as a cut after the first Count changes leaves it, the last write torn in
  // half when Torn.
  std::string FileAfter(const std::vector<TFileChange>& Changes, std::size_t Count, bool Torn) const {
    std::string bytes = before;
    for (std::size_t i = 0; i < Count; ++i) {
      const TFileChange& change = Changes[i];
      if (change.Kind == TFileChange::Size) bytes.resize(std::size_t(change.Offset), '\0');
      if (change.Kind != TFileChange::Write) continue;
      const std::size_t size = Torn && i + 1 == Count ? change.Bytes.size() / 2 : change.Bytes.size();
      if (bytes.size() < std::size_t(change.Offset) + size) bytes.resize(std::size_t(change.Offset) + size, '\0');
      bytes.replace(std::size_t(change.Offset), size, change.Bytes, 0, size);
    }
    return bytes;
  }

  // The commits that may have returned before a cut that kept the first Count changes:
  // the cut can lie anywhere before the next sync.
  std::size_t CommitsReturned(const std::vector<TFileChange>& Changes, std::size_t Count) const {
    std::size_t nextSync = Count;
    while (nextSync < Changes.size() && Changes[nextSync].Kind != TFileChange::Sync) ++nextSync;
    return std::size_t(std::count_if(spans.begin(), spans.end(),
                                     [&](const TCommitSpan& Span) { return Span.Returned <= nextSync; }));
  }

  // Whether the last change kept lies between the mark 1 and the return of a commit
  // that cannot have returned before the cut: only then may the file need repair.
  bool WithinAnUnreturnedCommit(const std::vector<TFileChange>& Changes, std::size_t Count) const {
    const std::size_t returned = CommitsReturned(Changes, Count);
    for (std::size_t k = 0; k < spans.size(); ++k)
      if (spans[k].Begin < Count && Count <= spans[k].Returned) return k >= returned;
    return false;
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
  std::string path = dir.File("book.qdb");
  TQDBDiskPageManager manager;
  std::string before;
  std::vector<TCommitPages> expected = {{}};
  std::vector<TCommitSpan> spans;
};

TEST_F(PowerCutTest, ACutFileReopensCleanOnlyWithTheWholeCommitThatReturnedLast) {
  std::vector<TFileChange> changes;
  {
    RecordFileChanges recorder;
    // Five pages change.
    TCommitPages pages = expected.back();
    for (std::int32_t pageNo = 2; pageNo <= 6; ++pageNo) pages.Fills[pageNo] = 'b';
    Commit(recorder, [&] { ChangePages(manager, {2, 3, 4, 5, 6}, 'b'); }, pages);

    // Three pages are added, the last of them growing the file, and one is released.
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

    // Two pages change and seven are released, cutting a step off the file's end.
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
    changes = recorder.Changes;
  }
  ASSERT_EQ(StoredHeader(path).TotalPageCount, 14);  // the cut took 8 of 22 pages

  const std::int32_t stateBefore = StoredHeader(path).State - 3;
  const std::string cutPath = dir.File("cut.qdb");
  int clean = 0, repairNeeded = 0;
  for (std::size_t count = 0; count <= changes.size(); ++count)
    for (bool torn : {false, true}) {
      if (torn && (count == 0 || changes[count - 1].Kind != TFileChange::Write)) continue;
      SCOPED_TRACE("changes kept: " + std::to_string(count) + (torn ? ", the last torn" : ""));
      WriteFileBytes(cutPath, FileAfter(changes, count, torn));
      TQDBDiskPageManager opened;
      bool needsRepair = false;
      ASSERT_NO_THROW(needsRepair = OpenDisk(opened, cutPath));
      if (needsRepair) {
        ++repairNeeded;
        EXPECT_TRUE(WithinAnUnreturnedCommit(changes, count));
        continue;
      }
      ++clean;
      const std::size_t commit = std::size_t(opened.DBHeader().State - stateBefore);
      ASSERT_LE(commit, 3u);
      EXPECT_GE(commit, CommitsReturned(changes, count));
      ExpectPagesOf(opened, expected[commit]);
    }
  EXPECT_GT(clean, 0);
  EXPECT_GT(repairNeeded, 0);
}

}  // namespace
}  // namespace qdb::test
