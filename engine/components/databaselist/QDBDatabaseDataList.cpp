/*
 * Holds the open databases as plain pointers that it owns, and publishes one list to the process
 * through an atomic pointer. Add takes ownership, RemoveDatabaseData drops an entry without
 * freeing it, and FreeAll deletes what is left when the list ends. SetDatabaseDataList has to run
 * before DatabaseDataList is used.
 */
#include "engine/components/databaselist/QDBDatabaseDataList.h"

#include <algorithm>
#include <atomic>

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/tables/QDBDatabaseData.h"

namespace qdb {

namespace {
std::atomic<TQDBDatabaseDataList*> processDataList{nullptr};
}  // namespace

TQDBDatabaseDataList& DatabaseDataList() {
  TQDBDatabaseDataList* list = processDataList.load();
  if (list == nullptr) throw EQDBException(20007, "Database Engine is not initialized");
  return *list;
}

void SetDatabaseDataList(TQDBDatabaseDataList* List) { processDataList.store(List); }

TQDBDatabaseDataList::TQDBDatabaseDataList(std::unique_ptr<TQDBDatabaseData> InMemory,
                                           std::unique_ptr<TQDBDatabaseData> Temporary)
    : FInMemory(&Add(std::move(InMemory))), FTemporary(&Add(std::move(Temporary))) {}

TQDBDatabaseDataList::~TQDBDatabaseDataList() { FreeAll(); }

TQDBDatabaseData& TQDBDatabaseDataList::Add(std::unique_ptr<TQDBDatabaseData> Database) {
  TQDBDatabaseDataListLock lock(*this);
  // The pointer is released only after the append: if push_back throws, the unique_ptr still frees
  // the database.
  FItems.push_back(Database.get());
  return *Database.release();
}

void TQDBDatabaseDataList::RemoveDatabaseData(TQDBDatabaseData& Database) {
  TQDBDatabaseDataListLock lock(*this);
  // A database that is not listed changes nothing.
  std::erase(FItems, &Database);
}

void TQDBDatabaseDataList::FreeAll() {
  TQDBDatabaseDataListLock lock(*this);
  while (!FItems.empty()) {
    TQDBDatabaseData* first = FItems.front();
    // The destructor leaves the list only while this list is the registered service;
    // take the entry out here so that freeing never depends on it.
    FItems.erase(FItems.begin());
    delete first;
  }
}

}  // namespace qdb
