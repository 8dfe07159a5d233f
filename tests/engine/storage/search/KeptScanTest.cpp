// A walk over a filtered view along the cursor's own index goes on from the entry the
// step before stopped at. Whatever happens between two steps (records inserted, deleted
// or moved out of the view through another cursor, a turn of direction, the cursor put
// on another record, a new filter), the next step finds what a fresh search finds; and
// a step that goes on reads no record but the one it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/storage/search/PlannerFixture.h"

namespace qdb::test {
namespace {

constexpr std::int32_t kKeptScanRecords = 300;
// The view walked: codes from 50 on (the fixture's codes are 0 to 299, a record moved
// out of the view gets 5,000), along idxCode, so that the index serves the whole
// filter.
const std::vector<Comparison> kKeptScanFilter = {{"Code", scGreaterEqual, 50}, {"Code", scLower, 2000}};
// Steps made before the change.
constexpr std::size_t kKeptScanStepsBefore = 10;

// The walk between its first steps and the next one.
struct KeptScanWalk {
  PlannerTable& Table;
  TestCursor& Other;
  std::vector<TQDBPageItemID> View;  // as it was before the change
  ScriptedExpression& Second;        // codes 100 to 149, for a case to put in place
  ScriptedExpression* Filter;        // the filter of the next step
  bool Forward = true;               // the direction of the next step
};

struct KeptScanCase {
  const char* Name;
  std::function<void(KeptScanWalk& Walk)> Between;
};

// Puts Other on the record ID and makes Change to it.
void ChangeThrough(TestCursor& Other, TQDBPageItemID ID, const std::function<void()>& Change) {
  Other.FirstPosition = false;
  Other.LastPosition = false;
  Other.CurrentRecordID = ID;
  ASSERT_EQ(Other.GetRecordBuffer(grmCurrent), grrOK);
  Change();
  ASSERT_EQ(Other.FErrorCode, 0);
}

// Puts the walking cursor on the record ID.
void PutCursorOn(KeptScanWalk& Walk, TQDBPageItemID ID) {
  Walk.Table.Cursor->CurrentRecordID = ID;
  ASSERT_EQ(Walk.Table.Cursor->GetRecordBuffer(grmCurrent), grrOK);
}

class KeptScanTest : public ::testing::TestWithParam<KeptScanCase> {};

TEST_P(KeptScanTest, TheStepAfterAChangeFindsWhatAFreshSearchFinds) {
  PlannerTable t(kKeptScanRecords);
  std::unique_ptr<TestCursor> other = t.OpenCursor();
  TestCursor& cursor = *t.Cursor;
  ScriptedExpression walked(t.Fields(), kKeptScanFilter);
  ScriptedExpression second(t.Fields(), {{"Code", scGreaterEqual, 100}, {"Code", scLower, 150}});
  cursor.SetIndexName("idxCode");
  cursor.FFilterExpression = &walked;
  cursor.DisableRecordBitmap();
  KeptScanWalk walk{t, *other, PlannerTable::View(cursor), second, &walked};
  ASSERT_GT(walk.View.size(), kKeptScanStepsBefore + 20);
  cursor.InternalFirst();
  for (std::size_t step = 0; step < kKeptScanStepsBefore; ++step) {
    ASSERT_EQ(cursor.GetRecordBuffer(grmNext), grrOK);
    ASSERT_EQ(cursor.CurrentRecordID, walk.View[step]);
  }
  ASSERT_NO_FATAL_FAILURE(GetParam().Between(walk));
  // The rest of the walk from the current record, step by step, against a direct test
  // of every record as the table is now.
  const std::vector<TQDBPageItemID> now =
      t.Expected("idxCode", [&](const std::uint8_t* Record) { return walk.Filter->Holds(Record); });
  const auto at = std::find(now.begin(), now.end(), cursor.CurrentRecordID);
  ASSERT_NE(at, now.end()) << "the case keeps the current record in the view";
  std::vector<TQDBPageItemID> expected;
  if (walk.Forward)
    expected.assign(at + 1, now.end());
  else
    expected.assign(std::make_reverse_iterator(at), now.rend());
  ASSERT_FALSE(expected.empty());
  std::vector<TQDBPageItemID> rest;
  while (cursor.GetRecordBuffer(walk.Forward ? grmNext : grmPrior) == grrOK) rest.push_back(cursor.CurrentRecordID);
  EXPECT_EQ(rest, expected);
  EXPECT_TRUE(walk.Filter->HoldsAllItsNodes());
  cursor.FFilterExpression = nullptr;
  cursor.DisableRecordBitmap();
}

const KeptScanCase kKeptScanCases[] = {
    {"NothingBetween", [](KeptScanWalk&) {}},
    {"ARecordInsertedIntoTheViewThroughAnotherCursor",
     [](KeptScanWalk& Walk) { ASSERT_TRUE(TableFixture::Insert(Walk.Other, "Pie", 1, kKeptScanRecords + 1)); }},
    {"TheNextRecordDeletedThroughAnotherCursor",
     [](KeptScanWalk& Walk) {
       ChangeThrough(Walk.Other, Walk.View[kKeptScanStepsBefore], [&] { Walk.Other.InternalDelete(); });
     }},
    {"TheNextRecordMovedOutOfTheViewThroughAnotherCursor",
     [](KeptScanWalk& Walk) {
       ChangeThrough(Walk.Other, Walk.View[kKeptScanStepsBefore],
                     [&] { Walk.Other.Edit([&] { SetInt(Walk.Other, fCode, 5000); }); });
     }},
    {"TheWalkTurnsBack", [](KeptScanWalk& Walk) { Walk.Forward = false; }},
    {"TheCursorPutOnAnotherRecord",
     [](KeptScanWalk& Walk) { PutCursorOn(Walk, Walk.View[kKeptScanStepsBefore + 20]); }},
    {"AnotherFilterInPlace",
     [](KeptScanWalk& Walk) {
       // First onto a record both filters show, then the new filter.
       const auto both = std::find_if(Walk.View.begin(), Walk.View.end(), [&](TQDBPageItemID ID) {
         std::vector<std::uint8_t> record(Walk.Table.Fields().GetMemoryRecordBufferSize());
         Walk.Table.Table().ReadRecord(0, ID, record.data());
         return Walk.Second.Holds(record.data());
       });
       ASSERT_NE(both, Walk.View.end());
       PutCursorOn(Walk, *both);
       Walk.Table.Cursor->FFilterExpression = &Walk.Second;
       Walk.Table.Cursor->DisableRecordBitmap();
       Walk.Filter = &Walk.Second;
     }},
};

INSTANTIATE_TEST_SUITE_P(Between, KeptScanTest, ::testing::ValuesIn(kKeptScanCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(KeptScanReadsTest, AWalkAlongTheCursorsIndexReadsOnlyTheRecordsItShows) {
  PlannerTable t(kKeptScanRecords);
  TestCursor& cursor = *t.Cursor;
  ScriptedExpression filter(t.Fields(), kKeptScanFilter);
  cursor.SetIndexName("idxCode");
  cursor.FFilterExpression = &filter;
  cursor.DisableRecordBitmap();
  const std::int64_t reads = t.Reads();
  const std::vector<TQDBPageItemID> shown = PlannerTable::View(cursor);
  // One read per record shown, none for finding the place to go on from.
  EXPECT_EQ(t.Reads() - reads, static_cast<std::int64_t>(shown.size()));
  EXPECT_EQ(shown, t.Expected("idxCode", [&](const std::uint8_t* Record) { return filter.Holds(Record); }));
  cursor.FFilterExpression = nullptr;
  cursor.DisableRecordBitmap();
}

}  // namespace
}  // namespace qdb::test
