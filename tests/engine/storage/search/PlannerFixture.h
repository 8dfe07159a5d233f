#pragma once
// The planner's table: Recipes with the real search planner and B-tree indexes, a
// unique index on Code, a non-unique one on Rating, one on (Rating, Code) and a
// case-insensitive one on Name, filled with generated recipes. Expected views come
// from reading every record and testing it directly.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/btree/QDBBTreeRecordIndex.h"
#include "engine/storage/planner/QDBTableSearchPlanner.h"
#include "tests/engine/storage/search/CursorView.h"
#include "tests/engine/storage/search/doubles/ScriptedExpression.h"
#include "tests/engine/storage/tables/TableFixture.h"

namespace qdb::test {

inline std::string RecipeName(std::int32_t i) {
  static const char* const kNames[] = {"Soup", "soup", "Tea", "Pie", "Cake", "SOUP", "Stew"};
  return kNames[i % 7] + std::to_string(i % 13);
}
// A permutation of 0 .. Count - 1.
inline std::int32_t RecipeCode(std::int32_t i, std::int32_t Count) {
  return static_cast<std::int32_t>((std::int64_t{i} * 7919) % Count);
}

struct PlannerTable : TableFixture {
  // IndexFactory, when given, makes the indexes instead of the plain B-tree factory.
  explicit PlannerTable(std::int32_t Count, TQDBIndexFactory* IndexFactory = nullptr)
      : TableFixture(RecordStore::Large) {
    Database.IndexFactory = IndexFactory != nullptr ? IndexFactory : &Factory;
    Database.PlannerFactory = [](TQDBTableData& Table) { return std::make_unique<TQDBTableSearchPlanner>(Table); };
    TQDBIndexDefs indexes;
    AddIndexDef(indexes, "idxCode", {"Code"}, true);
    AddIndexDef(indexes, "idxRating", {"Rating"});
    AddIndexDef(indexes, "idxRatingCode", {"Rating", "Code"});
    AddIndexDef(indexes, "idxName", {"Name"}).GetColumn(0).CaseInsensitive = true;
    Cursor = CreateRecipes(indexes);
    Cursor->BeginBatchUpdate();
    for (std::int32_t i = 0; i < Count; ++i) Insert(*Cursor, RecipeName(i), i % 5, RecipeCode(i, Count));
    Cursor->EndBatchUpdate();
  }

  TQDBTableData& Table() { return Cursor->Table(); }
  const TQDBFieldDefs& Fields() { return Table().FieldDefs(); }
  std::int32_t IndexID(const std::string& Name) {
    return Table().IndexManager()->IndexDefs().GetIndexDefByName(Name)->ObjectID();
  }
  std::int64_t Reads() { return static_cast<MemoryRecordManager&>(*Table().RecordManager()).CurrentReads; }

  // Every record ID in the order of the index (physical order for ""), unfiltered.
  std::vector<TQDBPageItemID> Order(TestCursor& aCursor, const std::string& IndexName) {
    auto reader = OpenCursor();
    reader->SetIndexName(IndexName);
    std::vector<TQDBPageItemID> ids;
    reader->InternalFirst();
    while (reader->GetRecordBuffer(grmNext) == grrOK) ids.push_back(reader->CurrentRecordID);
    (void)aCursor;
    reader->CloseTable();
    return ids;
  }
  // The records of that order for which Keep holds.
  std::vector<TQDBPageItemID> Expected(const std::string& IndexName,
                                       const std::function<bool(const std::uint8_t*)>& Keep) {
    std::vector<TQDBPageItemID> kept;
    std::vector<std::uint8_t> record(Fields().GetMemoryRecordBufferSize());
    for (const TQDBPageItemID id : Order(*Cursor, IndexName)) {
      Table().ReadRecord(0, id, record.data());
      if (Keep(record.data())) kept.push_back(id);
    }
    return kept;
  }
  // The cursor's view forward, or backward given in forward order.
  static std::vector<TQDBPageItemID> View(TestCursor& aCursor, bool Forward = true) {
    return CursorView(aCursor, Forward);
  }
  std::int32_t FieldInt(const std::uint8_t* Record, RecipeField Field) {
    std::int32_t value = 0;
    std::memcpy(&value, Record + Fields().GetFieldDef(Field).MemoryOffset(), 4);
    return value;
  }

  TQDBBTreeIndexFactory Factory;
  std::unique_ptr<TestCursor> Cursor;
};

}  // namespace qdb::test
