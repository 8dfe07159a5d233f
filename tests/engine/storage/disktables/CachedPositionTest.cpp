// A cursor's cached place in an index after a rollback: the rollback reloads the
// table's stored change counter, and a later change can bring the counter back to the
// value the place was cached at, over different contents. The cursor must step from
// where its record stands now, as a fresh cursor's walk shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/engine/storage/disktables/DiskFixture.h"

namespace qdb::test {
namespace {

// Long titles fill the index leaves quickly, so that a few dozen rows split them.
std::string LongTitle(char Prefix, int Number) {
  char head[8];
  std::snprintf(head, sizeof head, "%c%03d", Prefix, Number);
  return std::string(head) + std::string(32, 'x');
}

constexpr int kCommittedRows = 120;
constexpr int kChangedRows = 40;  // rows each change adds or removes
const std::string kStandAt = LongTitle('m', 60);

enum class Change { InsertFront, DeleteFront, InsertBack };

struct Case {
  const char* Name;
  bool PositionedBeforeTransaction;
  Change InTransaction;
  Change Afterwards;
  TQDBGetRecordMode Step;
};

const Case kCases[] = {
    {"InsertsRolledBackThenInsertsElsewhere", true, Change::InsertFront, Change::InsertBack, grmNext},
    {"InsertsRolledBackThenDeletes", true, Change::InsertFront, Change::DeleteFront, grmPrior},
    {"DeletesRolledBackThenInserts", true, Change::DeleteFront, Change::InsertBack, grmNext},
    {"WalkInsideTransactionThenInserts", false, Change::InsertFront, Change::InsertBack, grmNext},
    {"WalkInsideTransactionDeletesRolledBackThenInsertsBefore", false, Change::DeleteFront, Change::InsertFront, grmPrior},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

class CachedPositionTest : public ::testing::TestWithParam<Case>, public DiskFixture {
protected:
  void SetUp() override {
    Connect(Session);
    CreateDishes(Session);
    Writer = &Open(Session);
    Reader = &Open(Session);
    Reader->SetIndexName("ByTitle");
    std::vector<int> order(kCommittedRows);
    for (int i = 0; i < kCommittedRows; ++i) order[std::size_t(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(4711));
    Session.StartTransaction();
    for (const int number : order) ASSERT_TRUE(AddDish(*Writer, LongTitle('m', number)));
    Session.Commit(false);
  }

  void Apply(Change What) {
    for (int i = 0; i < kChangedRows; ++i) switch (What) {
        case Change::InsertFront:
          ASSERT_TRUE(AddDish(*Writer, LongTitle('a', i)));
          break;
        case Change::InsertBack:
          ASSERT_TRUE(AddDish(*Writer, LongTitle('z', i)));
          break;
        case Change::DeleteFront:
          Writer->SetIndexName("ByTitle");
          Writer->InternalFirst();
          ASSERT_EQ(Writer->GetRecordBuffer(grmNext), grrOK);
          Writer->InternalDelete();
          ASSERT_EQ(Writer->FErrorCode, 0);
          Writer->SetIndexName("");
          break;
      }
  }

  // Steps the reader from the first row until it stands at Title.
  void WalkReaderTo(const std::string& Title) {
    Reader->InternalFirst();
    do ASSERT_EQ(Reader->GetRecordBuffer(grmNext), grrOK);
    while (GetText(*Reader, dTitle) != Title);
  }

  // The titles a cursor standing at kStandAt meets stepping in Mode, read by a fresh cursor.
  std::vector<std::string> ModelWalk(TQDBGetRecordMode Mode) {
    TestCursor fresh(Session, "Dishes");
    fresh.Open();
    fresh.SetIndexName("ByTitle");
    std::vector<std::string> titles = Titles(fresh);
    if (Mode == grmNext) return {std::upper_bound(titles.begin(), titles.end(), kStandAt), titles.end()};
    std::vector<std::string> before(titles.begin(), std::lower_bound(titles.begin(), titles.end(), kStandAt));
    std::reverse(before.begin(), before.end());
    return before;
  }

  std::vector<std::string> ReaderWalk(TQDBGetRecordMode Mode) {
    std::vector<std::string> titles;
    while (Reader->GetRecordBuffer(Mode) == grrOK) titles.push_back(GetText(*Reader, dTitle));
    return titles;
  }

  TestCursor* Writer = nullptr;
  TestCursor* Reader = nullptr;
};

TEST_P(CachedPositionTest, AStepAfterTheCounterComesBackFollowsTheTableAsItIs) {
  const Case& c = GetParam();
  if (c.PositionedBeforeTransaction) WalkReaderTo(LongTitle('m', 59));
  Session.StartTransaction();
  Apply(c.InTransaction);
  // The reader's place is cached at the changed state.
  if (c.PositionedBeforeTransaction) {
    ASSERT_EQ(Reader->GetRecordBuffer(grmNext), grrOK);
    ASSERT_EQ(GetText(*Reader, dTitle), kStandAt);
  } else {
    WalkReaderTo(kStandAt);
  }
  const std::int32_t cachedState = Table(*Reader).CurrentTableState();
  Session.Rollback();
  Apply(c.Afterwards);
  // The case shows the fault only when the counter is where the place was cached.
  ASSERT_EQ(Table(*Reader).CurrentTableState(), cachedState);

  EXPECT_EQ(ReaderWalk(c.Step), ModelWalk(c.Step));
}

INSTANTIATE_TEST_SUITE_P(Rollbacks, CachedPositionTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace qdb::test
