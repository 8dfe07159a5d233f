// The disk table: creating, opening and closing tables of a database file, records
// and BLOB values kept across reopening, emptying, renaming and deleting, and the
// counters in the most-updated file.

#include <gtest/gtest.h>

#include "engine/foundation/streams/LittleEndian.h"
#include "engine/storage/disk/QDBDatabaseFreeSpaceManager.h"
#include "engine/storage/diskrecords/QDBDiskBlobManager.h"
#include "engine/storage/diskrecords/QDBDiskRecordManager.h"
#include "engine/storage/diskrecords/QDBSmallBlobPage.h"
#include "engine/storage/system/QDBInternalDBTransactedAccessFile.h"
#include "engine/storage/system/QDBInternalFileHeader.h"
#include "engine/storage/system/QDBTableListFile.h"
#include "tests/engine/storage/disktables/DiskFixture.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// The tests drive a disk table through cursors and check the result in the open database, in the
// file opened again, or both. SetUp connects the session and creates the empty Dishes table; Open
// then adds a cursor to the fixture's Cursors. Emptying and deleting go through OnClosedTable,
// normally after Cursors.clear(), because an open cursor makes the exclusive open fail.
// TableFileContent goes beneath the table and returns the bytes of one of its internal files.
// After Reopen a test takes a new cursor from Open and no longer uses the old reference.
class DiskTableTest : public ::testing::Test, public DiskFixture {
protected:
  void SetUp() override {
    Connect(Session);
    CreateDishes(Session);
  }
  // The stored content of one of the table's files, read through the system files.
  std::vector<std::uint8_t> TableFileContent(const std::string& Name, std::uint16_t PageType,
                                             TQDBCompressionAlgorithm* Algorithm = nullptr) {
    std::int32_t id = 0, metadata = 0, mostUpdated = 0, locks = 0;
    // The list gives the page numbers where the table's internal files start; OpenFile below takes
    // one of them.
    Database->FindTableInList(Name, id, metadata, mostUpdated, locks);
    TQDBInternalDBTransactedAccessFile file(Pages(), PageType);
    // A page type other than ptTableMetaData selects the most-updated file, so the caller should
    // pass one of these two types.
    file.OpenFile(PageType == ptTableMetaData ? metadata : mostUpdated);
    bool changed = false;
    if (Algorithm != nullptr) *Algorithm = file.GetFileSize(Session.SessionID, changed, true).CompressionAlgorithm;
    return file.ReadContent(Session.SessionID, true);
  }
  // Runs an operation on the table object of a closed cursor, as the component layer
  // does for structure changes.
  template <class Operation>
  void OnClosedTable(const std::string& Name, Operation operation) {
    // This cursor is not opened. It carries the session and the table name to
    // FindOrCreateTableData and is destroyed on return, so the operation must not keep a pointer
    // to it.
    TestCursor cursor(Session, Name);
    operation(*Database->FindOrCreateTableData(cursor), cursor);
  }
};

// The offset counts bytes and is not checked: four bytes must follow it. In 36 bytes of counters
// the last usable offset is 32.
std::int32_t Int32At(const std::vector<std::uint8_t>& Bytes, std::size_t Offset) {
  return GetLittleEndian<std::int32_t>(Bytes.data() + Offset);
}

TEST_F(DiskTableTest, RowsBLOBsAndCountersOutliveTheFile) {
  TestCursor& dishes = Open(Session);
  ASSERT_TRUE(AddDish(dishes, "Borscht", "beet photo"));
  ASSERT_TRUE(AddDish(dishes, "Apple pie"));
  // The three rows cover a short photo, no photo and one of 20000 characters.
  ASSERT_TRUE(AddDish(dishes, "Cabbage rolls", std::string(20000, 'c')));
  Reopen();
  TestCursor& again = Open(Session);
  EXPECT_EQ(Titles(again), (std::vector<std::string>{"Borscht", "Apple pie", "Cabbage rolls"}));
  again.InternalFirst();
  ASSERT_EQ(again.GetRecordBuffer(grmNext), grrOK);
  EXPECT_EQ(GetInt(again, dID), 1);
  EXPECT_EQ(ReadPhoto(again), "beet photo");
  ASSERT_EQ(again.GetRecordBuffer(grmNext), grrOK);
  // A photo that was never written reads as an empty string, not as an error.
  EXPECT_EQ(ReadPhoto(again), "");
  ASSERT_EQ(again.GetRecordBuffer(grmNext), grrOK);
  EXPECT_EQ(ReadPhoto(again), std::string(20000, 'c'));
  ASSERT_TRUE(AddDish(again, "Dumplings"));
  // The autoincrement goes on from the stored 3. Had the counter been lost, this row would get 1
  // again.
  EXPECT_EQ(GetInt(again, dID), 4);
  EXPECT_EQ(again.GetRecordCount(), 4);
}

TEST_F(DiskTableTest, ATableWithoutFieldsLeavesNoListItemAndNoPages) {
  // Taken before the attempt, so that a page allocated by the failed creation and not given back
  // would show.
  const std::int32_t pages = Pages().GetPageCount();
  TestCursor empty(Session, "Empty");
  EXPECT_QDB_ERROR(empty.CreateTable(empty.FFieldDefs, empty.FIndexDefs, empty.FConstraintDefs), 20128,
                   "Error creating table - no fields were specified - Native error: 20128");
  plat::TStringList names;
  Database->GetTablesList(names);
  EXPECT_EQ(names.Text(), "Dishes\n");
  EXPECT_EQ(Pages().GetPageCount(), pages);
}

// The most-updated data of a 3-field table is 36 bytes: 3, the three last
// autoincrement values, TableState and RecordCount; the definition is compressed, and
// ends with the record and BLOB page index roots (-1 without a BLOB field).
TEST_F(DiskTableTest, TheCountersAndTheDefinitionAreStoredAsLaidOut) {
  // Three inserts and one delete give the counters different values: the last ID stays 3,
  // TableState counts four changes, and RecordCount falls to 2.
  TestCursor& dishes = Open(Session);
  ASSERT_TRUE(AddDish(dishes, "Borscht"));
  ASSERT_TRUE(AddDish(dishes, "Pelmeni"));
  ASSERT_TRUE(AddDish(dishes, "Kasha"));
  dishes.InternalFirst();
  ASSERT_EQ(dishes.GetRecordBuffer(grmNext), grrOK);
  dishes.InternalDelete();
  // Preset to the value not expected, so the acaNone check cannot pass unless the algorithm was
  // really read.
  TQDBCompressionAlgorithm algorithm = acaZLIB;
  const std::vector<std::uint8_t> counters = TableFileContent("Dishes", ptTableMostUpdated, &algorithm);
  EXPECT_EQ(algorithm, acaNone);
  ASSERT_EQ(counters.size(), 36u);
  EXPECT_EQ(Int32At(counters, 0), 3);
  // Offsets follow from the layout: 4 bytes of field count, then three 8-byte values at 4, 12 and
  // 20, then TableState at 28 and RecordCount at 32. Just the ID field is autoincrement, so the
  // other two values stay 0.
  EXPECT_EQ(GetLittleEndian<std::int64_t>(counters.data() + 4), 3);
  EXPECT_EQ(GetLittleEndian<std::int64_t>(counters.data() + 12), 0);
  EXPECT_EQ(GetLittleEndian<std::int64_t>(counters.data() + 20), 0);
  EXPECT_EQ(Int32At(counters, 28), 4);
  EXPECT_EQ(Int32At(counters, 32), 2);

  const std::vector<std::uint8_t> withBLOB = TableFileContent("Dishes", ptTableMetaData, &algorithm);
  EXPECT_EQ(algorithm, acaZLIB);
  EXPECT_GT(Int32At(withBLOB, withBLOB.size() - 4), 2);
  TestCursor plain(Session, "Plain");
  AddRecipeFields(plain.FFieldDefs);
  plain.CreateTable(plain.FFieldDefs, plain.FIndexDefs, plain.FConstraintDefs);
  const std::vector<std::uint8_t> withoutBLOB = TableFileContent("Plain", ptTableMetaData);
  // The two roots are the last 8 bytes, so the record page index root is at size - 8 and the BLOB
  // one at size - 4.
  EXPECT_GT(Int32At(withoutBLOB, withoutBLOB.size() - 8), 2);
  EXPECT_EQ(Int32At(withoutBLOB, withoutBLOB.size() - 4), -1);
}

TEST_F(DiskTableTest, AnExclusiveCursorIsRefusedOnATableOpenWithoutIt) {
  Open(Session);
  EXPECT_QDB_ERROR(Open(Session, "Dishes", true), 20242,
                   "Cannot access table 'Dishes' in exclusive mode. Table is open by another cursors - Native error: "
                   "20242");
  // The refused open leaves nothing behind that hinders an ordinary one: the second cursor gets
  // its table lock.
  TestCursor& second = Open(Session);
  EXPECT_TRUE(second.FTableLockedByCursor);
  EXPECT_EQ(Titles(second), std::vector<std::string>{});
}

// Record changes and counters of a table that is not open, or of a cursor without a
// record buffer, are refused with their own codes.
TEST_F(DiskTableTest, ChangesWithoutAnOpenTableOrARecordBufferAreRefused) {
  TestCursor closed(Session, "Dishes");
  TQDBDiskTableData& table = static_cast<TQDBDiskTableData&>(*Database->FindOrCreateTableData(closed));
  std::uint8_t buffer[64] = {};
  // The closed cursor is lent a buffer, so that the refusals below come from the table not being
  // open and not from a missing buffer.
  closed.FCurrentRecordBuffer = buffer;
  const std::string nil = "Nil pointer occured - Native error: ";
  EXPECT_QDB_ERROR(table.InsertRecord(closed), 20135, nil + "20135");
  EXPECT_QDB_ERROR(table.DeleteRecord(closed), 20137, nil + "20137");
  EXPECT_QDB_ERROR(table.UpdateRecord(closed), 20138, nil + "20138");
  EXPECT_QDB_ERROR(table.LoadMostUpdated(Session.SessionID), 20176, "Pointer is nil - Native error: 20176");
  // The array's lifetime ends before the cursor's, as it was declared later, so the cursor must
  // not keep the pointer.
  closed.FCurrentRecordBuffer = nullptr;

  TestCursor& open = Open(Session);
  // The opposite case: the table is open but the buffer is missing. The cursor's own buffer is
  // kept aside and put back below, since AddDish needs it.
  std::uint8_t* own = std::exchange(open.FCurrentRecordBuffer, nullptr);
  EXPECT_QDB_ERROR(Table(open).InsertRecord(open), 20136, nil + "20136");
  EXPECT_QDB_ERROR(Table(open).UpdateRecord(open), 20139, nil + "20139");
  open.FCurrentRecordBuffer = own;
  EXPECT_TRUE(AddDish(open, "Borscht"));
}

TEST_F(DiskTableTest, LocksAnswerAsInSingleUserMode) {
  TQDBDiskTableData& table = Table(Open(Session));
  // The table is empty, so this id names no existing record; the lock calls answer without looking
  // for one.
  const TQDBPageItemID record{5, 1};
  EXPECT_TRUE(table.LockTable(0, ltX, 1, 1, true));
  EXPECT_TRUE(table.UnlockTable(0, ltX, false));
  EXPECT_TRUE(table.LockRecord(0, record, 1, 1));
  EXPECT_TRUE(table.UnlockRecord(0, record));
  EXPECT_FALSE(table.IsRecordLocked(1, record));
}

// The cursor stands on the next record after a delete, else on the prior one, else
// before the first.
TEST_F(DiskTableTest, ADeletedRecordHandsTheCursorToItsNeighbour) {
  struct Case {
    std::vector<std::string> Rows;
    std::string Deleted;
    std::string Current;  // empty: before the first
  };
  // The cases are a first, a middle, a last and a single row. Deleting C of A, B, C has no next
  // record and falls back to B; deleting the single A leaves neither neighbour.
  for (const Case& c : {Case{{"A", "B", "C"}, "A", "B"}, Case{{"A", "B", "C"}, "B", "C"},
                        Case{{"A", "B", "C"}, "C", "B"}, Case{{"A"}, "A", ""}}) {
    SCOPED_TRACE(c.Deleted + " of " + std::to_string(c.Rows.size()));
    // Clears the rows of the case before. No cursor may be open here, which is why the loop ends
    // with Cursors.clear().
    OnClosedTable("Dishes", [](TQDBTableData& table, TestCursor& cursor) { table.EmptyTable(&cursor); });
    TestCursor& dishes = Open(Session);
    for (const std::string& row : c.Rows) ASSERT_TRUE(AddDish(dishes, row, row + " photo"));
    dishes.InternalFirst();
    // The condition does the work: it steps forward until the row to delete is current, or until
    // the rows run out.
    while (dishes.GetRecordBuffer(grmNext) == grrOK && GetText(dishes, dTitle) != c.Deleted) {
    }
    dishes.InternalDelete();
    ASSERT_EQ(dishes.FErrorCode, 0);
    EXPECT_FALSE(dishes.LastPosition);
    // FirstPosition is set exactly when no neighbour was left to stand on.
    EXPECT_EQ(dishes.FirstPosition, c.Current.empty());
    if (!c.Current.empty()) {
      // grmCurrent reads the record the delete moved to, without stepping. The photo check then
      // shows that the buffer belongs to that row as a whole and holds nothing of the deleted one.
      ASSERT_EQ(dishes.GetRecordBuffer(grmCurrent), grrOK);
      EXPECT_EQ(GetText(dishes, dTitle), c.Current);
      EXPECT_EQ(ReadPhoto(dishes), c.Current + " photo");
    }
    Cursors.clear();
  }
}

TEST_F(DiskTableTest, ABLOBStreamOpenedForWritingStartsEmpty) {
  TestCursor& dishes = Open(Session);
  ASSERT_TRUE(AddDish(dishes, "Borscht", "beet photo"));
  ASSERT_EQ(dishes.GetRecordBuffer(grmCurrent), grrOK);
  // The stream is a temporary, destroyed without a write. Opening for writing does not load the
  // old value, and since nothing is posted the stored photo is still there below.
  EXPECT_EQ(Table(dishes).InternalCreateBlobStream(dishes, false, dPhoto, bomWrite)->Size(), 0);
  EXPECT_EQ(ReadPhoto(dishes), "beet photo");
}

// A stream only reading a value takes it from the pages and leaves the record buffer
// no cache of it; a stream opened to change it starts from the same bytes; and a value
// the buffer changed but has not posted is the one both read.
TEST_F(DiskTableTest, ABLOBStreamReadsTheStoredValueOrTheBuffersUnpostedChange) {
  // Two of the photo sizes are computed from this, so they stay right at the limit of a shared
  // page and of two data pages if the page size changes.
  const std::size_t dataSize = std::size_t(Pages().PageDataSize());
  struct Case {
    const char* What;
    std::string Photo;
    bool Large;
  };
  // The photo is stored uncompressed: its stored form is its bytes.
  const Case cases[] = {
      {"on a shared page", "beet photo", false},
      {"largest on a shared page", std::string(dataSize - 25, 's'), false},
      {"on pages of its own", std::string(20000, 'c'), true},
      {"filling its two data pages", std::string(2 * dataSize - 32, 'f'), true},
  };
  TestCursor& dishes = Open(Session);
  const TQDBDiskBlobManager& blobs = *Table(dishes).BlobManager();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ASSERT_TRUE(AddDish(dishes, c.What, c.Photo));
    ASSERT_EQ(dishes.GetRecordBuffer(grmCurrent), grrOK);
    // The item number in the address tells the two forms apart: kLargeBlobItemNo means the value
    // has pages of its own, another number means it lies on a shared page.
    EXPECT_EQ(blobs.GetBlobAddress(dishes.FCurrentRecordBuffer, dPhoto).ItemNo == kLargeBlobItemNo, c.Large);
    EXPECT_EQ(ReadPhoto(dishes), c.Photo);
    EXPECT_EQ(blobs.CacheCount(), 0u);
    {
      // The block ends the stream's life before the cache count below, which expects that an
      // unchanged read-write stream leaves no cache either.
      std::unique_ptr<TQDBStream> changing = Table(dishes).InternalCreateBlobStream(dishes, false, dPhoto, bomReadWrite);
      std::string read(std::size_t(changing->Size()), '\0');
      changing->Read(read.data(), std::int32_t(read.size()));
      EXPECT_EQ(read, c.Photo);
    }
    EXPECT_EQ(blobs.CacheCount(), 0u);

    WritePhoto(dishes, "unposted");
    EXPECT_EQ(ReadPhoto(dishes), "unposted");
    EXPECT_EQ(blobs.CacheCount(), 1u) << "the change stays the buffer's until it is posted or dropped";
    // Drops the unposted change. The record is then fetched again, and the photo comes from the
    // pages as it was first stored.
    Table(dishes).ClearModifiedBLOBFieldsInRecordBuffer(dishes.FCurrentRecordBuffer);
    ASSERT_EQ(dishes.GetRecordBuffer(grmCurrent), grrOK);
    EXPECT_EQ(ReadPhoto(dishes), c.Photo);
  }
}

// A photo on pages of its own replaced by one that needs no more pages keeps its
// address: autocommitted, or in a transaction committed or rolled back, each row reads
// its photo back in the session and in the file opened again. A longer one moves.
TEST_F(DiskTableTest, APhotoRewrittenInItsOwnPagesReadsBackAfterACommitARollbackAndReopening) {
  struct Case {
    const char* What;
    std::size_t NewSize;
    bool InTransaction, RolledBack, InPlace;
  };
  // Every row starts with a 20000-byte photo. New ones of 12000, 20000 and 9000 bytes need no more
  // pages and stay in place; 30000 bytes need more, so that photo moves.
  const Case cases[] = {
      {"shorter", 12000, false, false, true},   {"as long", 20000, false, false, true},
      {"longer", 30000, false, false, false},   {"shorter in a transaction", 9000, true, false, true},
      {"rolled back", 9000, true, true, true},
  };
  // Rows stay in the table from case to case, so the comparison after each Reopen also shows that
  // a later rewrite did not damage an earlier photo.
  std::vector<Dish> expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TestCursor& dishes = Open(Session);
    const TQDBDiskBlobManager& blobs = *Table(dishes).BlobManager();
    const std::string old(20000, 'o');
    ASSERT_TRUE(AddDish(dishes, c.What, old));
    ASSERT_EQ(dishes.GetRecordBuffer(grmCurrent), grrOK);
    // The page number in the address is noted before the edit; comparing it afterwards tells
    // whether the photo stayed or moved.
    const std::int32_t head = blobs.GetBlobAddress(dishes.FCurrentRecordBuffer, dPhoto).PageNo;
    // A different letter for each case, 'a' to 'e', and 'o' for the old photo: bytes left from
    // another value would show up in the comparison.
    const std::string photo(c.NewSize, char('a' + expected.size()));
    if (c.InTransaction) Session.StartTransaction();
    dishes.Edit([&] { WritePhoto(dishes, photo); });
    ASSERT_EQ(dishes.FErrorCode, 0) << dishes.FErrorMessage;
    ASSERT_EQ(dishes.GetRecordBuffer(grmCurrent), grrOK);
    EXPECT_EQ(blobs.GetBlobAddress(dishes.FCurrentRecordBuffer, dPhoto).PageNo == head, c.InPlace);
    EXPECT_EQ(ReadPhoto(dishes), photo);
    if (c.InTransaction && c.RolledBack) Session.Rollback();
    if (c.InTransaction && !c.RolledBack) Session.Commit(false);
    // A rolled back edit must bring the old 20000 bytes back, although the new photo was given the
    // same pages.
    expected.push_back({c.What, c.RolledBack ? old : photo});
    // The buffer still holds the record as it was before the commit or rollback, so it is read
    // again before the photo is checked.
    ASSERT_EQ(dishes.GetRecordBuffer(grmCurrent), grrOK);
    EXPECT_EQ(ReadPhoto(dishes), expected.back().Photo);
    Reopen();
    EXPECT_EQ(StoredDishes(Open(Session)), expected);
    Cursors.clear();
  }
}

TEST_F(DiskTableTest, EmptyingRestartsTheCountersAndAdvancesTheTableState) {
  TestCursor& dishes = Open(Session);
  for (const char* title : {"Borscht", "Pelmeni", "Kasha"}) ASSERT_TRUE(AddDish(dishes, title, "photo"));
  // Noted before the emptying: the state must go on growing from here, while the autoincrement
  // starts again at 1.
  const std::int32_t state = Table(dishes).CurrentTableState();
  Cursors.clear();
  OnClosedTable("Dishes", [](TQDBTableData& table, TestCursor& cursor) { table.EmptyTable(&cursor); });
  // Reopening makes the checks below rest on what the emptying stored in the file, not on counters
  // in memory.
  Reopen();
  TestCursor& emptied = Open(Session);
  EXPECT_EQ(Titles(emptied), std::vector<std::string>{});
  EXPECT_GT(Table(emptied).CurrentTableState(), state);
  ASSERT_TRUE(AddDish(emptied, "Shchi"));
  EXPECT_EQ(GetInt(emptied, dID), 1);
}

TEST_F(DiskTableTest, ADeletedTableGivesItsPagesBackAndItsNameFree) {
  const auto fill = [](TestCursor& Cursor) {
    // 200 photos of 3000 bytes make 600000 bytes, enough to spread the table over many pages. A
    // failing ASSERT_TRUE leaves just this lambda, not the test.
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(AddDish(Cursor, "Dish " + std::to_string(i), std::string(3000, 'p')));
  };
  fill(Open(Session));
  Cursors.clear();
  const std::int32_t filled = Pages().GetPageCount();
  std::int32_t id = 0, metadata = 0, mostUpdated = 0, locks = 0;
  // The page numbers have to be fetched before the delete, because afterwards the list no longer
  // has the name.
  Database->FindTableInList("Dishes", id, metadata, mostUpdated, locks);
  OnClosedTable("Dishes", [](TQDBTableData& table, TestCursor& cursor) { table.DeleteTable(&cursor, false); });
  plat::TStringList names;
  Database->GetTablesList(names);
  EXPECT_EQ(names.Count(), 0);
  EXPECT_LT(Pages().GetPageCount(), filled);
  // A page counts as given back if the file now ends before it or if it is marked unused. The page
  // count is tested first, so the usage map is not asked about a page beyond the end.
  for (std::int32_t page : {metadata, mostUpdated, locks})
    EXPECT_FALSE(Pages().GetPageCount() > page && Pages().FreeSpaceManager()->GetPageUsageFromPFS(page)) << page;
  CreateDishes(Session);
  TestCursor& again = Open(Session);
  EXPECT_EQ(Titles(again), std::vector<std::string>{});
  // Filling the new table under the old name shows that the freed pages and the name can be used
  // again.
  fill(again);
  EXPECT_EQ(again.GetRecordCount(), 200);
}

// In design mode a table open elsewhere may be deleted, but not while the exclusive
// open is refused: then nothing changes.
TEST_F(DiskTableTest, ADeleteWhoseExclusiveOpenIsRefusedChangesNothing) {
  // This cursor stays open on purpose: it is what makes the exclusive open inside DeleteTable
  // fail, even with the design mode argument set to true.
  TestCursor& dishes = Open(Session);
  ASSERT_TRUE(AddDish(dishes, "Borscht", "photo"));
  OnClosedTable("Dishes", [](TQDBTableData& table, TestCursor& cursor) {
    EXPECT_QDB_ERROR(table.DeleteTable(&cursor, true), 20242,
                     "Cannot access table 'Dishes' in exclusive mode. Table is open by another cursors - Native "
                     "error: 20242");
  });
  // The cursor that was open during the refused delete goes on reading; after Reopen the file
  // confirms the same.
  EXPECT_EQ(Titles(dishes), std::vector<std::string>{"Borscht"});
  Reopen();
  EXPECT_EQ(Titles(Open(Session)), std::vector<std::string>{"Borscht"});
}

TEST_F(DiskTableTest, RenamedFieldsAndAddedIndexesAreStored) {
  TestCursor& dishes = Open(Session);
  for (const char* title : {"Pelmeni", "Borscht", "Kasha"}) ASSERT_TRUE(AddDish(dishes, title));
  dishes.RenameField("Title", "Name");
  TQDBIndexDefs added;
  AddIndexDef(added, "ByID", {"ID"}, true, true);
  dishes.AddIndex(added.GetIndexDef(0));
  Reopen();
  TestCursor& reopened = Open(Session);
  EXPECT_EQ(reopened.FFieldDefs.GetFieldDef(dTitle).Name(), "Name");
  // ByTitle was created on the field while it was still called Title, and it must go on ordering
  // by it under the new name.
  reopened.SetIndexName("ByTitle");
  EXPECT_EQ(Titles(reopened), (std::vector<std::string>{"Borscht", "Kasha", "Pelmeni"}));
  reopened.SetIndexName("ByID");
  // IDs were given in the order of insertion, so ordering by the added index returns the rows as
  // they were added.
  EXPECT_EQ(Titles(reopened), (std::vector<std::string>{"Pelmeni", "Borscht", "Kasha"}));
}

// A temporary index lives on the table's temporary page manager, follows record
// changes and never reaches the file.
TEST_F(DiskTableTest, ATemporaryIndexOrdersTheCursorsOwnView) {
  TestCursor& dishes = Open(Session);
  for (const char* title : {"Pelmeni", "Borscht", "Kasha"}) ASSERT_TRUE(AddDish(dishes, title));
  OrderByTemporaryIndex(dishes);
  // The expected order is the reverse of insertion, that is, by falling ID. The row added next
  // therefore comes first, which shows that the index follows an insert.
  EXPECT_EQ(Titles(dishes), (std::vector<std::string>{"Kasha", "Borscht", "Pelmeni"}));
  ASSERT_TRUE(AddDish(dishes, "Shchi"));
  EXPECT_EQ(Titles(dishes), (std::vector<std::string>{"Shchi", "Kasha", "Borscht", "Pelmeni"}));
  Reopen();
  TestCursor& reopened = Open(Session);
  // The one definition left is the stored ByTitle; the temporary index ended with the connection.
  EXPECT_EQ(reopened.FIndexDefs.Count(), 1);
}

// Opening for repair rebuilds damaged counters and the record page index from the
// table's own pages and stores them again.
TEST_F(DiskTableTest, OpeningForRepairRebuildsDamagedCounters) {
  {
    TestCursor& dishes = Open(Session);
    for (const char* title : {"Pelmeni", "Borscht", "Kasha"}) ASSERT_TRUE(AddDish(dishes, title, "photo"));
  }
  std::int32_t id = 0, metadata = 0, mostUpdated = 0, locks = 0;
  Database->FindTableInList("Dishes", id, metadata, mostUpdated, locks);
  // The file is patched from outside, so it must be closed first; nothing in memory can then hide
  // or overwrite the damage.
  DisconnectAll();
  const std::int32_t wrongCount = 2;
  // The offset skips the pages before the most-updated file, its page header and the internal file
  // header, and so lands on the field count. A count of 2 describes 4 + 2 * 8 + 8 = 28 bytes,
  // while 36 are stored.
  PatchFile(
      Path,
      kDefaultOffsetToFirstPage + std::int64_t(mostUpdated) * PageSize + kDiskPageHeaderSize + kInternalFileHeaderSize,
      &wrongCount, sizeof wrongCount);
  Connect(Session);
  EXPECT_QDB_ERROR(Open(Session), 30417, "Damaged autoincrement values at offset 0 of 36 bytes - Native error: 30417");
  TestCursor repairing(Session, "Dishes");
  // Must be set before Open, which otherwise refuses the damaged counters as it did just above.
  repairing.FIsRepairing = true;
  repairing.Open();
  EXPECT_EQ(Titles(repairing), (std::vector<std::string>{"Pelmeni", "Borscht", "Kasha"}));
  EXPECT_EQ(repairing.GetRecordCount(), 3);
  // This cursor was not made by the fixture's Open, so the test closes it itself before reopening
  // the file.
  repairing.CloseTable();
  Reopen();
  // An ordinary open, without the repair flag, succeeds now because the rebuilt counters were
  // stored. Reading in ByTitle order shows that the index still leads to the three rows.
  TestCursor& repaired = Open(Session);
  repaired.SetIndexName("ByTitle");
  EXPECT_EQ(Titles(repaired), (std::vector<std::string>{"Borscht", "Kasha", "Pelmeni"}));
  EXPECT_EQ(repaired.GetRecordCount(), 3);
}

}  // namespace
}  // namespace qdb::test
