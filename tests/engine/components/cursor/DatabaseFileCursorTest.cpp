// The local cursor on a database file, end to end: tables created in a file, rows
// with small and large BLOBs inserted, edited and deleted, the file closed and opened
// again, read back in every order and found by key; the table object's life.
#include <gtest/gtest.h>

#include "engine/foundation/streams/QDBStream.h"
#include "engine/storage/tables/QDBDatabaseData.h"
#include "tests/engine/components/DatabaseFileFixture.h"
#include "tests/engine/components/cursor/RecipeModel.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

class DatabaseFileCursorTest : public DatabaseFileTest {
protected:
  void SetUp() override {
    DatabaseFileTest::SetUp();
    CreateFile(Path);
    Session = ConnectFile(Path);
  }
  void TearDown() override {
    Table.reset();
    Session.reset();
    DatabaseFileTest::TearDown();
  }
  void Reopen() {
    Table.reset();
    Session->SetConnected(false);
    ASSERT_EQ(ListCount(), 2u);
    Session->SetConnected(true);
    Table = std::make_unique<CursorTable>(*Session, "Recipes");
  }
  void ExpectTableMatchesModel() {
    for (const char* index : {"", "idxID", "idxTitle"}) ExpectWalksMatch(*Table, Model, index);
    ExpectRecordNumbersMatch(*Table, Model);
    ExpectKeysFound(*Table, Model);
  }

  std::unique_ptr<TQDBLocalSession> Session;
  std::unique_ptr<CursorTable> Table;
  RecipeModel Model;
  RecipeGenerator Generator;
};

TEST_F(DatabaseFileCursorTest, RowsWithBLOBsComeBackAfterTheFileIsOpenedAgain) {
  CreateRecipeTable(*Session, "Recipes");
  Table = std::make_unique<CursorTable>(*Session, "Recipes");
  AppendRecipes(*Table, Model, Generator, 300);
  // Pictures larger than a page, and a NULL one.
  Table->UseIndex("idxID");
  for (std::int64_t id : {3, 150, 299}) {
    ASSERT_TRUE(Table->SeekKey({id}));
    const std::string large(9000 + std::size_t(id), char('a' + id % 26));
    ASSERT_EQ(Table->Edit({{rcPicture, large}}), 0);
    Model[id][rcPicture] = large;
  }
  ASSERT_TRUE(Table->SeekKey({std::int64_t{7}}));
  ASSERT_EQ(Table->Edit({{rcPicture, std::monostate{}}}), 0);
  Model[7][rcPicture] = std::monostate{};
  ASSERT_TRUE(Table->SeekKey({std::int64_t{8}}));
  ASSERT_EQ(Table->Delete(), 0);
  Model.erase(8);
  ExpectTableMatchesModel();

  Reopen();
  ExpectTableMatchesModel();
  // The counter goes on from where the file left it.
  AppendRecipes(*Table, Model, Generator, 5);
  EXPECT_EQ(Model.rbegin()->first, 305);
  Reopen();
  ExpectTableMatchesModel();
}

TEST_F(DatabaseFileCursorTest, ACancelledInsertLeavesNoRowAndNoBLOB) {
  CreateRecipeTable(*Session, "Recipes");
  Table = std::make_unique<CursorTable>(*Session, "Recipes");
  AppendRecipes(*Table, Model, Generator, 3);
  TQDBLocalCursor& cursor = Table->Cursor();
  cursor.InternalInitRecord(cursor.FCurrentRecordBuffer, true);
  TQDBStream* photo = cursor.InternalCreateBlobStream(true, false, rcPicture, bomWrite, true);
  const std::string large(20000, 'x');
  photo->WriteBuffer(large.data(), std::int32_t(large.size()));
  photo->SetModified(true);
  cursor.InternalCloseBLOB(rcPicture);
  cursor.InternalCancel(true);
  ExpectTableMatchesModel();
  // A BLOB value written and cancelled must not have been kept anywhere: the next row
  // stores its own.
  AppendRecipes(*Table, Model, Generator, 1);
  Reopen();
  ExpectTableMatchesModel();
}

TEST_F(DatabaseFileCursorTest, TheTableObjectOutlivesItsLastCursorUntilTheTableChanges) {
  CreateRecipeTable(*Session, "Recipes");
  TQDBDatabaseData& database = *Session->DatabaseData();
  EXPECT_TRUE(database.TableDataList().empty());
  auto first = std::make_unique<CursorTable>(*Session, "Recipes");
  auto second = std::make_unique<CursorTable>(*Session, "recipes");
  ASSERT_EQ(database.TableDataList().size(), 1u);
  const TQDBTableData* shared = first->Cursor().GetTableData();
  EXPECT_EQ(shared, second->Cursor().GetTableData());
  first.reset();
  second.reset();
  // Kept for the next cursor, which takes it up with the rows it holds.
  ASSERT_EQ(database.TableDataList().size(), 1u);
  AppendRecipes(*(Table = std::make_unique<CursorTable>(*Session, "Recipes")), Model, Generator, 3);
  EXPECT_EQ(Table->Cursor().GetTableData(), shared);
  Table.reset();
  Table = std::make_unique<CursorTable>(*Session, "Recipes");
  ExpectTableMatchesModel();
  Table.reset();
  // Emptied, it goes with the change.
  TQDBLocalCursor(*Session, "Recipes").EmptyTable();
  EXPECT_TRUE(database.TableDataList().empty());
  // The file closing with the last connection takes a kept object along.
  Table = std::make_unique<CursorTable>(*Session, "Recipes");
  Table.reset();
  EXPECT_EQ(database.TableDataList().size(), 1u);
  Session->SetConnected(false);
  Session->SetConnected(true);
  EXPECT_TRUE(Session->DatabaseData()->TableDataList().empty());
}

TEST_F(DatabaseFileCursorTest, ASuspendedCursorHoldsNothingAndReadsOnOnceResumed) {
  CreateRecipeTable(*Session, "Recipes");
  Table = std::make_unique<CursorTable>(*Session, "Recipes");
  AppendRecipes(*Table, Model, Generator, 20);
  TQDBLocalCursor& cursor = Table->Cursor();
  const std::int32_t fields = cursor.FFieldDefs.Count();
  // Suspended, it counts as no user of the table: another cursor opens it exclusively.
  ASSERT_TRUE(cursor.SuspendTable());
  EXPECT_EQ(cursor.GetTableData(), nullptr);
  {
    TQDBLocalCursor exclusive(*Session, "Recipes");
    exclusive.FExclusive = true;
    TQDBFieldDefs fieldDefs;
    TQDBIndexDefs indexDefs;
    TQDBConstraintDefs constraintDefs;
    EXPECT_NO_THROW(exclusive.OpenTableByFieldDefs(fieldDefs, indexDefs, constraintDefs));
  }
  // The table kept its definition: resumed, the cursor reads and finds its rows.
  ASSERT_TRUE(cursor.ResumeTable());
  EXPECT_EQ(cursor.FFieldDefs.Count(), fields);
  ExpectTableMatchesModel();
  // Emptied meanwhile, its table object is made anew: the resume says so, and the
  // cursor holds the table as it is now.
  ASSERT_TRUE(cursor.SuspendTable());
  TQDBLocalCursor(*Session, "Recipes").EmptyTable();
  EXPECT_FALSE(cursor.ResumeTable());
  EXPECT_EQ(cursor.FFieldDefs.Count(), fields);
  Model.clear();
  ExpectTableMatchesModel();
}

TEST_F(DatabaseFileCursorTest, TablesAreEmptiedAndDeletedInTheFile) {
  CreateRecipeTable(*Session, "Recipes");
  CreateRecipeTable(*Session, "Drafts");
  Table = std::make_unique<CursorTable>(*Session, "Recipes");
  AppendRecipes(*Table, Model, Generator, 20);
  Table.reset();
  TQDBLocalCursor recipes(*Session, "Recipes");
  recipes.EmptyTable();
  TQDBLocalCursor drafts(*Session, "Drafts");
  drafts.DeleteTable();
  EXPECT_TRUE(Session->DatabaseData()->TableDataList().empty());
  Session->SetConnected(false);
  Session->SetConnected(true);
  EXPECT_TRUE(Session->TableExists("Recipes"));
  EXPECT_FALSE(Session->TableExists("Drafts"));
  Table = std::make_unique<CursorTable>(*Session, "Recipes");
  Model.clear();
  ExpectTableMatchesModel();
}

TEST_F(DatabaseFileCursorTest, OpeningAMissingTableIsRefusedAndLeavesNoTableObject) {
  TQDBLocalCursor cursor(*Session, "Nowhere");
  EXPECT_THROW(cursor.OpenTableByFieldDefs(cursor.FFieldDefs, cursor.FIndexDefs, cursor.FConstraintDefs),
               EQDBException);
  EXPECT_TRUE(Session->DatabaseData()->TableDataList().empty());
}

TEST_F(DatabaseFileCursorTest, TwoConnectionsSeeEachOthersCommittedRows) {
  CreateRecipeTable(*Session, "Recipes");
  auto other = ConnectFile(Path, Alias("Second"));
  Table = std::make_unique<CursorTable>(*Session, "Recipes");
  CursorTable theirs(*other, "Recipes");
  AppendRecipes(*Table, Model, Generator, 2);
  AppendRecipes(theirs, Model, Generator, 2);
  AppendRecipes(*Table, Model, Generator, 2);
  ExpectTableMatchesModel();
  ExpectWalksMatch(theirs, Model, "idxID");
}

}  // namespace
}  // namespace qdb::test
