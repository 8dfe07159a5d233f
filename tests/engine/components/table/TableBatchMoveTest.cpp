// BatchMove in each of its six modes against the keys the destination must end with,
// with the identifying index the primary one or one the move makes and drops, and
// records the destination cannot take skipped.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/engine/components/table/RecipeTable.h"
#include "tests/engine/components/table/TableFixture.h"

namespace qdb::test {
namespace {

using Rows = std::map<int, std::string>;

class TableBatchMoveTest : public TableTest {
protected:
  void SetUp() override {
    TableTest::SetUp();
    UseAlias("Book");
    // Source is moved to MEMORY while Dest stays in the fixture's database, so each move crosses
    // from one database to another. CreateRecipes closes Source again, and a test that needs it
    // open has to open it.
    Source = NewTable("Source");
    Source->SetDatabaseName("MEMORY");
    CreateRecipes(*Source, {{2, 0, 1, "B"}, {3, 0, 1, "C"}, {4, 0, 1, "D"}});
    Dest = NewTable("Dest");
  }
  void TearDown() override {
    // Both tables are released before the base TearDown, so neither outlives what the fixture
    // takes down.
    Source->DeleteTable();
    Source.reset();
    Dest.reset();
    TableTest::TearDown();
  }
  Rows DestRows() {
    // Closing and reopening makes the rows come from the stored table and not from the state the
    // move left. The map is keyed by ID, so the order of reading does not matter, and rows with
    // equal IDs would appear as one.
    Dest->Close();
    Dest->SetIndexName("");
    Dest->Open();
    Rows rows;
    for (Dest->First(); !Dest->Eof(); Dest->Next())
      rows[Dest->FieldByName("ID")->AsInteger()] = Dest->FieldByName("Name")->AsString();
    return rows;
  }
  std::unique_ptr<TQDBTable> Source, Dest;
};

TEST_F(TableBatchMoveTest, EachModeLeavesTheKeysItPromises) {
  struct Case {
    TQDBBatchMoveType Mode;
    Rows Expected;
  };
  // Dest starts with 1 a, 2 b, 3 c and Source holds 2 B, 3 C, 4 D, so the letter case shows whose
  // record survived. Append adds only 4 and leaves 2 and 3 in lower case; update changes 2 and 3
  // but does not add 4; delete removes the shared keys and leaves 1.
  const std::vector<Case> cases = {
      {bmtAppend, {{1, "a"}, {2, "b"}, {3, "c"}, {4, "D"}}},
      {bmtAppendUpdate, {{1, "a"}, {2, "B"}, {3, "C"}, {4, "D"}}},
      {bmtCopy, {{2, "B"}, {3, "C"}, {4, "D"}}},
      {bmtDelete, {{1, "a"}}},
      {bmtUpdate, {{1, "a"}, {2, "B"}, {3, "C"}}},
      {bmtSynchronize, {{2, "B"}, {3, "C"}, {4, "D"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Mode));
    // One Dest object serves all modes. CreateRecipes adds its definitions again each time, so the
    // old ones have to be cleared first or their names would occur twice.
    Dest->Close();
    Dest->FieldDefs().Clear();
    Dest->IndexDefs().Clear();
    Dest->AdvFieldDefs().Clear();
    Dest->AdvIndexDefs().Clear();
    CreateRecipes(*Dest, {{1, 0, 1, "a"}, {2, 0, 1, "b"}, {3, 0, 1, "c"}});
    Source->Open();
    // Standing on the last record makes the return to it visible after the move has walked the
    // source.
    Source->Last();
    Dest->Open();
    std::vector<int> reports;
    // The handler refers to the vector of this pass, so it is set anew for each mode.
    Dest->OnBatchMoveProgress = [&](plat::TComponent&, int Percent, bool&) { reports.push_back(Percent); };
    Dest->BatchMove(*Source, c.Mode, "");
    EXPECT_EQ(CurrentName(*Source), "D");  // back on its record
    EXPECT_EQ(DestRows(), c.Expected);
    ASSERT_FALSE(reports.empty());
    EXPECT_LE(reports.back(), 100);
    Dest->IndexDefs().Update();
    // The three indexes of CreateRecipes must remain in every mode, including the copy that
    // replaces all the rows.
    EXPECT_EQ(Dest->IndexDefs().Count(), 3);
  }
}

TEST_F(TableBatchMoveTest, WithoutAPrimaryIndexTheMoveMakesOneOverTheSharedFieldsAndDropsIt) {
  // Dest shares only ID and Name with Source and has no index. Its row 4 "D" matches the source
  // row in both fields, so the append recognizes it and adds just 2 and 3.
  Dest->FieldDefs().Add("ID", plat::ftInteger);
  Dest->FieldDefs().Add("Name", plat::ftString, 40);
  Dest->CreateTable();
  Dest->Open();
  Dest->Insert();
  Dest->FieldByName("ID")->SetAsInteger(4);
  Dest->FieldByName("Name")->SetAsString("D");
  Dest->Post();
  Dest->BatchMove(*Source, bmtAppend, "");
  EXPECT_EQ(DestRows(), (Rows{{2, "B"}, {3, "C"}, {4, "D"}}));
  // Marks the definitions as out of date so that Update reads them from the table again; the count
  // of 0 then proves that the index made for the move is gone.
  Dest->IndexDefs().SetUpdated(false);
  Dest->IndexDefs().Update();
  EXPECT_EQ(Dest->IndexDefs().Count(), 0);
}

TEST_F(TableBatchMoveTest, ARecordTheDestinationCannotTakeIsSkipped) {
  Dest->FieldDefs().Add("ID", plat::ftInteger, 0, true);
  Dest->FieldDefs().Add("Name", plat::ftString, 40);
  Dest->IndexDefs().Add("idxID", "ID", plat::ixPrimary);
  Dest->IndexDefs().Add("idxName", "Name", plat::ixUnique);
  Dest->CreateTable();
  Dest->Open();
  Dest->Insert();
  Dest->FieldByName("ID")->SetAsInteger(1);
  // ID 3 is new to Dest, so the append tries to add it, but its name "C" is already held by ID 1
  // under idxName. The move skips that record and carries on, so 4 "D" still arrives.
  Dest->FieldByName("Name")->SetAsString("C");
  Dest->Post();
  Dest->BatchMove(*Source, bmtAppend, "idxID");  // 3 "C" breaks the unique names
  EXPECT_EQ(DestRows(), (Rows{{1, "C"}, {2, "B"}, {4, "D"}}));
}

}  // namespace
}  // namespace qdb::test
