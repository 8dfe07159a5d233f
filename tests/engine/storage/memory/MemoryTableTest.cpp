/*
 * Drives the in-memory table through test cursors and checks that its records, indexes and BLOB
 * values stay in step. Most tests insert recipes, change them through one cursor, then look at the
 * table from a second session or scan it again. ExpectIndexesMatchRecords is the recurring check:
 * it compares the record slots in the order of each index with a sorted scan. For BLOBs,
 * EditBlockCount tells how many values written by an edit are still neither stored nor dropped, so
 * it has to be back at zero once the edit has ended.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/storage/catalog/QDBConstraintDefs.h"
#include "engine/storage/componentservices/QDBDesignMode.h"
#include "engine/storage/tables/QDBPartialTemporaryBLOBDescriptor.h"
#include "tests/engine/storage/memory/MemoryTableFixture.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// Gives each TEST_F a new database and both sessions. The BLOB edit test below builds
// MemoryTableFixture itself instead, because it needs a new one on each pass of its loop.
class MemoryTableTest : public ::testing::Test, public MemoryTableFixture {};

TEST_F(MemoryTableTest, TheDatabaseIsMemoryWithoutPagesOfItsOwn) {
  EXPECT_EQ(Database->DatabaseName(), "MEMORY");
  EXPECT_EQ(Database->PageManager(), nullptr);
  TestSession late;
  // The session starts with a number other than 0, so the 0 read back shows that connecting
  // assigned it.
  late.SessionID = 5;
  late.Connect(*Database);
  EXPECT_EQ(late.SessionID, 0);
  EXPECT_EQ(Session.SessionID, 0);
  // A separate database, so that the expected numbers 1 and 2 do not depend on IDs the fixture's
  // database may have given out.
  TQDBMemoryDatabaseData fresh;
  EXPECT_EQ(fresh.GetNewObjectId(), 1);
  EXPECT_EQ(fresh.GetNewObjectId(), 2);
}

TEST_F(MemoryTableTest, ATableHasItsOwnPagesAndNoTemporaryFiles) {
  TestCursor& cursor = CreateRecipes();
  EXPECT_EQ(Table().AllocRecordsBy(), 1000);
  EXPECT_TRUE(Table().DisableTempFiles());
  EXPECT_EQ(Table().PageManager(), &Table().MemoryPageManager());
  EXPECT_EQ(Table().MemoryPageManager().GetPageCount(), 2);  // the two index roots
  ASSERT_TRUE(InsertRecipe(cursor, "Soup", 1));
  // For a memory table the PageNo of a record ID is the record's slot, counted from 0.
  EXPECT_EQ(cursor.CurrentRecordID.PageNo, 0);
  EXPECT_EQ(Table().InternalGetRecordCount(cursor), 1);
}

TEST_F(MemoryTableTest, RecordNumbersFollowTheSlotsInUse) {
  TestCursor& cursor = CreateRecipes(false);
  // Record i goes to slot i with code i, which lets the checks below name slots directly.
  for (std::int32_t i = 0; i < 10; ++i) ASSERT_TRUE(InsertRecipe(cursor, "R" + std::to_string(i), i));
  Seek(cursor, 5);
  cursor.InternalDelete();
  ASSERT_EQ(cursor.FErrorCode, 0);
  EXPECT_EQ(Table().InternalGetRecordCount(cursor), 9);
  // Record numbers count from 1 and skip the freed slot 5: numbers 1 to 5 are slots 0 to 4, so
  // number 6 is slot 6. Without the deletion it would have been slot 5.
  cursor.SetRecNo(6);
  EXPECT_EQ(cursor.CurrentRecordID.PageNo, 6);
  EXPECT_EQ(cursor.GetRecNo(), 6);
  // A number outside 1..count leaves the cursor where it is.
  Table().InternalSetRecNo(cursor, 10);
  EXPECT_EQ(cursor.CurrentRecordID.PageNo, 6);
}

TEST_F(MemoryTableTest, EditingAKeyMovesTheRowInItsIndexAndDeletingLandsOnTheNeighbour) {
  TestCursor& cursor = CreateRecipes();
  // The code of each record is the first letter of its name, so Seek(cursor, 'B') finds Bread, and
  // still finds it after the rename to Tart.
  for (const char* name : {"Bread", "Cake", "Soup"}) ASSERT_TRUE(InsertRecipe(cursor, name, name[0]));
  Seek(cursor, 'B');
  cursor.Edit([&] { SetText(cursor, fName, "Tart"); });
  ASSERT_EQ(cursor.FErrorCode, 0);
  cursor.SetIndexName("ByName");
  EXPECT_EQ(Names(cursor), (std::vector<std::string>{"Cake", "Soup", "Tart"}));
  cursor.SetIndexName("");
  Seek(cursor, 'C');
  cursor.InternalDelete();
  ASSERT_EQ(cursor.FErrorCode, 0);
  // Bread, Cake and Soup took slots 0, 1 and 2. Soup follows Cake both by slot and by name, so
  // deleting Cake leaves the cursor on slot 2.
  EXPECT_EQ(cursor.CurrentRecordID.PageNo, 2);
  ExpectIndexesMatchRecords();
}

TEST_F(MemoryTableTest, AddedAndEmptiedRowsAdvanceTheTableState) {
  TestCursor& cursor = CreateRecipes();
  // The state is compared only for growth: how far one insert or one emptying advances it is not
  // fixed here.
  const std::int32_t created = Records().FTableState;
  ASSERT_TRUE(InsertRecipe(cursor, "Soup", 1, "picture"));
  EXPECT_GT(Records().FTableState, created);
  const std::int32_t filled = Records().FTableState;
  cursor.EmptyTable();
  EXPECT_GT(Records().FTableState, filled);
  EXPECT_EQ(Table().InternalGetRecordCount(cursor), 0);
  EXPECT_EQ(Records().AllocatedRecordCount(), 0);
  // Autoincrement starts again; slot 0 is taken again.
  ASSERT_TRUE(InsertRecipe(cursor, "Bread", 2));
  EXPECT_EQ(GetInt(cursor, fID), 1);
  EXPECT_EQ(cursor.CurrentRecordID.PageNo, 0);
  ExpectIndexesMatchRecords();
}

// Another cursor's view follows rows added and emptied: its record bitmap and cached
// index positions go out of date with the table state.
TEST_F(MemoryTableTest, ARangedCursorCountsRowsAddedAndEmptiedByAnother) {
  // The writer works in Session and the ranged cursor in Other, so the changes reach the second
  // cursor through the table alone.
  TestCursor& writer = CreateRecipes();
  for (const char* name : {"Bread", "Pie", "Soup"}) ASSERT_TRUE(InsertRecipe(writer, name, name[0]));
  TestCursor& ranged = OpenCursor(Other);
  ranged.SetIndexName("ByName");
  std::uint8_t* start = ranged.AllocateKeyRecordBuffer();
  TQDBVariant from(bftVarchar);
  from.SetAsAnsiString("M");
  ranged.SetFieldValue(from, fName, true, start);
  // The range starts at M and has no end record: Pie and Soup are inside, Bread is outside.
  ranged.ApplyRange(start, nullptr, 1, 0, false, false);
  EXPECT_EQ(ranged.GetRecordCount(), 2);
  ASSERT_TRUE(InsertRecipe(writer, "Tart", 'T'));
  // The range is not applied again after the insert. The count has to be worked out anew from the
  // changed table, giving Pie, Soup and Tart.
  EXPECT_EQ(ranged.GetRecordCount(), 3);
  EXPECT_EQ(Names(ranged), (std::vector<std::string>{"Pie", "Soup", "Tart"}));
  writer.EmptyTable();
  EXPECT_EQ(ranged.GetRecordCount(), 0);
  ASSERT_TRUE(InsertRecipe(writer, "Stew", 'S'));
  EXPECT_EQ(ranged.GetRecordCount(), 1);
  EXPECT_EQ(Names(ranged), (std::vector<std::string>{"Stew"}));
  // The range is taken off before the buffer that holds its start key is freed; keep this order.
  ranged.ResetRange();
  ranged.FreeRecordBuffer(start);
}

// An index added later is filled from the records; one refused over duplicate keys
// leaves no page behind.
TEST_F(MemoryTableTest, IndexesAddedLaterAreFilledOrLeaveNoPageBehind) {
  TestCursor& cursor = CreateRecipes(false);
  // Odd records all share the name Twin, 200 of them, while even ones are distinct, such as Dish 0
  // and Dish 2. A unique index on Name must therefore meet a duplicate, and a plain one must hold
  // many equal keys.
  for (std::int32_t i = 0; i < 400; ++i)
    ASSERT_TRUE(InsertRecipe(cursor, i % 2 ? "Twin" : "Dish " + std::to_string(i), i));
  TQDBMemoryPageManager& pages = Table().MemoryPageManager();
  ASSERT_EQ(pages.GetPageCount(), 0);
  TQDBIndexDefs unique;
  TQDBIndexDef& byName = AddIndexDef(unique, "ByName", {"Name"}, true);
  EXPECT_QDB_ERROR(cursor.AddIndex(byName), 30320,
                   "Constraint unique 'C_Unique$Name' violated. Duplicate found. - Native error: 30320");
  EXPECT_EQ(pages.GetPageCount(), 0);
  TQDBIndexDefs indexes;
  AddRecipeIndexes(indexes);
  cursor.AddIndex(indexes.GetIndexDef(0));
  cursor.AddIndex(indexes.GetIndexDef(1));
  // Two indexes of one page each would give 2. More than 2 means at least one tree has split, so
  // the deletions below have to free child pages as well as roots.
  EXPECT_GT(pages.GetPageCount(), 2);
  ExpectIndexesMatchRecords();
  cursor.DeleteIndex("ByName");
  cursor.DeleteIndex("ByID");
  EXPECT_EQ(pages.GetPageCount(), 0);
}

// BLOB values written and read back whole, by stream and directly.
TEST_F(MemoryTableTest, BLOBValuesRoundTrip) {
  struct Case {
    const char* Name;
    TQDBCompressionAlgorithm Algorithm;
    std::int32_t BlockSize;
    std::string Value;
  };
  std::string large;
  // The letters repeat every 169 characters, and 4096 is no multiple of that: each block starts 40
  // letters further on in the pattern than the one before. Blocks swapped or read twice would
  // therefore change the text. At 4096 bytes a block, 250000 bytes need 62 blocks.
  for (int i = 0; i < 250000; ++i) large += static_cast<char>('a' + (i * 7 + i / 13) % 26);
  const Case cases[] = {
      {"one byte", acaNone, 102400, "x"},
      {"uncompressed", acaNone, 102400, std::string(200, 'p')},
      {"compressed", acaZLIB, 102400, std::string(5000, 'q')},
      {"several blocks", acaZLIB, 4096, large},
      {"several raw blocks", acaNone, 4096, large},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case has its own table, Pictures_0 to Pictures_4, because compression and block size
    // belong to the field definition and are set before the table is opened.
    auto cursor = std::make_unique<TestCursor>(Session, std::string("Pictures_") + std::to_string(&c - cases));
    AddRecipeFields(cursor->FFieldDefs);
    AddPictureField(cursor->FFieldDefs);
    cursor->FFieldDefs.GetFieldDef(fPicture).SetBLOBCompressionAlgorithm(c.Algorithm);
    cursor->FFieldDefs.GetFieldDef(fPicture).SetBLOBBlockSize(c.BlockSize);
    cursor->Open();
    ASSERT_TRUE(InsertRecipe(*cursor, "Soup", 1, c.Value));
    Seek(*cursor, 1);
    EXPECT_EQ(ReadPicture(*cursor), c.Value);

    TQDBPartialTemporaryBLOBDescriptor descriptor;
    std::uint8_t* region = nullptr;
    cursor->Table().GetDirectBlobData(*cursor, fPicture, cursor->FCurrentRecordBuffer, descriptor, region);
    EXPECT_EQ(descriptor.UncompressedSize, std::int64_t(c.Value.size()));
    // How small ZLIB makes a value is not fixed here, so the stored size is checked only where it
    // must equal the plain one.
    if (c.Algorithm == acaNone) {
      EXPECT_EQ(descriptor.CompressedSize, std::int64_t(c.Value.size()));
    }
    // The same region set directly into another record reads the same.
    ASSERT_TRUE(InsertRecipe(*cursor, "Copy", 2));
    cursor->InternalEdit();
    cursor->Table().SetDirectBlobData(*cursor, fPicture, cursor->FCurrentRecordBuffer, descriptor, region);
    // The region is given back before the post, yet the value has to read whole afterwards, so the
    // edited record must not depend on the region any more. Freeing also sets the caller's pointer
    // to null.
    cursor->Table().FreeDirectBlobData(*cursor, fPicture, cursor->FCurrentRecordBuffer, descriptor, region);
    EXPECT_EQ(region, nullptr);
    cursor->InternalPost(false);
    ASSERT_EQ(cursor->FErrorCode, 0);
    Seek(*cursor, 2);
    EXPECT_EQ(ReadPicture(*cursor), c.Value);
    // This cursor is not in the fixture's Cursors list, so the test closes it itself.
    cursor->CloseTable();
  }
}

TEST_F(MemoryTableTest, AnEmptyStreamStoresNullAndAnUnmodifiedOneNothing) {
  TestCursor& cursor = CreateRecipes();
  ASSERT_TRUE(InsertRecipe(cursor, "Soup", 1, "picture"));
  Seek(cursor, 1);
  cursor.InternalEdit();
  {
    // The stream is opened for writing but never marked modified, so handing it to the record
    // buffer must leave the stored picture in place.
    std::unique_ptr<TQDBStream> untouched = OpenBLOB(cursor, bomWrite);
    Table().WriteBLOBFieldToRecordBuffer(cursor, fPicture, *untouched);
  }
  EXPECT_EQ(ReadPicture(cursor), "picture");
  // With an empty value WritePicture writes no bytes but still marks the stream modified; that is
  // what separates storing null from storing nothing.
  WritePicture(cursor, "");
  EXPECT_TRUE(IsFieldNull(cursor.FCurrentRecordBuffer, fPicture));
  cursor.InternalPost(false);
  ASSERT_EQ(cursor.FErrorCode, 0);
  Seek(cursor, 1);
  EXPECT_TRUE(IsFieldNull(cursor.FCurrentRecordBuffer, fPicture));
  EXPECT_EQ(ReadPicture(cursor), "");
  // Values other than zero at the start show that reading a null field clears the descriptor.
  TQDBPartialTemporaryBLOBDescriptor descriptor{1, 2, 3};
  std::uint8_t* region = nullptr;
  Table().GetDirectBlobData(cursor, fPicture, cursor.FCurrentRecordBuffer, descriptor, region);
  EXPECT_EQ(descriptor.NumBlocks + descriptor.UncompressedSize + descriptor.CompressedSize, 0);
  EXPECT_EQ(region, nullptr);
  EXPECT_EQ(Table().EditBlockCount(), 0u);
}

// An edit that writes a BLOB and is then cancelled, or whose post fails, leaves the
// stored value whole; reading and deleting the record afterwards is sound.
TEST(MemoryTableBLOBEditTest, ACancelledOrFailedEditKeepsTheStoredValue) {
  enum class End { Cancel, WrittenTwiceThenCancel, FailedPost, RefusedPost };
  for (const End end : {End::Cancel, End::WrittenTwiceThenCancel, End::FailedPost, End::RefusedPost}) {
    SCOPED_TRACE(static_cast<int>(end));
    // A new fixture for each ending keeps the fault plan's call count and any BLOBs of one pass
    // out of the next.
    MemoryTableFixture f;
    TestCursor& cursor = f.CreateRecipes();
    ASSERT_TRUE(f.InsertRecipe(cursor, "Soup", 1, "stored picture"));
    ASSERT_TRUE(f.InsertRecipe(cursor, "Bread", 2, "another picture"));
    f.Seek(cursor, 1);
    cursor.InternalEdit();
    f.WritePicture(cursor, "new picture");
    if (end == End::WrittenTwiceThenCancel) f.WritePicture(cursor, "newer picture");
    // One block also after two writes: the second picture replaces the first, which must not stay
    // behind.
    EXPECT_EQ(f.Table().EditBlockCount(), 1u);
    if (end == End::FailedPost) {
      // The name index fails on taking the old entry out.
      SetText(cursor, fName, "Stew");
      // The plan counts record changes on both indexes. Counting from the calls made so far, the
      // next change passes and the second one fails.
      f.Database->Faults.FailAtCall = f.Database->Faults.Calls + 2;
      EXPECT_QDB_ERROR(cursor.InternalPost(false), 99001, "Injected fault - Native error: 99001");
    }
    if (end == End::RefusedPost) {
      // Another session deleted the record meanwhile, and the update is refused.
      TestCursor& other = f.OpenCursor(f.Other);
      f.Seek(other, 1);
      other.InternalDelete();
      ASSERT_EQ(other.FErrorCode, 0);
      EXPECT_FALSE(f.Table().UpdateRecord(cursor));
      f.ExpectIndexesMatchRecords();
      // The record is put back with the same values, and the cursor is pointed at its new ID
      // below, so the checks shared by all four endings can expect the same picture here too.
      ASSERT_TRUE(f.InsertRecipe(other, "Soup", 1, "stored picture"));
      cursor.CurrentRecordID = other.CurrentRecordID;
    }
    f.ExpectIndexesMatchRecords();
    // What a cancel does: the buffer's own BLOBs are dropped, the record read again.
    f.Table().ClearBlobsCacheInRecordBuffer(cursor.FCurrentRecordBuffer);
    EXPECT_EQ(f.Table().EditBlockCount(), 0u);
    ASSERT_EQ(cursor.GetRecordBuffer(grmCurrent), grrOK);
    EXPECT_EQ(f.ReadPicture(cursor), "stored picture");
    cursor.InternalDelete();
    EXPECT_EQ(cursor.FErrorCode, 0);
    f.Seek(cursor, 2);
    // The untouched second record shows that dropping the edit and deleting the first record freed
    // nothing that belongs to its neighbour.
    EXPECT_EQ(f.ReadPicture(cursor), "another picture");
    f.ExpectIndexesMatchRecords();
  }
}

// A stored update frees the value it replaced; a new record's BLOBs dropped by a
// cancelled insert are freed with it.
TEST_F(MemoryTableTest, StoredUpdatesAndCancelledInsertsFreeWhatTheyDrop) {
  TestCursor& cursor = CreateRecipes();
  ASSERT_TRUE(InsertRecipe(cursor, "Soup", 1, "old picture"));
  Seek(cursor, 1);
  cursor.Edit([&] { WritePicture(cursor, "new picture"); });
  ASSERT_EQ(cursor.FErrorCode, 0);
  // The post has turned the new picture into the stored value, so nothing of the edit is left to
  // drop.
  EXPECT_EQ(Table().EditBlockCount(), 0u);
  Seek(cursor, 1);
  EXPECT_EQ(ReadPicture(cursor), "new picture");

  cursor.InternalInsert();
  WritePicture(cursor, "never stored");
  EXPECT_EQ(Table().EditBlockCount(), 1u);
  // A new record has no stored version to read again, so its BLOB fields are set to null, whereas
  // the cancelled edit above rereads the record.
  Table().ClearBLOBFieldsInRecordBuffer(cursor.FCurrentRecordBuffer);
  EXPECT_EQ(Table().EditBlockCount(), 0u);
  EXPECT_TRUE(IsFieldNull(cursor.FCurrentRecordBuffer, fPicture));
}

}  // namespace
}  // namespace qdb::test
