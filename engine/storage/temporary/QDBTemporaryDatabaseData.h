#pragma once
// TQDBTemporaryDatabaseData: the process-wide temporary database "TEMP", which holds
// the tables that matter only while a statement or a cursor needs them (the result
// tables of the SQL layer above all). Its tables keep their first records and index
// pages in memory, within budgets taken from the free engine memory when each table
// is made, and the rest in self-deleting temporary files.

#include <cstdint>

#include "engine/foundation/memory/QDBMemoryManager.h"
#include "engine/storage/tables/QDBDatabaseData.h"

namespace qdb {

class TQDBTemporaryDatabaseData : public TQDBDatabaseData {
public:
  // Budgets are a tenth of BudgetMemory's free memory (the engine memory manager,
  // whose limit caps it, unless a test gives a manager with a smaller limit).
  explicit TQDBTemporaryDatabaseData(TQDBMemoryManager& BudgetMemory = MemoryManager);

  // What its owner does before destroying it: deletes every table, first to last, as
  // DeleteTable does outside design mode. A table that a cursor still has open raises
  // 20017 and stays, with every table after it; a nil entry raises 10379. The
  // destructor frees whatever tables are left without asking.
  void DeleteAllTables();

  std::int32_t GetNewObjectId() override;

protected:
  TQDBTableData* CreateTableData(const TQDBCursor& Cursor) override;

private:
  TQDBMemoryManager& FBudgetMemory;
  std::int32_t FLastObjectID = 0;
};

}  // namespace qdb
