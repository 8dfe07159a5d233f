// Renaming and replacing tables, renaming fields, and copying field values between two cursors' records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/storage/tables/QDBTableData.h"
#include "tests/engine/components/DatabaseFileFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/cursor/CursorTable.h"

namespace qdb::test {
namespace {

using TableChangesTest = EngineTest;

// The rewind makes the result independent of where the cursor stood. Afterwards the cursor is past
// its last row, so a caller that needs a current record must position it again. The loop stops at
// the first result other than grrOK, so a failed read looks like the end of the table.
std::vector<Row> AllRows(CursorTable& Table) {
  std::vector<Row> rows;
  Table.First();
  while (Table.Read(grmNext) == grrOK) rows.push_back(Table.CurrentRow());
  return rows;
}

// Every round builds Recipes with one row and a second table, Other, then tries one new name. A
// refused rename must leave the row readable under the old name, a taken one under the new name.
TEST_F(TableChangesTest, RenamingATable) {
  struct Case {
    const char* NewName;
    std::int32_t Code;  // 0: renamed
    std::string Message;
  };
  // Names are compared without regard to letter case, with one exception: "RECIPES" is taken as a
  // new spelling of Recipes, the identical "Recipes" is refused with 30452, and "other" collides
  // with Other and gives 30451.
  const Case cases[] = {
      {"RECIPES", 0, ""},
      {"Dishes", 0, ""},
      {"Recipes", 30452, "Cannot rename table 'Recipes' into itself - Native error: 30452"},
      {"other", 30451, "Table other already exists - Native error: 30451"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.NewName);
    auto session = Connect("MEMORY");
    CreateTable(*session, "Recipes", {{"ID", aftInteger}, {"Name", aftString, 10}}, {});
    CreateTable(*session, "Other", {{"ID", aftInteger}}, {});
    CursorTable(*session, "Recipes").Append({std::int64_t{7}, std::string("Soup")});
    TQDBLocalCursor cursor(*session, "Recipes");
    if (c.Code != 0) {
      EXPECT_QDB_ERROR(cursor.RenameTable(c.NewName), c.Code, c.Message);
      CursorTable kept(*session, "Recipes");
      EXPECT_EQ(AllRows(kept), (std::vector<Row>{{std::int64_t{7}, std::string("Soup")}}));
    } else {
      cursor.RenameTable(c.NewName);
      CursorTable renamed(*session, c.NewName);
      EXPECT_EQ(AllRows(renamed), (std::vector<Row>{{std::int64_t{7}, std::string("Soup")}}));
      // The spelling is compared exactly, so the "RECIPES" round shows that a change of letter
      // case alone is really stored.
      EXPECT_EQ(renamed.Cursor().GetTableData()->TableName(), c.NewName);
    }
    // Both tables go so that the next round can create the same names again; the renamed one has
    // to be deleted under the name it now bears.
    TQDBLocalCursor(*session, "Other").DeleteTable();
    TQDBLocalCursor(*session, c.Code == 0 ? c.NewName : "Recipes").DeleteTable();
  }
}

// The two tables differ in row and in layout, so a test can tell which one it reads: {7, Soup} is
// the old table, {8, Stew, hot} with the additional Note column is the replacement.
class ReplacingATableTest : public DatabaseFileTest {
protected:
  // A connection to MEMORY, TEMP or the database file, with Recipes and its
  // replacement NEW_Recipes filled.
  std::unique_ptr<TQDBLocalSession> Prepare(const std::string& Alias) {
    std::unique_ptr<TQDBLocalSession> session = ConnectAlias(Alias);
    CreateTable(*session, "Recipes", {{"ID", aftInteger}, {"Name", aftString, 10}}, {});
    CreateTable(*session, "NEW_Recipes", {{"ID", aftInteger}, {"Name", aftString, 10}, {"Note", aftString, 10}}, {});
    CursorTable(*session, "Recipes").Append({std::int64_t{7}, std::string("Soup")});
    CursorTable(*session, "NEW_Recipes").Append({std::int64_t{8}, std::string("Stew"), std::string("hot")});
    return session;
  }
};

TEST_F(ReplacingATableTest, TheReplacementTakesTheNameOnEveryDatabase) {
  for (const char* alias : {"MEMORY", "TEMP", "file"}) {
    SCOPED_TRACE(alias);
    auto session = Prepare(alias);
    {
      // The caller's own cursor on the replaced table serves; it is closed.
      CursorTable held(*session, "Recipes");
      TQDBLocalCursor replacement(*session, "NEW_Recipes");
      // The replaced table is given by a cursor that is open on it, the replacement by one that
      // merely names its table. Afterwards the first has no table data and the second bears the
      // name Recipes.
      TQDBLocalCursor::ReplaceTable(*session->DatabaseData(), held.Cursor(), replacement);
      EXPECT_EQ(held.Cursor().GetTableData(), nullptr);
      EXPECT_EQ(replacement.FTableName, "Recipes");
    }
    // The replacement is moved, not copied: its former name is gone, and Recipes now has its three
    // columns and its row.
    EXPECT_FALSE(session->TableExists("NEW_Recipes"));
    {
      CursorTable replaced(*session, "Recipes");
      EXPECT_EQ(AllRows(replaced), (std::vector<Row>{{std::int64_t{8}, std::string("Stew"), std::string("hot")}}));
    }
    TQDBLocalCursor(*session, "Recipes").DeleteTable();
  }
  // Each round's session ends with its loop body, so this new connection sees what the file itself
  // holds: the deletion of Recipes made in the last round.
  auto reconnected = ConnectFile(Path);
  EXPECT_FALSE(reconnected->TableExists("Recipes"));
}

TEST_F(ReplacingATableTest, RefusalsLeaveBothTables) {
  struct Case {
    const char* Alias;
    const char* Replaced;
    const char* Replacing;
    bool OtherCursorOnReplaced;
    std::int32_t Code;
    std::string Message;
  };
  // The message for a missing table is the same on both sides, so only the code tells which one
  // was not found: 20134 for the replacing table, 20132 for the replaced one.
  const Case cases[] = {
      {"MEMORY", "Recipes", "Missing", false, 20134, "Table 'Missing' not found - Native error: 20134"},
      {"file", "Recipes", "Missing", false, 20134, "Table 'Missing' not found - Native error: 20134"},
      {"file", "Missing", "NEW_Recipes", false, 20132, "Table 'Missing' not found - Native error: 20132"},
      {"file", "Recipes", "NEW_Recipes", true, 20017,
       "Cannot delete table 'Recipes'. Table is open by another dataset - Native error: 20017"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Alias << " " << c.Replaced << " by " << c.Replacing);
    // A new directory and path for each round keep the files apart, as the tables are not deleted
    // here. The directory is declared before the session and therefore outlives it.
    TempDir dir;
    Path = dir.File("Book.lrx");
    auto session = Prepare(c.Alias);
    {
      std::unique_ptr<CursorTable> other;
      // This additional open cursor must live through the call, since it is what causes 20017; the
      // cursor handed to ReplaceTable is no obstacle by itself.
      if (c.OtherCursorOnReplaced) other = std::make_unique<CursorTable>(*session, c.Replaced);
      TQDBLocalCursor table(*session, c.Replaced), replacement(*session, c.Replacing);
      EXPECT_QDB_ERROR(TQDBLocalCursor::ReplaceTable(*session->DatabaseData(), table, replacement), c.Code,
                       c.Message);
    }
    // The tables are opened again only after the block above has destroyed its cursors. Both must
    // still have their own rows, which rules out a replacement done halfway.
    CursorTable recipes(*session, "Recipes"), replacement(*session, "NEW_Recipes");
    EXPECT_EQ(AllRows(recipes), (std::vector<Row>{{std::int64_t{7}, std::string("Soup")}}));
    EXPECT_EQ(AllRows(replacement), (std::vector<Row>{{std::int64_t{8}, std::string("Stew"), std::string("hot")}}));
  }
}

TEST_F(TableChangesTest, RenamingAFieldOfAnOpenTable) {
  auto session = Connect("MEMORY");
  CreateTable(*session, "Recipes", {{"ID", aftInteger}, {"Name", aftString, 10}}, {});
  CursorTable table(*session, "Recipes");
  table.Cursor().RenameField("Name", "Title");
  // The second cursor opens while the first is still open, and must already find the new name at
  // field number 1, the second field.
  CursorTable reopened(*session, "Recipes");
  EXPECT_EQ(reopened.Cursor().FFieldDefs.GetFieldDef(1).Name(), "Title");
}

// Source stands on its only record while Dest has an unposted insert, so copies go into the record
// buffer of Dest and reach the table only with PostedDest. Field numbers differ between the
// tables: Name is 1 in Source and 2 in Dest.
class CopyFieldValueTest : public EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    Session = Connect("MEMORY");
    CreateTable(*Session, "Source",
                {{"ID", aftInteger}, {"Name", aftString, 10}, {"Note", aftString, 10}, {"Body", aftMemo}}, {});
    CreateTable(*Session, "Dest",
                {{"ID", aftInteger}, {"Big", aftLargeint}, {"Name", aftString, 10}, {"Body", aftBlob}}, {});
    Source = std::make_unique<CursorTable>(*Session, "Source");
    Source->Append({std::int64_t{42}, std::string("Borscht"), {}, std::string("beets and cabbage")});
    // First puts the cursor ahead of the first record; the read is what makes that record current
    // for the copies.
    Source->First();
    Source->Read(grmNext);
    Dest = std::make_unique<CursorTable>(*Session, "Dest");
    // The insert is begun by hand and left open, because each test fills the record with
    // CopyFieldValue before it is posted.
    Dest->Cursor().InternalInsert();
    Dest->Cursor().InternalInitRecord(Dest->Cursor().FCurrentRecordBuffer, true);
  }
  // The cursors go before the session they were opened on.
  void TearDown() override {
    Dest.reset();
    Source.reset();
    Session.reset();
    EngineTest::TearDown();
  }

  // The destination record, posted and read back.
  Row PostedDest() {
    // A refused post shows in FErrorCode, so that is checked first. The row is then read from the
    // table rather than from the buffer. This ends the insert begun in SetUp, so a test can call
    // it once.
    Dest->Cursor().InternalPost(true);
    EXPECT_EQ(Dest->Cursor().FErrorCode, 0);
    return AllRows(*Dest).at(0);
  }

  std::unique_ptr<TQDBLocalSession> Session;
  std::unique_ptr<CursorTable> Source;
  std::unique_ptr<CursorTable> Dest;
};

TEST_F(CopyFieldValueTest, EachKindOfValueArrives) {
  struct Copy {
    std::int32_t From;
    std::int32_t To;
  };
  // Field 2 of Dest gets a value beforehand, so that copying the null Note has something to clear;
  // a copy that merely skipped nulls would leave "stale" behind.
  TQDBVariant name;
  name.SetAsAnsiString("stale");
  Dest->Cursor().SetFieldValue(name, 2, true, nullptr);
  // ID raw, ID into a larger integer through a value, a null Note over a set name,
  // a memo into a BLOB through its stored data.
  for (const Copy& copy : {Copy{0, 0}, Copy{0, 1}, Copy{2, 2}, Copy{3, 3}})
    Source->Cursor().CopyFieldValue(copy.From, false, copy.To, Dest->Cursor());
  EXPECT_EQ(PostedDest(), (Row{std::int64_t{42}, std::int64_t{42}, {}, std::string("beets and cabbage")}));
  // The source keeps its BLOB.
  Source->First();
  // The record is read again from the table, so the check does not rest on what the cursor had in
  // its buffer during the copy.
  Source->Read(grmNext);
  EXPECT_EQ(Source->CurrentRow().at(3), Cell(std::string("beets and cabbage")));
}

// Both Name fields are strings of size 10, so no conversion is needed between field 1 of Source
// and field 2 of Dest.
TEST_F(CopyFieldValueTest, StringsOfOneSizeCopyAsBytes) {
  Source->Cursor().CopyFieldValue(1, true, 2, Dest->Cursor());
  EXPECT_EQ(PostedDest().at(2), Cell(std::string("Borscht")));
}

TEST_F(CopyFieldValueTest, RefusedCopiesLeaveTheRecordAsItWas) {
  struct Case {
    const char* Name;
    std::int32_t From;
    std::int32_t To;
    std::int32_t Code;
    std::string Message;
  };
  // Both tables have four fields, numbered 0 to 3, so -1 and 4 are the nearest numbers outside on
  // either side. A wrong source number gives 10501, a wrong destination number 10502, and mixing a
  // BLOB with a string 30605 in both directions.
  const Case cases[] = {
      {"source -1", -1, 0, 10501, "Invalid field number - FieldNo = -1, FieldCount = 4 - Native error: 10501"},
      {"source count", 4, 0, 10501, "Invalid field number - FieldNo = 4, FieldCount = 4 - Native error: 10501"},
      {"dest -1", 0, -1, 10502, "Invalid field number - FieldNo = -1, FieldCount = 4 - Native error: 10502"},
      {"dest count", 0, 4, 10502, "Invalid field number - FieldNo = 4, FieldCount = 4 - Native error: 10502"},
      {"BLOB to string", 3, 2, 30605,
       "Cannot copy field 'Body' into field 'Name': only a BLOB field takes a BLOB value - Native error: 30605"},
      {"string to BLOB", 1, 3, 30605,
       "Cannot copy field 'Name' into field 'Body': only a BLOB field takes a BLOB value - Native error: 30605"},
  };
  TQDBLocalCursor& dest = Dest->Cursor();
  // The whole record buffer is saved, not single values, so a change to any byte of it shows. All
  // cases share the one open insert, which is never posted.
  const std::vector<std::uint8_t> before(dest.FCurrentRecordBuffer, dest.FCurrentRecordBuffer + dest.FRecordBufferSize);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_QDB_ERROR(Source->Cursor().CopyFieldValue(c.From, false, c.To, dest), c.Code, c.Message);
    EXPECT_EQ(std::memcmp(before.data(), dest.FCurrentRecordBuffer, before.size()), 0);
  }
}

}  // namespace
}  // namespace qdb::test

namespace qdb::test {
namespace {

using CopyBetweenDatabasesTest = DatabaseFileTest;

// BLOB values copied in their stored form between a MEMORY table and a database file's
// table, both ways: small, large and null values arrive whole once the record is posted.
TEST_F(CopyBetweenDatabasesTest, BLOBValuesCopyBetweenMemoryAndFileTables) {
  CreateFile(Path);
  auto file = ConnectFile(Path);
  auto memory = Connect("MEMORY");
  const std::vector<Cell> values = {std::string(5000, 'x'), std::string(70000, 'y'), std::monostate{}};
  // Body is field 0, then 1, then 0 again, so a copy that took the same position on both sides
  // would fail. The ID fields are never set.
  CreateTable(*memory, "Source", {{"Body", aftBlob}}, {});
  CreateTable(*file, "Middle", {{"ID", aftInteger}, {"Body", aftBlob}}, {});
  CreateTable(*memory, "Back", {{"Body", aftBlob}, {"ID", aftInteger}}, {});
  CursorTable source(*memory, "Source");
  for (const Cell& value : values) source.Append({value});
  // Each source record gets its own insert, initialised before the copy and posted after it. A
  // failing ASSERT_EQ leaves only this lambda; the test itself goes on.
  const auto copy = [](CursorTable& From, std::int32_t FromField, CursorTable& To, std::int32_t ToField) {
    From.First();
    while (From.Read(grmNext) == grrOK) {
      TQDBLocalCursor& cursor = To.Cursor();
      cursor.InternalInsert();
      cursor.InternalInitRecord(cursor.FCurrentRecordBuffer, true);
      From.Cursor().CopyFieldValue(FromField, false, ToField, cursor);
      cursor.InternalPost(true);
      ASSERT_EQ(cursor.FErrorCode, 0);
    }
  };
  CursorTable middle(*file, "Middle");
  copy(source, 0, middle, 1);
  CursorTable back(*memory, "Back");
  copy(middle, 1, back, 0);
  // Middle feeds Back, so a value damaged on the way into the file shows in both tables, one
  // damaged on the way back only in the second. The comparison also covers the order of the
  // records.
  for (CursorTable* table : {&middle, &back}) {
    const std::int32_t body = table == &middle ? 1 : 0;
    std::vector<Cell> read;
    table->First();
    while (table->Read(grmNext) == grrOK) read.push_back(table->CurrentRow()[body]);
    EXPECT_EQ(read, values) << (table == &middle ? "file" : "memory");
  }
}

}  // namespace
}  // namespace qdb::test
