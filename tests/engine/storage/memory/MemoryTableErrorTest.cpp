/*
 * Checks the error code and message given when an operation on an in-memory table cannot be
 * carried out. The cases run from a table that was never created, through missing buffers and
 * unsupported definitions, to damaged BLOB fields and deletion of an open table. Several
 * operations share one message, so the code is what identifies the place that raised it. Where a
 * test damages state or has a definition refused, it puts things right and goes on, which shows
 * that the refusal did no lasting harm.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/foundation/streams/QDBMemoryStream.h"
#include "engine/storage/catalog/QDBConstraintDefs.h"
#include "engine/storage/componentservices/QDBDesignMode.h"
#include "engine/storage/tables/QDBPartialTemporaryBLOBDescriptor.h"
#include "tests/engine/storage/memory/MemoryTableFixture.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// A foreign-key definition, which no class of the catalogue makes.
class ForeignKeyDef : public TQDBConstraintDef {
public:
  // The type ctFK is what gets this definition refused; it carries no columns or referenced table.
  ForeignKeyDef() : TQDBConstraintDef(ctFK, 0) {}
};

// Builds the full text an error is compared with: Native("Nil pointer occured", 10018) gives "Nil
// pointer occured - Native error: 10018".
std::string Native(const std::string& Message, std::int32_t Code) {
  return Message + " - Native error: " + std::to_string(Code);
}

// A table object made for a cursor but never created has no managers.
TEST(MemoryTableErrorTest, OperationsOfATableWithoutRecordsNameTheirPlace) {
  MemoryTableFixture f;
  TestCursor cursor(f.Session, "Bare");
  // Registers a table object for the cursor without creating the table, which is why the calls
  // below find nothing to work on.
  TQDBTableData& table = *f.Database->FindOrCreateTableData(cursor);
  struct Case {
    const char* Name;
    // The calls are wrapped so that they run inside the loop, each under its own trace name, and
    // not while the table of cases is built.
    std::function<void()> Call;
    std::int32_t Code;
  };
  const Case cases[] = {
      {"record count", [&] { table.InternalGetRecordCount(cursor); }, 10009},
      {"insert", [&] { table.InsertRecord(cursor); }, 10010},
      {"delete", [&] { table.DeleteRecord(cursor); }, 10013},
      {"update", [&] { table.UpdateRecord(cursor); }, 10014},
      {"record number", [&] { table.InternalGetRecNo(cursor); }, 10033},
      {"set record number", [&] { table.InternalSetRecNo(cursor, 1); }, 10074},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_QDB_ERROR(c.Call(), c.Code, Native("Nil pointer occured", c.Code));
  }
}

TEST(MemoryTableErrorTest, ChangesWithoutARecordBufferAreRefused) {
  MemoryTableFixture f;
  TestCursor& cursor = f.CreateRecipes();
  // Takes the buffer away from an otherwise valid open cursor, so the missing buffer is the only
  // thing wrong. The pointer is kept and handed back at the end, since the cursor still needs it.
  std::uint8_t* buffer = std::exchange(cursor.FCurrentRecordBuffer, nullptr);
  EXPECT_QDB_ERROR(f.Table().InsertRecord(cursor), 10018, Native("Nil pointer occured", 10018));
  EXPECT_QDB_ERROR(f.Table().UpdateRecord(cursor), 10017, Native("Nil pointer occured", 10017));
  cursor.FCurrentRecordBuffer = buffer;
}

TEST(MemoryTableErrorTest, DefinitionsTheTablesCannotHoldAreRefused) {
  MemoryTableFixture f;
  TestCursor empty(f.Session, "Empty");
  EXPECT_QDB_ERROR(empty.Open(), 10025, Native("Error creating table - no fields were specified", 10025));

  TestCursor withKey(f.Session, "Child");
  // The fields are valid here, so the refusal can only come from the foreign key.
  AddRecipeFields(withKey.FFieldDefs);
  withKey.FConstraintDefs.InternalAdd(std::make_unique<ForeignKeyDef>());
  EXPECT_QDB_ERROR(withKey.Open(), 30040, Native("Not implemented yet", 30040));
  // The refused definition left nothing half made: the table is created as asked next.
  withKey.FConstraintDefs.Clear();
  withKey.Open();
  EXPECT_TRUE(withKey.FIsOpen);
  // The same field definitions were used for the refused attempt and for this one. A count of 4,
  // not 8, shows that the first attempt left none behind.
  EXPECT_EQ(withKey.Table().FieldDefs().Count(), 4);

  // At design time a table without fields is made, with records of no size.
  SetEngineDesignMode(true);
  TestCursor design(f.Session, "Design");
  TQDBTableData* table = f.Database->FindOrCreateTableData(design);
  EXPECT_NO_THROW(table->CreateTable(&design, design.FFieldDefs, design.FIndexDefs, design.FConstraintDefs));
  // The switch is global and would otherwise change what later tests are allowed to create.
  SetEngineDesignMode(false);
  // Outside design mode the record manager refuses this size with error 10011.
  EXPECT_EQ(table->RecordManager()->FRecordBufferSize, 0);
}

TEST(MemoryTableErrorTest, BLOBFieldsRefuseWhatTheyCannotHold) {
  MemoryTableFixture f;
  TestCursor& cursor = f.CreateRecipes();
  ASSERT_TRUE(f.InsertRecipe(cursor, "Soup", 1, "picture"));
  MemoryTableFixture::Seek(cursor, 1);
  TQDBMemoryTableData& table = f.Table();
  // A non-null field without an address.
  std::uint8_t* record = cursor.FCurrentRecordBuffer;
  const std::int32_t offset = table.FieldDefs().GetFieldDef(fPicture).MemoryOffset();
  std::uint8_t saved[8];
  // The field's eight bytes hold the address of its BLOB. They are saved because zeroing them
  // would lose the way back to it.
  std::copy_n(record + offset, 8, saved);
  std::fill_n(record + offset, 8, 0);
  TQDBPartialTemporaryBLOBDescriptor descriptor;
  std::uint8_t* region = nullptr;
  EXPECT_QDB_ERROR(table.InternalCreateBlobStream(cursor, false, fPicture, bomRead), 10112,
                   Native("Nil pointer occured", 10112));
  // Reading, clearing and direct access each check the address for themselves, and each reports
  // its own code.
  EXPECT_QDB_ERROR(table.ClearBLOBFieldInRecordBuffer(record, fPicture), 10118, Native("Nil pointer occured", 10118));
  EXPECT_QDB_ERROR(table.GetDirectBlobData(cursor, fPicture, record, descriptor, region), 10511,
                   Native("Nil pointer occured", 10511));
  // The address must be back before the record is used again; a second cursor reads the same table
  // further down.
  std::copy_n(saved, 8, record + offset);

  TQDBMemoryStream foreign;
  foreign.Write("x", 1);
  // The stream has content and is marked as modified, so what gets it refused is its kind: it was
  // not made by a cursor.
  foreign.SetModified(true);
  EXPECT_QDB_ERROR(table.WriteBLOBFieldToRecordBuffer(cursor, fPicture, foreign), 30610,
                   Native("The BLOB stream is not a cursor's BLOB stream", 30610));

  TestCursor& reader = f.OpenCursor(f.Other);
  MemoryTableFixture::Seek(reader, 1);
  std::unique_ptr<TQDBStream> readOnly = MemoryTableFixture::OpenBLOB(reader, bomRead);
  // The stream opens normally for reading; the error comes only with the attempt to write.
  EXPECT_QDB_ERROR(readOnly->Write("y", 1), 10115, Native("Cannot write to read only stream", 10115));

  TestCursor unblocked(f.Session, "Unblocked");
  AddRecipeFields(unblocked.FFieldDefs);
  AddPictureField(unblocked.FFieldDefs);
  // Opening the table accepts a block size of 0. The refusal comes later, when a stream is made
  // for the field.
  unblocked.FFieldDefs.GetFieldDef(fPicture).SetBLOBBlockSize(0);
  unblocked.Open();
  EXPECT_QDB_ERROR(unblocked.Table().InternalCreateBlobStream(unblocked, true, fPicture, bomWrite), 10420,
                   Native("Stream block size = 0 is not allowed", 10420));
}

TEST(MemoryTableErrorTest, AnOpenTableIsNotDeleted) {
  MemoryTableFixture f;
  TestCursor& cursor = f.CreateRecipes();
  ASSERT_TRUE(f.InsertRecipe(cursor, "Soup", 1, "picture"));
  const std::string message = "Cannot delete table 'Recipes'. Table is open by another dataset";
  // The cursor from CreateRecipes still has the table open, which blocks deleting this table alone
  // as well as deleting all of them.
  EXPECT_QDB_ERROR(f.Table().DeleteTable(nullptr, false), 20017, Native(message, 20017));
  EXPECT_QDB_ERROR(f.Database->DeleteAllTables(), 20017, Native(message, 20017));
  // Both left the table and its cursor as they were.
  EXPECT_EQ(f.Table().InternalGetRecordCount(cursor), 1);
  // At design time an open table stays, without an error.
  f.Table().DeleteTable(&cursor, true);
  // The table is still listed, so the design-time call returned without deleting it.
  EXPECT_EQ(f.Database->TableDataList().size(), 1u);
  // Dropping the cursors closes the table, and the same DeleteAllTables call that was refused
  // above now succeeds.
  f.Cursors.clear();
  f.Database->DeleteAllTables();
  EXPECT_TRUE(f.Database->TableDataList().empty());
}

}  // namespace
}  // namespace qdb::test
