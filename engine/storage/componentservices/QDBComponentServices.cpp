// The registrations of the component layer's services. Each is set once at start-up
// before any engine work begins, so plain atomics suffice.
#include <atomic>

#include "engine/storage/componentservices/QDBDatabaseListService.h"
#include "engine/storage/componentservices/QDBIndexConstraintService.h"
#include "engine/storage/componentservices/QDBLocalCursorFactory.h"

namespace qdb {

namespace {
std::atomic<TQDBDatabaseListService*> databaseList{nullptr};
std::atomic<TQDBLocalCursorFactory*> cursorFactory{nullptr};
std::atomic<TQDBIndexConstraintService*> indexConstraints{nullptr};
}  // namespace

TQDBDatabaseListService* DatabaseListService() { return databaseList.load(); }
void RegisterDatabaseListService(TQDBDatabaseListService* Service) { databaseList.store(Service); }

TQDBLocalCursorFactory* LocalCursorFactory() { return cursorFactory.load(); }
void RegisterLocalCursorFactory(TQDBLocalCursorFactory* Factory) { cursorFactory.store(Factory); }

TQDBIndexConstraintService* IndexConstraintService() { return indexConstraints.load(); }
void RegisterIndexConstraintService(TQDBIndexConstraintService* Service) { indexConstraints.store(Service); }

}  // namespace qdb
