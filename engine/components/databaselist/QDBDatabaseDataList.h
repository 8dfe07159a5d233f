#pragma once
// TQDBDatabaseDataList: the process-wide list of open database objects: "MEMORY" first,
// "TEMP" second, then the database files in the order they were opened. The list owns
// its entries; a database object takes itself out when it is freed (through the
// storage engine's list service, which this list is). Every search, insertion and
// removal holds the list's lock, which the same thread may take again.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/storage/componentservices/QDBDatabaseListService.h"

namespace qdb {

class TQDBDatabaseData;

class TQDBDatabaseDataList : public TQDBDatabaseListService {
public:
  // The list with the in-memory database first and the temporary database second.
  TQDBDatabaseDataList(std::unique_ptr<TQDBDatabaseData> InMemory, std::unique_ptr<TQDBDatabaseData> Temporary);
  TQDBDatabaseDataList(const TQDBDatabaseDataList&) = delete;
  TQDBDatabaseDataList& operator=(const TQDBDatabaseDataList&) = delete;
  // Frees every entry, first to last.
  ~TQDBDatabaseDataList() override;

  void Lock() { FLock.lock(); }
  void Unlock() { FLock.unlock(); }

  // Appends Database under the lock and owns it from now on.
  TQDBDatabaseData& Add(std::unique_ptr<TQDBDatabaseData> Database);
  void RemoveDatabaseData(TQDBDatabaseData& Database) override;

  // Read under the lock.
  const std::vector<TQDBDatabaseData*>& Items() const { return FItems; }
  // Whether Database is the in-memory ("MEMORY") or the temporary ("TEMP") database.
  bool IsInMemoryDatabase(const TQDBDatabaseData& Database) const { return &Database == FInMemory; }
  bool IsTemporaryDatabase(const TQDBDatabaseData& Database) const { return &Database == FTemporary; }

private:
  // Frees every entry, first to last, under the lock.
  void FreeAll();

  std::recursive_mutex FLock;
  std::vector<TQDBDatabaseData*> FItems;  // owned; each entry leaves as it is freed
  // Made after the two above, by appending.
  TQDBDatabaseData* FInMemory;
  TQDBDatabaseData* FTemporary;
};

// Holds the list's lock for a scope.
class TQDBDatabaseDataListLock {
public:
  explicit TQDBDatabaseDataListLock(TQDBDatabaseDataList& List) : FList(List) { FList.Lock(); }
  TQDBDatabaseDataListLock(const TQDBDatabaseDataListLock&) = delete;
  TQDBDatabaseDataListLock& operator=(const TQDBDatabaseDataListLock&) = delete;
  ~TQDBDatabaseDataListLock() { FList.Unlock(); }

private:
  TQDBDatabaseDataList& FList;
};

// The process's list while the engine is initialized; 20007 "Database Engine is not
// initialized" otherwise.
TQDBDatabaseDataList& DatabaseDataList();
// Makes List the process's list (nullptr: none).
void SetDatabaseDataList(TQDBDatabaseDataList* List);

}  // namespace qdb
