// The engine dataset over MEMORY and TEMP tables: opening and closing in order, the
// database flags, navigation and bookmarks against a model, editing and the engine
// errors of refused changes, field data in the framework's and the engine's forms, and
// the calculated area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/components/errors/QDBEngineError.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/sessioncomponents/QDBSession.h"
#include "engine/components/sessioncomponents/QDBSessionList.h"
#include "engine/foundation/types/QDBDateTime.h"
#include "platform/data/DatabaseError.h"
#include "platform/data/DateTimeField.h"
#include "platform/data/IntegerField.h"
#include "platform/data/SQLTimeStampField.h"
#include "platform/data/StringField.h"
#include "platform/data/WideStringField.h"
#include "platform/rtl/DateTime.h"
#include "tests/engine/components/EngineFixture.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/cursor/CursorTable.h"
#include "tests/support/cursor/TestTableDataSet.h"

namespace qdb::test {
namespace {

using plat::TDateTime;

// Fixture for the dataset tests: SetUp connects Session to MEMORY, MakeRecipes fills a table
// through it and mirrors each row in Model, and OpenRecipes hands back an open dataset on that
// table. The tests hold their datasets in locals, so these are gone before TearDown releases the
// session they were given.
class DataSetTest : public EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    Session = Connect("MEMORY");
  }
  void TearDown() override {
    // The session goes before the base fixture is torn down, the reverse of the order in SetUp.
    Session.reset();
    EngineTest::TearDown();
  }

  // A table of Count recipes: ID autoincrement, Name, and an index on Name.
  void MakeRecipes(int Count, const std::string& Alias = "MEMORY") {
    // The session has to be replaced before the table is created, or the table would land on the
    // MEMORY connection. A test that passes another alias here passes the same one to OpenRecipes.
    if (Alias != "MEMORY") Session = Connect(Alias);
    CreateTable(*Session, "Recipes", {{"ID", aftAutoIncInteger}, {"Name", aftString, 20, true}},
                {{"ByName", {"Name"}}});
    CursorTable table(*Session, "Recipes");
    for (int i = 0; i < Count; ++i) {
      // Scrambles the names so that index order differs from physical order: i = 0, 1, 2 give N0,
      // N856, N703. 1009 is prime and does not divide 7919, so the names stay distinct for up to
      // 1009 rows, and the order by name has no ties.
      const std::string name = "N" + std::to_string((i * 7919) % 1009);
      table.Append({{}, name});
      // The append leaves ID empty, so the model counts on the autoincrement giving 1, 2, 3 and so
      // on in a new table.
      Model.push_back({i + 1, name});
    }
  }

  // Passes Session directly to the dataset, so the connection does not come from a database
  // component; OpenThroughDatabase below passes null for the opposite effect.
  std::unique_ptr<TestTableDataSet> OpenRecipes(const std::string& Alias = "MEMORY") {
    auto ds = std::make_unique<TestTableDataSet>(Session.get(), "Recipes");
    ds->SetDatabaseName(Alias);
    ds->Open();
    return ds;
  }

  // Reads the IDs in the dataset's current order, under its current index and filter. It moves the
  // cursor and leaves the dataset at Eof, so a caller that needs a position must set it again.
  static std::vector<int> WalkIDs(TestTableDataSet& DataSet) {
    std::vector<int> ids;
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) ids.push_back(DataSet.FieldByName("ID")->AsInteger());
    return ids;
  }

  struct ModelRow {
    int ID;
    std::string Name;
  };
  // Rows in physical order, ID ascending. MakeRecipes adds to it without clearing; googletest
  // builds a new fixture object for each test, so it starts empty.
  std::vector<ModelRow> Model;
  std::unique_ptr<TQDBLocalSession> Session;
};

// --- Opening and closing -----------------------------------------------------------

TEST_F(DataSetTest, OpeningAndClosingCallTheHooksInOrder) {
  MakeRecipes(3);
  auto ds = OpenRecipes();
  // Flag 0 goes on before the handle is created, because the handle needs the connection that the
  // flag holds. The field definitions are filled from the opened cursor, hence after InternalOpen.
  EXPECT_EQ(ds->Log, (std::vector<std::string>{"OpenCursor", "SetDBFlag 0 on", "CreateHandle", "InternalOpen",
                                                "InternalInitFieldDefs", "PrepareCursor"}));
  // Flag n is bit n of DBFlags, so flag 0 alone reads as 1.
  EXPECT_EQ(ds->DBFlags(), 1);
  EXPECT_EQ(ds->FieldDefs().Count(), 2);
  EXPECT_EQ(ds->AdvFieldDefs().Count(), 2);
  EXPECT_EQ(ds->Handle()->Dataset, ds.get());
  // Emptied so that the next comparison sees the calls of the close alone.
  ds->Log.clear();
  ds->Close();
  // The mirror of the open: the handle is destroyed while flag 0 still holds the connection, and
  // the flag goes off last.
  EXPECT_EQ(ds->Log, (std::vector<std::string>{"CloseCursor", "InternalClose", "DestroyHandle", "SetDBFlag 0 off"}));
  EXPECT_EQ(ds->DBFlags(), 0);
  EXPECT_EQ(ds->Handle(), nullptr);
  EXPECT_EQ(ds->AdvFieldDefs().Count(), 0);
}

TEST_F(DataSetTest, AFailedOpenFreesWhatItMadeAndHoldsNoFlag) {
  MakeRecipes(3);
  // The three hooks fail at different depths: before a handle exists, while the cursor is being
  // opened, and after the field definitions are filled. Each must unwind to the same closed state.
  for (const char* hook : {"CreateHandle", "InternalOpen", "PrepareCursor"}) {
    SCOPED_TRACE(hook);
    TestTableDataSet ds(Session.get(), "Recipes");
    ds.SetDatabaseName("MEMORY");
    ds.FailOn = {hook};
    try {
      ds.Open();
      FAIL() << "the open went through";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), std::string("Injected failure in ") + hook);
    }
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ds.Handle(), nullptr);
    EXPECT_EQ(ds.DBFlags(), 0);
    // The same object is opened again once the failure is switched off, which shows that the
    // failed attempt left nothing behind that blocks a second one.
    ds.FailOn.clear();
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 3);
  }
}

// The dataset has a session but no DatabaseName, so the open stops before flag 0 is switched on
// and before a handle is made.
TEST_F(DataSetTest, ABlankAliasConnectsNothing) {
  MakeRecipes(1);
  TestTableDataSet ds(Session.get(), "Recipes");
  try {
    ds.Open();
    FAIL() << "opened without an alias";
  } catch (const plat::EDatabaseError& error) {
    EXPECT_EQ(error.Message(), "DatabaseName property is blank");
  }
  // A failed open still runs the closing path. The log has no DestroyHandle, as no handle was
  // created, and it switches flag 0 off although it was never on, so that step must tolerate a
  // flag that is not set.
  EXPECT_EQ(ds.Log, (std::vector<std::string>{"OpenCursor", "CloseCursor", "InternalClose", "SetDBFlag 0 off"}));
  EXPECT_EQ(ds.DBFlags(), 0);
}

TEST_F(DataSetTest, AFilteredOpenThatCannotApplyItsTextFailsAndHoldsNothing) {
  MakeRecipes(3);
  TestTableDataSet ds(Session.get(), "Recipes");
  ds.SetDatabaseName("MEMORY");
  // Setting the text and Filtered on a closed dataset raises nothing; the text is first applied
  // during Open, and that is where 30609 comes from when no expression layer is registered.
  ds.SetFilterText("ID > 1");
  ds.SetFiltered(true);
  EXPECT_QDB_ERROR(ds.Open(), 30609,
                   "Expressions are not available: no expression layer is registered - Native error: 30609");
  EXPECT_FALSE(ds.Active());
  EXPECT_EQ(ds.DBFlags(), 0);
  // Filtered stays on while the text is emptied, so the second open filters through the callback
  // alone, which needs no expression layer. It rejects ID 2, leaving 1 and 3 of the three rows.
  ds.SetFilterText("");
  ds.SetOnFilterRecord(
      [](plat::TDataSet& DataSet, bool& Accept) { Accept = DataSet.FieldByName("ID")->AsInteger() != 2; });
  ds.Open();
  EXPECT_EQ(WalkIDs(ds), (std::vector<int>{1, 3}));
}

TEST_F(DataSetTest, TheMemoryAliasAndInMemoryFollowEachOther) {
  TestTableDataSet ds;
  // The alias is matched without regard to case. Going the other way, SetInMemory(true) replaces
  // the name Book with MEMORY in capitals.
  ds.SetDatabaseName("memory");
  EXPECT_TRUE(ds.InMemory());
  ds.SetDatabaseName("Book");
  EXPECT_FALSE(ds.InMemory());
  ds.SetInMemory(true);
  EXPECT_EQ(ds.DatabaseName(), "MEMORY");
  // The trailing space belongs to the expected text.
  EXPECT_EQ(TQDBDataSet::CurrentVersion(), "6.20 ");
}

TEST_F(DataSetTest, DatabaseFlagsOutsideTheSetAreRefusedAndOthersKept) {
  MakeRecipes(1);
  auto ds = OpenRecipes();
  ds->SetDBFlag(3, true);
  // Setting a flag twice is the same as setting it once: flags are bits, not counters. With flag 0
  // from the open this gives 1 + 8 = 0b1001, and the single switch-off at the end is enough to
  // clear flag 3.
  ds->SetDBFlag(3, true);
  EXPECT_EQ(ds->DBFlags(), 0b1001);
  // The nearest values on either side of the valid range 0 to 15. A refused flag leaves the bits
  // already set as they were.
  for (const int flag : {16, -1}) {
    SCOPED_TRACE(flag);
    EXPECT_QDB_ERROR(ds->SetDBFlag(flag, true), 20003,
                     "Invalid database flag " + std::to_string(flag) + ": flags run from 0 to 15 - Native error: 20003");
    EXPECT_EQ(ds->DBFlags(), 0b1001);
  }
  ds->Close();
  // Close takes back flag 0, which the open had set, and leaves flag 3 to whoever set it.
  EXPECT_EQ(ds->DBFlags(), 0b1000);
  ds->SetDBFlag(3, false);
  EXPECT_EQ(ds->DBFlags(), 0);
}

TEST_F(DataSetTest, AGuidFieldShowsSize38) {
  CreateTable(*Session, "Keys", {{"Key", aftGuid, 38}}, {});
  TestTableDataSet ds(Session.get(), "Keys");
  ds.SetDatabaseName("MEMORY");
  ds.Open();
  EXPECT_EQ(ds.FieldDefs()[0].DataType(), plat::ftGuid);
  EXPECT_EQ(ds.FieldDefs()[0].Size(), 38);
  // The two sets of definitions differ on purpose: the framework's show the 38 characters of a
  // GUID's text form, the engine's report size 0 for the same column.
  EXPECT_EQ(ds.AdvFieldDefs().GetFieldDef(0).Size, 0);
}

TEST_F(DataSetTest, AnExternalCursorSurvivesAClose) {
  MakeRecipes(2);
  // Declared before the dataset, so it is destroyed after it; the dataset uses the cursor without
  // owning it.
  TQDBLocalCursor cursor(*Session, "Recipes");
  cursor.OpenTableByFieldDefs(cursor.FFieldDefs, cursor.FIndexDefs, cursor.FConstraintDefs);
  TestTableDataSet ds;
  ds.SetDatabaseName("MEMORY");
  ds.SetExternalHandle(&cursor);
  // Two rounds, because the second open works only if the first close left the external cursor
  // open and usable.
  for (int round = 0; round < 2; ++round) {
    ds.Open();
    EXPECT_EQ(ds.Handle(), &cursor);
    EXPECT_EQ(WalkIDs(ds), (std::vector<int>{1, 2}));
    ds.Close();
  }
  EXPECT_TRUE(cursor.FIsOpen);
}

// --- Navigation and bookmarks ------------------------------------------------------

TEST_F(DataSetTest, NavigationFollowsTheModelInPhysicalAndIndexOrder) {
  MakeRecipes(1000);
  auto ds = OpenRecipes();
  struct Case {
    const char* Index;
    std::vector<int> Order;
  };
  std::vector<ModelRow> byName = Model;
  // Compares names as text, which is the order expected of the index: N10 comes before N9.
  std::stable_sort(byName.begin(), byName.end(), [](const ModelRow& a, const ModelRow& b) { return a.Name < b.Name; });
  std::vector<int> physical, indexed;
  for (const ModelRow& row : Model) physical.push_back(row.ID);
  for (const ModelRow& row : byName) indexed.push_back(row.ID);
  // An empty index name selects physical order, which is the order in which Model was filled.
  for (const Case& c : {Case{"", physical}, Case{"ByName", indexed}}) {
    SCOPED_TRACE(c.Index);
    ds->SelectIndex(c.Index);
    ds->First();
    EXPECT_EQ(WalkIDs(*ds), c.Order);
    std::vector<int> backwards;
    // Walks from the last record to Bof and then reverses the list, so both directions are checked
    // against one expected order.
    for (ds->Last(); !ds->Bof(); ds->Prior()) backwards.push_back(ds->FieldByName("ID")->AsInteger());
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, c.Order);
    EXPECT_EQ(ds->RecordCount(), 1000);
    // Record numbers count from 1 in the current order, so record 500 is Order[499]. The values
    // cover both ends, a neighbour of the first and the middle.
    for (const int recNo : {1, 2, 500, 1000}) {
      SCOPED_TRACE(recNo);
      ds->SetRecNo(recNo);
      EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), c.Order[static_cast<size_t>(recNo - 1)]);
      EXPECT_EQ(ds->RecNo(), recNo);
      EXPECT_EQ(ds->RecNo(), recNo);  // asking does not move
    }
    // A record number below 1 lands on the first record instead of raising an error.
    ds->SetRecNo(0);
    EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), c.Order[0]);
    ds->Insert();
    // A record that is being inserted has no place in the order yet, so its number is -1. The
    // Cancel that follows returns the dataset to browsing before the next index is selected.
    EXPECT_EQ(ds->RecNo(), -1);
    ds->Cancel();
  }
}

TEST_F(DataSetTest, ABookmarkFindsItsRecordAfterOtherChanges) {
  MakeRecipes(50);
  auto ds = OpenRecipes();
  ds->SetRecNo(20);
  const plat::TBookmark mark = ds->GetBookmark();
  // A bookmark is the seven bytes that follow the fields in the record buffer: a six-byte record
  // ID and a flag byte, which is 0 for a current record.
  ASSERT_EQ(mark.size(), 7u);
  EXPECT_EQ(mark[6], 0);
  ds->SetRecNo(10);
  const plat::TBookmark earlier = ds->GetBookmark();
  ds->SetRecNo(30);
  const plat::TBookmark doomed = ds->GetBookmark();
  // The changes are made while the marks are held. Deleting ID 5, which lies ahead of ID 20,
  // shifts the later record numbers, so a mark that stored a position would land on the wrong
  // record.
  ds->Delete();
  ds->Insert();
  ds->FieldByName("Name")->SetAsString("Added");
  ds->Post();
  ds->SetRecNo(5);
  ds->Delete();
  ds->GotoBookmark(mark);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 20);
  EXPECT_TRUE(ds->BookmarkValid(mark));
  // The deleted record's mark stays invalid even though another record has been inserted since.
  EXPECT_FALSE(ds->BookmarkValid(doomed));
  // Testing a mark for a record that is gone must not move the dataset away from the current one.
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 20);
  // An empty bookmark equals another empty one and sorts after a real one. Two real ones compare
  // by record, so record 10 comes before record 20.
  EXPECT_EQ(ds->CompareBookmarks({}, {}), 0);
  EXPECT_EQ(ds->CompareBookmarks({}, mark), 1);
  EXPECT_EQ(ds->CompareBookmarks(mark, {}), -1);
  EXPECT_EQ(ds->CompareBookmarks(earlier, mark), -1);
  EXPECT_EQ(ds->CompareBookmarks(mark, earlier), 1);
  EXPECT_EQ(ds->CompareBookmarks(mark, mark), 0);
  std::vector<std::uint8_t> current(static_cast<size_t>(ds->Handle()->FRecordBufferSize));
  EXPECT_TRUE(ds->GetCurrentRecord(current.data()));
  // The comparison stops at FBookmarkOffset, so it covers the null bitmap and the fields but not
  // the record ID, the flag or the calculated area.
  EXPECT_EQ(std::memcmp(current.data(), ds->ActiveBuffer(), static_cast<size_t>(ds->Handle()->FBookmarkOffset)), 0);
}

TEST_F(DataSetTest, InitRecordMarksANewRecord) {
  MakeRecipes(1);
  auto ds = OpenRecipes();
  plat::TRecordBuffer buffer = ds->AllocRecordBuffer();
  ds->InitRecord(buffer);
  // Points into the record buffer, so the bytes are copied out before the buffer is freed.
  const std::uint8_t* tail = buffer + ds->Handle()->FBookmarkOffset;
  // A fresh record has no ID yet, shown as six bytes of 0xFF, and flag 3, where a current record
  // has 0.
  EXPECT_EQ(std::vector<std::uint8_t>(tail, tail + 7),
            (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 3}));
  // Takes the pointer by reference and sets it to null, so the caller is not left with a dangling
  // one.
  ds->FreeRecordBuffer(buffer);
  EXPECT_EQ(buffer, nullptr);
}

// --- Editing -------------------------------------------------------------------------

TEST_F(DataSetTest, EditingChangesTheTable) {
  struct Case {
    const char* Name;
    std::function<void(TestTableDataSet&)> Change;
    std::vector<std::string> Names;
  };
  // Writes to the current record, so the dataset must already be in edit or insert; a write while
  // browsing raises 10007.
  const auto setName = [](TestTableDataSet& ds, const char* name) { ds.FieldByName("Name")->SetAsString(name); };
  // An insert made while standing on the first record still shows up last, since the walk is in
  // physical order. Closing in edit drops the unposted change, just as Cancel does.
  const Case cases[] = {
      {"insert", [&](TestTableDataSet& ds) { ds.Insert(); setName(ds, "New"); ds.Post(); }, {"A", "B", "C", "New"}},
      {"edit", [&](TestTableDataSet& ds) { ds.SetRecNo(2); ds.Edit(); setName(ds, "Bee"); ds.Post(); }, {"A", "Bee", "C"}},
      {"cancel edit", [&](TestTableDataSet& ds) { ds.Edit(); setName(ds, "X"); ds.Cancel(); }, {"A", "B", "C"}},
      {"cancel insert", [&](TestTableDataSet& ds) { ds.Insert(); setName(ds, "X"); ds.Cancel(); }, {"A", "B", "C"}},
      {"delete", [](TestTableDataSet& ds) { ds.SetRecNo(3); ds.Delete(); }, {"A", "B"}},
      {"close in edit", [&](TestTableDataSet& ds) { ds.Edit(); setName(ds, "X"); ds.Close(); ds.Open(); }, {"A", "B", "C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The table is made anew for each case, so a deletion or rename in one case cannot reach the
    // next.
    CreateTable(*Session, "Recipes", {{"ID", aftAutoIncInteger}, {"Name", aftString, 20, true}}, {});
    {
      // The block ends the filling cursor's life before the dataset opens the same table.
      CursorTable table(*Session, "Recipes");
      for (const char* name : {"A", "B", "C"}) table.Append({{}, std::string(name)});
    }
    TestTableDataSet ds(Session.get(), "Recipes");
    ds.SetDatabaseName("MEMORY");
    ds.Open();
    c.Change(ds);
    // Also holds after the close in edit, because that case opens the dataset again.
    EXPECT_EQ(ds.State(), plat::dsBrowse);
    std::vector<std::string> names;
    for (ds.First(); !ds.Eof(); ds.Next()) names.push_back(ds.FieldByName("Name")->AsString());
    EXPECT_EQ(names, c.Names);
  }
}

TEST_F(DataSetTest, ARefusedPostKeepsTheEditForAFix) {
  MakeRecipes(2);
  auto ds = OpenRecipes();
  ds->Edit();
  ds->FieldByName("Name")->Clear();
  try {
    ds->Post();
    FAIL() << "a null name was posted";
  } catch (const plat::EDatabaseError& error) {
    // The framework refuses a required field before the engine sees the record.
    EXPECT_NE(error.Message().find("Name"), std::string::npos);
  }
  // A refused post neither leaves edit mode nor drops the buffer, so the user can correct the
  // value and post again.
  EXPECT_EQ(ds->State(), plat::dsEdit);
  ds->FieldByName("Name")->SetAsString("Fixed");
  ds->Post();
  EXPECT_EQ(ds->FieldByName("Name")->AsString(), "Fixed");
}

TEST_F(DataSetTest, AConstraintTheEngineChecksRaisesMinus8AndTheEditStays) {
  CreateTable(*Session, "Recipes", {{"ID", aftAutoIncInteger}, {"Name", aftString, 20, true}}, {});
  // The temporary ends with this statement, so the cursor that wrote the row is gone before the
  // dataset opens.
  CursorTable(*Session, "Recipes").Append({{}, std::string("A")});
  TestTableDataSet ds(Session.get(), "Recipes");
  ds.SetDatabaseName("MEMORY");
  ds.Open();
  // The framework's own required check is off, as for a field whose NOT NULL only the
  // engine knows.
  ds.FieldByName("Name")->SetRequired(false);
  ds.Edit();
  ds.FieldByName("Name")->Clear();
  try {
    ds.Post();
    FAIL() << "a null name was posted";
  } catch (const EQDBEngineError& error) {
    EXPECT_EQ(error.ErrorCode(), -8);
    // Message is the engine's own text behind a prefix with the code; ErrorMessage is that text
    // alone.
    EXPECT_EQ(error.Message(), "Quillstore Engine Error # -8 " + error.ErrorMessage());
    EXPECT_NE(error.ErrorMessage().find("Name"), std::string::npos);
  }
  EXPECT_EQ(ds.State(), plat::dsEdit);
  ds.FieldByName("Name")->SetAsString("Fixed");
  ds.Post();
  // Moves back to the first record, so the check reads the posted row rather than relying on the
  // position after the post.
  ds.First();
  EXPECT_EQ(ds.FieldByName("Name")->AsString(), "Fixed");
}

TEST_F(DataSetTest, TempTablesRefuseChangesWithTheirCodes) {
  // Rows can be appended to a TEMP table; it is updating and deleting that are refused, each with
  // its own code.
  MakeRecipes(2, "TEMP");
  auto ds = OpenRecipes("TEMP");
  struct Case {
    const char* Name;
    std::function<void()> Change;
    std::int32_t Code;
    const char* Message;
  };
  // Both cases use the same open dataset, which works because a refused change leaves both the
  // state and the rows untouched.
  const Case cases[] = {
      {"edit", [&] { ds->Edit(); }, -9, "Quillstore Engine Error # -9 Cannot update record in temporary mode"},
      {"delete", [&] { ds->Delete(); }, -10, "Quillstore Engine Error # -10 Cannot delete record in temporary mode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      c.Change();
      FAIL() << "the change went through";
    } catch (const EQDBEngineError& error) {
      EXPECT_EQ(error.ErrorCode(), c.Code);
      EXPECT_EQ(error.Message(), c.Message);
    }
    // The edit is refused on entry, not at the post, so the dataset never stays in dsEdit.
    EXPECT_EQ(ds->State(), plat::dsBrowse);
    EXPECT_EQ(ds->RecordCount(), 2);
  }
}

TEST_F(DataSetTest, AReadOnlyDatasetRefusesChanges) {
  MakeRecipes(2);
  TestTableDataSet ds(Session.get(), "Recipes");
  ds.SetDatabaseName("MEMORY");
  // Set before the open, so the dataset is read-only from the start and CanModify is false.
  ds.SetReadOnly(true);
  ds.Open();
  EXPECT_FALSE(ds.CanModify());
  // These refusals are caught as the framework's general database error, without an engine code to
  // compare.
  for (const auto& change : std::vector<std::function<void()>>{[&] { ds.Edit(); }, [&] { ds.Insert(); },
                                                              [&] { ds.Delete(); }})
    EXPECT_THROW(change(), plat::EDatabaseError);
  EXPECT_EQ(ds.RecordCount(), 2);
}

TEST_F(DataSetTest, AddRecordPostsAGivenBufferOnlyInInsert) {
  MakeRecipes(1);
  auto ds = OpenRecipes();
  // The buffer is valid, but the dataset is browsing, so the state alone causes the refusal.
  EXPECT_QDB_ERROR(ds->InternalAddRecord(ds->ActiveBuffer(), true), 10076,
                   "Dataset is not in insert or edit mode - Native error: 10076");
  ds->Insert();
  ds->FieldByName("Name")->SetAsString("Added");
  // Writes the buffer to the table as a record of its own. The Cancel that follows ends the
  // pending insert without taking that record back, so the count is 1 + 1 = 2.
  ds->InternalAddRecord(ds->ActiveBuffer(), true);
  ds->Cancel();
  EXPECT_EQ(ds->RecordCount(), 2);
}

// --- Field data ------------------------------------------------------------------------

TEST_F(DataSetTest, DatesAndTimesStoreTheEngineForms) {
  CreateTable(*Session, "Times",
              {{"D", aftDate}, {"T", aftTime}, {"DT", aftDateTime}, {"TS", aftTimeStamp}}, {});
  TestTableDataSet ds(Session.get(), "Times");
  ds.SetDatabaseName("MEMORY");
  ds.Open();
  const TDateTime day = plat::EncodeDate(2024, 2, 29);
  const TDateTime time = plat::EncodeTime(13, 45, 10, 123);
  ds.Insert();
  ds.FieldByName("D")->SetAsDateTime(day);
  ds.FieldByName("T")->SetAsDateTime(time);
  ds.FieldByName("DT")->SetAsDateTime(day + time);
  ds.FieldByName("TS")->SetAsDateTime(day + time);
  ds.Post();
  const std::int32_t dayNumber = DateTimeToStampDate(day);
  // Milliseconds since midnight: 46800000 + 2700000 + 10000 + 123 = 49510123.
  const std::int32_t msecs = 13 * 3600000 + 45 * 60000 + 10 * 1000 + 123;
  TQDBCursor& cursor = *ds.Handle();
  const std::uint8_t* record = ds.ActiveBuffer();
  // Copies a field's bytes out of the active buffer at the offset the engine gives it. It reads
  // through a pointer into the open dataset, so it must not be called after the Close below.
  const auto stored = [&](int FieldNo, std::size_t Size) {
    const std::uint8_t* at = record + cursor.FFieldDefs.GetFieldDef(FieldNo).MemoryOffset();
    return std::vector<std::uint8_t>(at, at + Size);
  };
  // The value's bytes as they lie in memory, so the comparison is in the machine's own byte order.
  const auto bytesOf = [](const auto& Value) {
    const auto* at = reinterpret_cast<const std::uint8_t*>(&Value);
    return std::vector<std::uint8_t>(at, at + sizeof Value);
  };
  // A date takes four bytes for the day number and a time four for the milliseconds; the two
  // combined types both store the day first and then the milliseconds, eight bytes in all.
  EXPECT_EQ(stored(0, 4), bytesOf(dayNumber));
  EXPECT_EQ(stored(1, 4), bytesOf(msecs));
  EXPECT_EQ(stored(2, 8), bytesOf(TQDBDateTime{dayNumber, msecs}));
  EXPECT_EQ(stored(3, 8), bytesOf(TQDBDateTime{dayNumber, msecs}));
  // Reopening makes the checks below read the record from the table, not from the buffer the
  // values were written to.
  ds.Close();
  ds.Open();
  EXPECT_EQ(ds.FieldByName("D")->AsDateTime(), day);
  // Times are compared as whole milliseconds, so rounding inside the date-time value does not
  // matter.
  EXPECT_EQ(plat::DateTimeToTimeStamp(ds.FieldByName("T")->AsDateTime()).Time, msecs);
  EXPECT_EQ(plat::DateTimeToTimeStamp(ds.FieldByName("DT")->AsDateTime()).Time, msecs);
  EXPECT_EQ(plat::DateTimeToTimeStamp(ds.FieldByName("TS")->AsDateTime()).Time, msecs);
  EXPECT_EQ(plat::DateTimeToTimeStamp(ds.FieldByName("TS")->AsDateTime()).Date, dayNumber);
}

TEST_F(DataSetTest, FieldsAreWrittenOnlyInWritingStates) {
  MakeRecipes(1);
  auto ds = OpenRecipes();
  EXPECT_QDB_ERROR(ds->FieldByName("Name")->SetAsString("x"), 10007,
                   "Dataset not in edit or insert mode - Native error: 10007");
  ds->SelectIndex("ByName");
  // In this state writes go to a search key, which has room for the fields of the current index
  // only. ByName covers Name, so writing ID raises 20019.
  ds->EnterState(plat::dsSetKey);
  EXPECT_QDB_ERROR(ds->FieldByName("ID")->SetAsInteger(1), 20019,
                   "Field ID is not in the current index - Native error: 20019");
  ds->EnterState(plat::dsBrowse);
  EXPECT_TRUE(ds->GetIsIndexField(ds->FieldByName("Name")));
  EXPECT_FALSE(ds->GetIsIndexField(ds->FieldByName("ID")));
  // With one column in the index the key is as long as that column's data in memory; field 1 is
  // Name.
  EXPECT_EQ(ds->KeySize(), ds->Handle()->FFieldDefs.GetFieldDef(1).MemoryDataSize());
}

TEST_F(DataSetTest, AnIndexOverAFieldTheTableLacksIsReported) {
  MakeRecipes(1);
  auto ds = OpenRecipes();
  ds->SelectIndex("ByName");
  // The cursor's copy of the catalogue, damaged.
  ds->Handle()->FIndexDefs.GetIndexDefByName("ByName")->GetColumn(0).FieldName = "Lost";
  EXPECT_QDB_ERROR(ds->ReadIndexInfo(), 10325,
                   "Cannot find index ByName: its field 'Lost' is not in the table - Native error: 10325");
  // The same code reports an index that does not exist at all, with a shorter message since there
  // is no field to name.
  ds->Handle()->SetIndexName("Missing");
  EXPECT_QDB_ERROR(ds->ReadIndexInfo(), 10325, "Cannot find index Missing - Native error: 10325");
}

TEST_F(DataSetTest, ACalculatedWideStringKeepsOneCellPerBufferAcrossScrolls) {
  MakeRecipes(20);
  TestTableDataSet ds(Session.get(), "Recipes");
  ds.SetDatabaseName("MEMORY");
  // The fields are made by hand because a calculated one has no column to come from. They have to
  // be attached before the open, and the dataset is passed as their owner.
  auto* id = new plat::TAutoIncField(&ds);
  id->SetFieldName("ID");
  id->SetDataSet(&ds);
  auto* name = new plat::TStringField(&ds, 20);
  name->SetFieldName("Name");
  name->SetDataSet(&ds);
  auto* label = new plat::TWideStringField(&ds, 30);
  label->SetFieldName("Label");
  label->SetFieldKind(plat::fkCalculated);
  label->SetDataSet(&ds);
  ds.OnCalcFields = [](plat::TDataSet& d) {
    d.FieldByName("Label")->SetAsString("#" + d.FieldByName("ID")->AsString());
  };
  ds.Open();
  // Steps through the records and starts over at Eof; with 20 records, 40 steps are two full
  // passes. A failed ASSERT returns from the lambda alone, which is why it has no return value.
  const auto scroll = [&](int Times) {
    for (int i = 0; i < Times; ++i) {
      if (ds.Eof()) ds.First();
      ASSERT_EQ(ds.FieldByName("Label")->AsString(), "#" + ds.FieldByName("ID")->AsString());
      ds.Next();
    }
  };
  scroll(40);  // every record buffer has held a record
  // The baseline: after 10000 more steps the count must be the same, so each buffer reuses its
  // cell when it is calculated again. Closing releases them all.
  const std::size_t cells = ds.LiveWideStringCells();
  EXPECT_GT(cells, 0u);
  scroll(10000);
  EXPECT_EQ(ds.LiveWideStringCells(), cells);
  ds.Close();
  EXPECT_EQ(ds.LiveWideStringCells(), 0u);
}

}  // namespace
}  // namespace qdb::test

namespace qdb::test {
namespace {

// --- Holding the database component ---------------------------------------------------

class DataSetDatabaseTest : public DataSetTest {
protected:
  // A dataset on the table through its database component's connection.
  std::unique_ptr<TestTableDataSet> OpenThroughDatabase(const std::string& Alias = "MEMORY") {
    // With a null session the dataset has to find its connection by alias, through a database
    // component.
    auto ds = std::make_unique<TestTableDataSet>(nullptr, "Recipes");
    ds->SetDatabaseName(Alias);
    ds->Open();
    return ds;
  }
};

// Counts references and attached datasets while two datasets share one database, for connections
// that are kept after the last close and for ones that are not.
TEST_F(DataSetDatabaseTest, DatasetsOnOneAliasShareOneCountedDatabase) {
  MakeRecipes(3);
  struct Case {
    bool KeepConnections;
    bool KeptAfterLastClose;
  };
  for (const Case& c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.KeepConnections);
    DefaultSession().SetKeepConnections(c.KeepConnections);
    auto first = OpenThroughDatabase();
    auto second = OpenThroughDatabase("MEMORY");
    TQDBDatabase* database = first->Database();
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(second->Database(), database);
    EXPECT_EQ(database->RefCount, 2);
    EXPECT_EQ(database->DataSetCount(), 2);
    EXPECT_EQ(&first->DBSession(), &DefaultSession());
    EXPECT_EQ(WalkIDs(*second), (std::vector<int>{1, 2, 3}));
    first->SetDBFlag(3, true);
    // A dataset holds one reference however many of its flags are on, so flag 3 adds nothing to
    // the 2 counted for two datasets.
    EXPECT_EQ(database->RefCount, 2);
    first->Close();
    EXPECT_EQ(first->Database(), database);  // flag 3 still holds it
    // The last flag going off is what releases the database, not the close itself; the count then
    // drops from 2 to 1 for the second dataset.
    first->SetDBFlag(3, false);
    EXPECT_EQ(first->Database(), nullptr);
    EXPECT_EQ(database->RefCount, 1);
    EXPECT_TRUE(database->Connected());
    EXPECT_EQ(database->DataSetCount(), 1);
    // The database pointer is not used past this close, since without kept connections the session
    // gives the database up here.
    second->Close();
    EXPECT_EQ(DefaultSession().FindDatabase("MEMORY") != nullptr, c.KeptAfterLastClose);
    // Removes the kept database, so the next case starts without one.
    DefaultSession().DropConnections();
  }
  // The setting belongs to the default session and outlasts the datasets, so it is switched back
  // on.
  DefaultSession().SetKeepConnections(true);
}

// A database component moves to the dataset's session on two conditions: that session has none for
// the alias, and the component is not connected yet. Otherwise the dataset uses another database
// and the component stays in the default session.
TEST_F(DataSetDatabaseTest, ADatabaseOnlyTheDefaultSessionHoldsMovesToTheDataSetsSession) {
  MakeRecipes(1);
  struct Case {
    const char* Title;
    bool KitchenHasItsOwn;
    bool ConnectedBefore;
    bool Moves;
  };
  const Case cases[] = {
      {"only the default session holds it", false, false, true},
      {"the named session has its own", true, false, false},
      {"it is connected in the default session", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title);
    // Declared first and so destroyed last, after the databases that may belong to it.
    TQDBSession kitchen;
    kitchen.SetSessionName("Kitchen");
    TQDBDatabase pantry;
    pantry.SetDatabaseName("MEMORY");
    std::unique_ptr<TQDBDatabase> own;
    if (c.KitchenHasItsOwn) {
      own = std::make_unique<TQDBDatabase>(&kitchen);
      own->SetDatabaseName("MEMORY");
    }
    if (c.ConnectedBefore) pantry.Open();
    {
      TestTableDataSet ds(nullptr, "Recipes");
      ds.SetDatabaseName("MEMORY");
      ds.SetSessionName("Kitchen");
      ds.Open();
      // The rows can be read in all three cases; the cases differ in which database component
      // serves them.
      EXPECT_EQ(WalkIDs(ds), (std::vector<int>{1}));
      EXPECT_EQ(ds.Database() == &pantry, c.Moves);
      EXPECT_EQ(&ds.DBSession(), &kitchen);
      EXPECT_EQ(pantry.Session() == &kitchen, c.Moves);
      EXPECT_EQ(pantry.SessionName(), c.Moves ? "Kitchen" : "Default");
      // Nothing here activates the session by hand, so opening the dataset must have done it.
      EXPECT_TRUE(kitchen.Active());
    }
    kitchen.DropConnections();
  }
}

TEST_F(DataSetDatabaseTest, AnUnknownSessionConnectsNothing) {
  MakeRecipes(1);
  TestTableDataSet ds(nullptr, "Recipes");
  ds.SetDatabaseName("MEMORY");
  ds.SetSessionName("Nowhere");
  EXPECT_QDB_ERROR(ds.Open(), 20002, "Invalid session name 'Nowhere' - Native error: 20002");
  EXPECT_EQ(ds.DBFlags(), 0);
  EXPECT_EQ(ds.Database(), nullptr);
  // An unknown name is an error; the dataset does not fall back to the default session.
  EXPECT_EQ(DefaultSession().FindDatabase("MEMORY"), nullptr);
}

TEST_F(DataSetDatabaseTest, AFlagOutsideTheSetTakesNoDatabase) {
  MakeRecipes(1);
  TestTableDataSet ds(nullptr, "Recipes");
  ds.SetDatabaseName("MEMORY");
  // The flag is checked before the database is looked up. The second call shows that the first one
  // left nothing behind that changes the answer.
  for (int call = 0; call < 2; ++call)
    EXPECT_QDB_ERROR(ds.SetDBFlag(16, true), 20003,
                     "Invalid database flag 16: flags run from 0 to 15 - Native error: 20003");
  EXPECT_EQ(ds.Database(), nullptr);
  EXPECT_EQ(DefaultSession().FindDatabase("MEMORY"), nullptr);
}

TEST_F(DataSetDatabaseTest, AFailedOpenGivesItsReferenceBack) {
  MakeRecipes(1);
  // Without kept connections a database goes when its last reference does, so finding none after
  // the failed open proves that the reference was returned.
  DefaultSession().SetKeepConnections(false);
  for (const char* hook : {"CreateHandle", "InternalOpen"}) {
    SCOPED_TRACE(hook);
    TestTableDataSet ds(nullptr, "Recipes");
    ds.SetDatabaseName("MEMORY");
    ds.FailOn = {hook};
    EXPECT_THROW(ds.Open(), std::runtime_error);
    EXPECT_EQ(ds.Database(), nullptr);
    EXPECT_EQ(DefaultSession().FindDatabase("MEMORY"), nullptr);
  }
  DefaultSession().SetKeepConnections(true);
}

TEST_F(DataSetDatabaseTest, AFreedDatasetLeavesNoTraceInItsDatabase) {
  MakeRecipes(1);
  auto keeper = OpenThroughDatabase();
  TQDBDatabase* database = keeper->Database();
  {
    auto ds = OpenThroughDatabase();
    // The dataset is destroyed with flags 0 and 4 both on and without a Close, so its destructor
    // has to give the database back.
    ds->SetDBFlag(4, true);
    EXPECT_EQ(database->DataSetCount(), 2);
  }
  EXPECT_EQ(database->DataSetCount(), 1);
  EXPECT_EQ(database->RefCount, 1);
  plat::TStringList names;
  keeper->GetDatabaseNameList(names);
  // Both datasets used one database, so its alias is listed once.
  ASSERT_EQ(names.Count(), 1);
  EXPECT_EQ(names[0], "MEMORY");
}

}  // namespace
}  // namespace qdb::test

namespace qdb::test {
namespace {

// The active buffer after a post, byte for byte: the null bitmap, the fields in the
// engine's forms, the record ID, the flag 0 of a current record, then the calculated
// area (has-value byte and the integer).
TEST_F(DataSetTest, APostedRecordBufferHasThePinnedLayout) {
  CreateTable(*Session, "Layout",
              {{"ID", aftAutoIncInteger}, {"Name", aftString, 10}, {"D", aftDate}, {"T", aftTime},
               {"TS", aftTimeStamp}, {"S", aftSmallint}},
              {});
  TestTableDataSet ds(Session.get(), "Layout");
  ds.SetDatabaseName("MEMORY");
  // Loads the column definitions while the dataset is still closed, so that a field can be made
  // from each one and the calculated field added before the open.
  ds.FieldDefs().Update();
  for (int i = 0; i < ds.FieldDefs().Count(); ++i) ds.FieldDefs()[i].CreateField(&ds)->SetDataSet(&ds);
  auto* twice = new plat::TIntegerField(&ds);
  twice->SetFieldName("Twice");
  twice->SetFieldKind(plat::fkCalculated);
  twice->SetDataSet(&ds);
  ds.OnCalcFields = [](plat::TDataSet& d) { d.FieldByName("Twice")->SetAsInteger(2 * d.FieldByName("ID")->AsInteger()); };
  ds.Open();
  ds.Insert();
  const TDateTime day = plat::EncodeDate(2024, 2, 29);
  const TDateTime time = plat::EncodeTime(13, 45, 10, 123);
  // An explicit ID is stored in the autoincrement column instead of a generated one. It also fixes
  // the calculated value at 2 * 7 = 14.
  ds.FieldByName("ID")->SetAsInteger(7);
  ds.FieldByName("Name")->SetAsString("abc");
  ds.FieldByName("D")->SetAsDateTime(day);
  ds.FieldByName("T")->SetAsDateTime(time);
  ds.FieldByName("TS")->SetAsDateTime(day + time);
  ds.FieldByName("S")->SetAsInteger(-2);
  ds.Post();
  // Moves to the stored record, so the flag byte checked is that of a current record and Twice has
  // been calculated for it.
  ds.First();
  const int size = ds.Handle()->FRecordBufferSize;
  const std::vector<std::uint8_t> bytes(ds.ActiveBuffer(), ds.ActiveBuffer() + size);
  // The parts add up to 46 bytes: 34 for the bitmap and fields, 7 for record ID and flag, 5 for
  // the calculated field. Numbers have the low byte first, so 81 46 0B 00 is 0x0B4681 = 738945,
  // and -2 in two bytes is FE FF.
  const std::vector<std::uint8_t> pinned = {
      0xC0,                                                              // null bits: fields 7 and 8 do not exist
      0x07, 0x00, 0x00, 0x00,                                            // ID 7
      0x61, 0x62, 0x63, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // Name "abc" and its zero
      0x81, 0x46, 0x0B, 0x00,                                            // D: day 738945
      0xEB, 0x76, 0xF3, 0x02,                                            // T: 49510123 ms
      0x81, 0x46, 0x0B, 0x00, 0xEB, 0x76, 0xF3, 0x02,                    // TS: day and ms
      0xFE, 0xFF,                                                        // S -2
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                                // record ID: page 0, item 0
      0x00,                                                              // a current record
      0x01, 0x0E, 0x00, 0x00, 0x00,                                      // Twice: has a value, 14
  };
  EXPECT_EQ(bytes, pinned);
}

TEST_F(DataSetTest, NineFieldsTakeATwoByteNullBitmap) {
  std::vector<ColumnDescription> columns;
  for (int i = 1; i <= 9; ++i) columns.push_back({"C" + std::to_string(i), aftInteger});
  CreateTable(*Session, "Nine", columns, {});
  TestTableDataSet ds(Session.get(), "Nine");
  ds.SetDatabaseName("MEMORY");
  ds.Open();
  // One bit per field: eight fit in a byte and the ninth needs a second. The fields start right
  // behind the bitmap, so the first one moves to offset 2.
  EXPECT_EQ(ds.Handle()->FFieldDefs.NullBitmapSize(), 2);
  EXPECT_EQ(ds.Handle()->FFieldDefs.GetFieldDef(0).MemoryOffset(), 2);
}

}  // namespace
}  // namespace qdb::test
