// The states a dataset goes through when it opens, closes, edits, inserts, posts,
// cancels and deletes, the hooks it calls on the way and the errors it raises.

#include <gtest/gtest.h>

#include "tests/platform/data/DataSetFixture.h"

namespace qdb::test {
namespace {

using namespace plat;

// Drives a test dataset through its states and compares State(), the log of hooks it called and
// the messages of its errors. Tests often clear the log just before the step they examine, so that
// it holds the hooks of that step alone. An entry in FailOn makes the hook of that name throw, and
// clearing FailOn lets the same dataset try again. LogWithout keeps the order of a log but drops
// entries that begin with a prefix, for tests that do not care about those hooks.
std::vector<std::string> LogWithout(const std::vector<std::string>& Log, const std::string& Prefix) {
  std::vector<std::string> kept;
  for (const std::string& entry : Log)
    if (entry.rfind(Prefix, 0) != 0) kept.push_back(entry);
  return kept;
}

TEST(DataSetEditingTest, OpenAllocatesBuffersOfTheReportedSizeAfterInternalOpenAndCloseFreesThemFirst) {
  TTestDataSet ds;
  FillNames(ds, 3);
  ds.Open();
  // The size is asked of the open dataset, so the expected log follows the record layout instead
  // of repeating a number.
  const std::string alloc = "AllocRecordBuffer " + std::to_string(ds.RecordBufferSize());
  EXPECT_EQ(ds.Log, (std::vector<std::string>{"InternalOpen", "InternalInitFieldDefs", alloc, alloc, alloc, alloc}));
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(ActiveId(ds), 1);
  EXPECT_TRUE(ds.DefaultFields());
  ds.Log.clear();
  ds.Close();
  // The buffers go back before InternalClose, while the cursor they were allocated for is still
  // open.
  EXPECT_EQ(ds.Log, (std::vector<std::string>{"FreeRecordBuffer", "FreeRecordBuffer", "FreeRecordBuffer",
                                              "FreeRecordBuffer", "InternalClose"}));
  EXPECT_EQ(ds.State(), dsInactive);
  EXPECT_EQ(ds.LiveBuffers(), 0);
  // These fields were made by Open itself, so Close removes them again.
  EXPECT_EQ(ds.Fields().Count(), 0);
}

TEST(DataSetEditingTest, AFailedOpenClosesTheCursorAndFreesEveryBuffer) {
  // The hooks fail at different depths: in opening the cursor, in allocating a buffer and in
  // reading a record. The second entry carries the buffer size, since a hook is matched by its log
  // text.
  for (const char* hook : {"InternalOpen", "AllocRecordBuffer 22", "GetRecord"}) {
    TTestDataSet ds;
    FillNames(ds, 2);
    ds.FailOn = {hook};
    EXPECT_EQ(MessageOf<Exception>([&] { ds.Open(); }), std::string("Injected failure in ") + hook);
    EXPECT_EQ(ds.State(), dsInactive) << hook;
    EXPECT_EQ(ds.LiveBuffers(), 0) << hook;
    // InternalClose is the last hook even when InternalOpen itself threw, so a descendant has to
    // cope with closing a cursor that was only partly opened.
    EXPECT_EQ(ds.Log.back(), "InternalClose") << hook;
    ds.FailOn.clear();
    // Opening the same object again shows that the failed attempt left nothing behind that blocks
    // it.
    ds.Open();
    EXPECT_EQ(ActiveId(ds), 1) << hook;
  }
}

TEST(DataSetEditingTest, AClosedBlobThatFailsStillLetsTheCloseFreeEveryBuffer) {
  TTestDataSet ds;
  ds.Columns = {{"B", ftBlob}};
  ds.Open();
  // The dataset is closed in the middle of an insert, with a value written to the blob.
  ds.Insert();
  ds.FieldByName("B")->SetAsString("x");
  ds.FailOn = {"CloseBlob"};
  // The error still reaches the caller, but only after the close has been carried through to
  // InternalClose.
  EXPECT_EQ(MessageOf<Exception>([&] { ds.Close(); }), "Injected failure in CloseBlob");
  EXPECT_EQ(ds.State(), dsInactive);
  EXPECT_EQ(ds.LiveBuffers(), 0);
  EXPECT_EQ(ds.Log.back(), "InternalClose");
  // Opened with other fields, it gets buffers of their size.
  ds.FailOn.clear();
  ds.Columns = {{"B", ftBlob}, {"S", ftString, 200}};
  ds.Open();
  ds.Insert();
  // Fills the new column to its full 200 characters, which buffers sized for the single blob
  // column would not be made for.
  ds.FieldByName("S")->SetAsString(std::string(200, 'a'));
  ds.Post();
  EXPECT_EQ(ds.FieldByName("S")->AsString(), std::string(200, 'a'));
}

// One operation from one starting point: the state after it and the error it raises.
struct TStateCase {
  const char* Name;
  TDataSetState From;  // dsInactive: closed; dsBrowse, dsEdit, dsInsert as entered
  int Rows;
  bool ReadOnly;
  std::function<void(TTestDataSet&)> Operation;
  // Checked after an error as well, so a refused operation must leave the state named here.
  TDataSetState To;
  const char* Error;  // "" for none
};

// Several rows are easy to get wrong: Edit on an empty dataset starts an insert, Cancel while
// browsing does nothing but Post while browsing raises, and Delete during an insert drops the new
// record without an error.
TEST(DataSetEditingTest, StateTable) {
  const auto open = [](TTestDataSet& ds) { ds.Open(); };
  const auto close = [](TTestDataSet& ds) { ds.Close(); };
  const auto edit = [](TTestDataSet& ds) { ds.Edit(); };
  const auto insert = [](TTestDataSet& ds) { ds.Insert(); };
  const auto post = [](TTestDataSet& ds) { ds.Post(); };
  const auto cancel = [](TTestDataSet& ds) { ds.Cancel(); };
  const auto remove = [](TTestDataSet& ds) { ds.Delete(); };
  const auto check = [](TTestDataSet& ds) { ds.CheckBrowseMode(); };
  const auto next = [](TTestDataSet& ds) { ds.Next(); };
  const auto inactive = [](TTestDataSet& ds) { ds.CheckInactive(); };
  // The prefix is the name FillNames gives the dataset; closed datasets use it too.
  const char* closed = "T1: Cannot perform this operation on a closed dataset";
  const char* readOnly = "T1: Cannot modify a read-only dataset";
  const char* notEditing = "T1: Dataset not in edit or insert mode";
  const std::vector<TStateCase> cases = {
      {"open closed", dsInactive, 2, false, open, dsBrowse, ""},
      {"open open", dsBrowse, 2, false, open, dsBrowse, ""},
      {"close browse", dsBrowse, 2, false, close, dsInactive, ""},
      {"close edit", dsEdit, 2, false, close, dsInactive, ""},
      {"check inactive on open", dsBrowse, 2, false, inactive, dsBrowse,
       "T1: Cannot perform this operation on an open dataset"},
      {"edit closed", dsInactive, 2, false, edit, dsInactive, closed},
      {"edit browse", dsBrowse, 2, false, edit, dsEdit, ""},
      {"edit empty inserts", dsBrowse, 0, false, edit, dsInsert, ""},
      {"edit read-only", dsBrowse, 2, true, edit, dsBrowse, readOnly},
      {"edit in insert stays", dsInsert, 2, false, edit, dsInsert, ""},
      {"insert closed", dsInactive, 2, false, insert, dsInactive, closed},
      {"insert browse", dsBrowse, 2, false, insert, dsInsert, ""},
      {"insert empty", dsBrowse, 0, false, insert, dsInsert, ""},
      {"insert read-only", dsBrowse, 2, true, insert, dsBrowse, readOnly},
      {"insert from edit", dsEdit, 2, false, insert, dsInsert, ""},
      {"post closed", dsInactive, 2, false, post, dsInactive, notEditing},
      {"post browse", dsBrowse, 2, false, post, dsBrowse, notEditing},
      {"post edit", dsEdit, 2, false, post, dsBrowse, ""},
      {"post insert", dsInsert, 2, false, post, dsBrowse, ""},
      {"cancel browse", dsBrowse, 2, false, cancel, dsBrowse, ""},
      {"cancel edit", dsEdit, 2, false, cancel, dsBrowse, ""},
      {"cancel insert", dsInsert, 0, false, cancel, dsBrowse, ""},
      {"delete closed", dsInactive, 2, false, remove, dsInactive, closed},
      {"delete browse", dsBrowse, 2, false, remove, dsBrowse, ""},
      {"delete empty", dsBrowse, 0, false, remove, dsBrowse, "T1: Cannot perform this operation on an empty dataset"},
      {"delete read-only", dsBrowse, 2, true, remove, dsBrowse, readOnly},
      {"delete edit", dsEdit, 2, false, remove, dsBrowse, ""},
      {"delete insert cancels", dsInsert, 2, false, remove, dsBrowse, ""},
      {"check browse closed", dsInactive, 2, false, check, dsInactive, closed},
      {"check browse edit", dsEdit, 2, false, check, dsBrowse, ""},
      {"check browse insert", dsInsert, 2, false, check, dsBrowse, ""},
      {"next closed", dsInactive, 2, false, next, dsInactive, closed},
      {"next browse", dsBrowse, 2, false, next, dsBrowse, ""},
      {"next empty", dsBrowse, 0, false, next, dsBrowse, ""},
      {"next edit", dsEdit, 2, false, next, dsBrowse, ""},
      {"next insert", dsInsert, 2, false, next, dsBrowse, ""},
  };
  for (const TStateCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new dataset for each case, so no state or rows carry over from the one before.
    TTestDataSet ds;
    FillNames(ds, c.Rows);
    if (c.From != dsInactive) ds.Open();
    // A case that starts in dsEdit needs at least one row, because Edit on an empty dataset would
    // end in dsInsert.
    if (c.From == dsEdit) ds.Edit();
    if (c.From == dsInsert) ds.Insert();
    // Set after the starting state is reached, so that the setup is not refused and only the
    // operation meets the read-only dataset.
    ds.ReadOnly = c.ReadOnly;
    // Tests the first character, so an empty text means that no error is expected. An exception in
    // that branch would fail the test by itself.
    if (*c.Error)
      EXPECT_EQ(DatabaseErrorOf([&] { c.Operation(ds); }), c.Error);
    else
      c.Operation(ds);
    EXPECT_EQ(ds.State(), c.To);
    // Holds for every case because none of the operations writes a field; entering edit or insert
    // does not count as a modification.
    EXPECT_FALSE(ds.Modified());
  }
}

TEST(DataSetEditingTest, EditingHooksRunWithTheCursorOnTheActiveRecord) {
  TTestDataSet ds;
  FillNames(ds, 3);
  ds.Open();
  ds.Next();
  ds.Next();
  ds.Next();  // past the end: the cursor leaves the active record
  ds.Log.clear();
  ds.Edit();
  ds.FieldByName("NAME")->SetAsString("bb");
  EXPECT_TRUE(ds.Modified());
  ds.Post();
  // The cursor is put back on record 3 once, before InternalEdit. It is still there when
  // InternalPost runs, so Post does not position it again.
  EXPECT_EQ(LogWithout(ds.Log, "GetRecord"),
            (std::vector<std::string>{"InternalSetToRecord 3", "InternalEdit", "InternalPost"}));
  EXPECT_EQ(ds.FieldByName("NAME")->AsString(), "bb");
  // Rows and columns count from 0 here, so this is NAME of the third record. The stored bytes are
  // compared, not the value in the dataset's buffer.
  EXPECT_EQ(ds.Value(2, 1)->at(0), 'b');
  EXPECT_EQ(ds.Value(2, 1)->at(1), 'b');
}

TEST(DataSetEditingTest, InsertThenCancelReturnsToThePreviousRecord) {
  TTestDataSet ds;
  FillNames(ds, 3);
  ds.Open();
  ds.Next();
  ds.Insert();
  EXPECT_EQ(ds.State(), dsInsert);
  EXPECT_TRUE(ds.FieldByName("ID")->IsNull());
  // A record that has not been posted has no bookmark yet.
  EXPECT_TRUE(ds.GetBookmark().empty());
  ds.FieldByName("ID")->SetAsInteger(9);
  ds.CursorPosChanged();  // as after a read that left the cursor elsewhere
  ds.Log.clear();
  ds.Cancel();
  // The cursor returns to record 2 before InternalCancel, so that hook can rely on its position.
  EXPECT_EQ(ds.Log, (std::vector<std::string>{"InternalSetToRecord 2", "InternalCancel"}));
  EXPECT_EQ(ActiveId(ds), 2);
  EXPECT_EQ(ds.RowCount(), 3);
}

TEST(DataSetEditingTest, InsertIntoAnEmptyDatasetStartsFromTheBeginning) {
  TTestDataSet ds;
  FillNames(ds, 0);
  ds.Open();
  ds.Insert();
  ds.FieldByName("ID")->SetAsInteger(5);
  ds.Log.clear();
  ds.Post();
  // There is no record to place the cursor on, so it goes to the beginning before the new one is
  // stored.
  EXPECT_EQ(ds.Log[0], "InternalFirst");
  EXPECT_EQ(ActiveId(ds), 5);
  ds.Insert();
  // Cancelling has to return to the only record, the one posted just before.
  ds.Cancel();
  EXPECT_EQ(ActiveId(ds), 5);
  EXPECT_EQ(ds.RecordCount(), 1);
}

TEST(DataSetEditingTest, InsertedRecordGoesBeforeTheActiveOne) {
  TTestDataSet ds;
  FillNames(ds, 3);
  ds.Open();
  ds.Next();
  ds.Insert();
  ds.FieldByName("ID")->SetAsInteger(9);
  ds.Post();
  EXPECT_EQ(ActiveId(ds), 9);
  // Inserting while 2 is active puts 9 between 1 and 2, and the new record becomes the active one.
  EXPECT_EQ(AllIds(ds), (std::vector<int>{1, 9, 2, 3}));
}

TEST(DataSetEditingTest, AFailedHookKeepsStateAndValuesAndARetrySucceeds) {
  TTestDataSet ds;
  FillNames(ds, 3);
  ds.Open();
  ds.Edit();
  ds.FieldByName("NAME")->SetAsString("x");
  ds.FailOn = {"InternalPost"};
  EXPECT_EQ(MessageOf<Exception>([&] { ds.Post(); }), "Injected failure in InternalPost");
  // A failed Post leaves the edit open with its value, so the caller can post again without typing
  // it anew.
  EXPECT_EQ(ds.State(), dsEdit);
  EXPECT_TRUE(ds.Modified());
  EXPECT_EQ(ds.FieldByName("NAME")->AsString(), "x");
  ds.FailOn.clear();
  ds.Post();
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(ds.FieldByName("NAME")->AsString(), "x");

  for (const char* hook : {"InternalEdit", "InternalDelete 1"}) {
    ds.FailOn = {hook};
    // Character 8 follows "Internal": it is 'E' for InternalEdit and 'D' for InternalDelete, which
    // selects the call to make. The delete entry ends in 1, the active record.
    EXPECT_EQ(MessageOf<Exception>([&] { hook[8] == 'E' ? ds.Edit() : ds.Delete(); }),
              std::string("Injected failure in ") + hook);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ActiveId(ds), 1);
  }
  ds.FailOn = {"InternalInsert"};
  // Moves to record 2 first, so the failed insert is seen to return to the active record and not
  // simply to the first.
  ds.Next();
  EXPECT_EQ(MessageOf<Exception>([&] { ds.Insert(); }), "Injected failure in InternalInsert");
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(ActiveId(ds), 2);
  ds.FailOn.clear();
  EXPECT_EQ(AllIds(ds), (std::vector<int>{1, 2, 3}));
  // Four is the number allocated by Open, so the failures neither lost a buffer nor left an extra
  // one.
  EXPECT_EQ(ds.LiveBuffers(), 4);
}

TEST(DataSetEditingTest, RequiredFieldsMustHaveAValue) {
  TTestDataSet ds;
  FillNames(ds, 1);
  // Set before Open, which makes the default fields from the columns.
  ds.Columns[1].Required = true;
  ds.Open();
  ds.Insert();
  ds.FieldByName("ID")->SetAsInteger(2);
  EXPECT_EQ(DatabaseErrorOf([&] { ds.Post(); }), "T1: Field 'NAME' must have a value");
  // The check stops Post before the insert ends, so filling in the value is enough to go on.
  EXPECT_EQ(ds.State(), dsInsert);
  ds.FieldByName("NAME")->SetAsString("z");
  ds.Post();
  EXPECT_EQ(ds.RecordCount(), 2);
}

TEST(DataSetEditingTest, DeleteAfterANextPastTheEndDeletesTheActiveRecord) {
  TTestDataSet ds;
  FillNames(ds, 3);
  ds.Open();
  ds.Last();
  ds.Next();
  EXPECT_TRUE(ds.Eof());
  ds.Delete();
  EXPECT_EQ(ds.Log.back(), "InternalDelete 3");
  // The deleted record was the last, so the one before it becomes active.
  EXPECT_EQ(ActiveId(ds), 2);
  EXPECT_EQ(AllIds(ds), (std::vector<int>{1, 2}));
}

TEST(DataSetEditingTest, CheckBrowseModePostsAModifiedRecordAndCancelsAnother) {
  TTestDataSet ds;
  FillNames(ds, 2);
  ds.Open();
  ds.Edit();
  ds.FieldByName("NAME")->SetAsString("q");
  ds.Log.clear();
  ds.CheckBrowseMode();
  // The write marked the record modified, so it is posted. The insert below writes nothing and is
  // cancelled, which leaves two records.
  EXPECT_EQ(LogWithout(ds.Log, "InternalSetToRecord"), std::vector<std::string>{"InternalPost"});
  ds.Insert();
  ds.Log.clear();
  ds.CheckBrowseMode();
  EXPECT_EQ(LogWithout(ds.Log, "InternalSetToRecord"), std::vector<std::string>{"InternalCancel"});
  EXPECT_EQ(ds.RecordCount(), 2);
}

TEST(DataSetEditingTest, WritingAFieldOutsideAnEditRaisesAndInKeyStateMarksModified) {
  TTestDataSet ds;
  FillNames(ds, 1);
  ds.Open();
  EXPECT_EQ(DatabaseErrorOf([&] { ds.FieldByName("ID")->SetAsInteger(3); }), "T1: Dataset not in edit or insert mode");
  // The key state accepts writes as editing does. It starts unmodified, and the first write sets
  // the flag.
  ds.EnterState(dsSetKey);
  EXPECT_FALSE(ds.Modified());
  ds.FieldByName("ID")->SetAsInteger(3);
  EXPECT_TRUE(ds.Modified());
}

}  // namespace
}  // namespace qdb::test
