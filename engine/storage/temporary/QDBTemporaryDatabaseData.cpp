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

TQDBTemporaryDatabaseData::~TQDBTemporaryDatabaseData() {
  try {
    while (!TableDataList().empty()) {
      TQDBTableData* table = TableDataList().front();
      if (table == nullptr) throw EQDBException(10379, "Nil pointer occured");
      table->DeleteTable(nullptr, false);
    }
  } catch (...) {
    // A table still open by a cursor is freed by the base destructor all the same; a
    // destructor has no way to report it.
  }
}

std::int32_t TQDBTemporaryDatabaseData::GetNewObjectId() {
  TQDBDatabaseLock lock(*this);
  return ++FLastObjectID;
}

TQDBTableData* TQDBTemporaryDatabaseData::CreateTableData(const TQDBCursor& Cursor) {
  auto table = std::make_unique<TQDBTemporaryTableData>(*this, kRecordsPerPage, kAllocRecordsBy, FBudgetMemory);
  table->SetTableName(Cursor.FTableName);
  return AddTableData(std::move(table));
}

}  // namespace qdb
