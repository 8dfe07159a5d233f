// The shared table object: navigation, counts and record numbers, positioning,
// structure changes refused while other cursors are open, renames, Locate and FindKey.
#include <gtest/gtest.h>

#include "engine/storage/componentservices/QDBDesignMode.h"
#include "tests/engine/storage/tables/TableFixture.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// The shared table object is tested through cursors on a table of three recipes with two indexes.
// Records are stored as Stew, Soup, Tea, while both indexes order them Soup, Stew, Tea, so a test
// can tell which order a cursor follows. Most tests place the cursor by record number, act, and
// then read the current record to see where it ended up. Others call the table object directly for
// creation, renames and searches, or make a counted call fail and check that position and
// definitions are unchanged.
struct RecipesTable : TableFixture {
  RecipesTable() {
    TQDBIndexDefs indexes;
    AddIndexDef(indexes, "idxName", {"Name"});
    AddIndexDef(indexes, "idxCode", {"Code"}, true);
    Cursor = CreateRecipes(indexes);
    // The Code index is unique, so the codes must differ: Soup gets 10, Stew 20 + 'S' = 103 and
    // Tea 20 + 'T' = 104.
    for (const char* name : {"Stew", "Soup", "Tea"}) Insert(*Cursor, name, 2, std::string(name) == "Soup" ? 10 : 20 + name[0]);
  }
  std::string Current() {
    // EXPECT and not ASSERT, because an ASSERT returns without a value and so cannot stand in a
    // function that returns a string.
    EXPECT_EQ(Cursor->GetRecordBuffer(grmCurrent), grrOK);
    return GetText(*Cursor, fName);
  }
  std::unique_ptr<TestCursor> Cursor;
};

TEST(TableDataTest, AnEmptyTableHasNoRecordInAnyMode) {
  TableFixture f;
  auto cursor = f.CreateRecipes();
  for (TQDBGetRecordMode mode : {grmCurrent, grmNext, grmPrior}) EXPECT_EQ(cursor->GetRecordBuffer(mode), grrEOF);
  EXPECT_EQ(cursor->GetRecordCount(), 0);
  EXPECT_EQ(cursor->GetRecNo(), -1);
  // With no record to land on, the cursor ends up before the first one.
  cursor->SetRecNo(2);
  EXPECT_TRUE(cursor->FirstPosition);
}

TEST(TableDataTest, SetRecNoLandsOnTheFirstOrLastRecordOutsideTheCount) {
  RecipesTable t;
  const std::pair<std::int64_t, const char*> cases[] = {{0, "Stew"}, {-5, "Stew"}, {1, "Stew"}, {2, "Soup"},
                                                        {3, "Tea"},  {4, "Tea"},   {99, "Tea"}};
  for (const auto& [recNo, name] : cases) {
    t.Cursor->SetRecNo(recNo);
    EXPECT_EQ(t.Current(), name) << recNo;
    // The number read back is the request limited to 1..3: -5 gives 1 and 99 gives 3.
    EXPECT_EQ(t.Cursor->GetRecNo(), std::clamp<std::int64_t>(recNo, 1, 3)) << recNo;
  }
  // The same limits hold in index order, where record 1 is now Soup.
  t.Cursor->SetIndexName("idxName");  // Soup, Stew, Tea
  for (const auto& [recNo, name] : {std::pair<std::int64_t, const char*>{-1, "Soup"}, {2, "Stew"}, {7, "Tea"}}) {
    t.Cursor->SetRecNo(recNo);
    EXPECT_EQ(t.Current(), name) << recNo;
    EXPECT_EQ(t.Cursor->GetRecNo(), std::clamp<std::int64_t>(recNo, 1, 3)) << recNo;
  }
  // This goes past the last record and not onto it, so there is no record to number.
  t.Cursor->InternalLast();
  EXPECT_EQ(t.Cursor->GetRecNo(), -1);
}

bool NotSoup(std::uint8_t* Buffer, void*) {
  // Reads the name straight from the record buffer, 5 bytes in. The offset depends on the layout
  // of the Recipes fields, so a change to the fields before Name would break this filter.
  return std::string(reinterpret_cast<const char*>(Buffer) + 5) != "Soup";
}

TEST(TableDataTest, ARestrictedViewCountsAndNumbersItsVisibleRecords) {
  RecipesTable t;
  t.Cursor->FilterRecord = NotSoup;
  EXPECT_EQ(t.Cursor->GetRecordCount(), 2);
  // Numbers count within the view: Tea is record 3 of the table but record 2 once Soup is filtered
  // out.
  t.Cursor->SetRecNo(2);
  EXPECT_EQ(t.Current(), "Tea");
  EXPECT_EQ(t.Cursor->GetRecNo(), 2);
  EXPECT_EQ(TableFixture::Names(*t.Cursor), (std::vector<std::string>{"Stew", "Tea"}));
}

TEST(TableDataTest, ADeleteKeepsAnUpToDateBitmapCurrent) {
  RecipesTable t;
  t.Cursor->FilterRecord = NotSoup;
  auto& planner = static_cast<TestPlanner&>(*t.Cursor->Table().SearchPlanner());
  // The first count has the planner build the bitmap; the later checks rely on that single build.
  EXPECT_EQ(t.Cursor->GetRecordCount(), 2);
  EXPECT_EQ(planner.Builds, 1);
  // Record 1 of the view is Stew, so its deletion leaves only Tea visible.
  t.Cursor->SetRecNo(1);
  t.Cursor->GetRecordBuffer(grmCurrent);
  t.Cursor->InternalDelete();
  ASSERT_EQ(t.Cursor->FErrorCode, 0);
  EXPECT_FALSE(t.Cursor->Bitmap().Outdated());
  EXPECT_EQ(t.Cursor->GetRecordCount(), 1);
  // Still one build: the deletion corrected the bitmap in place, and the new count of 1 came from
  // it.
  EXPECT_EQ(planner.Builds, 1);
  EXPECT_EQ(t.Current(), "Tea");  // the next record became current
}

TEST(TableDataTest, DistinctStepsFreeTheirBufferOnEveryPath) {
  RecipesTable t;
  // Comparing one field is enough to make a step use the extra buffer that the checks below look
  // for.
  t.Cursor->FDistinctFieldCount = 1;
  t.Cursor->SetRecNo(1);
  EXPECT_EQ(t.Cursor->GetRecordBuffer(grmNext), grrOK);
  EXPECT_EQ(t.Cursor->FDistinctRecordBuffer, nullptr);
  // The step now fails part-way, and the buffer has to be released on that path as well.
  t.Cursor->CurrentRecordID = {12345, 0};  // a record that is gone
  EXPECT_EQ(t.Cursor->GetRecordBuffer(grmNext), grrError);
  EXPECT_EQ(t.Cursor->FDistinctRecordBuffer, nullptr);
}

TEST(TableDataTest, RenameAndDeleteAreRefusedWhileACursorHasTheTableOpen) {
  RecipesTable t;
  // A second open cursor is what blocks both operations; the cursor that makes the call does not
  // count against itself.
  auto other = t.OpenCursor();
  EXPECT_QDB_ERROR(t.Cursor->RenameTable("Dishes"), 10150,
                   "Cannot rename table 'Recipes'. Table is open by another dataset - Native error: 10150");
  EXPECT_QDB_ERROR(t.Cursor->DeleteTable(), 20017,
                   "Cannot delete table 'Recipes'. Table is open by another dataset - Native error: 20017");
  // In design mode the same call no longer raises, although the other cursor is still open.
  t.Cursor->FIsDesignMode = true;
  EXPECT_NO_THROW(t.Cursor->DeleteTable());
  // Taken while the cursor is open; the table object outlives both closes and is renamed after
  // them.
  TQDBTableData& table = t.Cursor->Table();
  other->CloseTable();
  t.Cursor->CloseTable();
  table.RenameTable("Dishes", nullptr);
  EXPECT_EQ(table.TableName(), "Dishes");
}

// A foreign-key definition, which no class of the catalogue makes.
class ForeignKeyDef : public TQDBConstraintDef {
public:
  ForeignKeyDef() : TQDBConstraintDef(ctFK, 0) {}
};

TEST(TableDataTest, AForeignKeyIsRefusedBeforeAnyConstraintIsTaken) {
  TableFixture f;
  TestCursor cursor(f.Session, "Recipes");
  AddRecipeFields(cursor.FFieldDefs);
  AddRecipeConstraints(cursor.FConstraintDefs);
  // Added behind the ordinary constraints, so a table that took them one at a time would already
  // hold some when it reached this one. The count of 0 below rules that out.
  cursor.FConstraintDefs.InternalAdd(std::make_unique<ForeignKeyDef>());
  TQDBTableData* table = f.Database.FindOrCreateTableData(cursor);
  EXPECT_QDB_ERROR(table->CreateTable(&cursor, cursor.FFieldDefs, cursor.FIndexDefs, cursor.FConstraintDefs), 30058,
                   "Not implemented yet - Native error: 30058");
  EXPECT_EQ(table->ConstraintManager()->ConstraintDefs().Count(), 0);
}

TEST(TableDataTest, ATableWithoutFieldsHasNoRecordSizeOutsideDesignMode) {
  TableFixture f;
  TestCursor cursor(f.Session, "Empty");
  TQDBTableData* table = f.Database.FindOrCreateTableData(cursor);
  // One closure for both attempts, so the only difference between them is the design mode.
  const auto create = [&] { table->CreateTable(&cursor, cursor.FFieldDefs, cursor.FIndexDefs, cursor.FConstraintDefs); };
  EXPECT_QDB_ERROR(create(), 10131, "Error creating table - no fields were specified - Native error: 10131");
  // The switch belongs to the engine and not to this table, so it is turned off again at the end
  // or later tests would run with it.
  SetEngineDesignMode(true);
  create();
  EXPECT_EQ(table->GetMemoryRecordSize(), 0);
  SetEngineDesignMode(false);
}

TEST(TableDataTest, RenamedFieldsAreCheckedByTheNameTheyGet) {
  RecipesTable t;
  TQDBTableData& table = t.Cursor->Table();
  EXPECT_QDB_ERROR(table.RenameField("Title", "Heading"), 30343, "Field 'Title' not found - Native error: 30343");
  // "name" clashes with the existing Name although the case differs.
  EXPECT_QDB_ERROR(table.RenameField("Code", "name"), 30344,
                   "Cannot rename field 'Code'. Field 'name' already exists - Native error: 30344");
  // Cut to 255 characters, the new name is that of the field renamed first.
  const std::string longName(255, 'N');
  table.RenameField("Name", longName + "first");
  EXPECT_EQ(table.FieldDefs().GetFieldDef(fName).Name(), longName);
  // The rename has to reach the index columns too, since they refer to fields by name.
  EXPECT_EQ(table.IndexManager()->IndexDefs().GetIndexDefByName("idxName")->GetColumn(0).FieldName, longName);
  EXPECT_QDB_ERROR(table.RenameField("Code", longName + "second"), 30344,
                   "Cannot rename field 'Code'. Field '" + longName + "' already exists - Native error: 30344");
  EXPECT_EQ(table.FieldDefs().GetFieldDef(fCode).Name(), "Code");
}

TEST(TableDataTest, LocateFindsTheFirstMatchOrKeepsThePosition) {
  RecipesTable t;
  TQDBTableData& table = t.Cursor->Table();
  EXPECT_QDB_ERROR(table.Locate(*t.Cursor, nullptr), 10272, "Nil pointer occured - Native error: 10272");
  // Starts on the last record, so a failed search that left the cursor where its scan began or
  // ended would be noticed.
  t.Cursor->SetRecNo(3);
  const TQDBPageItemID tea = t.Cursor->CurrentRecordID;
  TestExpression none([](const std::uint8_t*) { return false; });
  EXPECT_FALSE(table.Locate(*t.Cursor, &none));
  EXPECT_EQ(t.Cursor->CurrentRecordID, tea);
  // The end flag is restored together with the record identifier.
  EXPECT_FALSE(t.Cursor->FirstPosition);
  TestExpression soup([](const std::uint8_t* record) { return std::string(reinterpret_cast<const char*>(record) + 5) == "Soup"; });
  EXPECT_TRUE(table.Locate(*t.Cursor, &soup));
  EXPECT_EQ(GetText(*t.Cursor, fName), "Soup");  // read by the search
}

TEST(TableDataTest, FindKeySearchesTheCursorsIndexWithItsKeyBuffer) {
  RecipesTable t;
  t.Cursor->SetIndexName("idxCode");
  t.Cursor->FKeyBuffer = t.Cursor->AllocateKeyRecordBuffer();
  t.Cursor->FKeyFieldCount = 1;
  // The key is put together in the current record buffer and then copied; this works because the
  // key buffer shares the record's layout for FKeyBufferSize bytes.
  SetInt(*t.Cursor, fCode, 10);
  std::memcpy(t.Cursor->FKeyBuffer, t.Cursor->FCurrentRecordBuffer, t.Cursor->FKeyBufferSize);
  // Moves to Tea, so that finding Soup has to move the cursor.
  t.Cursor->SetRecNo(3);
  EXPECT_TRUE(t.Cursor->FindKey(scEqual));
  EXPECT_EQ(t.Current(), "Soup");
  // No recipe has code 11, and an exact search must not settle for a neighbouring key.
  SetInt(*t.Cursor, fCode, 11);
  std::memcpy(t.Cursor->FKeyBuffer, t.Cursor->FCurrentRecordBuffer, t.Cursor->FKeyBufferSize);
  const TQDBPageItemID soup = t.Cursor->CurrentRecordID;
  EXPECT_FALSE(t.Cursor->FindKey(scEqual));
  EXPECT_EQ(t.Cursor->CurrentRecordID, soup);
  // The test allocated the key buffer for the cursor, so it frees it too.
  t.Cursor->FreeRecordBuffer(t.Cursor->FKeyBuffer);
}

TEST(TableDataTest, FindOrCreateIndexThatFailsKeepsThePositionAndNoDefinition) {
  RecipesTable t;
  plat::TStringList fields, order, cases;
  fields.Add("Rating");
  order.Add("ASC");
  cases.Add("CASE");
  t.Cursor->SetRecNo(2);
  const TQDBPageItemID soup = t.Cursor->CurrentRecordID;
  const std::int32_t indexes = t.Cursor->Table().IndexManager()->IndexDefs().Count();
  // Makes the next counted call raise, which breaks off the build of the new index.
  t.Database.Faults.FailAtCall = t.Database.Faults.Calls + 1;
  bool created = false;
  EXPECT_ANY_THROW(t.Cursor->FindOrCreateIndex(fields, order, cases, created));
  EXPECT_EQ(t.Cursor->CurrentRecordID, soup);
  EXPECT_EQ(t.Cursor->Table().IndexManager()->IndexDefs().Count(), indexes);
  // The same request now succeeds, so the failed attempt left nothing that blocks a new index.
  const std::string name = t.Cursor->FindOrCreateIndex(fields, order, cases, created);
  EXPECT_TRUE(created);
  // Searching backwards from position 0 can only match at the start, which makes this a test of
  // the prefix.
  EXPECT_EQ(name.rfind("TEMPORARY_INDEX_{", 0), 0u) << name;
  EXPECT_EQ(t.Cursor->FindOrCreateIndex(fields, order, cases, created), name);
  EXPECT_FALSE(created);
}

TEST(TableDataTest, EmptyingATableRestartsItsCountersAndEmptiesItsIndexes) {
  RecipesTable t;
  TQDBTableData& table = t.Cursor->Table();
  // Three inserts have brought the ID counter to 3.
  EXPECT_EQ(table.FieldManager()->LastAutoIncValues()[fID], 3);
  t.Cursor->EmptyTable();
  EXPECT_EQ(table.FieldManager()->LastAutoIncValues()[fID], 0);
  TQDBBaseIndexManager& indexes = *table.IndexManager();
  // The index definitions survive the emptying, so each can still be opened and must hold no
  // entries.
  for (std::int32_t i = 0; i < indexes.IndexDefs().Count(); ++i)
    EXPECT_TRUE(static_cast<PagedIndex&>(indexes.OpenIndex(indexes.IndexDefs().GetIndexDef(i).ObjectID())).Read(0).empty());
}

TEST(TableDataTest, NoUniqueKeyFailsOnAnEmptyTable) {
  TableFixture f;
  TQDBIndexDefs indexes;
  AddIndexDef(indexes, "idxCode", {"Code"}, true);
  auto cursor = f.CreateRecipes(indexes);
  const std::int32_t id = cursor->Table().IndexManager()->IndexDefs().GetIndexDef(0).ObjectID();
  // With no stored records there is no key the buffer's Code could duplicate.
  EXPECT_FALSE(cursor->Table().IsUniqueConstraintFailed(0, id, cursor->FCurrentRecordBuffer, nullptr, true, {}));
}

}  // namespace
}  // namespace qdb::test
