// The cost of how the in-memory tables keep their index pages. Pages are changed in
// place and a failed change is undone by the table, step by step (what the engine
// does); the alternative kept an undo copy of every block from its first use in a
// change until the change was applied, so that a cancel could put the blocks back.
// Both run 100,000 inserts into Recipes with a primary index on ID and an index on
// Name, then delete every second row, through the tests' cursor, records in memory,
// the B-tree indexes on a memory page manager, the search planner, the pages applied
// after every change.
// "us_per_row" is the time per row; UndoCopyRatio gives the copy's time divided by
// the in-place time.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "engine/storage/btree/QDBBTreeRecordIndex.h"
#include "engine/storage/cache/QDBPage.h"
#include "engine/storage/memory/QDBMemoryPageManager.h"
#include "engine/storage/planner/QDBTableSearchPlanner.h"
#include "tests/engine/storage/tables/doubles/RecipesSchema.h"
#include "tests/engine/storage/tables/doubles/TestCursor.h"
#include "tests/engine/storage/tables/doubles/TestServices.h"
#include "tests/engine/storage/tables/doubles/TestTable.h"

namespace {

using namespace qdb;
using namespace qdb::test;

constexpr int kRows = 100000;

// The alternative: the first time a session gets a stored page before an apply, its
// block is copied aside; the apply forgets the copies (a cancel would copy them back).
class UndoCopyPageManager : public TQDBMemoryPageManager {
public:
  void ApplyChanges(std::int32_t SessionID) override {
    FUndoCopies.clear();
    TQDBMemoryPageManager::ApplyChanges(SessionID);
  }

protected:
  void BeforeGetPage(std::int32_t SessionID, std::int32_t PageNo) override {
    TQDBMemoryPageManager::BeforeGetPage(SessionID, PageNo);
    const TQDBPage* page = SharedPages().Find(PageNo);
    if (page == nullptr) return;
    auto [copy, added] = FUndoCopies.try_emplace(PageNo);
    if (added) {
      copy->second.resize(kPageSize);
      std::memcpy(copy->second.data(), page->PageBuffer(), kPageSize);
    }
  }

private:
  std::unordered_map<std::int32_t, std::vector<std::uint8_t>> FUndoCopies;
};

class MemoryPagesDatabase : public TestDatabase {
public:
  explicit MemoryPagesDatabase(std::unique_ptr<TQDBPageManager> Pages) : TestDatabase(RecordStore::Large) {
    SetPageManager(std::move(Pages));
    IndexFactory = &FFactory;
    PlannerFactory = [](TQDBTableData& Table) { return std::make_unique<TQDBTableSearchPlanner>(Table); };
    PagesOwnBuffers = false;
  }

private:
  TQDBBTreeIndexFactory FFactory;
};

void AddIndex(TQDBIndexDefs& Indexes, const char* Name, const char* Field, bool Primary) {
  TQDBIndexDef& def = Indexes.AddCreated();
  def.SetName(Name);
  def.SetUnique(Primary);
  def.SetPrimary(Primary);
  def.SetColumnCount(1);
  def.GetColumn(0).FieldName = Field;
}

double MicrosecondsPerRow(std::chrono::steady_clock::duration Elapsed, std::int64_t Rows) {
  return double(std::chrono::duration_cast<std::chrono::nanoseconds>(Elapsed).count()) / 1000.0 / double(Rows);
}

double gInPlace = 0, gUndoCopy = 0;

template <class Pages>
double RunRows(benchmark::State& state) {
  RegisteredServices services;
  std::chrono::steady_clock::duration elapsed{};
  std::int64_t rows = 0;
  for (auto _ : state) {
    MemoryPagesDatabase database(std::make_unique<Pages>());
    TestSession session;
    session.Connect(database);
    TestCursor cursor(session, "Recipes");
    AddRecipeFields(cursor.FFieldDefs);
    AddIndex(cursor.FIndexDefs, "ByID", "ID", true);
    AddIndex(cursor.FIndexDefs, "ByName", "Name", false);
    cursor.Open();
    char name[41];
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRows; ++i) {
      cursor.InternalInsert();
      std::snprintf(name, sizeof name, "Recipe %d", (i * 7919) % kRows);
      cursor.SetFieldData(fName, name, cursor.FCurrentRecordBuffer);
      cursor.SetFieldData(fCode, &i, cursor.FCurrentRecordBuffer);
      cursor.InternalPost(true);
      if (cursor.FErrorCode != 0) throw std::runtime_error("insert failed");
    }
    cursor.InternalFirst();
    for (int i = 0; cursor.GetRecordBuffer(grmNext) == grrOK; ++i) {
      if (i % 2 != 0) continue;
      cursor.InternalDelete();
      if (cursor.FErrorCode != 0) throw std::runtime_error("delete failed");
    }
    elapsed += std::chrono::steady_clock::now() - start;
    rows += kRows;
    cursor.CloseTable();
    database.DisconnectSession(session);
  }
  const double perRow = MicrosecondsPerRow(elapsed, rows);
  state.counters["us_per_row"] = perRow;
  return perRow;
}

void BM_InPlacePages(benchmark::State& state) { gInPlace = RunRows<TQDBMemoryPageManager>(state); }
void BM_UndoCopyPages(benchmark::State& state) { gUndoCopy = RunRows<UndoCopyPageManager>(state); }

void BM_UndoCopyRatio(benchmark::State& state) {
  for (auto _ : state) {
  }
  state.counters["undo_copy_to_in_place"] = gInPlace > 0 ? gUndoCopy / gInPlace : 0;
}

BENCHMARK(BM_InPlacePages)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UndoCopyPages)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UndoCopyRatio)->Iterations(1);

}  // namespace
