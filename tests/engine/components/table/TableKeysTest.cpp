// Key search, key editing, ranges, master-detail and provider support of the table
// component over a recipe-like table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/data/DataLink.h"
#include "platform/data/DataSource.h"
#include "platform/data/DatabaseError.h"
#include "tests/engine/components/table/RecipeTable.h"
#include "tests/engine/components/table/TableFixture.h"
#include "tests/support/ErrorMessage.h"

namespace qdb::test {
namespace {

// In the order of idxSortName: Apple pie, Borscht, Soups, apple soup, Cherry pie, Pies.
const std::vector<RecipeRow> kKeyedRecipes = {
    {1, 0, 1, "Soups"},   {2, 0, 2, "Pies"},      {3, 1, 1, "Borscht"},
    {4, 1, 2, "apple soup"}, {5, 2, 1, "Apple pie"}, {6, 2, 2, "Cherry pie"},
};

// Counts the times the records shown change as a whole.
class ChangeCounter : public plat::TDataLink {
public:
  // Tests set this back to zero just before the call they measure, because opening a table or
  // setting a range may notify too.
  int Changes = 0;

protected:
  void DataSetChanged() override { ++Changes; }
};

// Each test runs once per database. The recipes are made through a component that is gone when
// SetUp ends, and Table is a second, still closed one on the same stored table, so a test can
// choose the index or master before opening it.
class TableKeysTest : public TableOnEveryDatabase {
protected:
  void SetUp() override {
    TableOnEveryDatabase::SetUp();
    auto maker = NewTable("Recipes");
    CreateRecipes(*maker, kKeyedRecipes);
    Table = NewTable("Recipes");
  }

  void OpenOn(const std::string& IndexName) {
    Table->SetIndexName(IndexName);
    Table->Open();
  }

  // Fills both columns of idxSortName. The values go into the search key only while the table is
  // editing a key, so SetKey or EditKey has to come first.
  void SetKeyValues(int SortCode, const std::string& Name) {
    Table->FieldByName("SortCode")->SetAsInteger(SortCode);
    Table->FieldByName("Name")->SetAsString(Name);
  }

  std::string Refusal(const std::function<void()>& Call) { return MessageOf<plat::EDatabaseError>(Call); }

  std::unique_ptr<TQDBTable> Table;
};

INSTANTIATE_TEST_SUITE_P(Databases, TableKeysTest, ::testing::Values("MEMORY", "TEMP", "Book"));

TEST_P(TableKeysTest, FindKeySearchesTheLeadingColumnsOfTheCurrentIndex) {
  OpenOn("idxSortName");
  // One value on a two-column index compares SortCode alone. Three records have SortCode 1, and
  // the search stops at the first in index order, Apple pie.
  EXPECT_TRUE(Table->FindKey({1}));
  EXPECT_EQ(CurrentName(*Table), "Apple pie");
  // The upper-case name still matches, so idxSortName ignores case.
  EXPECT_TRUE(Table->FindKey({2, "CHERRY PIE"}));
  EXPECT_EQ(CurrentName(*Table), "Cherry pie");
  EXPECT_FALSE(Table->FindKey({3}));
  // Three values do not fit an index of two columns. The refusal must also leave key editing
  // again, which the state check confirms.
  EXPECT_EQ(Refusal([&] { Table->FindKey({2, "Pies", 3}); }), "T1: Field index out of range");
  EXPECT_EQ(Table->State(), plat::dsBrowse);
  Table->SetIndexName("");
  EXPECT_EQ(Refusal([&] { Table->FindKey({1}); }), "T1: No index currently active");
}

TEST_P(TableKeysTest, GotoKeyScrollsOnlyWhenItFinds) {
  OpenOn("idxSortName");
  std::vector<std::string> log;
  Table->BeforeScroll = [&](plat::TDataSet&) { log.push_back("before"); };
  Table->AfterScroll = [&](plat::TDataSet&) { log.push_back("after"); };
  Table->SetKey();
  Table->FieldByName("SortCode")->SetAsInteger(5);
  // No record has SortCode 5. BeforeScroll has already run when the search fails, while
  // AfterScroll waits for a hit.
  EXPECT_FALSE(Table->GotoKey());
  EXPECT_EQ(log, (std::vector<std::string>{"before"}));
  log.clear();
  Table->SetKey();
  Table->FieldByName("SortCode")->SetAsInteger(2);
  // Limits the comparison to SortCode, so the Name that was never filled in plays no part. The
  // first record with SortCode 2 is "apple soup".
  Table->SetKeyFieldCount(1);
  EXPECT_TRUE(Table->GotoKey());
  EXPECT_EQ(log, (std::vector<std::string>{"before", "after"}));
  EXPECT_EQ(CurrentName(*Table), "apple soup");
}

TEST_P(TableKeysTest, GotoNearestFindsTheNextKeyOrTheLastRecord) {
  OpenOn("idxSortName");
  struct Case {
    int SortCode;
    std::string Name;
    bool Exclusive;
    std::string Expected;
  };
  // {1, "B"} falls between Apple pie and Borscht and moves on to Borscht. An exact match is kept
  // unless the key is exclusive, which steps past Borscht to Soups. {2, "zzz"} and {9, ""} lie
  // behind every key, so the last record, Pies, is taken.
  const Case cases[] = {
      {1, "B", false, "Borscht"},
      {1, "borscht", false, "Borscht"},
      {1, "Borscht", true, "Soups"},
      {2, "zzz", false, "Pies"},
      {9, "", false, "Pies"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name + (c.Exclusive ? " exclusive" : ""));
    // Starts each case from Apple pie, which no case expects, so a search that does not move is
    // noticed.
    Table->First();
    Table->SetKey();
    SetKeyValues(c.SortCode, c.Name);
    Table->SetKeyExclusive(c.Exclusive);
    Table->GotoNearest();
    EXPECT_EQ(CurrentName(*Table), c.Expected);
  }
  Table->FindNearest({2, "b"});
  EXPECT_EQ(CurrentName(*Table), "Cherry pie");
}

TEST_P(TableKeysTest, KeyFieldCountZeroMeansEveryColumnAndStaysWithinTheIndex) {
  OpenOn("idxSortName");
  Table->SetKey();
  SetKeyValues(2, "Pies");
  // Zero is kept and read back as zero, yet the search compares both columns: it finds Pies, where
  // SortCode alone would stop at "apple soup".
  Table->SetKeyFieldCount(0);
  EXPECT_EQ(Table->KeyFieldCount(), 0);
  EXPECT_TRUE(Table->GotoKey());
  EXPECT_EQ(CurrentName(*Table), "Pies");
  // EditKey keeps the values 2 and "Pies", so lowering the count to 1 is enough to change the
  // record found.
  Table->EditKey();
  Table->SetKeyFieldCount(1);
  EXPECT_TRUE(Table->GotoKey());
  EXPECT_EQ(CurrentName(*Table), "apple soup");
  Table->EditKey();
  // The index has two columns, so -1 and 3 lie just outside the range 0 to 2. A refused count
  // leaves the earlier one in place.
  for (const int count : {-1, 3}) {
    SCOPED_TRACE(count);
    EXPECT_EQ(Refusal([&] { Table->SetKeyFieldCount(count); }), "T1: Field index out of range");
    EXPECT_EQ(Table->KeyFieldCount(), 1);
  }
  // Ends key editing. From here even reading the count is refused, not just changing it.
  Table->Cancel();
  EXPECT_EQ(Refusal([&] { Table->KeyFieldCount(); }), "T1: Dataset not in edit or insert mode");
  EXPECT_EQ(Refusal([&] { Table->SetKeyExclusive(true); }), "T1: Dataset not in edit or insert mode");
}

TEST_P(TableKeysTest, CancelRestoresTheKeyAndPostKeepsIt) {
  OpenOn("idxSortName");
  Table->SetKey();
  SetKeyValues(2, "Pies");
  // While a key is being edited, Post stores the key and no record is written; EditKey then starts
  // from these values.
  Table->Post();
  Table->EditKey();
  EXPECT_EQ(Table->FieldByName("Name")->AsString(), "Pies");
  Table->FieldByName("Name")->SetAsString("Cherry pie");
  Table->Cancel();
  EXPECT_EQ(Table->State(), plat::dsBrowse);
  EXPECT_TRUE(Table->GotoKey());
  EXPECT_EQ(CurrentName(*Table), "Pies");
  // Cancel also takes back a key that was only begun: the search still goes to Pies, the last key
  // posted.
  Table->SetKey();
  Table->Cancel();
  EXPECT_TRUE(Table->GotoKey());
  EXPECT_EQ(CurrentName(*Table), "Pies");
  Table->EditKey();
  SetKeyValues(1, "Borscht");
  Table->Post();
  EXPECT_TRUE(Table->GotoKey());
  EXPECT_EQ(CurrentName(*Table), "Borscht");
}

TEST_P(TableKeysTest, ARangeReachesTheCursorOnlyWhenItChanges) {
  OpenOn("idxParent");
  plat::TDataSource source;
  source.SetDataSet(Table.get());
  ChangeCounter counter;
  counter.SetDataSource(&source);
  Table->SetRange({1}, {1});
  EXPECT_EQ(AllNames(*Table), (std::vector<std::string>{"Borscht", "apple soup"}));
  // SetRange and the walk through the names may have notified already, so counting starts here.
  counter.Changes = 0;
  Table->ApplyRange();
  EXPECT_EQ(counter.Changes, 0) << "the same range again re-reads nothing";
  // False means that the cursor already has this range and nothing was sent to it.
  EXPECT_FALSE(Table->SetCursorRange());
  Table->CancelRange();
  EXPECT_EQ(counter.Changes, 1);
  EXPECT_EQ(AllNames(*Table).size(), 6u);
  counter.Changes = 0;
  Table->CancelRange();
  EXPECT_EQ(counter.Changes, 0) << "no range, no re-reading";
}

TEST_P(TableKeysTest, BytesAfterAStringsEndDoNotMakeANewRange) {
  OpenOn("idxSortName");
  Table->SetRange({2, "Cherry pie"}, {2, "Cherry pie"});
  EXPECT_EQ(AllNames(*Table), (std::vector<std::string>{"Cherry pie"}));
  Table->EditRangeStart();
  // Writing the longer name first can leave its tail behind the shorter one in the key buffer.
  // Comparing whole buffers would then report a new range, though the string values are equal. The
  // end key gets the same treatment below.
  Table->FieldByName("Name")->SetAsString("Cherry pie with cream");
  Table->FieldByName("Name")->SetAsString("Cherry pie");
  Table->Post();
  Table->EditRangeEnd();
  Table->FieldByName("Name")->SetAsString("Cherry pie with cream");
  Table->FieldByName("Name")->SetAsString("Cherry pie");
  Table->Post();
  EXPECT_FALSE(Table->SetCursorRange());
  Table->EditRangeEnd();
  // A real change this time: the range now runs from Cherry pie to Pies within SortCode 2, so it
  // takes in both records.
  Table->FieldByName("Name")->SetAsString("Pies");
  Table->Post();
  Table->ApplyRange();
  EXPECT_EQ(AllNames(*Table), (std::vector<std::string>{"Cherry pie", "Pies"}));
}

TEST_P(TableKeysTest, AnEditedRangeDoesNotChangeTheAppliedOne) {
  OpenOn("idxParent");
  Table->SetRange({1}, {1});
  // Post only stores the new start; without ApplyRange the cursor keeps the range 1 to 1. If the
  // start 0 were in force, Soups and Pies would appear as well.
  Table->SetRangeStart();
  Table->FieldByName("ParentID")->SetAsInteger(0);
  Table->Post();
  EXPECT_EQ(AllNames(*Table), (std::vector<std::string>{"Borscht", "apple soup"}));
}

TEST_P(TableKeysTest, ADetailFollowsItsMaster) {
  auto master = NewTable("Recipes");
  master->SetIndexName("idxID");
  plat::TDataSource masterSource;
  masterSource.SetDataSet(master.get());
  Table->SetIndexName("idxParent");
  Table->SetMasterSource(&masterSource);
  // The master's ID is matched with ParentID, the field of the detail's index. Master 1 therefore
  // shows records 3 and 4, master 2 shows 5 and 6, and master 3 has no children, so the detail is
  // empty.
  Table->SetMasterFields("ID");
  EXPECT_EQ(Table->GetDataSource(), &masterSource);
  master->Open();
  Table->Open();
  EXPECT_EQ(AllNames(*Table), (std::vector<std::string>{"Borscht", "apple soup"}));
  master->Next();
  EXPECT_EQ(CurrentName(*Table), "Apple pie") << "the first child of the new master";
  EXPECT_EQ(AllNames(*Table), (std::vector<std::string>{"Apple pie", "Cherry pie"}));
  master->Next();
  EXPECT_TRUE(Table->IsEmpty());

  master->First();
  // No record has the ID -1, so the value would show that the event never ran. The event sees 1
  // because the linked field is filled from the master before OnNewRecord is called.
  int parentSeen = -1;
  Table->OnNewRecord = [&](plat::TDataSet& DataSet) { parentSeen = DataSet.FieldByName("ParentID")->AsInteger(); };
  Table->Insert();
  EXPECT_EQ(parentSeen, 1);
  Table->Cancel();

  // Closing the master lifts the restriction, and the detail shows all six records again.
  master->Close();
  EXPECT_EQ(AllNames(*Table).size(), 6u);
}

TEST_P(TableKeysTest, ATableCannotBeItsOwnMaster) {
  plat::TDataSource own;
  own.SetDataSet(Table.get());
  EXPECT_EQ(Refusal([&] { Table->SetMasterSource(&own); }), "T1: Circular datalinks are not allowed");
  EXPECT_EQ(Table->MasterSource(), nullptr);
}

TEST_P(TableKeysTest, KeyFieldsComeFromTheFirstUniqueIndexWhoseFieldsExist) {
  OpenOn("idxID");
  // The primary index does not count as a unique one here, so all four fields together serve as
  // the key until idxName is added.
  EXPECT_EQ(Table->PSGetKeyFields(), "ID;ParentID;SortCode;Name");
  Table->AddIndex("idxName", "Name", plat::ixUnique);
  EXPECT_EQ(Table->PSGetKeyFields(), "Name");
  EXPECT_EQ(Table->PSGetTableName(), "Recipes");
  EXPECT_EQ(Table->PSGetIndexDefs(plat::ixUnique)->Count(), 1);
  // A filter of 0 lets every index through, the three original ones and idxName.
  EXPECT_EQ(Table->PSGetIndexDefs(0)->Count(), 4);
}

TEST_P(TableKeysTest, TheDefaultOrderFollowsTheIndexChoiceThenPrimaryThenUnique) {
  const auto orderName = [&] {
    std::unique_ptr<plat::TIndexDef> order = Table->PSGetDefaultOrder();
    // With no suitable index the order is null; the text "nil" lets that case be compared like a
    // name.
    return order ? order->Name : std::string("nil");
  };
  Table->Open();
  EXPECT_EQ(orderName(), "idxID");
  Table->SetIndexName("idxParent");
  EXPECT_EQ(orderName(), "idxParent");
  Table->SetIndexFieldNames("SortCode;Name");
  EXPECT_EQ(orderName(), "idxSortName");
  Table->SetIndexName("");
  // With the primary index gone and no index chosen, neither of the two that remain is unique, so
  // there is no default order until idxName is added.
  Table->DeleteIndex("idxID");
  EXPECT_EQ(orderName(), "nil");
  Table->AddIndex("idxName", "Name", plat::ixUnique);
  EXPECT_EQ(orderName(), "idxName");
}

TEST_P(TableKeysTest, ParametersBecomeARange) {
  OpenOn("idxParent");
  plat::TParams named;
  named.Add("ParentID").SetValue(plat::TVariant::FromInteger(1));
  Table->PSSetParams(named);
  EXPECT_EQ(AllNames(*Table), (std::vector<std::string>{"Borscht", "apple soup"}));
  plat::TParams positional;
  // A parameter without a name is matched by position, here with the first column of the index. An
  // empty list, as passed below, removes the range.
  positional.Add("").SetValue(plat::TVariant::FromInteger(2));
  Table->PSSetParams(positional);
  EXPECT_EQ(AllNames(*Table), (std::vector<std::string>{"Apple pie", "Cherry pie"}));
  Table->PSSetParams(plat::TParams());
  EXPECT_EQ(AllNames(*Table).size(), 6u);
}

}  // namespace
}  // namespace qdb::test
