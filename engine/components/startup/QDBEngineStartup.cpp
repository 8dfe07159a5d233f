#include "engine/components/startup/QDBEngineStartup.h"

#include <exception>
#include <memory>
#include <mutex>

#include "engine/components/calcfields/QDBWideStringCells.h"
#include "engine/components/cursor/QDBLocalCursorService.h"
#include "engine/components/databaselist/QDBDatabaseDataList.h"
#include "engine/components/definitions/QDBIndexConstraintRule.h"
#include "engine/components/sessioncomponents/QDBSession.h"
#include "engine/components/sessioncomponents/QDBSessionList.h"
#include "engine/storage/componentservices/QDBDesignMode.h"
#include "engine/storage/memory/QDBMemoryDatabaseData.h"
#include "engine/storage/temporary/QDBTemporaryDatabaseData.h"

namespace qdb {

namespace {

std::mutex startupLock;
int startCount = 0;
std::unique_ptr<TQDBDatabaseDataList> databaseDataList;
std::unique_ptr<TQDBSessionList> sessionList;
std::unique_ptr<TQDBWideStringCells> wideStringCells;
TQDBMemoryDatabaseData* memoryDatabase = nullptr;  // owned by databaseDataList
TQDBLocalCursorService cursorService;
TQDBIndexConstraintRule indexConstraintRule;

}  // namespace

void InitializeEngine() {
  std::lock_guard<std::mutex> lock(startupLock);
  if (startCount++ > 0) return;
  auto memory = std::make_unique<TQDBMemoryDatabaseData>();
  memoryDatabase = memory.get();
  databaseDataList = std::make_unique<TQDBDatabaseDataList>(std::move(memory), std::make_unique<TQDBTemporaryDatabaseData>());
  SetDatabaseDataList(databaseDataList.get());
  RegisterDatabaseListService(databaseDataList.get());
  RegisterLocalCursorFactory(&cursorService);
  RegisterIndexConstraintService(&indexConstraintRule);
  SetEngineDesignMode(false);
  sessionList = std::make_unique<TQDBSessionList>();
  SetSessionList(sessionList.get());
  // The first session made is the default one; the list owns it.
  (new TQDBSession)->SetSessionName("Default");
  wideStringCells = std::make_unique<TQDBWideStringCells>();
  SetCalcFieldWideStrings(wideStringCells.get());
}

void FinalizeEngine() {
  std::lock_guard<std::mutex> lock(startupLock);
  if (startCount == 0 || --startCount > 0) return;
  // The sessions first, last to first; each closes its databases.
  sessionList.reset();
  SetSessionList(nullptr);
  // The in-memory tables are deleted as a table is deleted, so that a table a cursor
  // still has open is reported (20017); everything is freed all the same.
  std::exception_ptr failure;
  try {
    memoryDatabase->DeleteAllTables();
  } catch (...) {
    failure = std::current_exception();
  }
  // The databases go while the list is still the registered service they leave through.
  databaseDataList.reset();
  memoryDatabase = nullptr;
  RegisterLocalCursorFactory(nullptr);
  RegisterIndexConstraintService(nullptr);
  RegisterDatabaseListService(nullptr);
  SetDatabaseDataList(nullptr);
  // The wide-string cells last.
  SetCalcFieldWideStrings(nullptr);
  wideStringCells.reset();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace qdb
