// Operations of the table component failing part way, through a cursor that refuses
// its Nth call: whatever the operation took (its database-use flag, its cursors, a
// table lock, a forced Exclusive, the database's references) is given back, and the
// stored table is as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/components/cursor/QDBLocalCursor.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/foundation/memory/QDBException.h"
#include "tests/engine/components/table/RecipeTable.h"
#include "tests/engine/components/table/TableFixture.h"
#include "tests/support/cursor/CursorTable.h"

namespace qdb::test {
namespace {

// Counts the calls that a table component makes on its cursors and makes a chosen one of them
// throw. RefusingTable hands its one set of counts to every RefusingCursor it creates, and the
// counted overrides call Step before passing on to the real cursor. The main test runs each
// operation again and again, refusing call 1, then 2 and so on, until the operation gets through.
// After each refusal it checks that the component holds nothing and that the stored table is
// unchanged.
struct Refusals {
  int FailAt = 0;  // 0: never
  // Runs on across all cursors of one table, so the refused call may fall on a second cursor that
  // the operation opened.
  int Calls = 0;
  int LiveCursors = 0;
  bool RefuseSharedLock = false;
  std::vector<std::string> SharedLocks;  // "lock tries delay" and "unlock" per call
  // Refuses exactly one call, since the comparison is for equality. Calls made afterwards while
  // cleaning up are counted but go through, so the cleanup itself can be observed.
  void Step() {
    if (++Calls == FailAt) throw EQDBException(99999, "Refused by the test cursor");
  }
};

class RefusingCursor : public TQDBLocalCursor {
public:
  RefusingCursor(TQDBLocalSession& Session, const std::string& Name, Refusals& Counts)
      : TQDBLocalCursor(Session, Name), FCounts(Counts) {
    ++FCounts.LiveCursors;
  }
  ~RefusingCursor() override { --FCounts.LiveCursors; }

  void CreateTable(TQDBFieldDefs& F, TQDBIndexDefs& I, TQDBConstraintDefs& C) override {
    FCounts.Step();
    TQDBLocalCursor::CreateTable(F, I, C);
  }
  void DeleteTable() override {
    FCounts.Step();
    TQDBLocalCursor::DeleteTable();
  }
  void EmptyTable() override {
    FCounts.Step();
    TQDBLocalCursor::EmptyTable();
  }
  void RenameTable(const std::string& NewTableName) override {
    FCounts.Step();
    TQDBLocalCursor::RenameTable(NewTableName);
  }
  void InternalInitFieldDefs() override {
    FCounts.Step();
    TQDBLocalCursor::InternalInitFieldDefs();
  }
  void OpenTableByFieldDefs(TQDBFieldDefs& F, TQDBIndexDefs& I, TQDBConstraintDefs& C) override {
    FCounts.Step();
    TQDBLocalCursor::OpenTableByFieldDefs(F, I, C);
  }
  bool LockTable(TQDBLockType LockType, std::int32_t TryCount, std::int32_t Delay, bool AllowXIRW) override {
    FCounts.Step();
    // Logged before the lock is tried, so a refused attempt is recorded too. Other lock types are
    // left out of the log.
    if (LockType == ltS)
      FCounts.SharedLocks.push_back("lock " + std::to_string(TryCount) + " " + std::to_string(Delay));
    // Answers false as a lock held by someone else would, unlike Step, which raises. The two paths
    // are tested separately.
    if (LockType == ltS && FCounts.RefuseSharedLock) return false;
    return TQDBLocalCursor::LockTable(LockType, TryCount, Delay, AllowXIRW);
  }
  // Not counted by Step: giving a lock back is part of the cleanup and is not made to fail.
  bool UnlockTable(TQDBLockType LockType, bool IgnoreIfNoLock) override {
    if (LockType == ltS) FCounts.SharedLocks.push_back("unlock");
    return TQDBLocalCursor::UnlockTable(LockType, IgnoreIfNoLock);
  }
  void RenameField(const std::string& FieldName, const std::string& NewFieldName) override {
    FCounts.Step();
    TQDBLocalCursor::RenameField(FieldName, NewFieldName);
  }
  TQDBIndexDefs& GetIndexDefs() override {
    FCounts.Step();
    return TQDBLocalCursor::GetIndexDefs();
  }
  void AddIndex(TQDBIndexDef& IndexDef) override {
    FCounts.Step();
    TQDBLocalCursor::AddIndex(IndexDef);
  }
  void DeleteIndex(const std::string& Name) override {
    FCounts.Step();
    TQDBLocalCursor::DeleteIndex(Name);
  }
  void DeleteAllIndexes() override {
    FCounts.Step();
    TQDBLocalCursor::DeleteAllIndexes();
  }

private:
  Refusals& FCounts;
};

class RefusingTable : public TQDBTable {
public:
  Refusals Counts;

protected:
  // The point where the counting cursor gets in: each cursor made here shares the Counts of this
  // table, which a test sets before it runs anything.
  std::unique_ptr<TQDBLocalCursor> NewLocalCursor(TQDBLocalSession& Connection, const std::string& Name) override {
    return std::make_unique<RefusingCursor>(Connection, Name, Counts);
  }
};

// The values are ID, ParentID, SortCode and name. Borscht alone has ParentID 1, and the other two
// share 0, which the key search and the range below rely on.
const std::vector<RecipeRow> kFailureRecipes = {{1, 0, 1, "Soups"}, {2, 1, 1, "Borscht"}, {3, 0, 2, "Pies"}};

struct Operation {
  const char* Title;
  std::function<void(RefusingTable&)> Run;
};

// Each operation gets a closed component and a stored Recipes table. One that opens the table
// first can also be refused during that opening, so its early rounds repeat the failures of
// "open".
const std::vector<Operation>& Operations() {
  static const std::vector<Operation> operations = {
      {"open", [](RefusingTable& t) { t.Open(); }},
      {"field definitions", [](RefusingTable& t) { t.FieldDefs().Update(); }},
      {"index definitions", [](RefusingTable& t) { t.IndexDefs().Update(); }},
      {"CreateTable over the table",
       [](RefusingTable& t) {
         // The new layout shares no column or index with Recipes, so a replacement that went
         // through in spite of the refusal would show at once.
         t.FieldDefs().Add("Code", plat::ftInteger);
         t.IndexDefs().Add("idxCode", "Code", plat::ixUnique);
         t.CreateTable();
       }},
      {"DeleteTable", [](RefusingTable& t) { t.DeleteTable(); }},
      {"EmptyTable", [](RefusingTable& t) { t.EmptyTable(); }},
      {"RenameTable", [](RefusingTable& t) { t.RenameTable("Dishes"); }},
      {"RenameField", [](RefusingTable& t) { t.RenameField("Name", "Title"); }},
      {"AddIndex", [](RefusingTable& t) { t.AddIndex("idxName", "Name", 0); }},
      {"AddIndex on the open table",
       [](RefusingTable& t) {
         t.Open();
         t.AddIndex("idxName", "Name", 0);
       }},
      {"DeleteIndex", [](RefusingTable& t) { t.DeleteIndex("idxParent"); }},
      {"DeleteAllIndexes", [](RefusingTable& t) { t.DeleteAllIndexes(); }},
      {"RepairTable", [](RefusingTable& t) { t.RepairTable(); }},
  };
  return operations;
}

class TableFailureTest : public TableOnEveryDatabase {
protected:
  void MakeRecipes() {
    auto maker = NewTable("Recipes");
    CreateRecipes(*maker, kFailureRecipes);
  }

  std::unique_ptr<RefusingTable> NewRefusingTable() {
    auto table = std::make_unique<RefusingTable>();
    table->SetName("T1");
    table->SetDatabaseName(FAlias);
    table->SetTableName("Recipes");
    return table;
  }

  // The stored table as the tests made it: its rows along its primary index, its
  // indexes, and no other table beside it.
  void ExpectRecipesUnchanged() {
    auto reader = NewTable("Recipes");
    reader->SetIndexName("idxID");
    reader->Open();
    EXPECT_EQ(AllNames(*reader), (std::vector<std::string>{"Soups", "Borscht", "Pies"}));
    EXPECT_EQ(reader->IndexDefs().Count(), 3);
    reader->Close();
    // A closed table lets go of its database and Database() becomes null. The flag holds the
    // database for the listing and is cleared again afterwards.
    reader->SetDBFlag(1, true);
    plat::TStringList tables;
    reader->Database()->Handle()->GetTablesList(tables);
    reader->SetDBFlag(1, false);
    // A new table left half made beside the old one would raise this count.
    EXPECT_EQ(tables.Count(), 1);
  }

  // Another connection can take the table exclusively: no lock of the failed
  // operation is left.
  void ExpectNoTableLockLeft() {
    // Only the database in a file can be reached by a second connection through its path.
    if (FAlias != "Book") return;
    auto other = ConnectFile(Path);
    CursorTable table(*other, "Recipes");
    // One attempt without waiting is enough: an exclusive lock is granted only when no other lock
    // on the table is left.
    EXPECT_TRUE(table.Cursor().LockTable(ltX, 1, 0, true));
    table.Cursor().UnlockTable(ltX, false);
  }

  void ExpectEverythingGivenBack(RefusingTable& Table) {
    // Expects the component to be closed already, since an open table rightly keeps its cursor and
    // its hold on the database.
    EXPECT_EQ(Table.Counts.LiveCursors, 0);
    EXPECT_EQ(Table.DBFlags(), 0);
    EXPECT_EQ(Table.Database(), nullptr);
    EXPECT_FALSE(Table.Exclusive());
    EXPECT_FALSE(Table.Active());
    if (FDatabase) {
      EXPECT_EQ(FDatabase->RefCount, 0);
      EXPECT_EQ(FDatabase->DataSetCount(), 0);
    }
  }
};

INSTANTIATE_TEST_SUITE_P(Databases, TableFailureTest, ::testing::Values("MEMORY", "TEMP", "Book"));

TEST_P(TableFailureTest, ARefusingCursorLeavesNothingTaken) {
  MakeRecipes();
  for (const Operation& operation : Operations()) {
    // Has no upper bound and ends with the first round in which nothing is refused. An operation
    // of three calls runs four times: refused at 1, 2 and 3, then complete at 4. Had the operation
    // swallowed the refusal, Calls would have reached failAt and the check after the handler would
    // fail.
    for (int failAt = 1;; ++failAt) {
      SCOPED_TRACE(std::string(operation.Title) + ", refused at call " + std::to_string(failAt));
      // A new component each round starts the count from 0 and carries over no state from the
      // failed one.
      auto table = NewRefusingTable();
      table->Counts.FailAt = failAt;
      try {
        operation.Run(*table);
      } catch (const EQDBException& error) {
        EXPECT_EQ(error.NativeError, 99999) << error.Message();
        // AddIndex on the open table may fail and leave the table open as it was, so it is closed
        // before the checks.
        table->Close();
        ExpectEverythingGivenBack(*table);
        ExpectRecipesUnchanged();
        ExpectNoTableLockLeft();
        continue;
      }
      // The operation made fewer calls than failAt: it went through. The next
      // operation starts from the table the tests made.
      EXPECT_LT(table->Counts.Calls, failAt);
      // The component may still have the table open, which would stand in the way of deleting it.
      table.reset();
      auto cleaner = NewTable("Recipes");
      // The operation may have deleted Recipes, renamed it to Dishes or left it in place, so both
      // names are looked for before the table is made again.
      if (cleaner->Exists()) cleaner->DeleteTable();
      cleaner->SetTableName("Dishes");
      if (cleaner->Exists()) cleaner->DeleteTable();
      MakeRecipes();
      break;
    }
  }
}

TEST_P(TableFailureTest, KeySearchAndRangesHoldTheSharedLockOrGoOnWithoutIt) {
  MakeRecipes();
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "lock refused" : "lock granted");
    auto table = NewRefusingTable();
    table->Counts.RefuseSharedLock = refused;
    table->SetIndexName("idxParent");
    table->Open();
    // The key {1, 1} fits the ParentID and SortCode of Borscht. The range that follows gives only
    // the first value, 0, and so takes in both Soups and Pies.
    EXPECT_TRUE(table->FindKey({1, 1}));
    EXPECT_EQ(CurrentName(*table), "Borscht");
    table->SetRange({0}, {0});
    EXPECT_EQ(AllNames(*table), (std::vector<std::string>{"Soups", "Pies"}));
    table->CancelRange();
    EXPECT_EQ(AllNames(*table).size(), 3u);
    const std::vector<std::string> granted = {"lock 900 100", "unlock", "lock 900 100", "unlock", "lock 900 100",
                                              "unlock"};
    const std::vector<std::string> refusedLog = {"lock 900 100", "lock 900 100", "lock 900 100"};
    // FindKey, SetRange and CancelRange take the lock once each, which gives three pairs. When it
    // is refused there are three attempts and no unlock, because nothing was taken, and the rows
    // found are the same. Opening and walking the table add no entries.
    EXPECT_EQ(table->Counts.SharedLocks, refused ? refusedLog : granted);
  }
}

}  // namespace
}  // namespace qdb::test
