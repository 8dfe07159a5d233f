// The table component on a database file shared with other processes: a table
// replaced while it holds rows, and indexes added while another process holds the
// table.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/foundation/memory/QDBException.h"
#include "platform/data/DatabaseError.h"
#include "tests/engine/components/table/RecipeTable.h"
#include "tests/engine/components/table/TableFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileFaults.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ErrorMessage.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/cursor/CursorTable.h"

namespace qdb::test {
namespace {

std::unique_ptr<TQDBLocalSession> ConnectPeer(const std::string& Path) {
  auto session = std::make_unique<TQDBLocalSession>();
  session->DatabaseName = "Book";
  session->DatabaseFileName = Path;
  session->MultiUser = true;
  session->SessionName = "Peer";
  session->SetConnected(true);
  return session;
}

// Prints the names of the fields of the table named by the second argument.
QDB_CHILD_SCENARIO(PrintTableFields) {
  InitializeEngine();
  {
    auto session = ConnectPeer(args.at(0));
    CursorTable table(*session, args.at(1));
    std::string names;
    for (std::int32_t i = 0; i < table.Cursor().FFieldDefs.Count(); ++i)
      names += (i == 0 ? "" : ";") + table.Cursor().FFieldDefs.GetFieldDef(i).Name();
    std::cout << names << std::endl;
  }
  FinalizeEngine();
  return 0;
}

// Holds Recipes open until told to let go.
QDB_CHILD_SCENARIO(HoldRecipes) {
  InitializeEngine();
  {
    auto session = ConnectPeer(args.at(0));
    CursorTable table(*session, "Recipes");
    std::cout << "holding" << std::endl;
    std::string line;
    std::getline(std::cin, line);
  }
  FinalizeEngine();
  return 0;
}

class TableFileTest : public TableTest {
protected:
  void SetUp() override {
    TableTest::SetUp();
    UseAlias("Book", true);
  }

  // Recipes with Count rows in one transaction.
  void MakeRecipes(int Count) {
    std::vector<RecipeRow> rows;
    for (int id = 1; id <= Count; ++id) rows.push_back({id, id / 10, id % 10, "Recipe " + std::to_string(id)});
    auto maker = NewTable("Recipes");
    CreateRecipes(*maker, {});
    FDatabase->Handle()->StartTransaction();
    maker->Open();
    for (const RecipeRow& row : rows) {
      maker->Insert();
      maker->FieldByName("ID")->SetAsInteger(row.ID);
      maker->FieldByName("ParentID")->SetAsInteger(row.ParentID);
      maker->FieldByName("SortCode")->SetAsInteger(row.SortCode);
      maker->FieldByName("Name")->SetAsString(row.Name);
      maker->Post();
    }
    maker->Close();
    FDatabase->Handle()->Commit(true);
  }

  // The rows counted along every index of the table, which must agree.
  int RowsAlongEveryIndex(const std::string& TableName = "Recipes") {
    auto reader = NewTable(TableName);
    reader->IndexDefs().Update();
    int rows = -1;
    for (int i = 0; i <= reader->IndexDefs().Count(); ++i) {
      reader->SetIndexName(i == 0 ? "" : reader->IndexDefs()[i - 1].Name);
      reader->Open();
      int count = 0;
      for (reader->First(); !reader->Eof(); reader->Next()) ++count;
      reader->Close();
      if (rows >= 0) {
        EXPECT_EQ(count, rows) << "along " << reader->IndexName();
      }
      rows = count;
    }
    return rows;
  }


  std::unique_ptr<TQDBTable> Replacement() {
    auto table = NewTable("Recipes");
    table->FieldDefs().Add("Code", plat::ftInteger);
    table->FieldDefs().Add("Title", plat::ftString, 30);
    table->IndexDefs().Add("idxCode", "Code", plat::ixPrimary);
    return table;
  }

  // The old table under its name with every row and index. A new table that a full
  // disk did not let go stays under its side name.
  void ExpectOldRecipes(int Rows) {
    auto reader = NewTable("Recipes");
    reader->IndexDefs().Update();
    EXPECT_EQ(reader->IndexDefs().Count(), 3);
    EXPECT_EQ(RowsAlongEveryIndex(), Rows);
    plat::TStringList tables;
    FDatabase->Handle()->GetTablesList(tables);
    for (int i = 0; i < tables.Count(); ++i)
      if (tables[i] != "Recipes") {
        EXPECT_EQ(tables[i].substr(0, 12), "NEW_Recipes_");
      }
  }
};

TEST_F(TableFileTest, AReplacementThatFailsAtAnyWriteKeepsTheOldTable) {
  constexpr int kRows = 1000;
  // The disk is full for this many writes, then has room again.
  constexpr int kFullWrites = 3;
  MakeRecipes(kRows);
  auto refused = NewTable("Recipes");
  refused->FieldDefs().Add("Code", plat::ftInteger);
  refused->IndexDefs().Add("idxCode", "Code", plat::ixUnique);
  refused->IndexDefs().Add("idxCode", "Code", plat::ixUnique);
  EXPECT_THROW(refused->CreateTable(), plat::Exception);
  ExpectOldRecipes(kRows);

  // Each attempt starts from the file with the old table. A write that fails within
  // the replacement's commit leaves a file that asks for repair when opened again.
  FDatabase->Close();
  const std::string withOldTable = FileBytes(Path);
  for (int failAt = 1;; ++failAt) {
    SCOPED_TRACE("no room at write " + std::to_string(failAt));
    WriteFileBytes(Path, withOldTable);
    FDatabase->Open();
    auto table = Replacement();
    bool failed = false;
    {
      FileFaults faults;
      for (int i = 1; i < failAt; ++i) faults.Limit(FileFaults::Call::PWrite, std::numeric_limits<std::size_t>::max());
      for (int i = 0; i < kFullWrites; ++i) faults.Fail(FileFaults::Call::PWrite, ENOSPC);
      try {
        table->CreateTable();
      } catch (const plat::Exception&) {
        failed = true;
      }
    }
    EXPECT_EQ(table->DBFlags(), 0);
    // A replacement that returns stands whole, also when the disk was full only after
    // the table list named the new table.
    if (!failed) break;
    table.reset();
    FDatabase->Close();
    if (FileAsksForRepair()) continue;
    FDatabase->Open();
    ExpectOldRecipes(kRows);
    FDatabase->Close();
  }
  EXPECT_EQ(RowsAlongEveryIndex(), 0);
  ChildProcess peer = ChildProcess::Start("PrintTableFields", {Path, "Recipes"});
  EXPECT_EQ(peer.ReadLine(), "Code;Title");
  EXPECT_EQ(peer.Wait(), 0);
}

TEST_F(TableFileTest, AddIndexGivesUpWhileAnotherProcessHoldsTheTable) {
  MakeRecipes(3);
  ChildProcess peer = ChildProcess::Start("HoldRecipes", {Path});
  ASSERT_EQ(peer.ReadLine(), "holding");
  auto table = NewTable("Recipes");
  {
    ManualClock clock;
    EXPECT_QDB_ERROR(table->AddIndex("idxName", "Name", 0), 20228,
                     "Cannot access table 'Recipes' in exclusive mode. Table is open by another user - Native "
                     "error: 20228");
    EXPECT_GE(clock.Sleeps, 49);
  }
  EXPECT_EQ(table->DBFlags(), 0);
  peer.WriteLine("release");
  EXPECT_EQ(peer.Wait(), 0);
  table->AddIndex("idxName", "Name", 0);
  table->IndexDefs().Update();
  EXPECT_EQ(table->IndexDefs().Count(), 4);
}

// --- Provider transactions -------------------------------------------------------

TEST_F(TableFileTest, ProviderTransactionsHoldTheDatabaseUntilTheyEnd) {
  MakeRecipes(3);
  auto table = NewTable("Recipes");
  const auto providerHold = [&] { return (table->DBFlags() & (1u << 10)) != 0; };
  const auto insertRecipe = [&](int ID) {
    table->Open();
    table->Insert();
    table->FieldByName("ID")->SetAsInteger(ID);
    table->Post();
    table->Close();
  };
  struct Case {
    bool Commit;
    int Rows;
  };
  for (const Case& c : {Case{false, 3}, Case{true, 4}}) {
    SCOPED_TRACE(c.Commit ? "commit" : "rollback");
    table->PSStartTransaction();
    EXPECT_TRUE(providerHold());
    EXPECT_TRUE(FDatabase->InTransaction());
    insertRecipe(100);
    table->PSEndTransaction(c.Commit);
    EXPECT_FALSE(FDatabase->InTransaction());
    EXPECT_EQ(table->DBFlags(), 0);
    EXPECT_EQ(RowsAlongEveryIndex(), c.Rows);
  }
}

TEST_F(TableFileTest, ProviderTransactionsGiveTheDatabaseBackWhenTheyFail) {
  MakeRecipes(1);
  auto table = NewTable("Recipes");
  // A transaction the database runs already: the start fails and holds nothing.
  FDatabase->StartTransaction();
  EXPECT_EQ(MessageOf<plat::EDatabaseError>([&] { table->PSStartTransaction(); }),
            "Database is already within a transaction");
  EXPECT_EQ(table->DBFlags(), 0);
  FDatabase->Rollback();
  // A second start fails and leaves the first one's hold to its end.
  table->PSStartTransaction();
  EXPECT_EQ(MessageOf<plat::EDatabaseError>([&] { table->PSStartTransaction(); }),
            "Database is already within a transaction");
  EXPECT_NE(table->DBFlags(), 0);
  // A transaction ended behind the provider's back: the end fails and gives the hold back.
  FDatabase->Rollback();
  EXPECT_QDB_ERROR(table->PSEndTransaction(true), 20229,
                   "Database is not within a transaction. Cannot perform operation - Native error: 20229");
  EXPECT_EQ(table->DBFlags(), 0);
  EXPECT_QDB_ERROR(table->PSEndTransaction(false), 10327, "Nil pointer occured - Native error: 10327");
}

}  // namespace
}  // namespace qdb::test
