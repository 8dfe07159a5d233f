// BLOB pages and the disk BLOB manager: small values sharing pages, large values with
// their page lists, item numbers, values of older files under item number 255, damaged
// addresses, and the caches that record buffers work on.

#include "engine/storage/diskrecords/QDBDiskBlobManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "engine/foundation/compression/QDBCompressedBLOBStream.h"
#include "engine/foundation/streams/LittleEndian.h"
#include "engine/foundation/streams/QDBMemoryStream.h"
#include "engine/storage/cache/QDBPageGuard.h"
#include "engine/storage/cache/QDBPageSlabReserve.h"
#include "engine/storage/disk/QDBDatabaseFreeSpaceManager.h"
#include "engine/storage/diskrecords/QDBDiskRecordManager.h"
#include "engine/storage/diskrecords/QDBLargeBlob.h"
#include "engine/storage/diskrecords/QDBSmallBlobPage.h"
#include "engine/storage/records/QDBBaseFieldManager.h"
#include "engine/storage/tables/QDBNullBits.h"
#include "tests/engine/storage/disk/DiskFileHelpers.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/StreamContent.h"
#include "tests/support/TempDir.h"
#include "tests/engine/storage/SingleSession.h"

namespace qdb::test {
namespace {

constexpr std::int32_t kBlobField = 1;
using TBytes = std::vector<std::uint8_t>;

class DiskBlobTest : public ::testing::Test {
protected:
  void SetUp() override { Open(512); }
  void Open(std::uint16_t PageSize) {
    disk.CreateAndOpenDatabase(path, TQDBPassword{"", craRijndael_128}, PageSize, 8);
    for (const TQDBAdvancedFieldType type : {aftInteger, aftBlob}) {
      TQDBFieldDef& def = fields.FieldDefs().AddCreated();
      def.SetName("F" + std::to_string(fields.FieldDefs().Count()));
      def.SetObjectID(100 + fields.FieldDefs().Count());
      def.SetFieldDefDataType(type, 0);
      def.SetBLOBBlockSize(4096);
    }
    fields.RecalcFieldOffsets();
    records.Init(fields.FieldDefs().GetMemoryRecordBufferSize(), fields.FieldDefs().GetDiskRecordBufferSize(), 2);
    records.CreateRecordPageIndex();
    blobs.CreateBlobPageIndex();
    disk.ApplyChanges(-2);
  }
  TBytes NewRecord() const {
    TBytes record(std::size_t(fields.FieldDefs().GetMemoryRecordBufferSize()), 0);
    PutLittleEndian(record.data() + fields.FieldDefs().GetFieldDef(kBlobField).MemoryOffset(), std::int32_t(-1));
    return record;
  }
  // Gives the record's BLOB field a new value of StoredSize stored bytes (block
  // headers and plain data), not yet written; values of one size differ by Seed.
  void SetValue(TBytes& Record, std::int32_t StoredSize, std::uint8_t Seed = 0) {
    TQDBMemoryStream holding;
    TQDBBLOBDescriptor descriptor;
    descriptor.BlockSize = 100000;
    TQDBCompressedBLOBStream stream(holding, descriptor, true, false);
    const std::int32_t overhead = BlockOverhead();
    TBytes value(std::size_t(std::max(StoredSize - overhead, 0)));
    for (std::size_t i = 0; i < value.size(); ++i) value[i] = std::uint8_t(i * 13 + StoredSize + Seed);
    if (!value.empty()) stream.Write(value.data(), std::int32_t(value.size()));
    ASSERT_EQ(stream.CompressedSize(), value.empty() ? 0 : StoredSize);
    blobs.CopyBlobFromStreamToRecordBuffer(Record.data(), kBlobField, stream, true, stream.Size());
  }
  static std::int32_t BlockOverhead() {
    TQDBMemoryStream holding;
    TQDBBLOBDescriptor descriptor;
    descriptor.BlockSize = 100000;
    TQDBCompressedBLOBStream stream(holding, descriptor, true, false);
    const std::uint8_t byte = 1;
    stream.Write(&byte, 1);
    return std::int32_t(stream.CompressedSize()) - 1;
  }
  // The stored form of the record's value as the manager reads it from its pages.
  TBytes Stored(TBytes Record) {
    PutLittleEndian(Record.data() + fields.FieldDefs().GetFieldDef(kBlobField).MemoryOffset() + 6, std::uint32_t(0));
    TQDBMemoryStream out;
    TQDBBLOBDescriptor descriptor;
    blobs.CopyBlobFromRecordBufferToStream(kSession, Record.data(), kBlobField, descriptor, out);
    blobs.FreeBlobCache(Record.data(), kBlobField, true);
    TBytes bytes(std::size_t(out.Size()));
    out.SetPosition(0);
    if (!bytes.empty()) out.Read(bytes.data(), std::int32_t(bytes.size()));
    return bytes;
  }
  // The stored form of a value of StoredSize stored bytes as it leaves the record's
  // cache, before anything is written; Descriptor gets its sizes.
  TBytes Unwritten(std::int32_t StoredSize, TQDBBLOBDescriptor& Descriptor, std::uint8_t Seed = 0) {
    TBytes record = NewRecord();
    SetValue(record, StoredSize, Seed);
    TQDBMemoryStream out;
    blobs.CopyBlobFromRecordBufferToStream(kSession, record.data(), kBlobField, Descriptor, out);
    blobs.FreeBlobCache(record.data(), kBlobField, true);
    const std::string bytes = StreamContent(out);
    return TBytes(bytes.begin(), bytes.end());
  }
  TBytes Written(std::int32_t StoredSize, std::uint8_t Seed = 0) {
    TBytes record = NewRecord();
    SetValue(record, StoredSize, Seed);
    blobs.WriteBlob(kSession, record.data(), kBlobField);
    return record;
  }
  TQDBPageItemID Address(const TBytes& Record) const { return blobs.GetBlobAddress(Record.data(), kBlobField); }
  // Commits the change, then deletes the small values it released, as a disk
  // database's commit does once the change's pages are in the file.
  void CommitWithReleases() {
    blobs.KeepStagedReleases(kSession);
    disk.ApplyChanges(kSession);
    blobs.DeleteKeptReleases(kSession);
    disk.ApplyChanges(kSession);
  }
  bool PageUsed(std::int32_t PageNo) { return disk.FreeSpaceManager()->GetPageUsageFromPFS(PageNo); }
  std::vector<std::int32_t> UsedPages() {
    std::vector<std::int32_t> used;
    for (std::int32_t pageNo = 0; pageNo <= disk.DBHeader().LastUsedPageNo; ++pageNo)
      if (PageUsed(pageNo)) used.push_back(pageNo);
    return used;
  }
  std::int32_t DataSize() const { return disk.PageDataSize(); }
  // A large value's pages in their order (data pages, then list pages that hold no
  // data), each as a fresh write of the same value leaves it wherever it puts it: the
  // value's page numbers, in its list and its pages' links, replaced by their places in
  // that order, and the state words left out.
  std::vector<TBytes> Normalized(std::int32_t Head) {
    TQDBPageGuard pages(disk);
    const auto page = [&](std::int32_t PageNo) { return pages.GetPage(kSession, PageNo, ptTableBlob, true); };
    const std::uint8_t* head = page(Head)->PageData();
    const std::int32_t firstListPage = GetLittleEndian<std::int32_t>(head + 22);
    std::int32_t offset = GetLittleEndian<std::uint16_t>(head + 26);
    const std::int32_t count = GetLittleEndian<std::int32_t>(head + 28);
    std::vector<std::pair<std::int32_t, std::int32_t>> entries;  // list page, offset
    std::vector<std::int32_t> order, listPages{firstListPage};
    while (std::int32_t(order.size()) < count) {
      if (offset + 4 > DataSize()) {
        listPages.push_back(GetNextPageNo(page(listPages.back())->PageHeader()));
        offset = 0;
        continue;
      }
      entries.emplace_back(listPages.back(), offset);
      order.push_back(GetLittleEndian<std::int32_t>(page(listPages.back())->PageData() + offset));
      offset += 4;
    }
    for (const std::int32_t pageNo : listPages)
      if (std::find(order.begin(), order.end(), pageNo) == order.end()) order.push_back(pageNo);
    const auto place = [&](std::int32_t PageNo) {
      return std::int32_t(std::find(order.begin(), order.end(), PageNo) - order.begin());
    };
    std::vector<TBytes> normalized;
    for (const std::int32_t pageNo : order) {
      const TQDBPage* read = page(pageNo);
      TBytes bytes(read->PageBuffer(), read->PageBuffer() + read->PageSize());
      PutLittleEndian(bytes.data() + kPageStateOffset, std::int32_t(0));
      if (const std::int32_t next = GetNextPageNo(read->PageHeader()); next != -1)
        PutLittleEndian(bytes.data() + kPageNextPageNoOffset, place(next));
      for (const auto& [listPage, at] : entries)
        if (listPage == pageNo)
          PutLittleEndian(bytes.data() + disk.PageHeaderSize() + at,
                          place(GetLittleEndian<std::int32_t>(read->PageData() + at)));
      normalized.push_back(std::move(bytes));
    }
    PutLittleEndian(normalized.front().data() + disk.PageHeaderSize() + 22, place(firstListPage));
    return normalized;
  }

  TempDir dir;
  std::string path = dir.File("blobs.qdb");
  TQDBDiskPageManager disk;
  TQDBBaseFieldManager fields{nullptr};
  TQDBDiskRecordManager records{disk, fields, 5};
  TQDBDiskBlobManager blobs{disk, fields, records};
};

TEST_F(DiskBlobTest, ValuesUpTo447StoredBytesShareAPageAndLargerOnesGetTheirOwn) {
  const TBytes small = Written(447);
  const TBytes large = Written(448);
  EXPECT_NE(Address(small).ItemNo, kLargeBlobItemNo);
  EXPECT_EQ(Address(large).ItemNo, kLargeBlobItemNo);
  EXPECT_EQ(blobs.CacheCount(), 0u);
  disk.ApplyChanges(kSession);
  EXPECT_EQ(Stored(small).size(), 447u);
  EXPECT_EQ(Stored(large).size(), 448u);

  TQDBBLOBDescriptor descriptor;
  EXPECT_EQ(Stored(large), Unwritten(448, descriptor));
  EXPECT_EQ(descriptor.UncompressedSize, 448 - BlockOverhead());
}

// In a pass over small values that lie one after another, a value whose page the cache
// lacks reads that page and the pages after it in one step, more at each step; each
// value reads back whole. A value read alone reads its page and a few more.
TEST_F(DiskBlobTest, APassOverSmallValuesReadsTheirPagesAheadInWideningSteps) {
  constexpr int kValues = 60;
  std::vector<TBytes> records;
  for (int i = 0; i < kValues; ++i) records.push_back(Written(200, std::uint8_t(i)));
  disk.ApplyChanges(kSession);
  std::vector<std::int32_t> pages;
  for (const TBytes& record : records) pages.push_back(Address(record).PageNo);
  ASSERT_EQ(pages.back() - pages.front(), kValues / 2 - 1);  // two values a page, the pages in a row
  disk.CloseDatabase();

  for (const bool pass : {true, false}) {
    SCOPED_TRACE(pass ? "a pass" : "a value alone");
    ASSERT_FALSE(OpenDisk(disk, path));
    FileFaults calls;
    for (int i = pass ? 0 : kValues / 2; i < (pass ? kValues : kValues / 2 + 1); ++i) {
      TQDBBLOBDescriptor descriptor;
      ASSERT_EQ(Stored(records[std::size_t(i)]), Unwritten(200, descriptor, std::uint8_t(i))) << i;
    }
    // The 30 pages: 8, then 16, then the last 6 of a step of 32.
    EXPECT_EQ(calls.Calls(FileFaults::Call::PRead), pass ? 3 : 1);
    disk.CloseDatabase();
  }
}

TEST_F(DiskBlobTest, LargeValuesKeepTheirPageListAfterTheDataAndDeleteEveryPageOnce) {
  // Data ending exactly at a page end puts the list on a page of its own; data that
  // leaves two bytes puts no number there and continues on a new page; data that
  // leaves room starts the list in its last page.
  for (const std::int32_t storedSize : {DataSize() - 32 + DataSize(), DataSize() - 32 + 2 * DataSize() - 2, 3000}) {
    SCOPED_TRACE(storedSize);
    const std::int32_t before = disk.DBHeader().LastUsedPageNo;
    TBytes record = Written(storedSize);
    disk.ApplyChanges(kSession);
    const std::int32_t last = disk.DBHeader().LastUsedPageNo;
    EXPECT_EQ(Stored(record).size(), std::size_t(storedSize));
    blobs.DeleteBlob(kSession, record.data(), kBlobField);
    disk.ApplyChanges(kSession);
    for (std::int32_t pageNo = before + 1; pageNo <= last; ++pageNo) EXPECT_FALSE(PageUsed(pageNo)) << pageNo;
  }
}

// A large value read back byte for byte, its head page read once for the entry head
// and the first data: the smallest large value, data that leaves just room for the list
// in its last page, room too small for one number (the list continues on a page of its
// own), data that fills its last page, and a longer value.
TEST_F(DiskBlobTest, LargeValuesReadBackByteForByteWhereverTheirListLies) {
  const std::int32_t headRoom = DataSize() - kLargeBlobHeadSize;
  for (const std::int32_t storedSize : {448, headRoom + DataSize() - 8, headRoom + DataSize() - 3,
                                        headRoom + DataSize(), headRoom + 3 * DataSize() + 100}) {
    SCOPED_TRACE(storedSize);
    const std::vector<std::int32_t> usedBefore = UsedPages();
    TBytes record = Written(storedSize);
    ASSERT_EQ(Address(record).ItemNo, kLargeBlobItemNo);
    disk.ApplyChanges(kSession);
    TQDBBLOBDescriptor descriptor;
    EXPECT_EQ(Stored(record), Unwritten(storedSize, descriptor));
    blobs.DeleteBlob(kSession, record.data(), kBlobField);
    disk.ApplyChanges(kSession);
    EXPECT_EQ(UsedPages(), usedBefore) << "every page of the value is released";
  }
}

// Values written commit after commit: once the first slab of frames is full, each
// commit's pages take the frames of the pages the commits before it added, and the
// cache maps no more memory (nor takes a slab from the process's reserve). Every value
// reads back from the file whole.
TEST_F(DiskBlobTest, ValuesWrittenCommitAfterCommitReuseTheFramesOfTheEarlierOnes) {
  constexpr int kCommits = 60;
  constexpr std::int32_t kStoredSize = 100000;
  const TQDBPageSlabReserve& reserve = TQDBPageSlabReserve::Process();
  const auto slabsInCaches = [&] {
    return reserve.MappedBytes() / std::int64_t(TQDBPageSlabReserve::kSlabBytes) - std::int64_t(reserve.KeptSlabs());
  };
  std::vector<TBytes> records;
  std::int64_t slabsHalfWay = 0;
  for (int commit = 0; commit < kCommits; ++commit) {
    records.push_back(Written(kStoredSize, std::uint8_t(commit)));
    disk.ApplyChanges(kSession);
    if (commit == kCommits / 2) slabsHalfWay = slabsInCaches();
  }
  ASSERT_GT(std::int64_t(kCommits) * kStoredSize / 2, std::int64_t(TQDBPageSlabReserve::kSlabBytes));
  EXPECT_EQ(slabsInCaches(), slabsHalfWay);
  for (int commit = 0; commit < kCommits; ++commit) {
    TQDBBLOBDescriptor descriptor;
    ASSERT_EQ(Stored(records[std::size_t(commit)]), Unwritten(kStoredSize, descriptor, std::uint8_t(commit)))
        << "commit " << commit;
  }
}

// The count a rewrite decides by is the count a write takes, wherever the list lies.
TEST_F(DiskBlobTest, ALargeValuesPageCountIsWhatItsWriteTakes) {
  const std::int32_t headRoom = DataSize() - kLargeBlobHeadSize;
  for (const std::int32_t storedSize :
       {448, headRoom + DataSize() - 8, headRoom + DataSize() - 3,
        headRoom + DataSize(), headRoom + 3 * DataSize() + 100, 130 * DataSize(), 118 * DataSize() - 40}) {
    SCOPED_TRACE(storedSize);
    Written(storedSize);
    EXPECT_EQ(disk.FindSession(kSession)->AddedPageNumbers.ItemCount(),
              TQDBLargeBlob(disk, kSession).PageCountFor(storedSize));
    disk.CancelChanges(kSession);
  }
}

// A large value replaced by a large one that needs no more pages is written over it in
// its own pages: the record keeps its address, the pages left over are released, and
// the value's pages hold what a fresh write of the new value holds. One that needs more
// pages, or fits a shared page, is written anew and the old pages all go.
TEST_F(DiskBlobTest, ALargeValueIsRewrittenInItsOwnPagesWhenTheNewOneNeedsNoMore) {
  const std::int32_t headRoom = DataSize() - kLargeBlobHeadSize;
  struct Case {
    const char* What;
    std::int32_t Old, New;
    bool InPlace;
  };
  const Case cases[] = {
      {"shorter by pages", 3000, 1500, true},
      {"the same size", 3000, 3000, true},
      {"longer in the same pages", 1500, 1550, true},
      {"the list moves into the last data page", headRoom + DataSize(), headRoom + DataSize() - 8, true},
      {"longer by a page", 1500, 3000, false},
      {"small enough to share a page", 3000, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::vector<std::int32_t> usedBefore = UsedPages();
    TBytes record = Written(c.Old);
    CommitWithReleases();
    const std::int32_t head = Address(record).PageNo;
    std::vector<std::int32_t> oldPages;
    const std::vector<std::int32_t> usedOld = UsedPages();
    std::set_difference(usedOld.begin(), usedOld.end(), usedBefore.begin(), usedBefore.end(),
                        std::back_inserter(oldPages));

    SetValue(record, c.New, 1);
    blobs.WriteBlob(kSession, record.data(), kBlobField);
    EXPECT_EQ(Address(record).PageNo == head, c.InPlace);
    CommitWithReleases();
    TQDBBLOBDescriptor descriptor;
    EXPECT_EQ(Stored(record), Unwritten(c.New, descriptor, 1));
    std::vector<std::int32_t> newPages;
    const std::vector<std::int32_t> used = UsedPages();
    std::set_difference(used.begin(), used.end(), usedBefore.begin(), usedBefore.end(), std::back_inserter(newPages));
    if (c.InPlace) {
      EXPECT_EQ(std::int64_t(newPages.size()), TQDBLargeBlob(disk, kSession).PageCountFor(c.New));
      EXPECT_TRUE(std::includes(oldPages.begin(), oldPages.end(), newPages.begin(), newPages.end()));
      TBytes fresh = Written(c.New, 1);
      CommitWithReleases();
      EXPECT_EQ(Normalized(head), Normalized(Address(fresh).PageNo));
      blobs.DeleteBlob(kSession, fresh.data(), kBlobField);
    } else {
      for (const std::int32_t pageNo : oldPages) EXPECT_FALSE(PageUsed(pageNo)) << pageNo;
    }
    blobs.DeleteBlob(kSession, record.data(), kBlobField);
    CommitWithReleases();
    EXPECT_EQ(UsedPages(), usedBefore);
  }
}

// A record change taken back leaves the old record naming the old value's pages: those
// a rewrite wrote over get back what the session saw before the change, be it the
// file's value or one an earlier change of the same transaction wrote, and those it
// released stay in use when the transaction commits; a cancel drops all of it.
TEST_F(DiskBlobTest, AChangeTakenBackLeavesTheOldLargeValueWholeInItsPages) {
  TQDBBLOBDescriptor descriptor;
  for (const std::int32_t newSize : {2000, 4000}) {
    SCOPED_TRACE(newSize);
    TBytes record = Written(3000);
    CommitWithReleases();
    const TBytes committed = record;
    const std::vector<std::int32_t> used = UsedPages();
    SetValue(record, newSize, 1);
    blobs.WriteBlob(kSession, record.data(), kBlobField);
    blobs.DropStagedReleases(kSession);
    EXPECT_EQ(Stored(committed), Unwritten(3000, descriptor));
    CommitWithReleases();
    EXPECT_EQ(Stored(committed), Unwritten(3000, descriptor));
    const std::vector<std::int32_t> usedAfter = UsedPages();
    EXPECT_TRUE(std::includes(usedAfter.begin(), usedAfter.end(), used.begin(), used.end()));
  }

  TBytes record = Written(3000);
  CommitWithReleases();
  const TBytes committed = record;
  SetValue(record, 2000, 1);
  blobs.WriteBlob(kSession, record.data(), kBlobField);
  blobs.KeepStagedReleases(kSession);
  const TBytes applied = record;
  SetValue(record, 1900, 2);
  blobs.WriteBlob(kSession, record.data(), kBlobField);
  EXPECT_EQ(Stored(record), Unwritten(1900, descriptor, 2));
  blobs.DropStagedReleases(kSession);
  EXPECT_EQ(Stored(applied), Unwritten(2000, descriptor, 1));
  disk.CancelChanges(kSession);
  blobs.ForgetReleases(kSession);
  EXPECT_EQ(Stored(committed), Unwritten(3000, descriptor));
}

TEST_F(DiskBlobTest, AnEmptyValueOverAStoredOneLeavesNoValueBehind) {
  TBytes record = Written(100);
  const TBytes committed = record;
  const TQDBPageItemID old = Address(record);
  SetValue(record, 0);
  EXPECT_TRUE(IsFieldNull(record.data(), kBlobField));
  blobs.WriteBlob(kSession, record.data(), kBlobField);
  EXPECT_EQ(Address(record), (TQDBPageItemID{-1, kLargeBlobItemNo}));
  disk.ApplyChanges(kSession);
  EXPECT_EQ(Stored(committed).size(), 100u) << "the value stays until the change that released it is committed";
  CommitWithReleases();
  EXPECT_FALSE(PageUsed(old.PageNo)) << "the shared page lost its only entry";
  EXPECT_EQ(blobs.BlobPageIndex().GetBlobPageAllocatedSpace(kSession, old.PageNo), -1);
}

TEST_F(DiskBlobTest, ItemNumbersAreReusedButNever255) {
  for (const std::uint16_t deleted : {0, 1}) {
    SCOPED_TRACE(deleted);
    TBytes values[2] = {Written(30), Written(30)};
    ASSERT_EQ(Address(values[0]).PageNo, Address(values[1]).PageNo);
    ASSERT_EQ(Address(values[1]).ItemNo, Address(values[0]).ItemNo + 1);
    const std::uint16_t first = Address(values[0]).ItemNo;
    blobs.DeleteBlob(kSession, values[deleted].data(), kBlobField);
    EXPECT_EQ(Stored(values[deleted]).size(), 30u) << "a released value stays until it is deleted";
    blobs.KeepStagedReleases(kSession);
    blobs.DeleteKeptReleases(kSession);
    const TBytes next = Written(30);
    EXPECT_EQ(Address(next).ItemNo, deleted == 0 ? first + 2 : first + 1);
    disk.CancelChanges(kSession);
  }

}

TEST(SmallBlobPage, Item255IsNeverHandedOut) {
  TempDir dir;
  TQDBDiskPageManager disk;
  disk.CreateAndOpenDatabase(dir.File("items.qdb"), TQDBPassword{"", craRijndael_128}, 8192, 8);
  TQDBPageGuard pages(disk);
  TQDBPage* page = pages.AddPage(kSession, ptTableBlob);
  TQDBSmallBlobPage view(*page);
  TQDBDiskBLOBCache value;
  const std::uint8_t byte = 7;
  value.SetData(&byte, 1);
  value.UncompressedSize = 1;
  TQDBPageItemID id;
  for (int i = 0; i < 255; ++i) {
    view.AddBlob(value, id);
    ASSERT_EQ(id.ItemNo, i);
  }
  view.AddBlob(value, id);
  EXPECT_EQ(id.ItemNo, 256);
  EXPECT_EQ(view.BlobCount(), 256);
  pages.PutPage(page);
  disk.CancelChanges(kSession);
}

TEST_F(DiskBlobTest, AMissingSmallEntryOrADamagedLargeHeadRaisesAndLeavesNoCache) {
  const TBytes small = Written(30);
  const TBytes large = Written(1500);
  disk.ApplyChanges(kSession);
  TBytes missing = small;
  PutLittleEndian(missing.data() + fields.FieldDefs().GetFieldDef(kBlobField).MemoryOffset() + 4, std::uint16_t(9));
  EXPECT_QDB_ERROR(blobs.ReadBlob(kSession, missing.data(), kBlobField), 20162,
                   "Cannot read BLOB field value - Native error: 20162");
  EXPECT_QDB_ERROR(blobs.ReadBlobValue(kSession, missing.data(), kBlobField), 20162,
                   "Cannot read BLOB field value - Native error: 20162");
  EXPECT_EQ(blobs.CacheCount(), 0u);

  struct {
    const char* Name;
    std::int32_t Offset;
    std::int32_t Value;
    std::int32_t Code;
  } const damages[] = {
      {"list count", 28, 9, 20162},
      {"stored size", 6, 100000, 20162},
      {"list page past the file", 22, 1000000, 20299},
      {"list on a page of another type", 22, records.RecordPageIndex().RootPageNo(), 20162},
  };
  const std::int32_t head = Address(large).PageNo;
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.Name);
    {
      TQDBPageGuard pages(disk);
      TQDBPage* page = pages.GetPage(kSession, head, ptTableBlob, true);
      PutLittleEndian(page->PageData() + damage.Offset, damage.Value);
      page->SetIsDirty(true);
    }
    TBytes record = large;
    const EQDBException error = Raised([&] { blobs.ReadBlob(kSession, record.data(), kBlobField); });
    EXPECT_EQ(error.NativeError, damage.Code) << error.Message();
    const EQDBException read = Raised([&] { blobs.ReadBlobValue(kSession, record.data(), kBlobField); });
    EXPECT_EQ(read.NativeError, damage.Code) << read.Message();
    EXPECT_EQ(blobs.CacheCount(), 0u);
    disk.CancelChanges(kSession);
  }
}

TEST_F(DiskBlobTest, Item255ValuesOfOlderFilesAreReadAndDeletedAsWhatTheyAre) {
  // A small entry renumbered 255 whose bytes look like a large head at first sight.
  TBytes record = NewRecord();
  SetValue(record, 100);
  TQDBDiskBLOBCache* cache = blobs.FindBlobCache(record.data(), kBlobField);
  ASSERT_NE(cache, nullptr);
  PutLittleEndian(cache->BlobData.Data() + 4, std::int32_t(13885));
  blobs.WriteBlob(kSession, record.data(), kBlobField);
  const TQDBPageItemID small = Address(record);
  {
    TQDBPageGuard pages(disk);
    TQDBPage* page = pages.GetPage(kSession, small.PageNo, ptTableBlob, true);
    PutLittleEndian(page->PageData() + 2, kAmbiguousBlobItemNo);
    page->SetIsDirty(true);
  }
  PutLittleEndian(record.data() + fields.FieldDefs().GetFieldDef(kBlobField).MemoryOffset() + 4, kAmbiguousBlobItemNo);
  EXPECT_EQ(Stored(record).size(), 100u);

  // A large value addressed with item 255.
  TBytes large = Written(1500);
  PutLittleEndian(large.data() + fields.FieldDefs().GetFieldDef(kBlobField).MemoryOffset() + 4, kAmbiguousBlobItemNo);
  EXPECT_EQ(Stored(large).size(), 1500u);
  disk.ApplyChanges(kSession);

  const std::int32_t lastPage = disk.DBHeader().LastUsedPageNo;
  blobs.DeleteBlob(kSession, record.data(), kBlobField);
  blobs.DeleteBlob(kSession, large.data(), kBlobField);
  CommitWithReleases();
  for (std::int32_t pageNo = small.PageNo; pageNo <= lastPage; ++pageNo)
    EXPECT_FALSE(PageUsed(pageNo)) << pageNo;
}

TEST_F(DiskBlobTest, CachesAreNamedByNumbersNeverReused) {
  TBytes record = NewRecord();
  SetValue(record, 50);
  const TBytes copy = record;
  EXPECT_QDB_ERROR(blobs.Close(), 20150, "Blob cache not released - Native error: 20150");
  blobs.FreeBlobCache(record.data(), kBlobField, false);
  EXPECT_EQ(blobs.CacheCount(), 1u) << "a modified cache survives an unforced free";
  blobs.FreeBlobCache(record.data(), kBlobField, true);
  EXPECT_EQ(blobs.CacheCount(), 0u);
  TBytes other = NewRecord();
  SetValue(other, 60);
  EXPECT_EQ(blobs.FindBlobCache(copy.data(), kBlobField), nullptr);
  blobs.ClearBlobInRecordBuffer(other.data(), kBlobField, true);
  blobs.Close();
}

TEST_F(DiskBlobTest, EmptyingTheTableDeletesEveryRecordsValues) {
  std::vector<std::int32_t> pages;
  for (const std::int32_t size : {40, 40, 2000}) {
    TBytes record = Written(size);
    pages.push_back(Address(record).PageNo);
    TQDBPageItemID id;
    records.AddRecord(kSession, record.data(), id);
  }
  disk.ApplyChanges(kSession);
  blobs.Empty(kSession);
  records.Empty(kSession);
  disk.ApplyChanges(kSession);
  for (const std::int32_t pageNo : pages) EXPECT_FALSE(PageUsed(pageNo)) << pageNo;
}

}  // namespace
}  // namespace qdb::test
