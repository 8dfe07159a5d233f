#pragma once
// The component layer's tests run between InitializeEngine and FinalizeEngine, with
// connections made the way a database component makes them.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/components/cursor/QDBLocalCursorService.h"
#include "engine/components/databaselist/QDBDatabaseDataList.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/storage/componentservices/QDBLocalCursorFactory.h"
#include "engine/storage/temporary/QDBTemporaryDatabaseData.h"
#include "tests/engine/storage/tables/doubles/TestTable.h"

namespace qdb::test {

class EngineTest : public ::testing::Test {
protected:
  void SetUp() override {
    auto memory = std::make_unique<TestDatabase>(RecordStore::Large);
    memory->SetDatabaseName("MEMORY");
    FList = std::make_unique<TQDBDatabaseDataList>(std::move(memory), std::make_unique<TQDBTemporaryDatabaseData>());
    SetDatabaseDataList(FList.get());
    RegisterDatabaseListService(FList.get());
    RegisterLocalCursorFactory(&FCursors);
  }
  void TearDown() override {
    FList.reset();
    RegisterLocalCursorFactory(nullptr);
    RegisterDatabaseListService(nullptr);
    SetDatabaseDataList(nullptr);
  }

  // A connection of a component with this alias, connected.
  static std::unique_ptr<TQDBLocalSession> Connect(const std::string& Alias) {
    auto session = std::make_unique<TQDBLocalSession>();
    session->DatabaseName = Alias;
    session->SetConnected(true);
    return session;
  }

private:
  std::unique_ptr<TQDBDatabaseDataList> FList;
  TQDBLocalCursorService FCursors;
};

}  // namespace qdb::test
