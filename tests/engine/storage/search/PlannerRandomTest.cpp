// Random views over a changing table against a direct test of every record: random
// conjunctions of comparisons on indexed and plain columns (prefixes among them),
// ranges, record filters and distinct keys, in random orders; navigation both ways
// from random places, counts, record numbers both ways and Locate; between the checks,
// records are inserted, changed and deleted through the viewing cursor and through a
// second one. Fixed seeds; QDB_PLANNER_ROUNDS sets a longer run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "tests/engine/storage/search/PlannerFixture.h"

namespace qdb::test {
namespace {

// Checks a cursor's view against a slow but plain model. Each round changes the table, puts a
// random filter, index, callback and range on `t.Cursor`, then reads the records in index order
// and tests them one by one to get the expected list. Views, counts, record numbers, single steps
// and Locate must agree with that list. All choices draw on one generator, so in one build a seed
// repeats the same run, and an added or removed draw changes everything after it.
int Rounds() {
  const char* rounds = std::getenv("QDB_PLANNER_ROUNDS");
  return rounds != nullptr ? std::atoi(rounds) : 40;
}

// The page number is the first four bytes at the bookmark offset: page 6 is dropped, page 7 kept.
// `visible` in the test repeats this rule on the ID itself, so the two must change together.
bool KeepNotThird(std::uint8_t* Buffer, void* Dataset) {
  const auto* cursor = static_cast<TQDBCursor*>(Dataset);
  return GetLittleEndian<std::int32_t>(Buffer + cursor->FBookmarkOffset) % 3 != 0;
}

class PlannerRandomTest : public ::testing::TestWithParam<unsigned> {
protected:
  PlannerRandomTest() : t(300), Random(GetParam()), Other(t.OpenCursor()) { NextCode = 300; }

  // Both ends of the distribution are inclusive, so Pick(5) gives 0 to 4. Count must be at least
  // 1.
  int Pick(int Count) { return std::uniform_int_distribution<int>(0, Count - 1)(Random); }
  TQDBSearchCondition Kind() {
    static const TQDBSearchCondition kinds[] = {scEqual, scLower, scGreater, scLowerEqual, scGreaterEqual};
    return kinds[Pick(5)];
  }
  Comparison RandomComparison() {
    switch (Pick(4)) {
      // The operand may lie a little past the codes handed out: with NextCode at 300 it runs from
      // 0 to 304, so conditions beyond the last code are tried too.
      case 0: return {"Code", Kind(), Pick(NextCode + 5)};
      case 1: return {"Rating", Kind(), Pick(5)};
      case 2: return {"ID", Kind(), Pick(NextCode + 5)};
      default: {
        const std::string name = RecipeName(Pick(91));
        const bool prefix = Pick(2) == 0;
        // A prefix is one to four characters long, for example "so" from "soup3"; substr stops at
        // the end of a shorter name. Two times in three the comparison is an equality outright,
        // otherwise any of the five kinds.
        return {"Name", Pick(3) == 0 ? Kind() : scEqual, prefix ? name.substr(0, 1 + Pick(4)) : name, prefix,
                true};
      }
    }
  }

  // A change through the second cursor, or an insert through the viewing one.
  void Change() {
    std::vector<TQDBPageItemID> all = t.Order(*t.Cursor, "");
    // 0 inserts, 1 deletes, 2 and 3 edit. An empty table has nothing to edit or delete, so it gets
    // an insert whatever was drawn.
    const int what = Pick(4);
    if (what == 0 || all.empty()) {
      TestCursor& through = Pick(2) == 0 ? *t.Cursor : *Other;
      ASSERT_TRUE(TableFixture::Insert(through, RecipeName(Pick(91)), Pick(5), NextCode++));
      return;
    }
    // The cursor must stand on the chosen record and not at an end of the view, and the record
    // must be read before it is deleted or edited.
    Other->FirstPosition = false;
    Other->LastPosition = false;
    Other->CurrentRecordID = all[Pick(static_cast<int>(all.size()))];
    ASSERT_EQ(Other->GetRecordBuffer(grmCurrent), grrOK);
    if (what == 1) {
      Other->InternalDelete();
    } else {
      Other->Edit([&] {
        SetInt(*Other, fRating, Pick(5));
        // Codes come only from the rising counter, so an edit cannot take a code that this fixture
        // gave out earlier.
        if (Pick(2) == 0) SetInt(*Other, fCode, NextCode++);
        if (Pick(2) == 0) SetText(*Other, fName, RecipeName(Pick(91)));
      });
    }
    ASSERT_EQ(Other->FErrorCode, 0);
  }

  // A distinct view on the first index column shows one visible record per key, in
  // key order both ways (which record of a key's run it shows is the planner's).
  void CheckDistinct(TQDBIndex& Order, const std::vector<TQDBPageItemID>& Visible, const std::string& Where) {
    TestCursor& cursor = *t.Cursor;
    // Each call returns a buffer of its own, because two records are compared at once and `keys`
    // holds on to its records.
    const auto recordOf = [&](TQDBPageItemID ID) {
      std::vector<std::uint8_t> record(t.Fields().GetMemoryRecordBufferSize());
      t.Table().ReadRecord(0, ID, record.data());
      return record;
    };
    std::vector<std::vector<std::uint8_t>> keys;
    for (const TQDBPageItemID id : Visible) {
      std::vector<std::uint8_t> record = recordOf(id);
      // Visible comes in index order, so equal keys are neighbours and a comparison with the last
      // key is enough: Ratings 0, 0, 2, 2, 4 leave three keys. Only the first column counts, so on
      // a two-column index the second is ignored.
      if (keys.empty() || Order.CompareRecordBuffersByIndex(keys.back().data(), record.data(), 1) != 0)
        keys.push_back(std::move(record));
    }
    cursor.FDistinctFieldCount = 1;
    cursor.DisableRecordBitmap();
    // The second and third passes come after a GetRecordCount, so navigation is checked before and
    // after a count, and forward again after going backward.
    for (const bool forward : {true, false, true}) {
      const std::vector<TQDBPageItemID> shown = PlannerTable::View(cursor, forward);
      // This must stop the check on a mismatch, since the loop below uses positions in `shown` to
      // index `keys`. View lists a backward pass in forward order too.
      ASSERT_EQ(shown.size(), keys.size()) << Where << (forward ? " forward" : " backward");
      for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(Order.CompareRecordBuffersByIndex(recordOf(shown[i]).data(), keys[i].data(), 1), 0) << Where;
        EXPECT_NE(std::find(Visible.begin(), Visible.end(), shown[i]), Visible.end()) << Where;
      }
      ASSERT_EQ(cursor.GetRecordCount(), static_cast<std::int64_t>(keys.size())) << Where;
    }
    cursor.FDistinctFieldCount = 0;
    cursor.DisableRecordBitmap();
  }

  // Declared before `Other`, which is a cursor opened on this table: members are built in this
  // order and destroyed in reverse.
  PlannerTable t;
  std::mt19937 Random;
  std::unique_ptr<TestCursor> Other;
  std::int32_t NextCode;
};

TEST_P(PlannerRandomTest, ViewsMatchADirectTest) {
  static const char* const kIndexes[] = {"", "idxCode", "idxRating", "idxRatingCode", "idxName"};
  TestCursor& cursor = *t.Cursor;
  for (int round = 0; round < Rounds(); ++round) {
    cursor.FFilterExpression = nullptr;  // the last round's filter is gone
    cursor.FilterRecord = nullptr;
    cursor.ResetRange();
    // An assertion inside Change only leaves Change; the wrapper makes it end the test. The old
    // filter, callback and range are removed first because Change also works through this cursor.
    for (int changes = Pick(3); changes > 0; --changes) ASSERT_NO_FATAL_FAILURE(Change());
    std::vector<Comparison> conjuncts;
    for (int n = 1 + Pick(3); n > 0; --n) conjuncts.push_back(RandomComparison());
    ScriptedExpression filter(t.Fields(), conjuncts);
    const std::string index = kIndexes[Pick(5)];
    cursor.SetIndexName(index);
    cursor.FFilterExpression = &filter;
    cursor.FilterRecord = Pick(4) == 0 ? KeepNotThird : nullptr;
    // The callback receives this as its second argument and casts it back to a cursor to find the
    // bookmark offset.
    cursor.Dataset = &cursor;
    cursor.ResetRange();
    std::vector<std::uint8_t> low = KeyRecord(t.Fields(), "Rating", Pick(5));
    std::vector<std::uint8_t> high = KeyRecord(t.Fields(), "Rating", Pick(5));
    // The bounds hold only a Rating, so they are applied only to the Rating index. They are drawn
    // independently: low 4 with high 1 is a valid case that must show nothing.
    const bool ranged = index == "idxRating" && Pick(2) == 0;
    const bool lowExclusive = Pick(2) == 0;
    // The upper bound is always inclusive, the lower one only sometimes: an exclusive 1 up to 3
    // admits Ratings 2 and 3.
    if (ranged) cursor.ApplyRange(low.data(), high.data(), 1, 1, lowExclusive, false);
    cursor.DisableRecordBitmap();

    // Null means physical order. `visible` uses the pointer only when `ranged` is set, which
    // requires idxRating.
    TQDBIndex* order = index.empty() ? nullptr : &t.Table().IndexManager()->OpenIndex(t.IndexID(index));
    const auto visible = [&](const std::uint8_t* Record, TQDBPageItemID ID) {
      if (ranged) {
        const int fromLow = order->CompareRecordBuffersByIndex(Record, low.data(), 1);
        if (lowExclusive ? fromLow <= 0 : fromLow < 0) return false;
        if (order->CompareRecordBuffersByIndex(Record, high.data(), 1) > 0) return false;
      }
      return filter.Holds(Record) && (cursor.FilterRecord == nullptr || ID.PageNo % 3 != 0);
    };
    std::vector<TQDBPageItemID> expected;
    std::vector<std::uint8_t> record(t.Fields().GetMemoryRecordBufferSize());
    for (const TQDBPageItemID id : t.Order(cursor, index)) {
      t.Table().ReadRecord(0, id, record.data());
      if (visible(record.data(), id)) expected.push_back(id);
    }
    const std::string where = "round " + std::to_string(round) + " index " + index;
    if (order != nullptr && Pick(5) == 0) {
      ASSERT_NO_FATAL_FAILURE(CheckDistinct(*order, expected, where));
      // The checks below expect every visible record, not one per key, so a distinct round ends
      // here.
      continue;
    }
    ASSERT_EQ(PlannerTable::View(cursor, true), expected) << where;
    ASSERT_EQ(PlannerTable::View(cursor, Pick(2) == 0), expected) << where;
    ASSERT_EQ(cursor.GetRecordCount(), static_cast<std::int64_t>(expected.size())) << where;
    ASSERT_TRUE(filter.HoldsAllItsNodes()) << where;
    // Pick needs at least one record to choose from.
    if (expected.empty()) continue;
    const auto count = static_cast<int>(expected.size());
    for (int probe = 0; probe < 3; ++probe) {
      const int at = Pick(count);
      // Record numbers start at 1 and `expected` at 0, so the first record is number 1 at position
      // 0.
      cursor.SetRecNo(at + 1);
      ASSERT_EQ(cursor.CurrentRecordID, expected[at]) << where;
      ASSERT_EQ(cursor.GetRecNo(), at + 1) << where;
      if (Pick(2) == 0) cursor.DisableRecordBitmap();  // steps without the bitmap
      const bool forward = Pick(2) == 0;
      const TQDBGetRecordResult step = cursor.GetRecordBuffer(forward ? grmNext : grmPrior);
      const int next = forward ? at + 1 : at - 1;
      // A step off either end has its own result: forward from the last record gives grrEOF,
      // backward from the first grrBOF.
      if (next < 0 || next >= count) {
        ASSERT_EQ(step, forward ? grrEOF : grrBOF) << where;
      } else {
        ASSERT_EQ(step, grrOK) << where;
        ASSERT_EQ(cursor.CurrentRecordID, expected[next]) << where << " from " << at;
      }
    }
    // Locate: the first visible record with the looked-for Rating, in the cursor's order.
    const std::int32_t rating = Pick(5);
    ScriptedExpression look(t.Fields(), {{"Rating", scEqual, rating}});
    // Page -1 stands for no match.
    TQDBPageItemID first{-1, 0};
    for (const TQDBPageItemID id : expected) {
      t.Table().ReadRecord(0, id, record.data());
      if (look.Holds(record.data())) {
        first = id;
        break;
      }
    }
    // A failed Locate must leave the cursor where the probes left it.
    const TQDBPageItemID before = cursor.CurrentRecordID;
    ASSERT_EQ(t.Table().Locate(cursor, &look), first.PageNo != -1) << where;
    ASSERT_EQ(cursor.CurrentRecordID, first.PageNo != -1 ? first : before) << where;
  }
  // The last round's filter was destroyed with the loop body, so the cursor must not keep pointing
  // to it during teardown.
  cursor.FFilterExpression = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Seeds, PlannerRandomTest, ::testing::Values(1u, 2u, 3u));

}  // namespace
}  // namespace qdb::test
