// The search planner over 10,000 recipes with B-tree indexes: views through filters,
// ranges and keys against a direct test of every record in both directions, the record
// reads a plan costs, Locate, FindKey, the record-filter callback and record numbers.
#include <gtest/gtest.h>

#include "engine/foundation/streams/LittleEndian.h"
#include "tests/engine/storage/search/PlannerFixture.h"
#include "tests/engine/storage/search/doubles/MisplacingIndex.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

constexpr std::int32_t kRecords = 10000;

class PlannerTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Shared = new PlannerTable(kRecords); }
  static void TearDownTestSuite() {
    delete Shared;
    Shared = nullptr;
  }
  void SetUp() override {
    TestCursor& cursor = *t.Cursor;
    cursor.FFilterExpression = nullptr;
    cursor.FilterRecord = nullptr;
    cursor.ResetRange();
    cursor.SetIndexName("");
    cursor.DisableRecordBitmap();
  }
  void Filter(ScriptedExpression& Expression, const std::string& IndexName = "") {
    t.Cursor->SetIndexName(IndexName);
    t.Cursor->FFilterExpression = &Expression;
    t.Cursor->DisableRecordBitmap();
  }
  // The view both ways equals the direct test; the expression holds its nodes again.
  void ExpectView(ScriptedExpression& Expression, const std::string& IndexName) {
    const auto expected = t.Expected(IndexName, [&](const std::uint8_t* r) { return Expression.Holds(r); });
    EXPECT_EQ(PlannerTable::View(*t.Cursor, true), expected);
    EXPECT_EQ(PlannerTable::View(*t.Cursor, false), expected);
    EXPECT_TRUE(Expression.HoldsAllItsNodes());
  }

  static PlannerTable* Shared;
  PlannerTable& t = *Shared;
};

PlannerTable* PlannerTest::Shared = nullptr;

TEST_F(PlannerTest, AUniqueEqualityIsAnsweredByItsIndexWithOneRead) {
  ScriptedExpression code(t.Fields(), {{"Code", scEqual, 1234}});
  Filter(code);
  const std::int64_t reads = t.Reads();
  t.Cursor->InternalFirst();
  ASSERT_EQ(t.Cursor->GetRecordBuffer(grmNext), grrOK);
  EXPECT_EQ(t.Reads() - reads, 1);
  EXPECT_EQ(GetInt(*t.Cursor, fCode), 1234);
  EXPECT_EQ(code.Evaluations, 0);  // the index guarantees it
  ExpectView(code, "");
}

TEST_F(PlannerTest, ContradictoryBoundsFindNothingWithoutReading) {
  ScriptedExpression code(t.Fields(), {{"Code", scGreater, 3}, {"Code", scLower, 2}});
  Filter(code, "idxRating");
  const std::int64_t reads = t.Reads();
  t.Cursor->InternalFirst();
  EXPECT_EQ(t.Cursor->GetRecordBuffer(grmNext), grrEOF);
  EXPECT_EQ(t.Reads(), reads);
  EXPECT_EQ(code.Evaluations, 0);
  EXPECT_TRUE(code.HoldsAllItsNodes());
}

TEST_F(PlannerTest, ARangeAndAFilterOnOneIndexMerge) {
  const auto low = KeyRecord(t.Fields(), "Code", 100);
  const auto high = KeyRecord(t.Fields(), "Code", 200);
  ScriptedExpression code(t.Fields(), {{"Code", scGreaterEqual, 150}});
  Filter(code, "idxCode");
  t.Cursor->ApplyRange(const_cast<std::uint8_t*>(low.data()), const_cast<std::uint8_t*>(high.data()), 1, 1, false,
                       true);
  const auto expected = t.Expected("idxCode", [&](const std::uint8_t* r) {
    const std::int32_t c = t.FieldInt(r, fCode);
    return c >= 150 && c < 200;
  });
  ASSERT_EQ(expected.size(), 50u);
  EXPECT_EQ(PlannerTable::View(*t.Cursor, true), expected);
  EXPECT_EQ(PlannerTable::View(*t.Cursor, false), expected);
  EXPECT_EQ(t.Cursor->GetRecordCount(), 50);
  EXPECT_TRUE(code.HoldsAllItsNodes());
}

TEST_F(PlannerTest, InclusiveBoundsOnOneValueBecomeAnEquality) {
  ScriptedExpression rating(t.Fields(), {{"Rating", scGreaterEqual, 2}, {"Rating", scLowerEqual, 2}});
  Filter(rating, "idxRating");
  ExpectView(rating, "idxRating");
  EXPECT_EQ(t.Cursor->GetRecordCount(), kRecords / 5);
}

TEST_F(PlannerTest, APhysicalOrderCursorFilteredThroughAnIndexKeepsPhysicalOrder) {
  ScriptedExpression code(t.Fields(), {{"Code", scLower, 40}});
  Filter(code);
  ExpectView(code, "");
  // From a record, the next one is the matching record with the next higher ID.
  const auto expected = t.Expected("", [&](const std::uint8_t* r) { return code.Holds(r); });
  t.Cursor->DisableRecordBitmap();
  t.Cursor->FirstPosition = false;
  t.Cursor->CurrentRecordID = expected[10];
  ASSERT_EQ(t.Cursor->GetRecordBuffer(grmNext), grrOK);
  EXPECT_EQ(t.Cursor->CurrentRecordID, expected[11]);
  ASSERT_EQ(t.Cursor->GetRecordBuffer(grmPrior), grrOK);
  EXPECT_EQ(t.Cursor->CurrentRecordID, expected[10]);
}

TEST_F(PlannerTest, AFilterThroughAnotherIndexFollowsTheCursorsIndex) {
  ScriptedExpression code(t.Fields(), {{"Code", scLower, 60}});
  Filter(code, "idxName");
  ExpectView(code, "idxName");
  const auto expected = t.Expected("idxName", [&](const std::uint8_t* r) { return code.Holds(r); });
  t.Cursor->DisableRecordBitmap();
  t.Cursor->FirstPosition = false;
  t.Cursor->CurrentRecordID = expected[20];
  ASSERT_EQ(t.Cursor->GetRecordBuffer(grmNext), grrOK);
  EXPECT_EQ(t.Cursor->CurrentRecordID, expected[21]);
}

TEST_F(PlannerTest, RecordNumbersComeFromTheBitmapBothWays) {
  ScriptedExpression rating(t.Fields(), {{"Rating", scEqual, 3}, {"Code", scLower, 500}});
  for (const std::string index : {"", "idxRatingCode"}) {
    Filter(rating, index);
    const auto expected = t.Expected(index, [&](const std::uint8_t* r) { return rating.Holds(r); });
    ASSERT_EQ(t.Cursor->GetRecordCount(), static_cast<std::int64_t>(expected.size())) << index;
    for (const std::int64_t recNo : {std::int64_t{1}, std::int64_t{17}, std::int64_t(expected.size())}) {
      t.Cursor->SetRecNo(recNo);
      EXPECT_EQ(t.Cursor->CurrentRecordID, expected[recNo - 1]) << index;
      EXPECT_EQ(t.Cursor->GetRecNo(), recNo) << index;
    }
    EXPECT_EQ(PlannerTable::View(*t.Cursor, false), expected) << index;
  }
}

TEST_F(PlannerTest, FindKeyNeedsAnIndex) {
  EXPECT_QDB_ERROR(t.Cursor->FindKey(scEqual), 20258,
                   "No active index is set for Key search. Set Table.IndexName to the index on search fields. - Native error: 20258");
}

TEST_F(PlannerTest, FindKeyAndLocate) {
  t.Cursor->SetIndexName("idxCode");
  auto key = KeyRecord(t.Fields(), "Code", 777);
  t.Cursor->FKeyBuffer = key.data();
  t.Cursor->FKeyFieldCount = 1;
  const bool keyFound = t.Cursor->FindKey(scEqual);
  t.Cursor->FKeyBuffer = nullptr;
  ASSERT_TRUE(keyFound);
  TQDBPageItemID found = t.Cursor->CurrentRecordID;
  std::vector<std::uint8_t> record(t.Fields().GetMemoryRecordBufferSize());
  t.Table().ReadRecord(0, found, record.data());
  EXPECT_EQ(t.FieldInt(record.data(), fCode), 777);

  ScriptedExpression missing(t.Fields(), {{"Code", scEqual, kRecords + 5}});
  EXPECT_FALSE(t.Table().Locate(*t.Cursor, &missing));
  EXPECT_EQ(t.Cursor->CurrentRecordID, found);  // the position stays
  ScriptedExpression tea(t.Fields(), {{"Name", scEqual, std::string("tea4"), false, true}, {"Rating", scEqual, 1}});
  ASSERT_TRUE(t.Table().Locate(*t.Cursor, &tea));
  EXPECT_TRUE(tea.Holds(t.Cursor->FCurrentRecordBuffer));
  EXPECT_TRUE(tea.HoldsAllItsNodes());
}

// The callback's buffer carries the record ID at the bookmark offset.
std::vector<TQDBPageItemID> SeenByCallback;
bool RememberAndKeepOdd(std::uint8_t* Buffer, void* Dataset) {
  const auto* cursor = static_cast<TQDBCursor*>(Dataset);
  const TQDBPageItemID id{GetLittleEndian<std::int32_t>(Buffer + cursor->FBookmarkOffset),
                          GetLittleEndian<std::uint16_t>(Buffer + cursor->FBookmarkOffset + 4)};
  SeenByCallback.push_back(id);
  return id.PageNo % 2 == 1;
}
bool RaiseOnSecond(std::uint8_t*, void*) {
  static int calls = 0;
  if (++calls % 2 == 0) throw EQDBException(99100, "Filter failed");
  return true;
}

TEST_F(PlannerTest, TheRecordFilterSeesTheRecordIDAndMayRaise) {
  ScriptedExpression code(t.Fields(), {{"Code", scLower, 30}});
  Filter(code);
  t.Cursor->FilterRecord = RememberAndKeepOdd;
  t.Cursor->Dataset = t.Cursor.get();
  SeenByCallback.clear();
  const auto expected = t.Expected("", [&](const std::uint8_t* r) { return code.Holds(r); });
  std::vector<TQDBPageItemID> odd;
  for (const TQDBPageItemID id : expected)
    if (id.PageNo % 2 == 1) odd.push_back(id);
  EXPECT_EQ(PlannerTable::View(*t.Cursor, true), odd);
  EXPECT_FALSE(SeenByCallback.empty());
  for (const TQDBPageItemID id : SeenByCallback) EXPECT_NE(std::find(expected.begin(), expected.end(), id), expected.end());

  // The buffers given to the callback are released when it raises.
  t.Cursor->FilterRecord = RaiseOnSecond;
  t.Cursor->DisableRecordBitmap();
  const std::int64_t allocated = MemoryManager.TotalMemAllocated();
  t.Cursor->InternalFirst();
  EXPECT_THROW(t.Cursor->GetRecordCount(), EQDBException);
  t.Cursor->DisableRecordBitmap();
  EXPECT_EQ(MemoryManager.TotalMemAllocated(), allocated);
  EXPECT_TRUE(code.HoldsAllItsNodes());
}

// Two upper bounds on one index (a range end and a filter) cannot form a scan range.
TEST_F(PlannerTest, TwoUpperBoundsOnOneIndexAreNotTakenForARange) {
  const auto end = KeyRecord(t.Fields(), "Code", 5000);
  ScriptedExpression code(t.Fields(), {{"Code", scLower, 5000}, {"Code", scGreater, 4000}});
  Filter(code, "idxCode");
  t.Cursor->ApplyRange(nullptr, const_cast<std::uint8_t*>(end.data()), 0, 1, false, false);
  ExpectView(code, "idxCode");
}

// Rating = 2 and (Rating, Code) < (4, 234) on one index are no scan range: from the
// equality's key to the bound lie records with Rating 3.
TEST_F(PlannerTest, AnEqualityAndABoundOnOneIndexAreNotTakenForARange) {
  ScriptedExpression filter(t.Fields(), {{"Code", scLower, 234}, {"Rating", scLower, 4}});
  Filter(filter, "idxCode");
  ScriptedExpression look(t.Fields(), {{"Rating", scEqual, 2}});
  ASSERT_TRUE(t.Table().Locate(*t.Cursor, &look));
  const auto expected = t.Expected("idxCode", [&](const std::uint8_t* r) { return filter.Holds(r) && look.Holds(r); });
  EXPECT_EQ(t.Cursor->CurrentRecordID, expected.front());
  EXPECT_TRUE(look.HoldsAllItsNodes());
  EXPECT_TRUE(filter.HoldsAllItsNodes());
}

// (Rating, Code) > (2, 5000) is not "Rating > 2 AND Code > 5000": the filter keeps it.
TEST_F(PlannerTest, AWidenedRangeNarrowsTheScanButStaysInTheFilter) {
  ScriptedExpression both(t.Fields(), {{"Code", scGreater, 5000}, {"Rating", scGreater, 2}});
  for (const std::string index : {"idxRatingCode", "", "idxCode"}) {
    Filter(both, index);
    ExpectView(both, index);
  }
  ScriptedExpression equal(t.Fields(), {{"Code", scEqual, 4242}, {"Rating", scEqual, 4242 * 7 % 5}});
  Filter(equal, "idxRatingCode");
  ExpectView(equal, "idxRatingCode");
}

// A prefix and a whole value on one index are neither contradictory nor duplicates.
TEST_F(PlannerTest, PrefixAndWholeValueConditionsStayApart) {
  ScriptedExpression names(t.Fields(), {{"Name", scEqual, std::string("so"), true, true},
                                        {"Name", scEqual, std::string("soup3"), false, true}});
  Filter(names, "idxName");
  ExpectView(names, "idxName");
  EXPECT_GT(t.Cursor->GetRecordCount(), 0);
  ScriptedExpression same(t.Fields(), {{"Name", scEqual, std::string("soup1"), true, true},
                                       {"Name", scEqual, std::string("soup1"), false, true}});
  Filter(same, "idxName");
  ExpectView(same, "idxName");
}

// A table that is not a database file shows every record through the shortcut.
TEST_F(PlannerTest, TheAllVisibleShortcutSizesTheBitmap) {
  t.Cursor->FDistinctFieldCount = 1;
  t.Cursor->DisableRecordBitmap();
  EXPECT_EQ(t.Cursor->GetRecordCount(), kRecords);
  t.Cursor->FDistinctFieldCount = 0;
}

TEST_F(PlannerTest, ADistinctViewShowsOneRecordPerKeyBothWays) {
  t.Cursor->SetIndexName("idxRating");
  t.Cursor->FDistinctFieldCount = 1;
  t.Cursor->DisableRecordBitmap();
  std::vector<std::int32_t> forward;
  t.Cursor->InternalFirst();
  while (t.Cursor->GetRecordBuffer(grmNext) == grrOK) forward.push_back(GetInt(*t.Cursor, fRating));
  std::vector<std::int32_t> backward;
  t.Cursor->InternalLast();
  while (t.Cursor->GetRecordBuffer(grmPrior) == grrOK) backward.push_back(GetInt(*t.Cursor, fRating));
  EXPECT_EQ(forward, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(backward, (std::vector<std::int32_t>{4, 3, 2, 1, 0}));
  EXPECT_EQ(t.Cursor->GetRecordCount(), 5);
  t.Cursor->FDistinctFieldCount = 0;
}

// The distinct step "Rating > current" must not be widened by "Code > 9000" into
// (Rating, Code) > (current, 9000), which lets the current Rating through again.
TEST_F(PlannerTest, TheDistinctStepIsNotWeakenedByTheFilter) {
  ScriptedExpression filter(t.Fields(), {{"Code", scGreater, 9000}, {"Rating", scLower, 3}});
  Filter(filter, "idxRatingCode");
  t.Cursor->FDistinctFieldCount = 1;
  std::vector<std::int32_t> ratings;
  t.Cursor->InternalFirst();
  while (t.Cursor->GetRecordBuffer(grmNext) == grrOK) ratings.push_back(GetInt(*t.Cursor, fRating));
  t.Cursor->FDistinctFieldCount = 0;
  EXPECT_EQ(ratings, (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_TRUE(filter.HoldsAllItsNodes());
}

// A view on the Rating index filtered by Code < 10 scans the Code index and continues
// from the current record's place in the Rating index. A record read by its ID, or an
// index entry, that answers for another record ID stops the step: index and table
// disagree.
class OtherIndexScanTest : public ::testing::Test {
protected:
  OtherIndexScanTest() {
    t.Cursor->SetIndexName("idxRating");
    t.Cursor->FFilterExpression = &code;
  }
  TQDBGetRecordResult StepFrom(TQDBPageItemID RecordID) {
    t.Cursor->DisableRecordBitmap();
    t.Cursor->FirstPosition = false;
    t.Cursor->LastPosition = false;
    t.Cursor->CurrentRecordID = RecordID;
    return t.Cursor->GetRecordBuffer(grmNext);
  }
  std::string NoPosition(TQDBPageItemID RecordID, std::int32_t Code) {
    return "Cannot find record position in index " + std::to_string(t.IndexID("idxRating")) + ", RecordID = " +
           std::to_string(RecordID.PageNo) + " " + std::to_string(RecordID.ItemNo) +
           " - Native error: " + std::to_string(Code);
  }

  MisplacingIndexFactory Indexes;
  PlannerTable t{200, &Indexes};
  ScriptedExpression code{t.Fields(), {{"Code", scLower, 10}}};
};

// The records in memory answer a read of {20, 3} with record {20, 0}.
TEST_F(OtherIndexScanTest, ARecordReadUnderAnotherIDRaises10415) {
  ASSERT_EQ(StepFrom({20, 0}), grrOK);
  EXPECT_QDB_ERROR(StepFrom({20, 3}), 10415, NoPosition({20, 3}, 10415));
  EXPECT_TRUE(code.HoldsAllItsNodes());
}

// Records 20 and 25 share Rating 0; the lookup of 20 lands on 25's entry.
TEST_F(OtherIndexScanTest, APositionHoldingAnotherRecordRaises10414) {
  ASSERT_EQ(StepFrom({20, 0}), grrOK);
  Indexes.Plan = std::pair{TQDBPageItemID{20, 0}, TQDBPageItemID{25, 0}};
  EXPECT_QDB_ERROR(StepFrom({20, 0}), 10414, NoPosition({20, 0}, 10414));
  EXPECT_TRUE(code.HoldsAllItsNodes());
}

}  // namespace
}  // namespace qdb::test
