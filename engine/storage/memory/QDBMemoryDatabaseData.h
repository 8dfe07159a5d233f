#pragma once
// TQDBMemoryDatabaseData: the process-wide in-memory database "MEMORY". It has no file
// and no database-wide page manager (each table keeps its own pages); every session
// connected to it is session 0, and object IDs count up from 1.

#include <cstdint>

#include "engine/storage/tables/QDBDatabaseData.h"

namespace qdb {

class TQDBMemoryDatabaseData : public TQDBDatabaseData {
public:
  static constexpr std::int32_t kAllocRecordsBy = 1000;

  TQDBMemoryDatabaseData();

  // What its owner does before destroying it: deletes every table, first to last, as
  // DeleteTable does outside design mode. A table that a cursor still has open raises
  // 20017 and stays, with every table after it; a nil entry raises 10258. The
  // destructor frees whatever tables are left without asking.
  void DeleteAllTables();

  void ConnectSession(TQDBBaseSession& Session) override;
  // Under the database lock: 1 for the first.
  std::int32_t GetNewObjectId() override;

protected:
  TQDBTableData* CreateTableData(const TQDBCursor& Cursor) override;

private:
  std::int32_t FLastObjectID = 0;
};

}  // namespace qdb
