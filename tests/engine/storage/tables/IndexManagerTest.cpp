// The index manager: temporary indexes per session, their synchronisation, builds that
// fail, dropping and emptying, and record changes passed to every index.
#include <gtest/gtest.h>

#include "tests/engine/storage/tables/TableFixture.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// These tests check that a table's indexes keep step with its records and with the sessions that
// use them. The fixture stores three recipes under a permanent index on Name and prepares a
// descending Rating key, from which tests request temporary indexes. Such an index belongs to one
// session and carries the table state it was built for; when that falls behind the record
// manager's state, synchronising rebuilds it. Record changes go through the cursor to the table
// and on to the indexes, whose entries are then read back and compared.
struct IndexedRecipes : TableFixture {
  IndexedRecipes() {
    TQDBIndexDefs indexes;
    AddIndexDef(indexes, "idxName", {"Name"});
    Cursor = CreateRecipes(indexes);
    // The second letter serves as Code, and all three ratings are 2, so a record with rating 4
    // added later comes first in descending order.
    for (const char* name : {"Stew", "Soup", "Tea"}) Insert(*Cursor, name, 2, name[1]);
    Fields.Add("Rating");
    Order.Add("DESC");
    Cases.Add("CASE");
  }
  TQDBBaseIndexManager& Indexes() { return *Cursor->Table().IndexManager(); }
  std::vector<IndexEntry> Entries(const std::string& Name) {
    // The name must exist, as the definition found is used without a null check.
    const std::int32_t id = Indexes().IndexDefs().GetIndexDefByName(Name)->ObjectID();
    return static_cast<PagedIndex&>(Indexes().OpenIndex(id)).Read(0);
  }

  std::unique_ptr<TestCursor> Cursor;
  plat::TStringList Fields, Order, Cases;
};

TEST(IndexManagerTest, ATemporaryIndexIsMadeOncePerSessionAndFoundOnlyByIt) {
  IndexedRecipes t;
  bool created = false;
  const std::int32_t first = t.Indexes().FindOrCreateIndex(*t.Cursor, t.Fields, t.Order, t.Cases, created);
  EXPECT_TRUE(created);
  // The same key for the same session returns the first index and sets created back to false.
  EXPECT_EQ(t.Indexes().FindOrCreateIndex(*t.Cursor, t.Fields, t.Order, t.Cases, created), first);
  EXPECT_FALSE(created);
  const TQDBIndexDef& def = *t.Indexes().FindIndexDef(first);
  EXPECT_TRUE(def.Temporary());
  EXPECT_EQ(def.SessionID(), 0);
  EXPECT_EQ(def.TableState(), t.Cursor->Table().RecordManager()->FTableState);

  TestSession other;
  other.Connect(t.Database);
  // Connecting sets the number to 0, so the second session gets its own only afterwards.
  other.SessionID = 1;
  auto otherCursor = t.OpenCursor(other);
  const std::int32_t second = t.Indexes().FindOrCreateIndex(*otherCursor, t.Fields, t.Order, t.Cases, created);
  EXPECT_TRUE(created);
  EXPECT_NE(second, first);
  // Sessions 0 and 1 each have this index by now, yet session 2 finds none.
  EXPECT_EQ(t.Indexes().FindIndex(t.Fields, t.Order, t.Cases, 2, t.Cursor->FFieldDefs), -1);
}

TEST(IndexManagerTest, ATemporaryIndexBehindTheTableIsRebuiltOnce) {
  IndexedRecipes t;
  bool created = false;
  t.Indexes().FindOrCreateIndex(*t.Cursor, t.Fields, t.Order, t.Cases, created);
  // Starts as true, so the check below proves that the call sets it to false and does not merely
  // leave it alone.
  bool changed = true;
  t.Indexes().SynchronizeTemporaryIndexes(*t.Cursor, changed);
  EXPECT_FALSE(changed);
  ++t.Cursor->Table().RecordManager()->FTableState;  // as after a change of another process
  const int made = t.Services.Cursors.Made;
  t.Indexes().SynchronizeTemporaryIndexes(*t.Cursor, changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(t.Services.Cursors.Made, made + 1);
  // The rebuild stored the new table state in the index, so a second call finds nothing to do.
  t.Indexes().SynchronizeTemporaryIndexes(*t.Cursor, changed);
  EXPECT_FALSE(changed);
  EXPECT_EQ(t.Services.Cursors.Made, made + 1);
}

TEST(IndexManagerTest, EveryChangeReachesEveryIndexAndCountsOnce) {
  IndexedRecipes t;
  bool created = false;
  const std::int32_t temporary = t.Indexes().FindOrCreateIndex(*t.Cursor, t.Fields, t.Order, t.Cases, created);
  const std::int32_t before = t.Indexes().IndexDefs().GetIndexDefByName("idxName")->TableState();
  ASSERT_TRUE(TableFixture::Insert(*t.Cursor, "Jam", 4, 1));
  // The insert touches this index once, so its state moves by exactly one.
  EXPECT_EQ(t.Indexes().IndexDefs().GetIndexDefByName("idxName")->TableState(), before + 1);
  // The temporary index takes over the table's state, or the next synchronisation would rebuild it
  // for the session's own change.
  EXPECT_EQ(t.Indexes().FindIndexDef(temporary)->TableState(), t.Cursor->Table().RecordManager()->FTableState);
  EXPECT_EQ(t.Entries("idxName").size(), 4u);
  t.Cursor->FIndexID = temporary;
  t.Cursor->SetRecNo(1);
  t.Cursor->GetRecordBuffer(grmCurrent);
  EXPECT_EQ(GetText(*t.Cursor, fName), "Jam");  // rating 4 first in descending order
}

TEST(IndexManagerTest, DeletingARecordAlreadyDeletedChangesNoIndex) {
  IndexedRecipes t;
  auto other = t.OpenCursor();
  t.Cursor->SetRecNo(1);
  other->SetRecNo(1);
  // Both cursors read the record before it is deleted, so the second one still holds a full copy
  // of a record that no longer exists.
  other->GetRecordBuffer(grmCurrent);
  t.Cursor->GetRecordBuffer(grmCurrent);
  t.Cursor->InternalDelete();
  ASSERT_EQ(t.Cursor->FErrorCode, 0);
  const std::vector<IndexEntry> entries = t.Entries("idxName");
  // Has to return false before an index is touched; the entries are compared one by one because an
  // equal count could hide a swapped record.
  EXPECT_FALSE(other->Table().DeleteRecord(*other));
  const std::vector<IndexEntry> after = t.Entries("idxName");
  ASSERT_EQ(after.size(), entries.size());
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].RecordID, entries[i].RecordID);
}

TEST(IndexManagerTest, StepsFromARecordThatIsGoneContinueFromItsKey) {
  IndexedRecipes t;
  auto other = t.OpenCursor();
  t.Cursor->SetIndexName("idxName");  // Soup, Stew, Tea
  t.Cursor->SetRecNo(2);
  t.Cursor->GetRecordBuffer(grmCurrent);
  other->SetIndexName("idxName");
  other->SetRecNo(2);
  other->GetRecordBuffer(grmCurrent);
  other->InternalDelete();  // Stew goes
  ASSERT_EQ(other->FErrorCode, 0);
  // Stew's entry is gone, but the cursor still holds its key. The step looks for what follows that
  // key and neither fails nor starts over.
  ASSERT_EQ(t.Cursor->GetRecordBuffer(grmNext), grrOK);
  EXPECT_EQ(GetText(*t.Cursor, fName), "Tea");
}

TEST(IndexManagerTest, ABuildThatRaisesLeavesNoDefinition) {
  IndexedRecipes t;
  TQDBIndexDefs defs;
  TQDBIndexDef& def = AddIndexDef(defs, "idxCode", {"Code"});
  // A position in the middle of the table would show it if the build's own pass over the records
  // moved the cursor.
  t.Cursor->SetRecNo(2);
  const TQDBPageItemID position = t.Cursor->CurrentRecordID;
  // The very next counted call raises, so the build breaks off at its start.
  t.Database.Faults.FailAtCall = t.Database.Faults.Calls + 1;
  EXPECT_ANY_THROW(t.Cursor->AddIndex(def));
  EXPECT_EQ(t.Cursor->CurrentRecordID, position);
  EXPECT_EQ(t.Indexes().IndexDefs().GetIndexDefByName("idxCode"), nullptr);
  EXPECT_QDB_ERROR(t.Indexes().OpenIndex(def.ObjectID()), 20018, "Index not found - Native error: 20018");
}

TEST(IndexManagerTest, EmptyingKeepsTheDefinitionAndDroppingRemovesIt) {
  IndexedRecipes t;
  const std::int32_t id = t.Indexes().IndexDefs().GetIndexDefByName("idxName")->ObjectID();
  // Opened first, so that there is an open index for EmptyIndex to close.
  t.Indexes().OpenIndex(id);
  t.Cursor->Table().EmptyIndex(id, 0);
  EXPECT_EQ(t.Indexes().FindOpenIndex(id), nullptr);
  // Entries opens the index again from the definition that was kept.
  EXPECT_TRUE(t.Entries("idxName").empty());
  t.Indexes().DropIndex(0, id);
  EXPECT_EQ(t.Indexes().FindIndexDef(id), nullptr);
  EXPECT_EQ(t.Indexes().FindOpenIndex(id), nullptr);
}

TEST(IndexManagerTest, RenamedFieldsRenameTheColumnsWhateverTheirCase) {
  IndexedRecipes t;
  // The column is stored as "Name", so it has to be found without regard to case.
  t.Indexes().RenameField("NAME", "Title");
  EXPECT_EQ(t.Indexes().IndexDefs().GetIndexDefByName("idxName")->GetColumn(0).FieldName, "Title");
}

}  // namespace
}  // namespace qdb::test
