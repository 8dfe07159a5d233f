#pragma once
// The component layer's tests run between InitializeEngine and FinalizeEngine, with
// connections made the way a database component makes them.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/components/databaselist/QDBDatabaseDataList.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/components/startup/QDBEngineStartup.h"

namespace qdb::test {

class EngineTest : public ::testing::Test {
protected:
  void SetUp() override { InitializeEngine(); }
  void TearDown() override { FinalizeEngine(); }

  // A connection of a component with this alias, connected.
  static std::unique_ptr<TQDBLocalSession> Connect(const std::string& Alias) {
    auto session = std::make_unique<TQDBLocalSession>();
    session->DatabaseName = Alias;
    session->SetConnected(true);
    return session;
  }
};

}  // namespace qdb::test
