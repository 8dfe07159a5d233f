// The SQL layer's expression service, registered for the whole test program as a
// program registers it after initialising the engine.

#include <gtest/gtest.h>

#include "engine/sql/expressions/QDBSQLExpressionService.h"

namespace {

class ExpressionServiceEnvironment : public ::testing::Environment {
public:
  void SetUp() override { qdb::RegisterSQLExpressionService(); }
  void TearDown() override { qdb::UnregisterSQLExpressionService(); }
};

[[maybe_unused]] ::testing::Environment* const Registered =
    ::testing::AddGlobalTestEnvironment(new ExpressionServiceEnvironment);

}  // namespace
