// Free space of a database file: which pages are map pages, allocation checked against
// a model of its own in a shared file and in one held alone, the byte locks and syncs
// it costs, the growth and shrinking steps, errors on bad releases, and two processes
// allocating at once.

#include "engine/storage/disk/QDBDatabaseFreeSpaceManager.h"
#include "engine/storage/disk/QDBFreeSpaceLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/storage/cache/QDBPageBatch.h"
#include "engine/storage/disk/QDBDiskPageManager.h"
#include "engine/storage/diskrecords/QDBDiskBLOBCache.h"
#include "engine/storage/diskrecords/QDBLargeBlob.h"
#include "tests/engine/storage/disk/DiskFileHelpers.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/TempDir.h"

namespace qdb::test {
namespace {

constexpr std::int64_t kDataSize = kPageSize - 40;
constexpr std::int32_t kExtent = 8;
constexpr std::int64_t kPFSPages = kDataSize * 8;            // 3776
constexpr std::int64_t kEAMPages = kDataSize * 4 * kExtent;  // 15104

// Which pages of the file are used, kept by the rules of allocation from the pages
// alone: a new page is the lowest free page of the group of the file's last page,
// else of the earlier groups from the first; without one the file grows by a tenth (at
// least an extent, 6 pages when empty) past the page after the last used one, never
// ending on a map page; a release cuts whole steps of free pages off the end.
class AllocationModel {
public:
  static bool IsMapPage(std::int64_t n) {
    return n % kPFSPages == 0 || n % kEAMPages == 0 || (n >= 1 && (n - 1) % kPFSPages == 0 && (n - 1) % kEAMPages == 0);
  }

  std::int32_t Allocate() {
    const std::int32_t lastUsed = LastUsed();
    if (lastUsed != -1) {
      const std::int64_t lastGroup = std::max(FTotal - 1, 0) / kEAMPages;
      for (std::int64_t group : GroupsToSearch(lastGroup)) {
        const auto it = FFree.lower_bound(std::int32_t(group * kEAMPages));
        if (it != FFree.end() && *it < (group + 1) * kEAMPages) return Use(*it);
      }
    }
    std::int32_t candidate = lastUsed + 1;
    while (IsMapPage(candidate)) ++candidate;
    std::int32_t step = Step();
    if (FTotal + step <= candidate) step = candidate - FTotal + 1;
    while (IsMapPage(FTotal + step - 1)) ++step;
    Resize(FTotal + step);
    return Use(candidate);
  }

  void Free(std::int32_t PageNo) {
    FUsed[PageNo] = false;
    FFree.insert(PageNo);
    const std::int32_t freeTail = FTotal - LastUsed() - 1;
    const std::int32_t step = Step();
    if (freeTail < step) return;
    std::int32_t cut = freeTail / step * step;
    while (cut > 0 && FTotal - cut > 0 && IsMapPage(FTotal - cut - 1)) --cut;
    Resize(FTotal - cut);
  }

  std::int32_t LastUsed() const {
    for (std::int32_t n = FTotal - 1; n >= 0; --n)
      if (FUsed[n] && !IsMapPage(n)) return n;
    return -1;
  }
  bool Used(std::int64_t PageNo) const { return PageNo < FTotal && FUsed[PageNo]; }
  std::int32_t Total() const { return FTotal; }

private:
  static std::vector<std::int64_t> GroupsToSearch(std::int64_t LastGroup) {
    std::vector<std::int64_t> groups{LastGroup};
    for (std::int64_t g = 0; g < LastGroup; ++g) groups.push_back(g);
    return groups;
  }
  std::int32_t Step() const { return FTotal == 0 ? 6 : std::max(FTotal / 10, kExtent); }
  std::int32_t Use(std::int32_t PageNo) {
    FUsed[PageNo] = true;
    FFree.erase(PageNo);
    return PageNo;
  }
  void Resize(std::int32_t Total) {
    for (std::int32_t n = Total; n < FTotal; ++n) FFree.erase(n);
    FUsed.resize(std::size_t(Total));
    for (std::int32_t n = FTotal; n < Total; ++n) {
      FUsed[n] = IsMapPage(n);
      if (!FUsed[n]) FFree.insert(n);
    }
    FTotal = Total;
  }

  std::int32_t FTotal = 0;
  std::vector<bool> FUsed;
  std::set<std::int32_t> FFree;  // free pages below the end, map pages never
};

class FreeSpaceManagerTest : public ::testing::Test {
protected:
  // Opened shared, so that every allocation and release reaches the maps and the header
  // on disk at once.
  void SetUp() override { CreateShared(manager, path, kPageSize, kExtent); }

  TQDBDatabaseFreeSpaceManager& FreeSpace() { return *manager.FreeSpaceManager(); }

  // The stored maps agree with the model: a PFS bit for every page, set exactly for the
  // used ones, and a full EAM field exactly for the extents whose pages are all used.
  void ExpectMapsMatch(const AllocationModel& Model) {
    const std::string bytes = FileBytes(path);
    const auto page = [&](std::int64_t PageNo) {
      return reinterpret_cast<const std::uint8_t*>(bytes.data()) + kDefaultOffsetToFirstPage + PageNo * kPageSize;
    };
    for (std::int64_t pfs = 0; pfs < Model.Total(); pfs += kPFSPages) {
      ASSERT_EQ(GetPageType(page(pfs)), ptPFS) << pfs;
      for (std::int64_t n = pfs; n < pfs + kPFSPages; ++n) {
        const bool bit = (page(pfs)[40 + (n - pfs) / 8] >> ((n - pfs) % 8) & 1) != 0;
        ASSERT_EQ(bit, Model.Used(n)) << "page " << n;
      }
    }
    for (std::int64_t group = 0; group < Model.Total(); group += kEAMPages) {
      const std::int64_t eamPageNo = group % kPFSPages == 0 ? group + 1 : group;
      ASSERT_EQ(GetPageType(page(eamPageNo)), ptEAM) << eamPageNo;
      for (std::int64_t first = group; first < std::min<std::int64_t>(group + kEAMPages, Model.Total()); first += kExtent) {
        bool full = true;
        for (std::int64_t n = first; n < first + kExtent; ++n) full = full && Model.Used(n);
        const std::int64_t field = (first - group) / kExtent;
        const int value = page(eamPageNo)[40 + field / 4] >> (2 * (field % 4)) & 3;
        ASSERT_EQ(value == 3, full) << "extent at page " << first << " holds " << value;
      }
    }
  }

  TempDir dir;
  std::string path = dir.File("book.qdb");
  TQDBDiskPageManager manager;
};

// How the file is held while pages are taken and given back: shared, each call taking
// the header lock and reading the header and maps anew; shared, all of them inside one
// page batch, which reads the maps once and keeps them; alone, where the maps stay in
// memory until a commit writes them.
enum class THold { SharedPerCall, SharedInOneBatch, Alone };

class FreeSpaceHoldTest : public FreeSpaceManagerTest, public ::testing::WithParamInterface<THold> {
protected:
  void SetUp() override {
    if (GetParam() != THold::Alone) return FreeSpaceManagerTest::SetUp();
    manager.CreateAndOpenDatabase(path, {}, kPageSize, kExtent);
  }
  // A file held alone is exactly its pages long; a shared file may run ahead of them
  // by at most as many pages again.
  void ExpectFileHoldsItsPages(std::int32_t Total) {
    const std::uint64_t pagesEnd = 380u + std::uint64_t(Total) * kPageSize;
    if (GetParam() == THold::Alone) {
      ASSERT_EQ(std::filesystem::file_size(path), pagesEnd);
    } else {
      ASSERT_GE(std::filesystem::file_size(path), pagesEnd);
      ASSERT_LE(std::filesystem::file_size(path), pagesEnd + std::uint64_t(Total) * kPageSize);
    }
  }
  // The maps as the file holds them: a file held alone has them written first.
  void ExpectStoredMapsMatch(const AllocationModel& Model) {
    if (GetParam() == THold::Alone) FreeSpace().WriteChangedMapPages();
    ExpectMapsMatch(Model);
  }
};

std::string HoldName(const ::testing::TestParamInfo<THold>& Info) {
  static const char* const names[] = {"SharedPerCall", "SharedInOneBatch", "Alone"};
  return names[int(Info.param)];
}

INSTANTIATE_TEST_SUITE_P(Holds, FreeSpaceHoldTest,
                         ::testing::Values(THold::SharedPerCall, THold::SharedInOneBatch, THold::Alone), HoldName);

// Every search starts where the one before ended in the map pages it keeps; the pages
// it finds are those of a search from the first byte.
TEST_P(FreeSpaceHoldTest, AllocationFollowsAnIndependentModel) {
  std::optional<TQDBPageBatch> batch;
  if (GetParam() == THold::SharedInOneBatch) batch.emplace(manager);
  AllocationModel model;
  std::vector<std::int32_t> allocated;
  std::mt19937 random(20240611);
  int fromEarlierGroup = 0;
  int operations = 0;

  const auto check = [&](const char* What, std::int32_t PageNo) {
    ++operations;
    ASSERT_EQ(manager.DBHeader().TotalPageCount, model.Total()) << What << " " << PageNo << " at " << operations;
    ASSERT_EQ(manager.DBHeader().LastUsedPageNo, model.LastUsed()) << What << " " << PageNo;
    ExpectFileHoldsItsPages(model.Total());
    if (operations % 2500 == 0) ExpectStoredMapsMatch(model);
  };
  const auto allocate = [&] {
    const std::int32_t expected = model.Allocate();
    const std::int32_t got = FreeSpace().GetPage();
    ASSERT_EQ(got, expected) << "allocation " << operations;
    ASSERT_FALSE(AllocationModel::IsMapPage(got));
    if (got / kEAMPages < (model.Total() - 1) / kEAMPages) ++fromEarlierGroup;
    allocated.push_back(got);
    check("allocate", got);
  };
  const auto release = [&](std::size_t Index) {
    const std::int32_t pageNo = allocated[Index];
    allocated.erase(allocated.begin() + std::ptrdiff_t(Index));
    model.Free(pageNo);
    FreeSpace().FreePage(pageNo);
    check("free", pageNo);
  };

  // Growth past the second EAM group with holes, shrinking from the top below it
  // again, and growth across it once more.
  for (int i = 0; i < 17000; ++i) {
    if (allocated.empty() || random() % 100 < 96)
      allocate();
    else
      release(random() % allocated.size());
    if (HasFatalFailure()) return;
  }
  ASSERT_GT(model.Total(), kEAMPages + 2);
  for (std::int64_t mapPage : {3776, 7552, 11328, 15104})
    EXPECT_EQ(GetPageType(reinterpret_cast<const std::uint8_t*>(StoredPage(path, std::int32_t(mapPage), kPageSize).data())), ptPFS);
  if (GetParam() == THold::Alone) FreeSpace().WriteChangedMapPages();
  EXPECT_EQ(GetPageType(reinterpret_cast<const std::uint8_t*>(StoredPage(path, 15105, kPageSize).data())), ptEAM);

  std::sort(allocated.begin(), allocated.end());
  while (model.Total() >= kEAMPages) {
    release(allocated.size() - 1);
    if (HasFatalFailure()) return;
  }
  for (int i = 0; i < 1500; ++i) {
    allocate();
    if (HasFatalFailure()) return;
  }
  ASSERT_GT(model.Total(), kEAMPages + 2);
  ExpectStoredMapsMatch(model);
  EXPECT_GT(fromEarlierGroup, 0);  // the last group proved full before an earlier one was used
}

// The byte locks that taking and giving back pages cost, and whether another opener
// of the file can take its header lock meanwhile: each call takes it in a shared file,
// a batch once for all its pages (a large BLOB value and a cancel make their own), a
// file held alone only for the cut of its free tail, the one header write outside a
// commit.
TEST_P(FreeSpaceHoldTest, TakingPagesLocksTheHeaderOncePerBatchAndNeverInAFileHeldAloneButToCutIt) {
  TQDBDiskPageManager other;
  if (GetParam() != THold::Alone) OpenDisk(other, path, "", true);
  const auto takePages = [&] {
    for (int i = 0; i < 40; ++i) FreeSpace().GetPage();
  };
  const auto writeLargeValue = [&] {
    TQDBDiskBLOBCache value;
    value.SetData(std::string(30 * kDataSize, 'v').data(), 30 * kDataSize);
    value.UncompressedSize = value.StoredSize;
    TQDBLargeBlob(manager, 0).Write(value);
  };
  const auto cancelValueCuttingTheTail = [&] {
    const std::int32_t totalBefore = manager.DBHeader().TotalPageCount;
    manager.CancelChanges(0);
    EXPECT_LT(manager.DBHeader().TotalPageCount, totalBefore);
  };
  struct TCase {
    const char* What;
    std::function<void()> Work;
    int LockCalls[3];  // shared per call, shared in one batch, alone
  };
  const TCase cases[] = {{"40 pages", takePages, {80, 1, 0}},
                         {"a large value", writeLargeValue, {2, 1, 0}},
                         {"its cancel", cancelValueCuttingTheTail, {2, 1, 2}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::optional<TQDBPageBatch> batch;
    if (GetParam() == THold::SharedInOneBatch) batch.emplace(manager);
    {
      FileFaults calls;
      c.Work();
      EXPECT_EQ(calls.Calls(FileFaults::Call::FcntlLock), c.LockCalls[int(GetParam())]);
    }
    if (GetParam() == THold::Alone) continue;
    if (batch) {
      EXPECT_QDB_ERROR(other.GetPageCount(), 20236, "Database is locked - Native error: 20236");
      batch.reset();
    }
    EXPECT_EQ(other.GetPageCount(), manager.DBHeader().TotalPageCount);
  }
}

// Fails every write at one file offset after the first WritesLetThrough.
class FailWritesAt : public FileFaults {
public:
  FailWritesAt(off_t Offset, int WritesLetThrough) : FOffset(Offset), FWritesLetThrough(WritesLetThrough) {}
  ssize_t PWrite(int Descriptor, const void* Buffer, size_t Count, off_t Offset) override {
    if (Offset != FOffset || FWritesLetThrough-- > 0) return FileFaults::PWrite(Descriptor, Buffer, Count, Offset);
    errno = EIO;
    return -1;
  }

private:
  off_t FOffset;
  int FWritesLetThrough;
};

// A release whose map write failed is on disk as never made; inside a batch, which
// keeps the maps it read, the retry reads them again rather than trusting the bit the
// failed release cleared in memory.
TEST_P(FreeSpaceHoldTest, AReleaseWhoseMapWriteFailedIsRetriedFromTheFile) {
  if (GetParam() == THold::Alone) GTEST_SKIP() << "a file held alone writes its maps at the commit";
  std::optional<TQDBPageBatch> batch;
  if (GetParam() == THold::SharedInOneBatch) batch.emplace(manager);
  for (int i = 0; i < 10; ++i) FreeSpace().GetPage();  // pages 2 to 11
  {
    FailWritesAt failing(kDefaultOffsetToFirstPage, 0);  // the PFS page 0
    EXPECT_THROW(FreeSpace().FreePage(7), EQDBException);
  }
  EXPECT_TRUE(FreeSpace().GetPageUsageFromPFS(7));
  FreeSpace().FreePage(7);
  EXPECT_FALSE(FreeSpace().GetPageUsageFromPFS(7));
  EXPECT_EQ(FreeSpace().GetPage(), 7);
}

// A shared file syncs each growth before its header counts it; a file held alone syncs
// its growth once, before the commit's mark 1 counts the new pages, however many times
// the transaction grew it.
TEST_P(FreeSpaceHoldTest, GrowthIsSyncedBeforeTheHeaderCountsItAndInAFileHeldAloneOncePerCommit) {
  const auto syncsOfCommit = [&](int Pages) {
    const std::int32_t totalBefore = manager.DBHeader().TotalPageCount;
    FileFaults calls;
    {
      TQDBPageGuard guard(manager);
      for (int i = 0; i < Pages; ++i) FillPage(*guard.AddPage(0, ptTableRecord), 'g');
    }
    const int growthSyncs = calls.Calls(FileFaults::Call::FDataSync);
    manager.ApplyChanges(0);
    EXPECT_EQ(StoredHeader(path).TotalPageCount, manager.DBHeader().TotalPageCount);
    EXPECT_GT(manager.DBHeader().TotalPageCount, totalBefore);
    return std::pair{growthSyncs, calls.Calls(FileFaults::Call::FDataSync)};
  };
  syncsOfCommit(1);  // the journal beside the file is made
  const auto [fewGrowthSyncs, fewSyncs] = syncsOfCommit(20);
  const auto [manyGrowthSyncs, manySyncs] = syncsOfCommit(3000);  // grows the file a dozen times
  if (GetParam() == THold::Alone) {
    EXPECT_EQ(manyGrowthSyncs, 0);
    EXPECT_EQ(manySyncs, fewSyncs);
  } else {
    EXPECT_GT(manyGrowthSyncs, fewGrowthSyncs);
  }
  TQDBDiskPageManager reopened;
  manager.CloseDatabase();
  EXPECT_FALSE(OpenDisk(reopened, path));
}

TEST_F(FreeSpaceManagerTest, FileGrowsAndShrinksByWholeSteps) {
  for (std::int32_t expected = 2; expected <= 102; ++expected) ASSERT_EQ(FreeSpace().GetPage(), expected);
  ASSERT_EQ(manager.DBHeader().TotalPageCount, 103);  // 6, then 8 at a time, then 9

  FreeSpace().FreePage(10);  // a hole changes nothing at the end
  EXPECT_EQ(manager.DBHeader().TotalPageCount, 103);
  struct {
    std::int32_t Freed;
    std::int32_t Total;
  } const steps[] = {
      {102, 103}, {94, 103}, {93, 93},  // 10 free pages at 103: a step of 10
      {92, 93},   {85, 93},  {84, 84},  // 9 at 93
      {83, 84},   {77, 84},  {76, 76},  // 8, one extent, at 84
  };
  std::int32_t next = 102;
  std::int32_t total = 103;
  for (const auto& step : steps) {
    for (; next >= step.Freed; --next) FreeSpace().FreePage(next);
    EXPECT_EQ(manager.DBHeader().TotalPageCount, step.Total) << "after freeing " << step.Freed;
    // A cut takes the tail the shared file grew ahead with, too.
    if (step.Total != std::exchange(total, step.Total)) {
      EXPECT_EQ(std::filesystem::file_size(path), 380u + std::uint64_t(step.Total) * kPageSize);
    }
  }
  EXPECT_EQ(manager.DBHeader().LastUsedPageNo, 75);
}

TEST_F(FreeSpaceManagerTest, FileSizeFollowsThePageCountAfterACrash) {
  for (int i = 0; i < 4; ++i) FreeSpace().GetPage();  // pages 2 to 5: the file's 6 pages are used
  // A growth by 3 pages whose header never reached the disk.
  WriteFileBytes(path, FileBytes(path) + std::string(3 * kPageSize, '\0'));
  EXPECT_EQ(FreeSpace().GetPage(), 6);
  EXPECT_EQ(manager.DBHeader().TotalPageCount, 14);
  EXPECT_GE(std::filesystem::file_size(path), 380u + 14u * kPageSize);  // a shared file grows ahead

  // A cut whose header never reached the disk.
  std::filesystem::resize_file(path, 380u + 10u * kPageSize);
  FreeSpace().FreePage(6);
  EXPECT_EQ(manager.DBHeader().TotalPageCount, 6);
  EXPECT_EQ(std::filesystem::file_size(path), 380u + 6u * kPageSize);
}

// A shared file grows ahead of its pages, so that only the growths that lengthen it
// sync; its header counts the same pages as without the tail, which holds zeros. An
// opener that did not sync the size itself (another process grew or cut the file)
// syncs once before its header counts pages there.
TEST_F(FreeSpaceManagerTest, ASharedFileGrowsAheadAndSyncsOnlyWhatLengthensIt) {
  const auto pagesEnd = [](std::int32_t Total) { return 380u + std::uint64_t(Total) * kPageSize; };
  // Takes pages until the header has grown Growths times; the syncs and size changes.
  const auto grow = [&](TQDBDiskPageManager& Manager, int Growths) {
    FileFaults calls;
    for (int grown = 0; grown < Growths;) {
      const std::int32_t before = Manager.DBHeader().TotalPageCount;
      Manager.FreeSpaceManager()->GetPage();
      if (Manager.DBHeader().TotalPageCount == before) continue;
      ++grown;
      EXPECT_GE(std::filesystem::file_size(path), pagesEnd(Manager.DBHeader().TotalPageCount));
    }
    return std::pair{calls.Calls(FileFaults::Call::FDataSync), calls.Calls(FileFaults::Call::FTruncate)};
  };
  const auto [syncs, sizeChanges] = grow(manager, 40);  // to about 1,500 pages
  EXPECT_EQ(syncs, sizeChanges);
  EXPECT_LE(syncs, 10);
  const std::int32_t total = StoredHeader(path).TotalPageCount;
  EXPECT_EQ(total, manager.DBHeader().TotalPageCount);
  const std::string bytes = FileBytes(path);
  ASSERT_GE(bytes.size(), pagesEnd(total) + std::uint64_t(total / 10) * kPageSize) << "a tail for the next growth";
  EXPECT_EQ(bytes.find_first_not_of('\0', pagesEnd(total)), std::string::npos);

  TQDBDiskPageManager other;
  EXPECT_FALSE(OpenDisk(other, path, "", true));
  EXPECT_EQ(other.DBHeader().TotalPageCount, total);
  EXPECT_EQ(grow(other, 1), std::pair(1, 0));  // inside the tail, a size it never synced
  const auto [laterSyncs, laterSizeChanges] = grow(manager, 1);
  EXPECT_EQ(laterSyncs, laterSizeChanges);

  // A cut of the tail by another opener, as its release of the last pages leaves the file.
  std::filesystem::resize_file(path, pagesEnd(StoredHeader(path).TotalPageCount));
  EXPECT_EQ(grow(manager, 1), std::pair(1, 1));

  // Another opener cuts pages off and a third one, dying before its sync, sets the size
  // back to the one this opener synced: the header's changed count shows it is no
  // longer known to be on disk.
  const std::uint64_t synced = std::filesystem::file_size(path);
  const std::int32_t beforeCut = StoredHeader(path).TotalPageCount;
  other.TruncateDatabase();
  ASSERT_LT(StoredHeader(path).TotalPageCount, beforeCut);
  std::filesystem::resize_file(path, synced);
  EXPECT_EQ(grow(manager, 1).first, 1);
  other.CloseDatabase();
  manager.CloseDatabase();
  EXPECT_FALSE(OpenDisk(manager, path, "", true));
}

// Keeps a copy of the whole file after every write of its header: the file as a
// crash right after that write would leave it.
class HeaderWriteSnapshots : public FileFaults {
public:
  explicit HeaderWriteSnapshots(std::string Path) : FPath(std::move(Path)) {}
  ssize_t PWrite(int Descriptor, const void* Buffer, size_t Count, off_t Offset) override {
    const ssize_t written = FileFaults::PWrite(Descriptor, Buffer, Count, Offset);
    if (Offset == 0) Snapshots.push_back(FileBytes(FPath));
    return written;
  }

  std::vector<std::string> Snapshots;

private:
  std::string FPath;
};

TEST_F(FreeSpaceManagerTest, ACrashAfterAnyHeaderWriteOfAReleaseLeavesAFileThatOpens) {
  for (std::int32_t expected = 2; expected <= 20; ++expected) ASSERT_EQ(FreeSpace().GetPage(), expected);
  ASSERT_EQ(manager.DBHeader().TotalPageCount, 22);
  std::vector<std::string> snapshots;
  {
    HeaderWriteSnapshots writes(path);
    for (std::int32_t pageNo = 20; pageNo >= 14; --pageNo) FreeSpace().FreePage(pageNo);
    snapshots = writes.Snapshots;
  }
  ASSERT_EQ(manager.DBHeader().TotalPageCount, 14);  // the last release cut a step of 8
  ASSERT_EQ(manager.DBHeader().LastUsedPageNo, 13);
  const std::string crashed = dir.File("crashed.qdb");
  for (std::size_t i = 0; i < snapshots.size(); ++i) {
    SCOPED_TRACE("after header write " + std::to_string(i + 1));
    WriteFileBytes(crashed, snapshots[i]);
    TQDBDiskPageManager opener;
    EXPECT_NO_THROW(OpenDisk(opener, crashed));
  }
}

TEST_F(FreeSpaceManagerTest, BadReleasesFailAndAHeaderBehindItsMapsHandsOutNoPageTwice) {
  for (int i = 0; i < 4; ++i) FreeSpace().GetPage();  // pages 2 to 5: the file's 6 pages are used
  FreeSpace().FreePage(4);
  EXPECT_QDB_ERROR(FreeSpace().FreePage(4), 30427, "Page: 4 already free - Native error: 30427");
  EXPECT_QDB_ERROR(FreeSpace().FreePage(6), 30430, "Page: 6 cannot be addressed. TotalPageCount=6 - Native error: 30430");
  EXPECT_QDB_ERROR(FreeSpace().FreePage(1), 30434, "Cannot delete PFS or EAM page. PageNo=1 - Native error: 30434");
  EXPECT_EQ(FreeSpace().GetPage(), 4);

  // A header that lost track of pages 3 to 5, as a power cut between an allocation's
  // map write and its header write leaves it: the growth passes over them.
  const std::int32_t staleLastUsed = 2;
  PatchFile(path, 34, &staleLastUsed, sizeof staleLastUsed);
  EXPECT_EQ(FreeSpace().GetPage(), 6);
  EXPECT_EQ(StoredHeader(path).LastUsedPageNo, 6);
  for (std::int32_t pageNo = 2; pageNo <= 6; ++pageNo) EXPECT_TRUE(FreeSpace().GetPageUsageFromPFS(pageNo));
}

// With 48-byte pages a PFS page covers 64 pages and an EAM page 256: pages 256 and 257
// are the second group's PFS and EAM pages.
class TinyPagesTest : public ::testing::Test {
protected:
  void SetUp() override { CreateShared(manager, path, 48, 8); }

  TQDBDatabaseFreeSpaceManager& FreeSpace() { return *manager.FreeSpaceManager(); }

  TempDir dir;
  std::string path = dir.File("tiny.qdb");
  TQDBDiskPageManager manager;
};

TEST_F(TinyPagesTest, ShrinkingNeverLeavesAMapPageLast) {
  std::int32_t pageNo = 0;
  while (pageNo != 255) pageNo = FreeSpace().GetPage();  // 258 comes before 237 to 255
  ASSERT_EQ(manager.DBHeader().TotalPageCount, 259);
  ASSERT_EQ(manager.DBHeader().LastUsedPageNo, 258);
  manager.ExtendFile(26);  // 285 pages, the 26 new ones free
  const std::int32_t total = 285;
  PatchFile(path, 30, &total, sizeof total);

  // 29 free pages past page 255 and a step of 28: a whole step would leave 257 pages,
  // ending on the PFS page whose EAM page it cuts off.
  FreeSpace().FreePage(258);
  EXPECT_EQ(manager.DBHeader().TotalPageCount, 259);
  EXPECT_EQ(manager.DBHeader().LastUsedPageNo, 255);
  EXPECT_EQ(FreeSpace().GetPage(), 258);
}

// The growth past page 257 formats the PFS page 256 and the EAM page 257, then marks
// 257 used in 256.
TEST_F(TinyPagesTest, AGrowthWhoseMapsCannotBeCompletedIsForgotten) {
  const auto isMapPage = [](std::int32_t PageNo) { return PageNo % 64 == 0 || PageNo % 256 == 0 || PageNo == 257; };
  std::int32_t totalBefore = 0;
  {
    FailWritesAt failing(kDefaultOffsetToFirstPage + 256 * 48, 1);
    for (;;) {
      totalBefore = StoredHeader(path).TotalPageCount;
      ASSERT_LT(totalBefore, 256) << "the growth met no failure";
      try {
        ASSERT_FALSE(isMapPage(FreeSpace().GetPage()));
      } catch (const EQDBException& e) {
        EXPECT_EQ(e.NativeError, 10469);
        break;
      }
    }
  }
  EXPECT_EQ(StoredHeader(path).TotalPageCount, totalBefore);

  // Once the file can be written again, the growth is made anew: the map pages are
  // never handed out, and the EAM page is marked used.
  std::int32_t pageNo = 0;
  while (pageNo < 270) {
    pageNo = FreeSpace().GetPage();
    ASSERT_FALSE(isMapPage(pageNo)) << pageNo;
  }
  EXPECT_TRUE(FreeSpace().GetPageUsageFromPFS(257));
  EXPECT_EQ(GetPageType(reinterpret_cast<const std::uint8_t*>(StoredPage(path, 257, 48).data())), ptEAM);
}

// A page whose header write fails is given back: the next allocation, once the header
// can be written, hands out the same page, and growth goes on past it.
TEST_F(TinyPagesTest, APageWhoseHeaderWriteFailsIsGivenBack) {
  std::int32_t pageNo = 0;
  while (pageNo < 20) pageNo = FreeSpace().GetPage();
  const std::int32_t lastUsed = StoredHeader(path).LastUsedPageNo;
  const std::int32_t total = StoredHeader(path).TotalPageCount;
  {
    FailWritesAt failing(0, 0);  // the header
    EXPECT_THROW(FreeSpace().GetPage(), EQDBException);
  }
  EXPECT_EQ(StoredHeader(path).LastUsedPageNo, lastUsed);
  EXPECT_EQ(StoredHeader(path).TotalPageCount, total);
  const std::int32_t failed = lastUsed + 1;
  EXPECT_FALSE(FreeSpace().GetPageUsageFromPFS(failed));
  EXPECT_EQ(FreeSpace().GetPage(), failed);
  std::set<std::int32_t> pages{failed};
  while (pageNo < 300) {
    pageNo = FreeSpace().GetPage();
    ASSERT_TRUE(pages.insert(pageNo).second) << pageNo;
  }
}

// args: path, fill, pages, "batched" or "per page". Allocates and commits the pages ten
// at a time once the parent says "go", each ten in a page batch when batched, then
// prints their numbers.
QDB_CHILD_SCENARIO(AllocatePages) {
  TQDBDiskPageManager manager;
  OpenDisk(manager, args.at(0), "", true);
  std::cout << "ready" << std::endl;
  std::string line;
  std::getline(std::cin, line);
  std::ostringstream pages;
  const bool batched = args.at(3) == "batched";
  for (int i = 0; i < std::stoi(args.at(2)) / 10; ++i) {
    std::optional<TQDBPageBatch> batch;
    if (batched) batch.emplace(manager);
    {
      TQDBPageGuard guard(manager);
      for (int j = 0; j < 10; ++j) {
        TQDBPage* page = guard.AddPage(0, ptTableRecord);
        FillPage(*page, args.at(1)[0]);
        pages << page->PageNo() << ' ';
      }
    }
    batch.reset();  // the lock goes before the commit takes it again
    manager.ApplyChanges(0);
  }
  std::cout << pages.str() << std::endl;
  return 0;
}

TEST_P(FreeSpaceHoldTest, TwoProcessesAllocatingAtOnceGetDisjointPages) {
  if (GetParam() == THold::Alone) GTEST_SKIP() << "a file held alone has no second process";
  manager.CloseDatabase();
  const std::string how = GetParam() == THold::SharedInOneBatch ? "batched" : "per page";
  ChildProcess first = ChildProcess::Start("AllocatePages", {path, "A", "100", how});
  ChildProcess second = ChildProcess::Start("AllocatePages", {path, "B", "100", how});
  ASSERT_EQ(first.ReadLine(), "ready");
  ASSERT_EQ(second.ReadLine(), "ready");
  first.WriteLine("go");
  second.WriteLine("go");

  std::set<std::int32_t> seen;
  for (auto [child, fill] : {std::pair{&first, 'A'}, std::pair{&second, 'B'}}) {
    std::istringstream pages(child->ReadLine());
    int count = 0;
    for (std::int32_t pageNo; pages >> pageNo; ++count) {
      EXPECT_TRUE(seen.insert(pageNo).second) << "page " << pageNo << " handed out twice";
      EXPECT_FALSE(AllocationModel::IsMapPage(pageNo));
      EXPECT_EQ(StoredPage(path, pageNo, kPageSize)[kDiskPageHeaderSize], fill) << pageNo;
    }
    EXPECT_EQ(count, 100);
    EXPECT_EQ(child->Wait(), 0);
  }
  EXPECT_FALSE(OpenDisk(manager, path));
  EXPECT_EQ(manager.DBHeader().LastUsedPageNo, *seen.rbegin());
  for (std::int32_t pageNo : seen) EXPECT_TRUE(FreeSpace().GetPageUsageFromPFS(pageNo));
}

// args: path. Takes a page for "take", printing its number, and gives page N back for
// "free N", printing "freed", until "end"; a call that fails prints "error" and its code.
QDB_CHILD_SCENARIO(TakeAndGiveBackPages) {
  TQDBDiskPageManager manager;
  OpenDisk(manager, args.at(0), "", true);
  std::cout << "ready" << std::endl;
  for (std::string command; std::getline(std::cin, command) && command != "end";) {
    try {
      if (command == "take") {
        std::cout << manager.FreeSpaceManager()->GetPage() << std::endl;
      } else {
        manager.FreeSpaceManager()->FreePage(std::stoi(command.substr(5)));
        std::cout << "freed" << std::endl;
      }
    } catch (const EQDBException& e) {
      std::cout << "error " << e.NativeError << std::endl;
    }
  }
  return 0;
}

// While a shared file lies in its first map group, a page taken or given back reads
// the header and the first PFS and EAM pages in one read under the lock it takes. What
// another process changed in them between two calls is what the next call works on,
// also where this process's last search had found the map full.
TEST_F(FreeSpaceManagerTest, EachCallReadsTheHeaderAndFirstMapsOnceAndFindsAnotherProcesssChanges) {
  for (std::int32_t expected = 2; expected <= 69; ++expected) ASSERT_EQ(FreeSpace().GetPage(), expected);
  ChildProcess other = ChildProcess::Start("TakeAndGiveBackPages", {path});
  ASSERT_EQ(other.ReadLine(), "ready");
  const auto ask = [&](const std::string& Command) {
    other.WriteLine(Command);
    return other.ReadLine();
  };
  struct TCase {
    const char* What;
    std::function<void()> Between;
    std::function<std::int32_t()> Call;
    std::int32_t Expected;  // the page the call takes, or -1 for a release
  };
  const auto take = [&] { return FreeSpace().GetPage(); };
  const TCase cases[] = {
      {"nothing between", [] {}, take, 70},
      {"the other takes the next page", [&] { EXPECT_EQ(ask("take"), "71"); }, take, 72},
      {"the other gives back a page where this one found the map full", [&] { EXPECT_EQ(ask("free 5"), "freed"); },
       take, 5},
      {"this one gives a page back", [] {}, [&] { return FreeSpace().FreePage(40), -1; }, -1},
      {"the other takes the page given back", [&] { EXPECT_EQ(ask("take"), "40"); }, take, 73},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    c.Between();
    FileFaults calls;
    EXPECT_EQ(c.Call(), c.Expected);
    EXPECT_EQ(calls.Calls(FileFaults::Call::PRead), 1);
  }
  other.WriteLine("end");
  EXPECT_EQ(other.Wait(), 0);
  EXPECT_EQ(StoredHeader(path).LastUsedPageNo, 73);
  for (std::int32_t pageNo : {5, 40, 71, 73}) EXPECT_TRUE(FreeSpace().GetPageUsageFromPFS(pageNo)) << pageNo;
}

// In a shared file a session's run of allocations takes pages ahead, twice as many at
// each turn: one read of the header and maps per turn, the pages in the order single
// allocations give them, none of those taken ahead handed to another process, and no
// growth for them: past the file's free pages, a turn takes fewer. Those not used go
// back without a cut, and are the next ones handed out.
TEST_F(FreeSpaceManagerTest, ARunOfAllocationsTakesPagesAheadOnceATurnAndGivesBackTheRest) {
  constexpr bool kMayTakeAhead = true;
  ChildProcess other = ChildProcess::Start("TakeAndGiveBackPages", {path});
  ASSERT_EQ(other.ReadLine(), "ready");
  struct TCall {
    bool Ours;
    std::int32_t Page;
    int Reads;
  };
  EXPECT_EQ(FreeSpace().GetPage(), 2);  // of the file's 6 pages, 3 to 5 are free
  const TCall calls[] = {
      {true, 3, 1},                             // turn 1: one page
      {true, 4, 1},                             // turn 2: page 5 taken ahead
      {false, 6, 0}, {true, 5, 0},              // the other passes page 5 by, growing the file to 14 pages
      {true, 7, 1},  {true, 8, 0}, {true, 9, 0}, {true, 10, 0},  // turn 3: 8 to 10 ahead
      {true, 11, 1}, {true, 12, 0},             // turn 4 finds only 12 and 13 free
  };
  for (const TCall& call : calls) {
    FileFaults counted;
    if (call.Ours) {
      EXPECT_EQ(FreeSpace().GetPage(kMayTakeAhead), call.Page);
    } else {
      other.WriteLine("take");
      EXPECT_EQ(other.ReadLine(), std::to_string(call.Page));
    }
    EXPECT_EQ(counted.Calls(FileFaults::Call::PRead), call.Reads) << call.Page;
  }
  other.WriteLine("end");
  EXPECT_EQ(other.Wait(), 0);
  EXPECT_EQ(StoredHeader(path).LastUsedPageNo, 13);
  EXPECT_TRUE(FreeSpace().GetPageUsageFromPFS(13));

  manager.ReleaseReservedPages();
  EXPECT_EQ(StoredHeader(path).LastUsedPageNo, 12);
  EXPECT_EQ(StoredHeader(path).TotalPageCount, 14);
  EXPECT_FALSE(FreeSpace().GetPageUsageFromPFS(13));
  EXPECT_EQ(FreeSpace().GetPage(kMayTakeAhead), 13);
}

// Pages taken ahead whose map write fails are not taken: the page asked for is handed
// out all the same, and the next turn reads the maps again and hands out no page twice.
TEST_F(FreeSpaceManagerTest, PagesTakenAheadWhoseMapWriteFailsAreNotTaken) {
  constexpr bool kMayTakeAhead = true;
  EXPECT_EQ(FreeSpace().GetPage(kMayTakeAhead), 2);
  {
    FailWritesAt failing(kDefaultOffsetToFirstPage, 1);  // the PFS page 0, after page 3's own mark
    EXPECT_EQ(FreeSpace().GetPage(kMayTakeAhead), 3);
  }
  EXPECT_EQ(StoredHeader(path).LastUsedPageNo, 3);
  EXPECT_FALSE(FreeSpace().GetPageUsageFromPFS(4));
  FileFaults counted;
  EXPECT_EQ(FreeSpace().GetPage(kMayTakeAhead), 4);
  EXPECT_EQ(counted.Calls(FileFaults::Call::PRead), 1);
  EXPECT_EQ(FreeSpace().GetPage(kMayTakeAhead), 5);
}

// A commit or a cancel gives back what its session's pages took ahead: the file then
// holds the pages as single allocations would have left it.
TEST_F(FreeSpaceManagerTest, ACommitOrACancelGivesBackThePagesTakenAheadForItsSession) {
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "commit" : "cancel");
    const std::int32_t lastUsedBefore = StoredHeader(path).LastUsedPageNo;
    std::int32_t lastAdded = 0;
    {
      TQDBPageGuard guard(manager);
      for (int i = 0; i < 20; ++i) {  // turns of 1, 2, 4, 8 and 16 pages: 11 left
        TQDBPage* page = guard.AddPage(0, ptTableRecord);
        FillPage(*page, 'r');
        lastAdded = page->PageNo();
      }
    }
    if (commit) {
      manager.ApplyChanges(0);
    } else {
      manager.CancelChanges(0);
    }
    const TQDBDBHeader stored = StoredHeader(path);
    EXPECT_EQ(stored.LastUsedPageNo, commit ? lastAdded : lastUsedBefore);
    for (std::int32_t pageNo = stored.LastUsedPageNo + 1; pageNo < stored.TotalPageCount; ++pageNo) {
      if (!AllocationModel::IsMapPage(pageNo)) {
        EXPECT_FALSE(FreeSpace().GetPageUsageFromPFS(pageNo)) << pageNo;
      }
    }
  }
}

// The pages taken ahead go back against the header as another process left it: its
// growth and its pages stay.
TEST_F(FreeSpaceManagerTest, PagesTakenAheadGoBackAgainstTheHeaderAnotherProcessLeft) {
  {
    TQDBPageGuard guard(manager);
    for (int i = 0; i < 2; ++i) FillPage(*guard.AddPage(0, ptTableRecord), 'a');  // pages 2 and 3, 4 ahead
  }
  ChildProcess other = ChildProcess::Start("TakeAndGiveBackPages", {path});
  ASSERT_EQ(other.ReadLine(), "ready");
  std::set<std::int32_t> othersPages;
  for (int i = 0; i < 20; ++i) {
    other.WriteLine("take");
    othersPages.insert(std::stoi(other.ReadLine()));
  }
  other.WriteLine("end");
  EXPECT_EQ(other.Wait(), 0);
  const TQDBDBHeader grown = StoredHeader(path);
  EXPECT_EQ(grown.LastUsedPageNo, *othersPages.rbegin());

  manager.ApplyChanges(0);
  EXPECT_EQ(StoredHeader(path).TotalPageCount, grown.TotalPageCount);
  EXPECT_EQ(StoredHeader(path).LastUsedPageNo, grown.LastUsedPageNo);
  EXPECT_FALSE(FreeSpace().GetPageUsageFromPFS(4));
  for (std::int32_t pageNo : othersPages) EXPECT_TRUE(FreeSpace().GetPageUsageFromPFS(pageNo)) << pageNo;
}

// A cancel whose give-back of the pages taken ahead fails throws the session's changes
// away all the same: a later commit of the session must not carry out what was
// cancelled. The pages taken ahead go back at the next give-back.
TEST_F(FreeSpaceManagerTest, ACancelWhoseGiveBackFailsStillThrowsTheSessionsChangesAway) {
  const std::vector<std::int32_t> kept = CommitNewPages(manager, 1, 'a');
  ChangePages(manager, kept, 'b');
  {
    TQDBPageGuard guard(manager);
    for (int i = 0; i < 2; ++i) FillPage(*guard.AddPage(0, ptTableRecord), 'c');  // the second turn takes one ahead
  }
  {
    FileFaults faults;
    faults.FailFrom(FileFaults::Call::PWrite, EIO, 1, 2);  // the give-back's first write, of the PFS page, and its retry
    EXPECT_NO_THROW(manager.CancelChanges(0));
  }
  manager.ApplyChanges(0);
  EXPECT_EQ(StoredPage(path, kept[0], kPageSize)[kDiskPageHeaderSize], 'a');
  EXPECT_EQ(FirstDataByte(manager, kept[0]), 'a');

  manager.ReleaseReservedPages();
  EXPECT_EQ(StoredHeader(path).LastUsedPageNo, kept[0]);
}

// The last page that the stored first PFS page marks used, map pages aside.
std::int32_t LastMarkedPage(const std::string& Path) {
  const std::string pfs = StoredPage(Path, 0, kPageSize);
  for (std::int32_t n = std::int32_t(kPFSPages) - 1; n >= 0; --n)
    if (!AllocationModel::IsMapPage(n) && (pfs[std::size_t(kDiskPageHeaderSize + n / 8)] >> (n % 8) & 1) != 0) return n;
  return -1;
}

// Of a fresh shared file's runs of allocations, the fifth turn grows the file from 6 to
// 14 pages for page 6 and takes pages 7 to 13 ahead, which fill the first extent.
void TakeUpToTheGrowingTurn(TQDBDatabaseFreeSpaceManager& FreeSpace) {
  constexpr bool kMayTakeAhead = true;
  for (std::int32_t expected = 2; expected <= 5; ++expected) ASSERT_EQ(FreeSpace.GetPage(kMayTakeAhead), expected);
}

// The page another process takes, and the one this process takes after it.
std::pair<std::string, std::int32_t> PagesTakenHereAndThere(TQDBDiskPageManager& Manager, const std::string& Path) {
  constexpr bool kMayTakeAhead = true;
  ChildProcess other = ChildProcess::Start("TakeAndGiveBackPages", {Path});
  EXPECT_EQ(other.ReadLine(), "ready");
  other.WriteLine("take");
  const std::string theirs = other.ReadLine();
  other.WriteLine("end");
  EXPECT_EQ(other.Wait(), 0);
  std::int32_t ours = -1;
  EXPECT_NO_THROW(ours = Manager.FreeSpaceManager()->GetPage(kMayTakeAhead));
  return {theirs, ours};
}

// A turn whose take-ahead fails part way hands out the page asked for all the same, and
// leaves no page marked used past the header's last used page: a later growth, in this
// process or another, would meet it as already used.
TEST_F(FreeSpaceManagerTest, ATakeAheadThatFailsPartWayLeavesNoMarkPastTheHeadersLastUsedPage) {
  constexpr bool kMayTakeAhead = true;
  const struct {
    const char* What;
    off_t Offset;
    int WritesLetThrough;
  } cases[] = {
      {"the PFS page's write, after page 6's own mark", kDefaultOffsetToFirstPage, 1},
      {"the EAM page's write, after the PFS page's", kDefaultOffsetToFirstPage + kPageSize, 0},
      {"the header's write, after page 6's own", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TQDBDiskPageManager pages;
    const std::string file = dir.File("turn" + std::to_string(c.Offset) + ".qdb");
    CreateShared(pages, file, kPageSize, kExtent);
    TakeUpToTheGrowingTurn(*pages.FreeSpaceManager());
    {
      FailWritesAt failing(c.Offset, c.WritesLetThrough);
      std::int32_t pageNo = -1;
      EXPECT_NO_THROW(pageNo = pages.FreeSpaceManager()->GetPage(kMayTakeAhead));
      EXPECT_EQ(pageNo, 6);
    }
    EXPECT_GE(StoredHeader(file).LastUsedPageNo, LastMarkedPage(file));
    const auto [theirs, ours] = PagesTakenHereAndThere(pages, file);
    EXPECT_GT(std::atoi(theirs.c_str()), 6) << theirs;
    EXPECT_GT(ours, 6);
    EXPECT_NE(theirs, std::to_string(ours));
  }
}

// args: path, writes. Takes a fresh shared file's pages up to the turn that grows it and
// takes pages ahead, and stops for good before that turn's write number writes + 1;
// prints the page the turn hands out when it gets that far.
QDB_CHILD_SCENARIO(StopInTheGrowingTurn) {
  constexpr bool kMayTakeAhead = true;
  TQDBDiskPageManager manager;
  OpenDisk(manager, args.at(0), "", true);
  TakeUpToTheGrowingTurn(*manager.FreeSpaceManager());
  PauseBeforeWrite pause(std::stoi(args.at(1)));
  std::cout << manager.FreeSpaceManager()->GetPage(kMayTakeAhead) << std::endl;
  std::string line;
  std::getline(std::cin, line);
  return 0;
}

// A process killed at a write of a turn that takes pages ahead, or holding the pages it
// took, leaves no page marked used past the header's last used page but the one a
// single allocation marks before its header counts it: another process goes on taking
// pages, growing the file past them, and gets none of the dead one's.
TEST_F(FreeSpaceManagerTest, AProcessKilledInATakeAheadTurnLeavesAFileOthersGoOnGrowing) {
  // Page 6's PFS page, the header for it and for the pages taken ahead, their PFS and
  // EAM pages.
  constexpr int kTurnWrites = 5;
  const struct {
    const char* When;
    int Writes;  // of the turn, before the stop
    std::int32_t LastTaken;  // by the killed process
  } cases[] = {
      {"before the turn writes", 0, 5},
      {"once page 6 is marked, before the header counts it", 1, 6},
      {"once the header counts page 6", 2, 6},
      {"once the header counts the pages taken ahead", 3, 6},
      {"once their PFS page is written", 4, 6},
      {"holding the pages taken ahead", kTurnWrites, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.When);
    const std::string file = dir.File("killed" + std::to_string(c.Writes) + ".qdb");
    {
      TQDBDiskPageManager creator;
      CreateShared(creator, file, kPageSize, kExtent);
    }
    ChildProcess child = ChildProcess::Start("StopInTheGrowingTurn", {file, std::to_string(c.Writes)});
    EXPECT_EQ(child.ReadLine(), c.Writes < kTurnWrites ? "paused" : "6");
    child.Kill(SIGKILL);
    child.Wait();

    if (c.Writes != 1) {
      EXPECT_GE(StoredHeader(file).LastUsedPageNo, LastMarkedPage(file));
    }
    TQDBDiskPageManager pages;
    EXPECT_FALSE(OpenDisk(pages, file, "", true));
    std::set<std::int32_t> taken;
    for (int i = 0; i < 20; ++i) {
      std::int32_t pageNo = -1;
      ASSERT_NO_THROW(pageNo = pages.FreeSpaceManager()->GetPage());
      EXPECT_GT(pageNo, c.LastTaken);
      EXPECT_TRUE(taken.insert(pageNo).second) << pageNo;
    }
  }
}

// A give-back that fails once a page's PFS bit is clear on disk has handed that page to
// free space: another process may take it now, so it is not handed out from the pages
// taken ahead any more. The next give-back takes the others back.
TEST_F(FreeSpaceManagerTest, APageWhoseGiveBackFailedPartWayIsNotHandedOutAgain) {
  constexpr bool kMayTakeAhead = true;
  TakeUpToTheGrowingTurn(FreeSpace());
  ASSERT_EQ(FreeSpace().GetPage(kMayTakeAhead), 6);
  {
    FailWritesAt failing(kDefaultOffsetToFirstPage + kPageSize, 0);  // the EAM page: page 7's extent has room again
    EXPECT_THROW(manager.ReleaseReservedPages(), EQDBException);
  }
  EXPECT_FALSE(FreeSpace().GetPageUsageFromPFS(7));
  const auto [theirs, ours] = PagesTakenHereAndThere(manager, path);
  EXPECT_EQ(theirs, "7");
  EXPECT_EQ(ours, 8);

  manager.ReleaseReservedPages();
  EXPECT_EQ(StoredHeader(path).LastUsedPageNo, 8);
  for (std::int32_t pageNo = 2; pageNo < StoredHeader(path).TotalPageCount; ++pageNo)
    EXPECT_EQ(FreeSpace().GetPageUsageFromPFS(pageNo), pageNo <= 8) << pageNo;
}

// args: path, fill, seed, rounds. Once the parent says "go", each round adds 1 to 40
// pages filled with the fill, gives back up to 3 of the pages committed before, and
// commits, or cancels one round in three; then prints the pages it holds.
QDB_CHILD_SCENARIO(AddGiveBackAndCancelAtRandom) {
  TQDBDiskPageManager manager;
  OpenDisk(manager, args.at(0), "", true);
  std::cout << "ready" << std::endl;
  std::string line;
  std::getline(std::cin, line);
  std::mt19937 random(std::uint32_t(std::stoul(args.at(2))));
  std::vector<std::int32_t> held;
  for (int round = 0; round < std::stoi(args.at(3)); ++round) {
    std::vector<std::int32_t> added;
    {
      TQDBPageGuard guard(manager);
      for (int i = 0, count = 1 + int(random() % 40); i < count; ++i) {
        TQDBPage* page = guard.AddPage(0, ptTableRecord);
        FillPage(*page, args.at(1)[0]);
        added.push_back(page->PageNo());
      }
    }
    std::vector<std::int32_t> removed;
    for (int i = int(random() % 4); i > 0 && !held.empty(); --i) {
      const auto at = held.begin() + std::ptrdiff_t(random() % held.size());
      removed.push_back(*at);
      held.erase(at);
      manager.RemovePage(0, removed.back());
    }
    const bool cancel = random() % 3 == 0;
    if (cancel) {
      manager.CancelChanges(0);
    } else {
      manager.ApplyChanges(0);
    }
    const std::vector<std::int32_t>& kept = cancel ? removed : added;
    held.insert(held.end(), kept.begin(), kept.end());
  }
  std::ostringstream pages;
  for (std::int32_t pageNo : held) pages << pageNo << ' ';
  std::cout << pages.str() << std::endl;
  return 0;
}

// Four processes add pages in runs that take pages ahead, give pages back, commit and
// cancel at once: every page is held by one of them and marked used, every other page
// is free, and the header names the last held page. With 48-byte pages the file spans
// many map groups.
TEST(SharedFreeSpaceStress, ProcessesAddingGivingBackAndCancellingAtOnceLeaveEachPageUsedOnce) {
  for (const std::uint16_t pageSize : {std::uint16_t(kPageSize), std::uint16_t(48)}) {
    SCOPED_TRACE(pageSize);
    TempDir dir;
    const std::string file = dir.File("stress.qdb");
    {
      TQDBDiskPageManager creator;
      creator.CreateAndOpenDatabase(file, {}, pageSize, kExtent);
    }
    std::vector<ChildProcess> children;
    for (const char fill : {'A', 'B', 'C', 'D'})
      children.push_back(ChildProcess::Start("AddGiveBackAndCancelAtRandom", {file, std::string(1, fill),
                                                                                std::to_string(int(fill) * 7919), "15"}));
    for (ChildProcess& child : children) ASSERT_EQ(child.ReadLine(), "ready");
    for (ChildProcess& child : children) child.WriteLine("go");

    std::set<std::int32_t> held;
    for (std::size_t i = 0; i < children.size(); ++i) {
      const char fill = char('A' + i);
      std::istringstream pages(children[i].ReadLine());
      for (std::int32_t pageNo; pages >> pageNo;) {
        EXPECT_TRUE(held.insert(pageNo).second) << "page " << pageNo << " held twice";
        EXPECT_EQ(StoredPage(file, pageNo, pageSize)[kDiskPageHeaderSize], fill) << pageNo;
      }
      EXPECT_EQ(children[i].Wait(), 0);
    }
    TQDBDiskPageManager pages;
    EXPECT_FALSE(OpenDisk(pages, file));
    ASSERT_FALSE(held.empty());
    EXPECT_EQ(pages.DBHeader().LastUsedPageNo, *held.rbegin());
    for (std::int32_t pageNo = 0; pageNo < pages.DBHeader().TotalPageCount; ++pageNo) {
      if (!pages.FreeSpaceManager()->IsSystemPage(pageNo)) {
        ASSERT_EQ(pages.FreeSpaceManager()->GetPageUsageFromPFS(pageNo), held.count(pageNo) == 1) << pageNo;
      }
    }
  }
}

// The map pages up to Last, from the page numbers the layout gives each map page.
std::set<std::int64_t> MapPagesUpTo(const TQDBFreeSpaceLayout& Layout, std::int64_t Last) {
  std::set<std::int64_t> pages;
  for (std::int64_t i = 0; Layout.PFSPageNo(i) <= Last; ++i) pages.insert(Layout.PFSPageNo(i));
  for (std::int64_t k = 0; Layout.EAMPageNo(k) <= Last; ++k) pages.insert(Layout.EAMPageNo(k));
  return pages;
}

TEST(FreeSpaceLayout, MapPagesAreThePFSAndEAMPagesAndNoOthers) {
  // Data bytes per page and pages per extent: EAM groups that are whole PFS groups
  // (even extents), and groups that start within a PFS group (odd extents).
  const struct {
    std::int32_t DataSize;
    std::int32_t Extent;
  } layouts[] = {{2, 8}, {2, 3}, {3, 1}, {5, 2}, {4, 5}, {472, 8}};
  for (const auto& [dataSize, extent] : layouts) {
    const TQDBFreeSpaceLayout layout(dataSize, extent);
    const std::int64_t last = 3 * std::max(layout.EAMPagesAddressed(), layout.PFSPagesAddressed()) + 2;
    const std::set<std::int64_t> mapPages = MapPagesUpTo(layout, last);
    for (std::int64_t page = -1; page <= last; ++page)
      ASSERT_EQ(layout.IsSystemPage(page), mapPages.count(page) == 1)
          << "page " << page << ", " << dataSize << " data bytes, extents of " << extent;
  }
}

}  // namespace
}  // namespace qdb::test
