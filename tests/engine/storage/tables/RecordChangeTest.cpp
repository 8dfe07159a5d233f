// Record changes that fail part-way: the record manager and every index raise or
// refuse at each of their calls in turn. Outside a transaction the store is as it was;
// inside one, or on a store that changes its pages in place, the steps done are undone,
// and a later commit holds the earlier changes and nothing of the failed one. Every
// index always holds exactly the entries of the stored records.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "tests/engine/storage/tables/TableFixture.h"

namespace qdb::test {
namespace {

using Row = std::tuple<std::string, std::int32_t, std::int32_t>;

enum class Mode { OutsideTransaction, InsideTransaction, InPlaceStore };
enum class Change { Insert, Update, Delete };

std::vector<Row> Rows(TestCursor& Cursor) {
  std::vector<Row> rows;
  Cursor.InternalFirst();
  while (Cursor.GetRecordBuffer(grmNext) == grrOK)
    rows.emplace_back(GetText(Cursor, fName), GetInt(Cursor, fRating), GetInt(Cursor, fCode));
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Each index holds one entry per stored record, in index order, with its bytes.
void ExpectIndexesMatchRecords(TestCursor& Cursor) {
  TQDBTableData& table = Cursor.Table();
  std::vector<IndexEntry> stored;
  TQDBMemoryBlock record(table.GetMemoryRecordSize());
  TQDBNavigationInfo info;
  info.GetRecordMode = grmNext;
  info.RecordBuffer = record.Data();
  info.FirstPosition = true;
  for (table.RecordManager()->GetRecordBuffer(0, info); info.GetRecordResult == grrOK;
       table.RecordManager()->GetRecordBuffer(0, info))
    stored.push_back({info.RecordID, std::vector<std::uint8_t>(record.Data(), record.Data() + table.GetMemoryRecordSize())});
  TQDBIndexDefs& defs = table.IndexManager()->IndexDefs();
  for (std::int32_t i = 0; i < defs.Count(); ++i) {
    auto& index = static_cast<PagedIndex&>(table.IndexManager()->OpenIndex(defs.GetIndexDef(i).ObjectID()));
    std::vector<IndexEntry> expected = stored;
    std::sort(expected.begin(), expected.end(), [&](const IndexEntry& a, const IndexEntry& b) { return index.Less(a, b); });
    const std::vector<IndexEntry> actual = index.Read(0);
    ASSERT_EQ(actual.size(), expected.size()) << defs.GetIndexDef(i).Name();
    for (std::size_t e = 0; e < actual.size(); ++e) {
      EXPECT_EQ(actual[e].RecordID, expected[e].RecordID) << defs.GetIndexDef(i).Name() << " entry " << e;
      EXPECT_EQ(actual[e].Record, expected[e].Record) << defs.GetIndexDef(i).Name() << " entry " << e;
    }
  }
}

// Positions the cursor on the record named Name and reads it.
void MoveTo(TestCursor& Cursor, const std::string& Name) {
  Cursor.InternalFirst();
  while (Cursor.GetRecordBuffer(grmNext) == grrOK)
    if (GetText(Cursor, fName) == Name) return;
  FAIL() << "no record " << Name;
}

// Runs the change; true when it went through.
bool RunChange(TestCursor& Cursor, Change change) {
  switch (change) {
    case Change::Insert:
      return TableFixture::Insert(Cursor, "Pie", 4, 40);
    case Change::Update:
      MoveTo(Cursor, "Stew");
      Cursor.Edit([&] {
        SetText(Cursor, fName, "Ragout");
        SetInt(Cursor, fCode, 25);
      });
      return Cursor.FErrorCode == 0;
    case Change::Delete:
      MoveTo(Cursor, "Stew");
      Cursor.InternalDelete();
      return Cursor.FErrorCode == 0;
  }
  return false;
}

std::vector<Row> After(std::vector<Row> Before, Change change) {
  if (change == Change::Insert) Before.emplace_back("Pie", 4, 40);
  if (change != Change::Insert) std::erase(Before, Row{"Stew", 3, 20});
  if (change == Change::Update) Before.emplace_back("Ragout", 3, 25);
  std::sort(Before.begin(), Before.end());
  return Before;
}

struct FaultCase {
  Change change;
  Mode mode;
  bool refuse;
};

std::string Describe(const FaultCase& Case) {
  static const char* const changes[] = {"Insert", "Update", "Delete"};
  static const char* const modes[] = {"OutsideTransaction", "InsideTransaction", "InPlaceStore"};
  return std::string(changes[int(Case.change)]) + modes[int(Case.mode)] + (Case.refuse ? "Refused" : "Raised");
}
std::string CaseName(const ::testing::TestParamInfo<FaultCase>& Info) { return Describe(Info.param); }
void PrintTo(const FaultCase& Case, std::ostream* Out) { *Out << Describe(Case); }

class RecordChangeFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(RecordChangeFaultTest, AFailedChangeLeavesNothingBehind) {
  const FaultCase c = GetParam();
  int failures = 0;
  for (int step = 1;; ++step) {
    SCOPED_TRACE("failing call " + std::to_string(step));
    TableFixture f;
    f.Database.PagesOwnBuffers = c.mode != Mode::InPlaceStore;
    TQDBIndexDefs indexes;
    AddIndexDef(indexes, "idxName", {"Name"});
    AddIndexDef(indexes, "idxCode", {"Code"}, true);
    auto cursor = f.CreateRecipes(indexes);
    for (const Row& row : {Row{"Soup", 2, 10}, Row{"Stew", 3, 20}, Row{"Tea", 1, 30}})
      ASSERT_TRUE(TableFixture::Insert(*cursor, std::get<0>(row), std::get<1>(row), std::get<2>(row)));
    std::vector<Row> expected = Rows(*cursor);
    if (c.mode == Mode::InsideTransaction) {
      f.Session.StartTransaction();
      ASSERT_TRUE(TableFixture::Insert(*cursor, "Jam", 0, 50));  // an earlier change the commit must keep
      expected = Rows(*cursor);
    }
    const auto store = f.Database.Pages().Store;
    f.Database.Faults = {f.Database.Faults.Calls + step, c.refuse, f.Database.Faults.Calls};
    const TQDBPageItemID position = cursor->CurrentRecordID;
    bool done = false;
    try {
      done = RunChange(*cursor, c.change);
    } catch (const EQDBException& e) {
      EXPECT_EQ(e.NativeError, 99001);
    }
    const bool hit = f.Database.Faults.Calls >= f.Database.Faults.FailAtCall;
    f.Database.Faults.FailAtCall = 0;
    if (!hit) {
      EXPECT_TRUE(done);
      EXPECT_EQ(Rows(*cursor), After(expected, c.change));
      ExpectIndexesMatchRecords(*cursor);
      break;
    }
    ++failures;
    EXPECT_FALSE(done);
    if (c.change == Change::Insert) {
      EXPECT_EQ(cursor->CurrentRecordID, position);
    }
    if (c.mode == Mode::OutsideTransaction) {
      EXPECT_EQ(f.Database.Pages().Store, store);
    }
    EXPECT_EQ(Rows(*cursor), expected);
    ExpectIndexesMatchRecords(*cursor);
    // The next change goes through and is all that is added.
    ASSERT_TRUE(TableFixture::Insert(*cursor, "Zest", 1, 60));
    if (c.mode == Mode::InsideTransaction) f.Session.Commit(false);
    expected.emplace_back("Zest", 1, 60);
    std::sort(expected.begin(), expected.end());
    auto reader = f.OpenCursor();
    EXPECT_EQ(Rows(*reader), expected);
    ExpectIndexesMatchRecords(*reader);
  }
  EXPECT_GE(failures, c.refuse ? 1 : 3);
}

// Every change in every mode, failing by an error and by a refusal of the record manager.
std::vector<FaultCase> AllCases() {
  std::vector<FaultCase> cases;
  for (Change change : {Change::Insert, Change::Update, Change::Delete})
    for (Mode mode : {Mode::OutsideTransaction, Mode::InsideTransaction, Mode::InPlaceStore})
      for (bool refuse : {false, true}) cases.push_back({change, mode, refuse});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryStep, RecordChangeFaultTest, ::testing::ValuesIn(AllCases()), CaseName);

TEST(RecordChangeTest, UndoingByCancellingReloadsTheCounters) {
  TableFixture f;
  auto cursor = f.CreateRecipes();
  ASSERT_TRUE(TableFixture::Insert(*cursor, "Soup", 2, 10));
  const std::int64_t count = cursor->Table().RecordManager()->FRecordCount;
  const std::int32_t state = cursor->Table().RecordManager()->FTableState;
  TQDBIndexDefs indexes;
  TQDBIndexDef& def = AddIndexDef(indexes, "idxName", {"Name"});
  cursor->AddIndex(def);
  f.Database.Faults.FailAtCall = f.Database.Faults.Calls + 2;  // the index, after the record was added
  EXPECT_ANY_THROW(TableFixture::Insert(*cursor, "Stew", 3, 20));
  EXPECT_EQ(cursor->Table().RecordManager()->FRecordCount, count);
  EXPECT_EQ(cursor->Table().RecordManager()->FTableState, state);
  EXPECT_EQ(static_cast<TestTable&>(cursor->Table()).ReloadCalls, 1);
}

}  // namespace
}  // namespace qdb::test
