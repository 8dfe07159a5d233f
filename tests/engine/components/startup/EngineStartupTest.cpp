// The engine's start and end: the process list of databases and the registrations
// that live between them.
#include <gtest/gtest.h>

#include "engine/components/databaselist/QDBDatabaseDataList.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "engine/storage/componentservices/QDBDatabaseListService.h"
#include "engine/storage/componentservices/QDBDesignMode.h"
#include "engine/storage/componentservices/QDBLocalCursorFactory.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

TEST(EngineStartupTest, StartMakesTheListAndClearsDesignModeAndTheLastEndTakesItAway) {
  SetEngineDesignMode(true);
  InitializeEngine();
  EXPECT_FALSE(EngineDesignMode());
  TQDBDatabaseDataList& list = DatabaseDataList();
  EXPECT_EQ(DatabaseListService(), &list);
  EXPECT_NE(LocalCursorFactory(), nullptr);
  InitializeEngine();  // a nested start changes nothing
  EXPECT_EQ(&DatabaseDataList(), &list);
  FinalizeEngine();
  EXPECT_EQ(&DatabaseDataList(), &list);
  FinalizeEngine();
  EXPECT_EQ(DatabaseListService(), nullptr);
  EXPECT_EQ(LocalCursorFactory(), nullptr);
  EXPECT_QDB_ERROR(DatabaseDataList(), 20007, "Database Engine is not initialized - Native error: 20007");
}

}  // namespace
}  // namespace qdb::test
