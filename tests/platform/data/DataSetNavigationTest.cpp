// Moving through a dataset: first, last, next and prior, positions and counts,
// bookmarks, refreshing, and where the cursor goes before a hook acts.

#include <gtest/gtest.h>

#include "tests/platform/data/DataSetFixture.h"

namespace qdb::test {
namespace {

using namespace plat;

// Moves a test dataset about and checks the active record, the Bof and Eof flags and the hooks
// used to place the cursor. The active record and the cursor are separate: a move that fails at
// either end leaves the record active, and the cursor is brought back only when something needs
// it. Some tests change the rows behind the dataset's back, to show when it notices.
TEST(DataSetNavigationTest, WalksForwardAndBackWithBofAndEof) {
  TTestDataSet ds;
  FillNames(ds, 3);
  ds.Open();
  EXPECT_TRUE(ds.Bof());
  EXPECT_FALSE(ds.Eof());
  EXPECT_EQ(ds.RecordCount(), 3);
  EXPECT_EQ(AllIds(ds), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ActiveId(ds), 3);
  ds.Last();
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.RecNo(), 3);
  ds.Prior();
  ds.Prior();
  EXPECT_EQ(ActiveId(ds), 1);
  // Reaching the first record does not set Bof; the next Prior, which finds nothing before it,
  // does.
  EXPECT_FALSE(ds.Bof());
  ds.Prior();
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(ActiveId(ds), 1);
  // Only two records follow the first, so the result is the distance really moved, not the 5 asked
  // for.
  EXPECT_EQ(ds.MoveBy(5), 2);
  EXPECT_EQ(ActiveId(ds), 3);
}

TEST(DataSetNavigationTest, AnEmptyDatasetIsAtBothEnds) {
  TTestDataSet ds;
  FillNames(ds, 0);
  ds.Open();
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_TRUE(ds.Bof());
  EXPECT_TRUE(ds.Eof());
  EXPECT_TRUE(ds.FieldByName("ID")->IsNull());
  // With no active record there is no position, which is reported as -1 and not as 0.
  EXPECT_EQ(ds.RecNo(), -1);
  ds.Next();
  ds.Last();
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_TRUE(ds.GetBookmark().empty());
}

TEST(DataSetNavigationTest, ScrollEventsFrameEveryMove) {
  TTestDataSet ds;
  FillNames(ds, 2);
  std::vector<std::string> events;
  ds.BeforeScroll = [&](TDataSet& d) { events.push_back("before " + std::to_string(ActiveId(static_cast<TTestDataSet&>(d)))); };
  ds.AfterScroll = [&](TDataSet& d) { events.push_back("after " + std::to_string(ActiveId(static_cast<TTestDataSet&>(d)))); };
  ds.Open();
  ds.Next();
  ds.Next();  // finds the end
  ds.Next();  // at the end: no move, no after-scroll
  ds.First();
  // Open gives "after 1". The first Next gives "before 1" and "after 2", the second "before 2" and
  // "after 2" as it finds the end, the third only "before 2". First adds "before 2" and "after 1".
  EXPECT_EQ(events, (std::vector<std::string>{"after 1", "before 1", "after 2", "before 2", "after 2", "before 2",
                                              "before 2", "after 1"}));
}

TEST(DataSetNavigationTest, BookmarksReturnToTheirRecord) {
  TTestDataSet ds;
  FillNames(ds, 3);
  ds.Open();
  ds.Next();
  const TBookmark second = ds.GetBookmark();
  EXPECT_EQ(second.size(), 4u);
  ds.Last();
  ds.Log.clear();
  ds.GotoBookmark(second);
  EXPECT_EQ(ActiveId(ds), 2);
  EXPECT_EQ(ds.Log, std::vector<std::string>{"InternalGotoBookmark 2"});

  ds.Log.clear();
  ds.GotoBookmark({});  // none: nothing happens
  EXPECT_TRUE(ds.Log.empty());
  EXPECT_EQ(ActiveId(ds), 2);

  ds.Last();
  const TBookmark third = ds.GetBookmark();
  ds.First();
  // Row 2 counts from 0, so this takes the record with ID 3 out of the table without telling the
  // dataset.
  ds.DeleteRow(2);
  EXPECT_EQ(DatabaseErrorOf([&] { ds.GotoBookmark(third); }), "T1: Record not found");
  EXPECT_EQ(ActiveId(ds), 1);
  // A bookmark of another size (another dataset's) names no record here, and the
  // dataset does not read past its end.
  ds.Log.clear();
  EXPECT_EQ(DatabaseErrorOf([&] { ds.GotoBookmark(TBookmark{2}); }), "T1: Record not found");
  // The size is checked before a hook is called, so the descendant never sees such a bookmark.
  EXPECT_TRUE(ds.Log.empty());
  EXPECT_EQ(ActiveId(ds), 1);
  ds.Next();
  EXPECT_EQ(ActiveId(ds), 2);
}

TEST(DataSetNavigationTest, TheActiveBufferFlagDecidesWhereTheCursorGoes) {
  struct TCase {
    TBookmarkFlag Flag;
    const char* Hook;
  };
  for (const TCase& c : {TCase{bfCurrent, "InternalSetToRecord 2"}, TCase{bfInserted, "InternalSetToRecord 2"},
                         TCase{bfBOF, "InternalFirst"}, TCase{bfEOF, "InternalLast"}}) {
    TTestDataSet ds;
    FillNames(ds, 3);
    ds.Open();
    ds.Next();
    ds.SetActiveFlag(c.Flag);
    // Marks the cursor as being elsewhere. Without it UpdateCursorPos would find nothing to do, as
    // the second call below shows.
    ds.CursorPosChanged();
    ds.Log.clear();
    ds.UpdateCursorPos();
    EXPECT_EQ(ds.Log, std::vector<std::string>{c.Hook}) << c.Flag;
    ds.Log.clear();
    ds.UpdateCursorPos();  // already there
    EXPECT_TRUE(ds.Log.empty());
  }
}

TEST(DataSetNavigationTest, RefreshAndResyncReadTheRecordsAgain) {
  TTestDataSet ds;
  FillNames(ds, 3);
  ds.Open();
  ds.Next();
  // Changes the stored row directly, so the dataset keeps showing the old name until it reads
  // again.
  ds.SetValue(1, 1, Text("B"));
  ds.Refresh();
  EXPECT_EQ(ds.FieldByName("NAME")->AsString(), "B");
  ds.DeleteRow(1);  // the active record goes: the next one takes its place
  // Rows 1 and 3 are left, and 3 is the one that followed the deleted record.
  ds.Resync(0);
  EXPECT_EQ(ActiveId(ds), 3);
  ds.DeleteRow(1);
  ds.DeleteRow(0);
  ds.Resync(0);
  EXPECT_TRUE(ds.IsEmpty());
  // With rmExact a missing record is an error, where the calls above settled for a neighbour or an
  // empty dataset.
  EXPECT_EQ(DatabaseErrorOf([&] { ds.Resync(rmExact); }), "T1: Record not found");
}

TEST(DataSetNavigationTest, FindAndLocateFindNothingUnlessTheDescendantSearches) {
  TTestDataSet ds;
  FillNames(ds, 2);
  ds.Open();
  EXPECT_FALSE(ds.FindFirst());
  EXPECT_FALSE(ds.FindNext());
  EXPECT_FALSE(ds.Found());
  // Record 2 exists, but the search itself is left to descendants; the dataset answers false, or
  // Null for Lookup.
  EXPECT_FALSE(ds.Locate("ID", TVariant::FromInteger(2), 0));
  EXPECT_TRUE(ds.Lookup("ID", TVariant::FromInteger(2), "NAME").IsNull());
}

}  // namespace
}  // namespace qdb::test
