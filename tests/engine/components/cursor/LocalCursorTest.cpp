// The local cursor's own behaviour: its record buffer layout, the errors of its table,
// index and BLOB operations, and the result codes of refused record changes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/components/databaselist/QDBDatabaseDataList.h"
#include "engine/foundation/streams/LittleEndian.h"
#include "engine/foundation/streams/QDBStream.h"
#include "engine/storage/componentservices/QDBDesignMode.h"
#include "engine/storage/tables/QDBNullBits.h"
#include "engine/storage/tables/QDBTableData.h"
#include "tests/engine/components/EngineFixture.h"
#include "tests/engine/components/cursor/RecipeModel.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// Table and Model are filled together by MakeRecipes, and ExpectWalksMatch then compares them. The
// comparison holds only while each change to the table is repeated in Model or was refused or
// cancelled; a test that changes rows through a second cursor leaves Model behind and must not
// compare afterwards.
class LocalCursorTest : public EngineTest {
protected:
  void TearDown() override {
    // Table's cursor works on *Session, so it goes first, then the session, and the engine fixture
    // last.
    Table.reset();
    Session.reset();
    EngineTest::TearDown();
  }

  // A recipe table of Count rows in the database of Alias, open in Table.
  void MakeRecipes(const std::string& Alias, std::int64_t Count) {
    // Assigning Session destroys the session of an earlier call. A test that calls this twice must
    // reset Table before the second call, or its cursor would outlive the session it refers to.
    Session = Connect(Alias);
    CreateRecipeTable(*Session, "Recipes");
    Table = std::make_unique<CursorTable>(*Session, "Recipes");
    AppendRecipes(*Table, Model, Generator, Count);
  }

  void ExpectIndexesAddedFoundAndDeleted(const std::string& Alias);

  std::unique_ptr<TQDBLocalSession> Session;
  std::unique_ptr<CursorTable> Table;
  RecipeModel Model;
  RecipeGenerator Generator;
};

// Pins the buffer layout: null bits, field values, a six-byte record ID, one flag byte. Code that
// addresses the buffer by offset depends on it.
TEST_F(LocalCursorTest, RecordBufferHoldsNullBitmapFieldsRecordIDAndFlag) {
  auto session = Connect("TEMP");
  std::vector<ColumnDescription> columns;
  // 'A' to 'I' makes nine columns, one more than a single byte of null bits can cover, so the
  // rounding up to two bytes is exercised.
  for (char name = 'A'; name <= 'I'; ++name) columns.push_back({std::string(1, name), aftInteger});
  CreateTable(*session, "Nine", columns, {});
  CursorTable table(*session, "Nine");
  TQDBLocalCursor& cursor = table.Cursor();
  const std::int32_t fieldsEnd = cursor.FFieldDefs.GetMemoryRecordBufferSize();
  EXPECT_EQ(cursor.FFieldValuesOffset, 2);  // nine fields need two bytes of null bits
  // The last field ends exactly at fieldsEnd, so the size reported by the field definitions
  // already includes the null bits in front of the values.
  EXPECT_EQ(cursor.FFieldDefs.GetFieldDef(8).MemoryOffset() + cursor.FFieldDefs.GetFieldDef(8).MemoryDataSize(),
            fieldsEnd);
  EXPECT_EQ(cursor.FBookmarkOffset, fieldsEnd);
  // Seven bytes follow the fields: four for the page number, two for the item number, one for the
  // flag. They are read back one by one at the end of the test.
  EXPECT_EQ(cursor.FRecordSize, fieldsEnd + 7);
  EXPECT_EQ(cursor.FRecordBufferSize, fieldsEnd + 7);
  EXPECT_EQ(cursor.FCalculatedFieldsOffset, fieldsEnd + 7);
  EXPECT_EQ(cursor.FKeyOffset, fieldsEnd);
  // One byte shorter than the record: the key buffer ends after the record ID and has no flag
  // byte.
  EXPECT_EQ(cursor.FKeyBufferSize, fieldsEnd + 6);

  // 0x5A has both set and clear bits and is not zero, so neither the null bits nor the zeroed
  // values checked below could pass by being left over from before InternalInitRecord.
  std::memset(cursor.FCurrentRecordBuffer, 0x5A, cursor.FRecordBufferSize);
  cursor.InternalInitRecord(cursor.FCurrentRecordBuffer, true);
  for (std::int32_t field = 0; field < 9; ++field) EXPECT_TRUE(IsFieldNull(cursor.FCurrentRecordBuffer, field));
  for (std::int32_t offset = 2; offset < fieldsEnd; ++offset) EXPECT_EQ(cursor.FCurrentRecordBuffer[offset], 0);

  ASSERT_EQ(table.Append({std::int64_t{1}}), 0);
  // Append leaves the new record's ID in the current buffer, little-endian, equal to
  // CurrentRecordID.
  const std::uint8_t* recordID = cursor.FCurrentRecordBuffer + fieldsEnd;
  EXPECT_EQ(GetLittleEndian<std::int32_t>(recordID), cursor.CurrentRecordID.PageNo);
  EXPECT_EQ(GetLittleEndian<std::uint16_t>(recordID + 4), cursor.CurrentRecordID.ItemNo);
  EXPECT_EQ(recordID[6], 3);
}

TEST_F(LocalCursorTest, AtDesignTimeOpeningMakesTheTableAndClosingDeletesIt) {
  auto session = Connect("MEMORY");
  // Design time takes two switches: this engine-wide one and the cursor's own FIsDesignMode.
  SetEngineDesignMode(true);
  {
    TQDBLocalCursor cursor(*session, "Design");
    cursor.FIsDesignMode = true;
    // The cursor's definitions are still empty, so the table is made without fields. An ordinary
    // create refuses that with error 10132.
    cursor.OpenTableByFieldDefs(cursor.FFieldDefs, cursor.FIndexDefs, cursor.FConstraintDefs);
    EXPECT_TRUE(session->TableExists("Design"));
    EXPECT_EQ(cursor.FRecordSize, 7);  // no fields: the record ID and the flag byte
    EXPECT_EQ(cursor.FBookmarkOffset, 0);
    cursor.CloseTable();
  }
  // The mode is not tied to the cursor or the session, so it is switched back here, or later tests
  // in this process would run with it.
  SetEngineDesignMode(false);
  EXPECT_FALSE(session->TableExists("Design"));
}

TEST_F(LocalCursorTest, TableOperationsReportWhatIsMissing) {
  auto session = Connect("TEMP");
  struct Case {
    const char* Name;
    std::function<void(TQDBLocalCursor&)> Call;
    std::int32_t Code;
    std::string Message;
  };
  // The same text can come from several operations, so the code tells them apart: "not found" is
  // 20132 from delete, 20133 from empty and 20134 from rename. The messages are expected with the
  // engine's own spelling.
  const Case cases[] = {
      {"delete", [](TQDBLocalCursor& c) { c.DeleteTable(); }, 20132, "Table 'Missing' not found - Native error: 20132"},
      {"empty", [](TQDBLocalCursor& c) { c.EmptyTable(); }, 20133, "Table 'Missing' not found - Native error: 20133"},
      {"open", [](TQDBLocalCursor& c) { c.OpenTableByFieldDefs(c.FFieldDefs, c.FIndexDefs, c.FConstraintDefs); }, 10028,
       "Table not found, table name = Missing - Native error: 10028"},
      {"lock table data", [](TQDBLocalCursor& c) { c.LockTableData(); }, 10260,
       "Nil pointer occured - Native error: 10260"},
      {"unlock table data", [](TQDBLocalCursor& c) { c.UnlockTableData(); }, 10261,
       "Nil pointer occured - Native error: 10261"},
      {"lock table", [](TQDBLocalCursor& c) { c.LockTable(ltS, 1, 0, false); }, 20221,
       "Pointer is nil - Native error: 20221"},
      {"unlock table", [](TQDBLocalCursor& c) { c.UnlockTable(ltS, false); }, 20222,
       "Pointer is nil - Native error: 20222"},
      {"rename", [](TQDBLocalCursor& c) { c.RenameTable("Other"); }, 20134,
       "Table 'Missing' not found - Native error: 20134"},
      {"rename field", [](TQDBLocalCursor& c) { c.RenameField("A", "B"); }, 10152,
       "Nil pointer occured - Native error: 10152"},
      {"filter without expressions", [](TQDBLocalCursor& c) { c.ActivateFilters("A = 1", false, false); }, 30609,
       "Expressions are not available: no expression layer is registered - Native error: 30609"},
      {"locate", [](TQDBLocalCursor& c) { c.Locate("A", plat::TVariant(), false, false); }, 10113,
       "Nil pointer occured - Native error: 10113"},
      {"copy value", [](TQDBLocalCursor& c) { c.CopyFieldValue(0, true, 0, c); }, 10501,
       "Invalid field number - FieldNo = 0, FieldCount = 0 - Native error: 10501"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new cursor for each case, so that no state left by a failed call reaches the next one.
    TQDBLocalCursor cursor(*session, "Missing");
    EXPECT_QDB_ERROR(c.Call(cursor), c.Code, c.Message);
  }
}

TEST_F(LocalCursorTest, ADisconnectedConnectionHasNoTables) {
  // Never connected, so DeleteTable fails with 20151 before the name matters; on a connected
  // session a missing table gives 20132.
  TQDBLocalSession session;
  session.DatabaseName = "TEMP";
  TQDBLocalCursor cursor(session, "Recipes");
  EXPECT_QDB_ERROR(cursor.DeleteTable(), 20151, "Pointer is nil - Native error: 20151");
}

TEST_F(LocalCursorTest, CreatingATableReplacesOneOfTheSameNameAndAFailedOneLeavesNoTable) {
  auto session = Connect("TEMP");
  CreateTable(*session, "Recipes", {{"A", aftInteger}}, {});
  {
    // The inner scope closes this cursor before the table is created again under the same name.
    CursorTable table(*session, "Recipes");
    ASSERT_EQ(table.Append({std::int64_t{7}}), 0);
  }
  CreateTable(*session, "Recipes", {{"B", aftInteger}}, {});
  {
    CursorTable table(*session, "Recipes");
    // Field "B" and a count of 0 show that neither the old definition nor the row with 7 was
    // carried over.
    EXPECT_EQ(table.Cursor().FFieldDefs.GetFieldDef(0).Name(), "B");
    EXPECT_EQ(table.Cursor().GetRecordCount(), 0);
  }
  EXPECT_QDB_ERROR(CreateTable(*session, "Empty", {}, {}), 10132,
                   "Error creating table - no fields were specified - Native error: 10132");
  EXPECT_FALSE(session->TableExists("Empty"));
}

TEST_F(LocalCursorTest, TablesAreDeletedAndEmptied) {
  MakeRecipes("TEMP", 20);
  // The fixture's cursor is closed first, so the table has no open cursor when it is emptied.
  Table.reset();
  // This cursor is never opened: EmptyTable and DeleteTable work from the session and the table
  // name alone.
  TQDBLocalCursor cursor(*Session, "Recipes");
  cursor.EmptyTable();
  {
    CursorTable table(*Session, "Recipes");
    EXPECT_EQ(table.Cursor().GetRecordCount(), 0);
    ASSERT_EQ(table.Append({std::monostate{}, std::int64_t{0}, std::string("soup"), std::int64_t{1}, std::string("x")}),
              0);  // a BLOB is stored after emptying
    EXPECT_EQ(table.Cursor().GetRecordCount(), 1);
  }
  cursor.DeleteTable();
  EXPECT_FALSE(Session->TableExists("Recipes"));
}

// Indexes of the recipe table of Alias: refused names, one added (filled through the
// local cursor the storage engine asks for) and deleted, a temporary one found or made.
void LocalCursorTest::ExpectIndexesAddedFoundAndDeleted(const std::string& Alias) {
  MakeRecipes(Alias, 50);
  TQDBLocalCursor& cursor = Table->Cursor();
  TQDBIndexDefs defs;
  // Differs from nothing that matters but its name: idxTitle already exists in the recipe table,
  // and that alone gets it refused.
  TQDBIndexDef& title = defs.AddCreated();
  title.SetName("idxTitle");
  title.SetColumnCount(1);
  title.GetColumn(0).FieldName = "Title";
  EXPECT_QDB_ERROR(cursor.AddIndex(title), 20022,
                   "Cannot create index 'idxTitle'. Index already exists - Native error: 20022");
  EXPECT_QDB_ERROR(cursor.DeleteIndex("idxNone"), 20021,
                   "Cannot delete index 'idxNone'. Index not found - Native error: 20021");

  TQDBIndexDef& rating = defs.AddCreated();
  rating.SetName("idxRating");
  rating.SetColumnCount(1);
  rating.GetColumn(0).FieldName = "Rating";
  // Added while the table is open and holds 50 rows, so the index has to be filled from existing
  // records.
  cursor.AddIndex(rating);
  ASSERT_NE(cursor.GetIndexDefs().GetIndexDefByName("idxRating"), nullptr);
  const std::vector<Row> byRating = Walk(*Table, "idxRating", true);
  ASSERT_EQ(byRating.size(), Model.size());
  // Neighbours are compared in pairs, from (0, 1) to (48, 49). Equal ratings are allowed, since
  // the index is not unique.
  for (std::size_t i = 1; i < byRating.size(); ++i)
    EXPECT_LE(std::get<std::int64_t>(byRating[i - 1][rcRating]), std::get<std::int64_t>(byRating[i][rcRating]));
  // The walk ran along idxRating, so the cursor's index is set again before that one is deleted.
  cursor.SetIndexName("");
  cursor.DeleteIndex("idxRating");
  EXPECT_EQ(cursor.GetIndexDefs().GetIndexDefByName("idxRating"), nullptr);

  // Three parallel lists with one entry per index column: field name, direction, case handling.
  plat::TStringList fields, orders, cases;
  fields.Add("ParentID");
  orders.Add("ASC");
  cases.Add("CASE");
  EXPECT_FALSE(cursor.IndexExists(fields, orders, cases));
  bool created = false;
  const std::string made = cursor.FindOrCreateIndex(fields, orders, cases, created);
  EXPECT_TRUE(created);
  EXPECT_TRUE(cursor.IndexExists(fields, orders, cases));
  EXPECT_NE(cursor.GetIndexDefs().GetIndexDefByName(made), nullptr);
  // created is still true from the first call, so the false expected below must have been written
  // by this one. The same name coming back shows that no second index was made.
  EXPECT_EQ(cursor.FindOrCreateIndex(fields, orders, cases, created), made);
  EXPECT_FALSE(created);
}

TEST_F(LocalCursorTest, IndexesAreAddedFoundAndDeletedByNameOnMemoryAndTemp) {
  for (const char* alias : {"MEMORY", "TEMP"}) {
    SCOPED_TRACE(alias);
    ExpectIndexesAddedFoundAndDeleted(alias);
    // Table goes before Session, because MakeRecipes replaces the session. Model is cleared so
    // that rows of the first alias are not counted against the second one's table.
    Table.reset();
    Session.reset();
    Model.clear();
  }
}

TEST_F(LocalCursorTest, BLOBStreamsOfAFieldAreOpenedAndClosedTogether) {
  MakeRecipes("TEMP", 1);
  TQDBLocalCursor& cursor = Table->Cursor();
  const std::string picture = std::get<std::string>(Model.begin()->second[rcPicture]);
  // With five fields the valid numbers are 0 to 4, rcPicture being 4. The two calls try the first
  // number past each end, 5 and -1.
  EXPECT_QDB_ERROR(cursor.InternalCreateBlobStream(false, false, 5, bomRead, true), 10110,
                   "Invalid field number - FieldNo = 5, FieldCount = 5 - Native error: 10110");
  EXPECT_QDB_ERROR(cursor.InternalCloseBLOB(-1), 10118,
                   "Invalid field number - FieldNo = -1, FieldCount = 5 - Native error: 10118");

  TQDBStream* first = cursor.InternalCreateBlobStream(false, false, rcPicture, bomRead, true);
  TQDBStream* second = cursor.InternalCreateBlobStream(false, false, rcPicture, bomRead, true);
  EXPECT_EQ(first->Size(), std::int64_t(picture.size()));
  EXPECT_EQ(second->Size(), std::int64_t(picture.size()));
  EXPECT_QDB_ERROR(first->WriteBuffer("x", 1), 10115, "Cannot write to read only stream - Native error: 10115");
  EXPECT_QDB_ERROR(first->SetSize(0), 10116, "Cannot write to read only stream - Native error: 10116");
  // One writing stream may join the open reading ones, but a second is refused. The refused call
  // adds nothing, so the count below is two reading plus one writing.
  cursor.InternalCreateBlobStream(false, true, rcPicture, bomWrite, true);
  EXPECT_QDB_ERROR(cursor.InternalCreateBlobStream(false, true, rcPicture, bomReadWrite, true), 10115,
                   "BLOB field already opened. FieldNo = 4, FieldName = Picture - Native error: 10115");
  EXPECT_EQ(cursor.FBLOBStreams.size(), 3u);
  // Closes the field's streams all at once, whatever their mode; first and second must not be used
  // after this.
  cursor.InternalCloseBLOB(rcPicture);
  EXPECT_TRUE(cursor.FBLOBStreams.empty());
}

TEST_F(LocalCursorTest, APostWritesTheWritingStreamsAndKeepsTheReadingOnes) {
  MakeRecipes("TEMP", 1);
  TQDBLocalCursor& cursor = Table->Cursor();
  // The order matters: the insert begins, the buffer is initialised, fields and streams are
  // filled, and the post comes last. Initialising later would wipe the title.
  cursor.InternalInsert();
  cursor.InternalInitRecord(cursor.FCurrentRecordBuffer, true);
  TQDBVariant title;
  title.SetAsAnsiString("pie");
  cursor.SetFieldValue(title, rcTitle, true, cursor.FCurrentRecordBuffer);
  TQDBStream* reading = cursor.InternalCreateBlobStream(true, false, rcPicture, bomRead, true);
  TQDBStream* writing = cursor.InternalCreateBlobStream(true, false, rcPicture, bomWrite, true);
  writing->WriteBuffer("crust", 5);
  writing->SetModified(true);
  cursor.InternalPost(true);
  ASSERT_EQ(cursor.FErrorCode, 0);
  // The writing stream is gone after the post, and the one left is the very object opened for
  // reading, so a caller's pointer to it stays valid.
  ASSERT_EQ(cursor.FBLOBStreams.size(), 1u);
  EXPECT_EQ(cursor.FBLOBStreams.front().get(), reading);
  // Reads the record again, so the picture compared is the stored one.
  ASSERT_EQ(Table->Read(grmCurrent), grrOK);
  EXPECT_EQ(std::get<std::string>(Table->CurrentRow()[rcPicture]), "crust");
}

TEST_F(LocalCursorTest, ANullTitleIsRefusedWithTheConstraintsMessage) {
  MakeRecipes("MEMORY", 3);
  // Complete except for the title. The null ID is no obstacle, as the table numbers its rows
  // itself.
  const Row untitled{std::monostate{}, std::int64_t{0}, std::monostate{}, std::int64_t{1}, std::string("picture")};
  EXPECT_EQ(Table->Append(untitled), -8);
  EXPECT_EQ(Table->Cursor().FErrorMessage,
            "Constraint '$C_NotNull$Recipes$Title' violated. Value in field 'Title' cannot be null - Native error: "
            "30026");
  // The refused record is still in the buffer, so checking it again fails too.
  EXPECT_FALSE(Table->Cursor().CheckConstraints(true));
  ExpectWalksMatch(*Table, Model, "idxID");
}

TEST_F(LocalCursorTest, AChangeOfARecordAnotherCursorChangedOrDeletedIsRefused) {
  MakeRecipes("MEMORY", 3);
  CursorTable other(*Session, "Recipes");
  for (CursorTable* table : {Table.get(), &other}) {
    table->UseIndex("idxID");
    ASSERT_TRUE(table->SeekKey({std::int64_t{2}}));
  }
  // Table still holds row 2 as it was before this edit. Its own edit is then refused with -4 and
  // its delete with -5.
  ASSERT_EQ(other.Edit({{rcTitle, std::string("changed by the other cursor")}}), 0);
  EXPECT_EQ(Table->Edit({{rcRating, std::int64_t{0}}}), -4);
  EXPECT_EQ(Table->Delete(), -5);

  // Seeking again gives Table the row's present state, so the next refusals come from the deletion
  // alone: -6 for the edit, -7 for the delete.
  ASSERT_TRUE(Table->SeekKey({std::int64_t{2}}));
  ASSERT_EQ(other.Delete(), 0);
  EXPECT_EQ(Table->Edit({{rcRating, std::int64_t{0}}}), -6);
  EXPECT_EQ(Table->Delete(), -7);
}

TEST_F(LocalCursorTest, RecordsAreOrderedByTheActiveIndexThenByID) {
  MakeRecipes("MEMORY", 2);
  TQDBLocalCursor& cursor = Table->Cursor();
  Table->UseIndex("idxID");
  ASSERT_TRUE(Table->SeekKey({std::int64_t{1}}));
  const TQDBPageItemID first = cursor.CurrentRecordID;
  ASSERT_TRUE(Table->SeekKey({std::int64_t{2}}));
  const TQDBPageItemID second = cursor.CurrentRecordID;
  // Record IDs compare by page first and by item only within one page: page 5 item 9 comes before
  // page 6 item 0.
  const int byID = first.PageNo != second.PageNo ? (first.PageNo < second.PageNo ? -1 : 1)
                                                 : (first.ItemNo < second.ItemNo ? -1 : 1);
  cursor.SetIndexName("");
  EXPECT_EQ(cursor.CompareRecordsOrder(first, second), byID);
  EXPECT_EQ(cursor.CompareRecordsOrder(second, second), 0);
  cursor.SetIndexName("idxTitle");
  const int byTitle = plat::Collator::Instance().Compare(TitleOf(Model.at(1)), TitleOf(Model.at(2)));
  // Titles that collate as equal fall back to the ID order, so two different records never compare
  // as 0.
  EXPECT_EQ(cursor.CompareRecordsOrder(first, second), byTitle == 0 ? byID : (byTitle < 0 ? -1 : 1));
  // A record that does not exist sorts before an existing one, whichever side it is passed on. Its
  // page number is 1000 higher, so a comparison by ID would have put it after.
  const TQDBPageItemID gone{first.PageNo + 1000, 0};
  EXPECT_EQ(cursor.CompareRecordsOrder(gone, first), -1);
  EXPECT_EQ(cursor.CompareRecordsOrder(first, gone), 1);
}

TEST_F(LocalCursorTest, ACancelledEditLeavesTheStoredRecordAndItsPicture) {
  MakeRecipes("MEMORY", 3);
  TQDBLocalCursor& cursor = Table->Cursor();
  Table->UseIndex("idxID");
  ASSERT_TRUE(Table->SeekKey({std::int64_t{2}}));
  // The edit buffer takes a copy of the record before the edit begins, ahead of changes to the
  // current one.
  std::memcpy(cursor.FEditRecordBuffer, cursor.FCurrentRecordBuffer, cursor.FRecordBufferSize);
  cursor.InternalEdit();
  TQDBStream* picture = cursor.InternalCreateBlobStream(false, true, rcPicture, bomWrite, true);
  picture->WriteBuffer("draft", 5);
  picture->SetModified(true);
  // The stream is closed before the cancel, so the cancel has to undo a picture already written,
  // not just drop an open stream.
  cursor.InternalCloseBLOB(rcPicture);
  cursor.InternalCancel(false);
  EXPECT_EQ(cursor.FErrorCode, 0);
  // Seeks again so that the row compared comes from the table and not from the cancelled buffer.
  ASSERT_TRUE(Table->SeekKey({std::int64_t{2}}));
  EXPECT_TRUE(Table->CurrentRow() == Model.at(2));
  ExpectWalksMatch(*Table, Model, "idxID");
}

TEST_F(LocalCursorTest, ACursorOpenedOnATableObjectReadsItsRecords) {
  MakeRecipes("MEMORY", 30);
  TQDBLocalCursor reader(*Session, "Recipes");
  // Opened on the table object that the fixture's cursor already uses, not looked up by name.
  reader.OpenTable(*Table->Cursor().GetTableData());
  EXPECT_TRUE(reader.FIsOpen);
  EXPECT_EQ(reader.FFieldDefs.Count(), 5);
  EXPECT_EQ(reader.GetRecordCount(), 30);
  // Reading starts straight after opening, without a First call: the first grmNext gives the first
  // record, so 30 rows give exactly 30 successful reads.
  std::int64_t read = 0;
  while (reader.GetRecordBuffer(grmNext) == grrOK) ++read;
  EXPECT_EQ(read, 30);
  reader.CloseTable();
  EXPECT_FALSE(reader.FIsOpen);
  // Closing took the reader off the shared table object's list, and only the fixture's cursor
  // remains on it.
  EXPECT_EQ(Table->Cursor().GetTableData()->CursorList().size(), 1u);
}

}  // namespace
}  // namespace qdb::test
