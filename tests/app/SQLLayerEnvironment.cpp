// The SQL layer's expression service and processor factory, registered for the whole
// test program as the program registers them at start-up: book windows build their
// trees through a query.

#include <gtest/gtest.h>

#include "engine/sql/expressions/QDBSQLExpressionService.h"
#include "engine/sql/statements/QDBSQLProcessor.h"

namespace {

class SQLLayerEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    qdb::RegisterSQLExpressionService();
    qdb::RegisterSQLProcessorFactory();
  }
  void TearDown() override {
    qdb::UnregisterSQLProcessorFactory();
    qdb::UnregisterSQLExpressionService();
  }
};

[[maybe_unused]] ::testing::Environment* const Registered =
    ::testing::AddGlobalTestEnvironment(new SQLLayerEnvironment);

}  // namespace
