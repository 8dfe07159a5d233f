#pragma once
// The component layer keeps the process-wide list of open database objects and its
// lock. A database object leaving the process takes itself out of that list through
// this service; with none registered there is no list to leave.

namespace qdb {

class TQDBDatabaseData;

class TQDBDatabaseListService {
public:
  virtual ~TQDBDatabaseListService() = default;

  // Takes Database out of the list under the list's lock; nothing when it is not there.
  virtual void RemoveDatabaseData(TQDBDatabaseData& Database) = 0;
};

// The registered service, or nullptr. Registering nullptr takes it away again.
TQDBDatabaseListService* DatabaseListService();
void RegisterDatabaseListService(TQDBDatabaseListService* Service);

}  // namespace qdb
