// The component layer's services as the storage engine finds them: none until the
// component layer registers its own, and the design-time flag.
#include <gtest/gtest.h>

#include "engine/storage/componentservices/QDBDatabaseListService.h"
#include "engine/storage/componentservices/QDBDesignMode.h"
#include "engine/storage/componentservices/QDBIndexConstraintService.h"
#include "engine/storage/componentservices/QDBLocalCursorFactory.h"
#include "tests/engine/storage/tables/doubles/TestServices.h"

namespace qdb::test {
namespace {

TEST(ComponentServicesTest, ServicesAreThoseRegisteredAndGoneAfterwards) {
  EXPECT_EQ(DatabaseListService(), nullptr);
  EXPECT_EQ(LocalCursorFactory(), nullptr);
  EXPECT_EQ(IndexConstraintService(), nullptr);
  {
    RegisteredServices services;
    EXPECT_EQ(DatabaseListService(), &services.DatabaseList);
    EXPECT_EQ(LocalCursorFactory(), &services.Cursors);
    EXPECT_EQ(IndexConstraintService(), &services.IndexConstraints);
  }
  EXPECT_EQ(DatabaseListService(), nullptr);
}

TEST(ComponentServicesTest, DesignModeIsOffUntilTheComponentLayerSetsIt) {
  EXPECT_FALSE(EngineDesignMode());
  SetEngineDesignMode(true);
  EXPECT_TRUE(EngineDesignMode());
  SetEngineDesignMode(false);
}

}  // namespace
}  // namespace qdb::test
