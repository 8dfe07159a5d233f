// Whole-table and index operations of the table component: what they change, what a
// transaction refuses, and what they give back when they fail.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/foundation/memory/QDBException.h"
#include "platform/data/DatabaseError.h"
#include "tests/engine/components/table/TableFixture.h"
#include "tests/support/ErrorMessage.h"
#include "tests/support/FileFaults.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

class TableOperationsTest : public TableOnEveryDatabase {
protected:
  // Recipes (ID, Name) with a primary index on ID and an index on Name, and three rows.
  std::unique_ptr<TQDBTable> MakeRecipes() {
    auto table = NewTable("Recipes");
    table->FieldDefs().Add("ID", plat::ftInteger, 0, true);
    table->FieldDefs().Add("Name", plat::ftString, 20);
    table->IndexDefs().Add("idxID", "ID", plat::ixPrimary);
    table->IndexDefs().Add("idxName", "Name");
    table->CreateTable();
    table->Open();
    // The rows become 1 Soup, 2 Pie, 3 Stew, so ID order differs from name order (Pie, Soup, Stew)
    // and a test can tell which index is in use.
    int id = 1;
    for (const char* name : {"Soup", "Pie", "Stew"}) {
      table->Insert();
      table->FieldByName("ID")->SetAsInteger(id++);
      table->FieldByName("Name")->SetAsString(name);
      table->Post();
    }
    table->Close();
    return table;
  }

  // Names in the order of the table's primary index.
  std::vector<std::string> Names(const std::string& TableName = "Recipes") {
    // Reads through a new component, so the result shows what is stored and not what the component
    // under test remembers. It needs both idxID and a field called Name, and fails on a table
    // where either was dropped or renamed.
    auto reader = NewTable(TableName);
    reader->SetIndexName("idxID");
    reader->Open();
    std::vector<std::string> names;
    for (reader->First(); !reader->Eof(); reader->Next()) names.push_back(reader->FieldByName("Name")->AsString());
    return names;
  }

  std::vector<std::string> IndexNames(TQDBTable& Table) {
    // Without this the list could be served from an earlier reading and hide a change in the
    // stored indexes.
    Table.IndexDefs().SetUpdated(false);
    Table.IndexDefs().Update();
    std::vector<std::string> names;
    for (int i = 0; i < Table.IndexDefs().Count(); ++i) names.push_back(Table.IndexDefs()[i].Name);
    return names;
  }

  // The connection the table's alias is served by, held open for the test.
  TQDBLocalSession& Connection() {
    // For "Book" the fixture has already opened the component; for MEMORY and TEMP it is made on
    // the first call. Later calls return the same session, which matters because StartTransaction
    // and Commit must reach one connection. The reference is good until TearDown resets FDatabase.
    if (!FDatabase) {
      FDatabase = std::make_unique<TQDBDatabase>();
      FDatabase->SetDatabaseName(FAlias);
      FDatabase->Open();
    }
    return *FDatabase->Handle();
  }
};

INSTANTIATE_TEST_SUITE_P(Databases, TableOperationsTest, ::testing::Values("MEMORY", "TEMP", "Book"));

TEST_P(TableOperationsTest, WholeTableOperationsChangeTheStoredTable) {
  auto table = MakeRecipes();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Soup", "Pie", "Stew"}));
  table->RenameField("Name", "Title");
  // Exclusive must read false again once the operation is over.
  EXPECT_FALSE(table->Exclusive());
  table->Open();
  EXPECT_NE(table->FindField("Title"), nullptr);
  table->Close();
  table->RenameTable("Dishes");
  // The component takes on the new name itself, so the calls that follow reach the renamed table.
  // A separate component confirms that the old name is gone.
  EXPECT_EQ(table->TableName(), "Dishes");
  EXPECT_FALSE(NewTable("Recipes")->Exists());
  table->EmptyTable();
  table->Open();
  EXPECT_TRUE(table->IsEmpty());
  table->DeleteTable();  // closes the open table first
  EXPECT_FALSE(table->Active());
  EXPECT_FALSE(table->Exists());
  EXPECT_EQ(table->DBFlags(), 0);
}

TEST_P(TableOperationsTest, CreateTableReplacesATableOfTheSameName) {
  auto table = MakeRecipes();
  auto replacement = NewTable("Recipes");
  replacement->FieldDefs().Add("Code", plat::ftInteger);
  // The new table has one column where the old one had two, so the field count below tells which
  // of them is stored.
  replacement->CreateTable();
  auto reader = NewTable("Recipes");
  reader->Open();
  EXPECT_EQ(reader->FieldDefs().Count(), 1);
  EXPECT_TRUE(reader->IsEmpty());
  reader->Close();
  std::vector<std::string> tables;
  plat::TStringList list;
  Connection().GetTablesList(list);
  EXPECT_EQ(list.Count(), 1) << "no table under a replacement name stays behind";
}

TEST_P(TableOperationsTest, ATableTheStorageEngineRefusesLeavesTheOldOneAsItWas) {
  MakeRecipes();
  auto replacement = NewTable("Recipes");
  replacement->FieldDefs().Add("Name", plat::ftString, 20);
  replacement->FieldDefs().Add("Name2", plat::ftString, 20);
  replacement->IndexDefs().Add("idxBoth", "Name;Name2", plat::ixUnique);
  // Two unique indexes of one name: the storage engine refuses the second.
  replacement->IndexDefs().Add("idxBoth", "Name2", plat::ixUnique);
  EXPECT_THROW(replacement->CreateTable(), plat::Exception);
  // The refused creation must cost nothing: rows and both indexes of the old table are still
  // there, and the list of tables holds one entry, so no half-made table remains.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Soup", "Pie", "Stew"}));
  auto reader = NewTable("Recipes");
  EXPECT_EQ(IndexNames(*reader), (std::vector<std::string>{"idxID", "idxName"}));
  plat::TStringList list;
  Connection().GetTablesList(list);
  EXPECT_EQ(list.Count(), 1);
}

TEST_P(TableOperationsTest, ATransactionRefusesEveryOperationButEmptying) {
  struct Case {
    const char* Operation;
    std::int32_t Code;
    std::function<void(TQDBTable&)> Call;
  };
  // Each operation has a code of its own, which is expected both as the error's code and at the
  // end of its message.
  const std::vector<Case> cases = {
      {"CreateTable", 20182, [](TQDBTable& t) { t.CreateTable(); }},
      {"DeleteTable", 20183, [](TQDBTable& t) { t.DeleteTable(); }},
      {"RenameTable", 20181, [](TQDBTable& t) { t.RenameTable("Dishes"); }},
      {"RenameField", 20179, [](TQDBTable& t) { t.RenameField("Name", "Title"); }},
      {"AddIndex", 20175, [](TQDBTable& t) { t.AddIndex("idxBoth", "ID;Name", 0); }},
      {"DeleteIndex", 20177, [](TQDBTable& t) { t.DeleteIndex("idxName"); }},
      {"DeleteAllIndexes", 20178, [](TQDBTable& t) { t.DeleteAllIndexes(); }},
  };
  // The table has to exist before the transaction starts, because CreateTable is among the
  // operations refused inside one.
  auto table = MakeRecipes();
  Connection().StartTransaction();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Operation);
    // A new component for each case, so that flags or an exclusive mode left over from one refusal
    // cannot affect the next.
    auto subject = NewTable("Recipes");
    EXPECT_QDB_ERROR(c.Call(*subject), c.Code,
                     "Cannot perform '" + std::string(c.Operation) +
                         "' operation on a database in transaction - Native error: " + std::to_string(c.Code));
    EXPECT_EQ(subject->DBFlags(), 0);
    EXPECT_FALSE(subject->Exclusive());
    EXPECT_FALSE(subject->Active());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Soup", "Pie", "Stew"}));
    EXPECT_EQ(IndexNames(*subject), (std::vector<std::string>{"idxID", "idxName"}));
  }
  // Emptying runs inside the same transaction that refused the seven operations, and its effect is
  // still there after the commit.
  table->EmptyTable();
  Connection().Commit(false);
  EXPECT_EQ(Names(), std::vector<std::string>{});
}

TEST_P(TableOperationsTest, OperationsOnATableWithoutANameAreRefused) {
  const std::vector<std::pair<const char*, std::function<void(TQDBTable&)>>> cases = {
      {"open", [](TQDBTable& t) { t.Open(); }},
      {"CreateTable", [](TQDBTable& t) { t.CreateTable(); }},
      {"DeleteTable", [](TQDBTable& t) { t.DeleteTable(); }},
      {"RenameTable", [](TQDBTable& t) { t.RenameTable("Dishes"); }},
      {"field definitions", [](TQDBTable& t) { t.FieldDefs().Update(); }},
  };
  for (const auto& operation : cases) {
    SCOPED_TRACE(operation.first);
    // A name of one space counts as missing, just like an empty one. Reading the field definitions
    // needs the name too, although it does not open the table for the user.
    auto table = NewTable(" ");
    EXPECT_EQ(MessageOf<plat::EDatabaseError>([&] { operation.second(*table); }), "T1: Missing TableName property");
    EXPECT_EQ(table->DBFlags(), 0);
  }
}

TEST_P(TableOperationsTest, ARenameToABlankNameIsRefusedAndTheTableStaysReachable) {
  auto table = MakeRecipes();
  // Empty, one space, and a mix of tab, space and line break are all refused, and the message
  // repeats the name unchanged.
  for (const std::string name : {"", " ", "\t \r\n"}) {
    SCOPED_TRACE("'" + name + "'");
    EXPECT_QDB_ERROR(table->RenameTable(name), 30607, "Invalid table name '" + name + "' - Native error: 30607");
    // If the component took on the refused name, the stored table would be out of its reach and
    // the DeleteTable after the loop could not find it.
    EXPECT_EQ(table->TableName(), "Recipes");
    EXPECT_EQ(table->DBFlags(), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Soup", "Pie", "Stew"}));
  }
  table->DeleteTable();
  EXPECT_FALSE(table->Exists());
}

TEST_P(TableOperationsTest, IndexesAreAddedAndDroppedOnOpenAndClosedTables) {
  auto table = MakeRecipes();
  table->AddIndex("idxBoth", "Name;ID", 0, "ID", "Name");
  EXPECT_EQ(IndexNames(*table), (std::vector<std::string>{"idxID", "idxName", "idxBoth"}));
  table->Open();
  // The fourth argument names the descending fields: with idxDesc in use, Stew comes before Soup
  // and Pie.
  table->AddIndex("idxDesc", "Name", 0, "Name", "");
  // Adding an index marks the definitions as out of date, so the next Update reads them again.
  EXPECT_FALSE(table->IndexDefs().Updated());
  table->SetIndexName("idxDesc");
  table->First();
  EXPECT_EQ(table->FieldByName("Name")->AsString(), "Stew");
  // The index choice is cleared before the drop, which takes place on the open table;
  // DeleteAllIndexes below runs on a closed one.
  table->SetIndexName("");
  table->DeleteIndex("idxBoth");
  table->Close();
  EXPECT_EQ(IndexNames(*table), (std::vector<std::string>{"idxID", "idxName", "idxDesc"}));
  table->DeleteAllIndexes();
  EXPECT_EQ(IndexNames(*table), std::vector<std::string>{});
  EXPECT_EQ(table->DBFlags(), 0);
}

TEST_P(TableOperationsTest, AddIndexNamesWhatIsMissing) {
  auto table = MakeRecipes();
  EXPECT_QDB_ERROR(table->AddIndex("", "ID", 0), 20046, "Invalid index name '' - Native error: 20046");
  EXPECT_QDB_ERROR(table->AddIndex("idxX", "", 0), 20047, "Cannot find index field '' - Native error: 20047");
  EXPECT_EQ(table->DBFlags(), 0);
}

TEST_P(TableOperationsTest, TheIndexChoiceHasTwoViews) {
  auto table = MakeRecipes();
  // Choosing by fields and choosing by name replace each other: whichever was set last is filled
  // and the other view reads empty.
  table->SetIndexFieldNames("Name");
  EXPECT_EQ(table->IndexFieldNames(), "Name");
  EXPECT_EQ(table->IndexName(), "");
  table->Open();
  EXPECT_EQ(table->FieldByName("Name")->AsString(), "Pie");
  EXPECT_EQ(table->IndexFieldCount(), 1);
  // Changing the index alters the order but not the position: Pie, first by name, stays current
  // although it is second by ID. First then goes to Soup.
  table->SetIndexName("idxID");
  EXPECT_EQ(table->IndexFieldNames(), "");
  EXPECT_EQ(table->FieldByName("Name")->AsString(), "Pie") << "the record stays current";
  table->First();
  EXPECT_EQ(table->FieldByName("Name")->AsString(), "Soup");
  EXPECT_EQ(MessageOf<plat::EDatabaseError>([&] { table->SetIndexFieldNames("ID;Name"); }),
            "T1: No index for fields 'ID;Name'");
  // A field list without a matching index is refused before anything changes, so the earlier
  // choice still holds.
  EXPECT_EQ(table->IndexName(), "idxID");
  // Moves from Soup to Pie, so that a repeated choice which jumped back to the start would be
  // noticed.
  table->Next();
  table->SetIndexName("idxID");  // the current choice: nothing moves
  EXPECT_EQ(table->FieldByName("Name")->AsString(), "Pie");
}

TEST_P(TableOperationsTest, IndexDefinitionsAreReadAgainOnlyAfterAChange) {
  auto table = MakeRecipes();
  table->Open();
  table->IndexDefs().Update();
  ASSERT_TRUE(table->IndexDefs().Updated());
  // The mark exists only in this list and not in the stored table. It survives as long as the list
  // is not read again and gives way to "idxID" after AddIndex.
  table->IndexDefs()[0].Name = "marked";
  table->IndexDefs().Update();
  EXPECT_EQ(table->IndexDefs()[0].Name, "marked") << "an up-to-date list is not read again";
  table->AddIndex("idxBoth", "Name;ID", 0);
  table->IndexDefs().Update();
  EXPECT_EQ(table->IndexDefs()[0].Name, "idxID");
  EXPECT_EQ(table->IndexDefs().Count(), 3);
}

TEST_P(TableOperationsTest, TemporarySetsTheTemporaryDatabase) {
  auto table = NewTable("Recipes");
  table->SetTemporary(true);
  EXPECT_EQ(table->DatabaseName(), "TEMP");
  // Switching the property off does not bring back the earlier alias.
  table->SetTemporary(false);
  EXPECT_EQ(table->DatabaseName(), "TEMP");
}

TEST_P(TableOperationsTest, NilCursorOperationsNameTheirCodes) {
  // MakeRecipes returns a closed table, so there is no cursor. The calls that need one raise an
  // error with their own codes, while both forms of ApplyDistinct share 10319 and IsRecordLocked
  // simply answers false.
  auto table = MakeRecipes();
  plat::TStringList fields, directions, cases;
  bool created = false;
  EXPECT_QDB_ERROR(table->FindOrCreateIndex(fields, directions, cases, created), 10311,
                   "Nil pointer occured - Native error: 10311");
  EXPECT_QDB_ERROR(table->IndexExists(fields, directions, cases), 10514, "Nil pointer occured - Native error: 10514");
  EXPECT_QDB_ERROR(table->ApplyDistinct(fields, directions, cases), 10319,
                   "Nil pointer occured - Native error: 10319");
  EXPECT_QDB_ERROR(table->ApplyDistinct(*table), 10319, "Nil pointer occured - Native error: 10319");
  EXPECT_QDB_ERROR(table->LastAutoincValue(0), 10313, "Nil pointer occured - Native error: 10313");
  EXPECT_FALSE(table->IsRecordLocked());
}

using TableExistsTest = TableTest;

TEST_F(TableExistsTest, AnyErrorOnTheWayGivesFalse) {
  UseAlias("Book");
  auto table = NewTable("Recipes");
  table->FieldDefs().Add("ID", plat::ftInteger);
  table->CreateTable();
  EXPECT_TRUE(table->Exists());
  // From here each step breaks the way to the table at another point: no alias, an alias that
  // nothing serves, and an alias whose database file does not exist. Exists answers false each
  // time and lets no exception out.
  table->SetDatabaseName("");
  EXPECT_FALSE(table->Exists());
  table->SetDatabaseName("Nowhere");
  EXPECT_FALSE(table->Exists());
  TQDBDatabase missing;
  missing.SetDatabaseName("Gone");
  missing.SetDatabaseFileName(Dir.File("missing.lrx"));
  table->SetDatabaseName("Gone");
  EXPECT_FALSE(table->Exists());
  // The failed attempts must not leave a flag set on the component either.
  EXPECT_EQ(table->DBFlags(), 0);
}

}  // namespace
}  // namespace qdb::test
