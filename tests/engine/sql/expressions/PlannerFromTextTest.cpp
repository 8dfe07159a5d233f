// The planner behind a cursor's filter and Locate, with the texts parsed by the real
// expression service: random conjunctions of comparisons, prefixes and null tests on
// indexed and plain columns, viewed in the order of a random index, against a test of
// every row written here in C++; Locate finds the first such row, or nothing and stays.
// Fixed seeds; QDB_PLANNER_ROUNDS sets a longer run.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/rtl/Variant.h"
#include "tests/engine/sql/nodes/NodeTable.h"
#include "tests/engine/sql/nodes/SharedNodeTableTest.h"
#include "tests/engine/storage/search/CursorView.h"

namespace qdb::test {
namespace {

constexpr std::int32_t kRows = 400;

int Rounds() {
  const char* rounds = std::getenv("QDB_PLANNER_ROUNDS");
  return rounds != nullptr ? std::atoi(rounds) : 60;
}

// The columns a row's test reads; a null column fails every comparison.
struct RowValues {
  std::optional<std::int32_t> I;
  std::optional<std::int32_t> B;
  std::optional<std::string> S;
};

// One conjunct: its text and the same test in C++.
struct Conjunct {
  std::string Text;
  std::function<bool(const RowValues&)> Holds;
};

class PlannerFromTextTest : public SharedNodeTableTest<PlannerFromTextTest>,
                            public ::testing::WithParamInterface<unsigned> {
protected:
  static void SetUpTestSuite() {
    TQDBIndexDefs indexes;
    AddIndexDef(indexes, "idxI", {"I"});
    AddIndexDef(indexes, "idxB", {"B"});
    AddIndexDef(indexes, "idxBI", {"B", "I"});
    AddIndexDef(indexes, "idxS", {"S"});
    AddIndexDef(indexes, "idxIDown", {"I"}).GetColumn(0).Descending = true;
    Shared = new NodeTable(indexes);
    for (std::int32_t i = 0; i < kRows; ++i) {
      ItemRow row{.I = (i * 7919) % kRows, .B = static_cast<std::uint8_t>(i % 5)};
      if (i % 17 != 0) row.S = "s" + std::to_string(i % 13);
      if (i % 23 == 0) row.I = std::nullopt;
      Shared->Insert(row);
    }
  }
  void TearDown() override {
    t.Cursor->DeactivateFilters();
    t.Cursor->SetIndexName("");
  }

  int Pick(int Count) { return std::uniform_int_distribution<int>(0, Count - 1)(Random); }

  // A comparison of a number column with a constant, in text and in C++.
  Conjunct NumberComparison(const char* Column, std::optional<std::int32_t> RowValues::*Member, int Limit) {
    static const char* const kOperators[] = {"=", "<", ">", "<=", ">=", "<>"};
    const int op = Pick(6);
    const std::int32_t k = Pick(Limit);
    return {std::string(Column) + " " + kOperators[op] + " " + std::to_string(k), [=](const RowValues& r) {
              if (!(r.*Member)) return false;
              const std::int32_t v = *(r.*Member);
              const bool answers[] = {v == k, v < k, v > k, v <= k, v >= k, v != k};
              return answers[op];
            }};
  }
  Conjunct TextCondition() {
    const std::string value = "s" + std::to_string(Pick(13));
    switch (Pick(4)) {
      case 0:
        return {"S = '" + value + "'", [=](const RowValues& r) { return r.S && *r.S == value; }};
      case 1: {
        const std::string prefix = value.substr(0, 1 + Pick(static_cast<int>(value.size())));
        return {"S LIKE '" + prefix + "%'",
                [=](const RowValues& r) { return r.S && r.S->compare(0, prefix.size(), prefix) == 0; }};
      }
      case 2:
        return {"S IS NULL", [](const RowValues& r) { return !r.S; }};
      default:
        return {"S IS NOT NULL", [](const RowValues& r) { return r.S.has_value(); }};
    }
  }
  Conjunct RandomConjunct() {
    switch (Pick(4)) {
      case 0: return NumberComparison("I", &RowValues::I, kRows + 5);
      case 1: return NumberComparison("B", &RowValues::B, 6);
      case 2: return TextCondition();
      default: {
        Conjunct left = NumberComparison("I", &RowValues::I, kRows);
        Conjunct right = NumberComparison("B", &RowValues::B, 5);
        return {"(" + left.Text + " OR " + right.Text + ")",
                [=](const RowValues& r) { return left.Holds(r) || right.Holds(r); }};
      }
    }
  }

  // Each row of the index's order with its values, read without a filter.
  std::vector<std::pair<TQDBPageItemID, RowValues>> Rows(const std::string& Index) {
    auto reader = t.Engine.OpenTable(*t.Session, "Items");
    reader->SetIndexName(Index);
    std::vector<std::pair<TQDBPageItemID, RowValues>> rows;
    reader->InternalFirst();
    while (reader->GetRecordBuffer(grmNext) == grrOK) {
      RowValues values;
      TQDBVariant v;
      reader->GetFieldValue(v, iI, false);
      if (!v.IsNull()) values.I = v.AsInteger();
      reader->GetFieldValue(v, iB, false);
      if (!v.IsNull()) values.B = v.AsByte();
      reader->GetFieldValue(v, iS, false);
      if (!v.IsNull()) values.S = v.AsAnsiString();
      rows.emplace_back(reader->CurrentRecordID, values);
    }
    reader->CloseTable();
    return rows;
  }

  std::mt19937 Random{GetParam()};
};

TEST_P(PlannerFromTextTest, ViewsAndLocateMatchATestOfEveryRow) {
  static const char* const kIndexes[] = {"", "idxI", "idxB", "idxBI", "idxS", "idxIDown"};
  TQDBLocalCursor& cursor = *t.Cursor;
  for (int round = 0; round < Rounds(); ++round) {
    std::vector<Conjunct> conjuncts;
    for (int n = 1 + Pick(3); n > 0; --n) conjuncts.push_back(RandomConjunct());
    std::string text;
    for (const Conjunct& c : conjuncts) text += (text.empty() ? "" : " AND ") + c.Text;
    const std::string index = kIndexes[Pick(6)];
    const std::string where = "index '" + index + "' filter " + text;

    const auto keeps = [&](const RowValues& r) {
      for (const Conjunct& c : conjuncts)
        if (!c.Holds(r)) return false;
      return true;
    };
    std::vector<TQDBPageItemID> expected;
    std::vector<RowValues> expectedValues;
    for (const auto& [id, values] : Rows(index)) {
      if (keeps(values)) {
        expected.push_back(id);
        expectedValues.push_back(values);
      }
    }

    cursor.DeactivateFilters();
    cursor.SetIndexName(index);
    cursor.ActivateFilters(text, false, false);
    ASSERT_EQ(CursorView(cursor, true), expected) << where;
    ASSERT_EQ(CursorView(cursor, false), expected) << where;
    ASSERT_EQ(cursor.GetRecordCount(), static_cast<std::int64_t>(expected.size())) << where;

    // Locate from the first visible row: the first visible row with that B, or no
    // move at all for a value no row has.
    cursor.InternalFirst();
    (void)cursor.GetRecordBuffer(grmNext);
    const TQDBPageItemID before = cursor.CurrentRecordID;
    const std::int32_t wanted = Pick(7);  // 5 and 6 are in no row
    TQDBPageItemID first{-1, 0};
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (expectedValues[i].B == wanted) {
        first = expected[i];
        break;
      }
    }
    const bool found = cursor.Locate("B", plat::TVariant::FromInteger(wanted), false, false);
    ASSERT_EQ(found, first.PageNo != -1) << where << " locating B = " << wanted;
    ASSERT_EQ(cursor.CurrentRecordID, found ? first : before) << where << " locating B = " << wanted;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, PlannerFromTextTest, ::testing::Values(1u, 2u, 3u));

}  // namespace
}  // namespace qdb::test
