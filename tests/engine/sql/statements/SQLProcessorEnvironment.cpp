// The SQL layer's processor factory, registered for the whole test program as a
// program registers it after initialising the engine: the query component makes its
// processors through it.

#include <gtest/gtest.h>

#include "engine/sql/statements/QDBSQLProcessor.h"

namespace {

class SQLProcessorEnvironment : public ::testing::Environment {
public:
  void SetUp() override { qdb::RegisterSQLProcessorFactory(); }
  void TearDown() override { qdb::UnregisterSQLProcessorFactory(); }
};

[[maybe_unused]] ::testing::Environment* const Registered =
    ::testing::AddGlobalTestEnvironment(new SQLProcessorEnvironment);

}  // namespace
