// Record pages and the disk record manager: slots per page, the slot bitmap, records
// spread over pages through the record page index, navigation in physical order,
// record numbers, the table's counters, and damaged or foreign pages.

#include "engine/storage/diskrecords/QDBDiskRecordManager.h"
#include "engine/storage/diskrecords/QDBSmallRecordPage.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>

#include "engine/foundation/streams/LittleEndian.h"
#include "engine/foundation/streams/QDBMemoryStream.h"
#include "engine/storage/cache/QDBPageGuard.h"
#include "engine/storage/disk/QDBDatabaseFreeSpaceManager.h"
#include "engine/storage/records/QDBBaseFieldManager.h"
#include "tests/engine/storage/disk/DiskFileHelpers.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/TempDir.h"
#include "tests/engine/storage/SingleSession.h"

namespace qdb::test {
namespace {

// The record pages carry this number as their ObjectID, which is how a manager tells its own pages
// from those of another table in the same database.
constexpr std::int32_t kTableID = 77;

// A page spends one bitmap bit per slot, rounded up to whole bytes, plus the records. With 472
// bytes and records of 100, four slots take 1 + 400 = 401 bytes and a fifth would need 501.
TEST(RecordPageSlots, SlotsAreTheMostThatFitWithTheirBitmap) {
  EXPECT_EQ(GetMaxRecordsOnPage(472, 100), 4);
  EXPECT_EQ(GetMaxRecordsOnPage(4056, 100), 40);
  // One record of 471 with its bitmap byte would take exactly 472 bytes and still gets no slot,
  // while 470 gets one. The count thus stops short of filling the last byte of the page data.
  EXPECT_EQ(GetMaxRecordsOnPage(472, 471), 0);
  EXPECT_EQ(GetMaxRecordsOnPage(472, 470), 1);
  for (const std::int32_t dataSize : {472, 4056, 32728}) {
    for (std::int32_t size = 1; size < dataSize; ++size) {
      const std::int32_t slots = GetMaxRecordsOnPage(dataSize, size);
      ASSERT_LE((slots + 7) / 8 + std::int64_t(slots) * size, dataSize) << dataSize << " " << size;
      // The bitmap for slots + 1 records takes (slots + 8) / 8 bytes. Comparing with dataSize - 1
      // accepts a count that turned down one more slot which would have filled the page to its
      // last byte, as 472 and 471 do.
      ASSERT_GT((slots + 8) / 8 + std::int64_t(slots + 1) * size, dataSize - 1) << dataSize << " " << size;
    }
  }
}

// Sets up one table whose disk records are exactly 100 bytes on 512-byte pages, so that four fill
// a page. The tests count on this: the record after each fourth opens a new page, and slot numbers
// follow from the order of adding.
class DiskRecordTest : public ::testing::Test {
protected:
  void SetUp() override {
    disk.CreateAndOpenDatabase(path, TQDBPassword{"", craRijndael_128}, 512, 8);
    AddField(aftInteger, 0);
    AddField(aftBytes, 10);
    fields.RecalcFieldOffsets();
    // Sizes the bytes field so that the whole disk record comes to 100, whatever the null bitmap
    // and the integer take. If the record measured 15 bytes with a field of 10, the new size would
    // be 10 + 100 - 15 = 95. The offsets must be recalculated afterwards, and the assertion stops
    // the test if the layout doesn't grow byte for byte.
    const std::int32_t bytesSize = 10 + 100 - fields.FieldDefs().GetDiskRecordBufferSize();
    fields.FieldDefs().GetFieldDef(1).SetFieldDefDataType(aftBytes, bytesSize);
    fields.RecalcFieldOffsets();
    ASSERT_EQ(fields.FieldDefs().GetDiskRecordBufferSize(), 100);
    records.Init(fields.FieldDefs().GetMemoryRecordBufferSize(), 100, 2);
    records.CreateRecordPageIndex();
    // Committed here, so that a test which cancels its changes drops its own work and not the
    // table's index.
    disk.ApplyChanges(-2);
  }
  void AddField(TQDBAdvancedFieldType Type, std::int32_t Size) {
    TQDBFieldDef& def = fields.FieldDefs().AddCreated();
    def.SetName("F" + std::to_string(fields.FieldDefs().Count()));
    def.SetObjectID(100 + fields.FieldDefs().Count());
    def.SetFieldDefDataType(Type, Size);
  }
  // A record whose fields are not null: the key, and bytes that repeat it.
  std::vector<std::uint8_t> Record(std::int32_t Key) const {
    std::vector<std::uint8_t> record(std::size_t(fields.FieldDefs().GetMemoryRecordBufferSize()), std::uint8_t(Key));
    // The fill above also wrote the key's byte into the null bitmap at the front of the record. It
    // has to be zeroed, or the bits of a key such as 5 would mark fields as null.
    std::fill_n(record.begin(), fields.FieldDefs().NullBitmapSize(), 0);
    PutLittleEndian(record.data() + fields.FieldDefs().GetFieldDef(0).MemoryOffset(), Key);
    return record;
  }
  std::int32_t Key(const std::vector<std::uint8_t>& Record) const {
    return GetLittleEndian<std::int32_t>(Record.data() + fields.FieldDefs().GetFieldDef(0).MemoryOffset());
  }
  TQDBPageItemID Add(std::int32_t Key) {
    TQDBPageItemID id;
    EXPECT_TRUE(records.AddRecord(kSession, Record(Key).data(), id));
    return id;
  }
  // The keys in physical order, read forwards or backwards from an end.
  std::vector<std::int32_t> Keys(bool Forwards) {
    // One navigation info serves the whole pass. Nothing in the loop moves it on, so the manager
    // must leave the record just read in it as the next starting point and drop the first or last
    // flag; otherwise the loop would read the same end forever.
    std::vector<std::int32_t> keys;
    std::vector<std::uint8_t> buffer(std::size_t(fields.FieldDefs().GetMemoryRecordBufferSize()));
    TQDBNavigationInfo info;
    info.GetRecordMode = Forwards ? grmNext : grmPrior;
    (Forwards ? info.FirstPosition : info.LastPosition) = true;
    info.RecordBuffer = buffer.data();
    for (records.GetRecordBuffer(kSession, info); info.GetRecordResult == grrOK;
         records.GetRecordBuffer(kSession, info))
      keys.push_back(Key(buffer));
    // A pass must stop at the end it was heading for; a damaged page or a failed step would end
    // the loop too, but with another result.
    EXPECT_EQ(info.GetRecordResult, Forwards ? grrEOF : grrBOF);
    return keys;
  }
  // Makes a single move from a given address, independent of earlier moves. The buffer is cleared
  // first, so a key left from a previous step can't pass for a fresh read. The returned info still
  // points into Buffer, which must outlive it.
  TQDBNavigationInfo Step(TQDBPageItemID From, TQDBGetRecordMode Mode, std::vector<std::uint8_t>& Buffer) {
    Buffer.assign(std::size_t(fields.FieldDefs().GetMemoryRecordBufferSize()), 0);
    TQDBNavigationInfo info;
    info.GetRecordMode = Mode;
    info.RecordID = From;
    info.RecordBuffer = Buffer.data();
    records.GetRecordBuffer(kSession, info);
    return info;
  }
  bool PageUsed(std::int32_t PageNo) { return disk.FreeSpaceManager()->GetPageUsageFromPFS(PageNo); }

  TempDir dir;
  // Members are built in the order declared and destroyed in reverse: the path needs the
  // directory, and the record manager needs the disk and the fields. Keep that order when adding
  // members.
  std::string path = dir.File("records.qdb");
  TQDBDiskPageManager disk;
  TQDBBaseFieldManager fields{nullptr};
  TQDBDiskRecordManager records{disk, fields, kTableID};
};

TEST_F(DiskRecordTest, FourRecordsFillAPageAndAnEmptiedPageLeavesTheTable) {
  EXPECT_EQ(records.MaxRecordsOnPage(), 4);
  std::vector<TQDBPageItemID> ids;
  for (std::int32_t key = 1; key <= 5; ++key) ids.push_back(Add(key));
  EXPECT_EQ(records.FRecordCount, 5);
  // The table state has gone up by one for each of the five inserts.
  EXPECT_EQ(records.FTableState, 5);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(ids[i], (TQDBPageItemID{ids[0].PageNo, std::uint16_t(i)}));
  EXPECT_NE(ids[4].PageNo, ids[0].PageNo);
  EXPECT_EQ(ids[4].ItemNo, 0);
  disk.ApplyChanges(kSession);

  // Read from the file rather than the cache, so the changes must have been applied first. The
  // page data starts at byte 40, after the header, and begins with the bitmap: 0x0F has bits 0 to
  // 3 set for the four used slots.
  const std::string page = StoredPage(path, ids[0].PageNo, 512);
  TQDBDiskPageHeader header;
  header.LoadFrom(reinterpret_cast<const std::uint8_t*>(page.data()));
  EXPECT_EQ(header.PageType, ptTableRecord);
  EXPECT_EQ(header.ObjectID, kTableID);
  EXPECT_EQ(std::uint8_t(page[40]), 0x0F) << "the slot bitmap";

  // A freed slot is handed out again to the next insert into its page.
  TQDBPageItemID fifth = ids[4];
  EXPECT_EQ(Add(6).PageNo, ids[4].PageNo);
  EXPECT_TRUE(records.DeleteRecord(kSession, fifth));
  // Deleting the same address again reports false instead of raising, and must not lower the
  // record count a second time.
  EXPECT_FALSE(records.DeleteRecord(kSession, fifth));
  EXPECT_EQ(Add(7), ids[4]);

  for (std::size_t i = 0; i < 4; ++i) {
    TQDBPageItemID id = ids[i];
    EXPECT_TRUE(records.DeleteRecord(kSession, id));
  }
  disk.ApplyChanges(kSession);
  EXPECT_FALSE(PageUsed(ids[0].PageNo));
  // Five records, plus key 6, minus the fifth, plus key 7, minus the four of the first page, leave
  // two.
  EXPECT_EQ(records.FRecordCount, 2);
  // Key 7 comes before key 6 although it was added later, because it took the freed slot 0 and key
  // 6 lies in slot 1. Physical order is not insertion order.
  EXPECT_EQ(Keys(true), std::vector<std::int32_t>({7, 6}));
  records.ValidateRecordPageIndex(kSession);
}

TEST_F(DiskRecordTest, RecordsAreReadInPhysicalOrderBothWaysAndByNumber) {
  std::vector<std::uint8_t> buffer;
  EXPECT_EQ(Keys(true), std::vector<std::int32_t>{});
  EXPECT_EQ(Step({}, grmCurrent, buffer).GetRecordResult, grrEOF) << "an empty table";
  std::vector<TQDBPageItemID> ids;
  for (std::int32_t key = 1; key <= 7; ++key) ids.push_back(Add(key));
  EXPECT_EQ(Keys(true), std::vector<std::int32_t>({1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(Keys(false), std::vector<std::int32_t>({7, 6, 5, 4, 3, 2, 1}));

  // Moving back from before the first record, or forward from after the last, yields the end's
  // result and no record, so no buffer is supplied. Resetting info in between clears the first
  // flag before the last one is set.
  TQDBNavigationInfo info;
  info.GetRecordMode = grmPrior;
  info.FirstPosition = true;
  records.GetRecordBuffer(kSession, info);
  EXPECT_EQ(info.GetRecordResult, grrBOF);
  info = {};
  info.GetRecordMode = grmNext;
  info.LastPosition = true;
  records.GetRecordBuffer(kSession, info);
  EXPECT_EQ(info.GetRecordResult, grrEOF);

  const TQDBNavigationInfo current = Step(ids[5], grmCurrent, buffer);
  EXPECT_EQ(current.GetRecordResult, grrOK);
  EXPECT_EQ(Key(buffer), 6);
  EXPECT_EQ(Step(ids[3], grmNext, buffer).RecordID, ids[4]) << "onto the next page";
  EXPECT_EQ(Step(ids[4], grmPrior, buffer).RecordID, ids[3]) << "back onto the prior page";
  EXPECT_EQ(Key(buffer), 4);
  // A deleted slot can't be read as the current record, even though its page is still in the
  // table.
  TQDBPageItemID gone = ids[2];
  records.DeleteRecord(kSession, gone);
  EXPECT_EQ(Step(ids[2], grmCurrent, buffer).GetRecordResult, grrError);

  TQDBPageItemID first;
  records.SetRecNo(kSession, 1, first);
  EXPECT_EQ(first, ids[0]);
  // Record numbers start at 1 and skip freed slots. With the third record gone, ids[4] has three
  // records before it and is number 4, and number 5 is ids[5].
  EXPECT_EQ(records.GetRecNo(kSession, ids[0]), 1);
  EXPECT_EQ(records.GetRecNo(kSession, ids[4]), 4);
  TQDBPageItemID fifth;
  records.SetRecNo(kSession, 5, fifth);
  EXPECT_EQ(fifth, ids[5]);
  // The approximate number may be far from the exact one: the first and the last of the six
  // records both get 3, where their exact numbers are 1 and 6.
  EXPECT_EQ(records.GetApproximateRecNo(kSession, ids[0]), 3);
  EXPECT_EQ(records.GetApproximateRecNo(kSession, ids[6]), 3);
  EXPECT_EQ(records.CompareRecordID(ids[0], ids[1]), -1);
  // The page is compared before the slot: ids[4] is slot 0 of the second page, yet ranks after
  // ids[3] in slot 3 of the first.
  EXPECT_EQ(records.CompareRecordID(ids[4], ids[3]), 1);
  EXPECT_EQ(records.CompareRecordID(ids[4], ids[4]), 0);
}

// Twelve records make three pages, with keys 1 to 4, 5 to 8 and 9 to 12. Once the middle page is
// emptied and released, the address of key 6 still serves as a position: next gives 9 and prior
// gives 4, while asking for the record itself fails.
TEST_F(DiskRecordTest, AStepFromARecordWhosePageLeftTheTableGoesOnWithTheNeighbouringPages) {
  std::vector<TQDBPageItemID> ids;
  for (std::int32_t key = 1; key <= 12; ++key) ids.push_back(Add(key));
  ASSERT_EQ(ids[4].PageNo, ids[7].PageNo);
  for (std::size_t i = 4; i < 8; ++i) {
    TQDBPageItemID id = ids[i];
    records.DeleteRecord(kSession, id);
  }
  disk.ApplyChanges(kSession);
  std::vector<std::uint8_t> buffer;
  const TQDBNavigationInfo next = Step(ids[5], grmNext, buffer);
  EXPECT_EQ(next.GetRecordResult, grrOK);
  EXPECT_EQ(Key(buffer), 9);
  const TQDBNavigationInfo prior = Step(ids[5], grmPrior, buffer);
  EXPECT_EQ(prior.GetRecordResult, grrOK);
  EXPECT_EQ(Key(buffer), 4);
  EXPECT_EQ(Step(ids[5], grmCurrent, buffer).GetRecordResult, grrError);
}

TEST_F(DiskRecordTest, ARecordPageOfAnotherTableIsNeitherReadNorChanged) {
  // A second manager with another table number shares the disk and the field layout, so the number
  // in the page header is what sets its pages apart.
  TQDBDiskRecordManager other(disk, fields, kTableID + 1);
  other.Init(fields.FieldDefs().GetMemoryRecordBufferSize(), 100, 2);
  other.CreateRecordPageIndex();
  disk.ApplyChanges(-2);
  TQDBPageItemID foreign;
  ASSERT_TRUE(other.AddRecord(kSession, Record(99).data(), foreign));
  const TQDBPageItemID own = Add(1);
  std::vector<std::uint8_t> buffer;
  EXPECT_EQ(Step(foreign, grmCurrent, buffer).GetRecordResult, grrError);
  // A write to a foreign page is refused with false, not an exception, and the same calls work on
  // the table's own record, whose key goes from 1 to 5.
  EXPECT_FALSE(records.UpdateRecord(kSession, Record(5).data(), foreign));
  EXPECT_FALSE(records.DeleteRecord(kSession, foreign));
  EXPECT_TRUE(records.UpdateRecord(kSession, Record(5).data(), own));
  EXPECT_EQ(Keys(true), std::vector<std::int32_t>{5});
  disk.ApplyChanges(kSession);

  // Rebuilding the index finds the table's own pages only.
  records.RebuildRecordPageIndex(kSession);
  EXPECT_EQ(records.FRecordCount, 1);
  records.ValidateRecordPageIndex(kSession);
  EXPECT_EQ(Keys(true), std::vector<std::int32_t>{5});
  // Falsifies the counter by hand: validation compares the count held in the index with the
  // manager's own and must report both.
  records.FRecordCount = 2;
  EXPECT_QDB_ERROR(records.ValidateRecordPageIndex(kSession), 20292,
                   "Invalid table RecordPageIndex or MostUpdated. RecordPageIndex.RecordCount=1, "
                   "MostUpdated.RecordCount=2 - Native error: 20292");
}

TEST_F(DiskRecordTest, EmptyingAdvancesTheTableStateAndCountersRoundTrip) {
  for (std::int32_t key = 1; key <= 6; ++key) Add(key);
  const std::int32_t state = records.FTableState;
  records.Empty(kSession);
  EXPECT_EQ(records.FRecordCount, 0);
  // Emptying sets the record count back to zero but not the state, which must keep growing, so the
  // emptied table can't show a state it had before.
  EXPECT_GT(records.FTableState, state);
  EXPECT_EQ(Keys(true), std::vector<std::int32_t>{});
  Add(8);

  // The counters take eight bytes from the given offset, which is moved past them from 4 to 12:
  // the table state first, then the record count.
  std::uint8_t stored[12] = {};
  std::int32_t offset = 4;
  records.SaveMostUpdated(stored, offset);
  EXPECT_EQ(offset, 12);
  EXPECT_EQ(GetLittleEndian<std::int32_t>(stored + 4), records.FTableState);
  EXPECT_EQ(GetLittleEndian<std::int32_t>(stored + 8), 1);
  TQDBDiskRecordManager loaded(disk, fields, kTableID);
  offset = 4;
  loaded.LoadMostUpdated(stored, offset);
  EXPECT_EQ(loaded.FRecordCount, 1);
  EXPECT_EQ(loaded.FTableState, records.FTableState);
  // A negative record count is refused on loading.
  PutLittleEndian(stored + 8, std::int32_t(-3));
  offset = 4;
  EXPECT_QDB_ERROR(loaded.LoadMostUpdated(stored, offset), 20292,
                   "Invalid table RecordPageIndex or MostUpdated. RecordPageIndex.RecordCount=0, "
                   "MostUpdated.RecordCount=-3 - Native error: 20292");

  TQDBMemoryStream metadata;
  records.SaveMetadata(metadata);
  EXPECT_EQ(metadata.Size(), 4);
  metadata.SetPosition(0);
  loaded.LoadMetadata(metadata);
  EXPECT_EQ(loaded.RecordPageIndex().RootPageNo(), records.RecordPageIndex().RootPageNo());
  // Two of the four bytes are left from here, so the root page number can't be read whole.
  metadata.SetPosition(2);
  EXPECT_EQ(Raised([&] { loaded.LoadMetadata(metadata); }).NativeError, 20189);
  // Page number 0 is not accepted as the root of the index.
  const std::uint8_t zero[4] = {};
  TQDBMemoryStream noRoot;
  noRoot.Write(zero, 4);
  noRoot.SetPosition(0);
  EXPECT_QDB_ERROR(loaded.LoadMetadata(noRoot), 20117, "Index error: invalid page number - Native error: 20117");
}

// The limit applies to the disk size of the record, since a memory size of 600, more than the page
// itself, passes in the second call. A disk size of 471 leaves no slot, so it is refused before a
// record is added.
TEST_F(DiskRecordTest, ARecordTooLargeForAPageIsRefusedAtInit) {
  TQDBDiskRecordManager large(disk, fields, kTableID);
  EXPECT_QDB_ERROR(large.Init(600, 471, 2), 20174,
                   "Cannot create table. Record is too large to fit in current database page. Please increase page "
                   "size of database file or decrease record size - Native error: 20174");
  large.Init(600, 470, 2);
  EXPECT_EQ(large.MaxRecordsOnPage(), 1);
}

TEST_F(DiskRecordTest, AFailedAddRaisesAndLeavesTheCountersAlone) {
  for (std::int32_t key = 1; key <= 4; ++key) Add(key);
  disk.ApplyChanges(kSession);
  // Closing and reopening makes the next insert read pages from the file, where the read faults
  // can reach it. The manager object lives on and keeps its counters of four in memory.
  disk.CloseDatabase();
  OpenDisk(disk, path);
  {
    FileFaults faults;
    for (int i = 0; i < 50; ++i) faults.Fail(FileFaults::Call::PRead, EIO);
    TQDBPageItemID id;
    EXPECT_EQ(Raised([&] { records.AddRecord(kSession, Record(5).data(), id); }).NativeError, 20299);
    // The counters may move only once a record is really placed, or they would disagree with the
    // index after the failure.
    EXPECT_EQ(records.FRecordCount, 4);
    EXPECT_EQ(records.FTableState, 4);
  }
  // Cancelling drops what the failed insert may have left in the session, so the same insert can
  // then be made again. The faults ended with the block above.
  disk.CancelChanges(kSession);
  Add(5);
  EXPECT_EQ(records.FRecordCount, 5);
  EXPECT_EQ(Keys(true), std::vector<std::int32_t>({1, 2, 3, 4, 5}));
}

TEST_F(DiskRecordTest, APageViewUsesTheLowestFreeSlotAndStepsBitByBit) {
  TQDBPageGuard pages(disk);
  TQDBPage* page = pages.AddPage(kSession, ptTableRecord);
  // Five records of 100 bytes don't fit on this page, and the view checks that when it is created,
  // before it touches the bitmap or a slot.
  EXPECT_QDB_ERROR(TQDBSmallRecordPage(*page, 100, 5), 20140,
                   "Invalid number of records on page - Native error: 20140");
  TQDBSmallRecordPage view(*page, 100, 4);
  const std::int32_t pageNo = page->PageNo();
  TQDBPageItemID id;
  EXPECT_QDB_ERROR(view.GetFirstRecordID(id), 20143,
                   "Record not found. PageNo=" + std::to_string(pageNo) + ", PageRecordCount=0 - Native error: 20143");
  EXPECT_QDB_ERROR(view.GetLastRecordID(id), 20144, "Record not found - Native error: 20144");
  std::vector<std::uint8_t> record(100);
  for (std::uint8_t fill = 1; fill <= 4; ++fill) {
    std::fill(record.begin(), record.end(), fill);
    view.AddRecord(record.data(), id);
    EXPECT_EQ(id, (TQDBPageItemID{pageNo, std::uint16_t(fill - 1)}));
  }
  EXPECT_QDB_ERROR(view.AddRecord(record.data(), id), 20141,
                   "Cannot add record to page. Page is full - Native error: 20141");
  // From here slot 1 is a hole: deleting, updating or reading it returns false, as does reading
  // slot 9, which the page doesn't have.
  EXPECT_TRUE(view.DeleteRecord({pageNo, 1}));
  EXPECT_FALSE(view.DeleteRecord({pageNo, 1}));
  EXPECT_FALSE(view.UpdateRecord(record.data(), {pageNo, 1}));
  EXPECT_FALSE(view.GetRecordBuffer({pageNo, 1}, record.data()));
  EXPECT_FALSE(view.GetRecordBuffer({pageNo, 9}, record.data())) << "a slot past the page";
  EXPECT_EQ(view.RecordCount(), 3);
  // Slots 0, 2 and 3 remain in use, which is binary 1101.
  EXPECT_EQ(page->PageData()[0], 0x0D);

  // Stepping jumps over the hole, from 0 to 2 and back. A step that finds nothing returns false
  // and leaves the address as it was.
  TQDBPageItemID step{pageNo, 0};
  EXPECT_TRUE(view.GetNextRecordID(step));
  EXPECT_EQ(step.ItemNo, 2);
  EXPECT_TRUE(view.GetPriorRecordID(step));
  EXPECT_EQ(step.ItemNo, 0);
  EXPECT_FALSE(view.GetPriorRecordID(step));
  EXPECT_EQ(step.ItemNo, 0);
  step.ItemNo = 3;
  EXPECT_FALSE(view.GetNextRecordID(step));
  // Numbers within a page start at 0, unlike the table's record numbers: slots 0, 2 and 3 are
  // records 0, 1 and 2. GetRecordID is the inverse, so 3 is already out of range.
  EXPECT_EQ(view.GetRecNoOnPage({pageNo, 3}), 2);
  view.GetRecordID(2, id);
  EXPECT_EQ(id.ItemNo, 3);
  EXPECT_QDB_ERROR(view.GetRecordID(3, id), 20146, "Record not found - Native error: 20146");
  EXPECT_TRUE(view.GetRecordBuffer({pageNo, 2}, record.data()));
  EXPECT_EQ(record[0], 3);
  // The page was added straight to the disk, not through the record manager, so it is handed back
  // and then dropped by the cancel.
  pages.PutPage(page);
  disk.CancelChanges(kSession);
}

// 114 slots of 4 bytes: fourteen whole bytes of the bitmap and two bits of a fifteenth,
// whose other bits, set as a damaged page may have them, are no slots. Freed slots come
// back lowest first wherever they lie: at a byte's edges, inside the bytes passed whole,
// and in the part byte at the end.
TEST_F(DiskRecordTest, APageOfManySlotsFillsItsLowestFreeSlotFirst) {
  TQDBPageGuard pages(disk);
  TQDBPage* page = pages.AddPage(kSession, ptTableRecord);
  const std::int32_t slots = GetMaxRecordsOnPage(page->PageDataSize(), 4);
  ASSERT_EQ(slots, 114);
  // Byte 14 covers slots 112 to 119. 0xFC sets its bits 2 to 7, for slots 114 to 119, which lie
  // past the last slot, and leaves 112 and 113 free.
  page->PageData()[14] = 0xFC;
  TQDBSmallRecordPage view(*page, 4, slots);
  const std::vector<std::uint8_t> record(4, 0x5A);
  TQDBPageItemID id;
  for (std::int32_t slot = 0; slot < slots; ++slot) {
    view.AddRecord(record.data(), id);
    ASSERT_EQ(id.ItemNo, slot);
  }
  EXPECT_QDB_ERROR(view.AddRecord(record.data(), id), 20141,
                   "Cannot add record to page. Page is full - Native error: 20141");
  // Slots 113 and 112 are in the part byte, 64 is the first bit of byte 8, 15 and 8 are the two
  // ends of byte 1, and 7 and 0 those of byte 0. They are listed from high to low, so the reverse
  // pass below expects them from the lowest up.
  const std::vector<std::uint16_t> freed{113, 112, 64, 15, 8, 7, 0};
  for (const std::uint16_t slot : freed) ASSERT_TRUE(view.DeleteRecord({page->PageNo(), slot}));
  for (auto slot = freed.rbegin(); slot != freed.rend(); ++slot) {
    view.AddRecord(record.data(), id);
    EXPECT_EQ(id.ItemNo, *slot);
  }
  // The stray bits must not be counted: the result is 114, not 120.
  EXPECT_EQ(view.RecordCount(), slots);
  EXPECT_QDB_ERROR(view.AddRecord(record.data(), id), 20141,
                   "Cannot add record to page. Page is full - Native error: 20141");
  pages.PutPage(page);
  disk.CancelChanges(kSession);
}

}  // namespace
}  // namespace qdb::test
