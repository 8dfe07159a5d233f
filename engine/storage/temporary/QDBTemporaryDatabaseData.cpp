/*
 * Makes and numbers the objects of the database named TEMP and deletes its tables on request. The
 * tables it makes share one page and growth setting and one memory manager, from which they later
 * take their budgets.
 */
#include "engine/storage/temporary/QDBTemporaryDatabaseData.h"

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/tables/QDBCursor.h"
#include "engine/storage/temporary/QDBTemporaryTableData.h"

namespace qdb {

namespace {

// The layout of every table the temporary database makes.
constexpr std::int32_t kRecordsPerPage = 10;
constexpr std::int32_t kAllocRecordsBy = 1000;

}  // namespace

TQDBTemporaryDatabaseData::TQDBTemporaryDatabaseData(TQDBMemoryManager& BudgetMemory) : FBudgetMemory(BudgetMemory) {
  SetDatabaseName("TEMP");
}

void TQDBTemporaryDatabaseData::DeleteAllTables() {
  TQDBDatabaseLock lock(*this);
  // The front is fetched anew each round because DeleteTable changes the list; the loop ends when
  // the list is empty or a table refuses with an exception.
  while (!TableDataList().empty()) {
    TQDBTableData* table = TableDataList().front();
    if (table == nullptr) throw EQDBException(10379, "Nil pointer occured");
    // The table leaves the list as it frees itself.
    table->DeleteTable(nullptr, false);
  }
}

std::int32_t TQDBTemporaryDatabaseData::GetNewObjectId() {
  TQDBDatabaseLock lock(*this);
  // The first ID is 1; the lock keeps two threads from getting the same one.
  return ++FLastObjectID;
}

TQDBTableData* TQDBTemporaryDatabaseData::CreateTableData(const TQDBCursor& Cursor) {
  auto table = std::make_unique<TQDBTemporaryTableData>(*this, kRecordsPerPage, kAllocRecordsBy, FBudgetMemory);
  table->SetTableName(Cursor.FTableName);
  return AddTableData(std::move(table));
}

}  // namespace qdb
