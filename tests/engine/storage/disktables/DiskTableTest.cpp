// The disk table: creating, opening and closing tables of a database file, records
// and BLOB values kept across reopening, emptying, renaming and deleting, and the
// counters in the most-updated file.

#include <gtest/gtest.h>

#include "engine/storage/diskrecords/QDBDiskBlobManager.h"
#include "engine/storage/diskrecords/QDBDiskRecordManager.h"
#include "engine/storage/system/QDBTableListFile.h"
#include "tests/engine/storage/disktables/DiskFixture.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

class DiskTableTest : public ::testing::Test, public DiskFixture {
protected:
  void SetUp() override {
    Connect(Session);
    CreateDishes(Session);
  }
};

TEST_F(DiskTableTest, RowsBLOBsAndCountersOutliveTheFile) {
  TestCursor& dishes = Open(Session);
  ASSERT_TRUE(AddDish(dishes, "Borscht", "beet photo"));
  ASSERT_TRUE(AddDish(dishes, "Apple pie"));
  ASSERT_TRUE(AddDish(dishes, "Cabbage rolls", std::string(20000, 'c')));
  Reopen();
  TestCursor& again = Open(Session);
  EXPECT_EQ(Titles(again), (std::vector<std::string>{"Borscht", "Apple pie", "Cabbage rolls"}));
  again.InternalFirst();
  ASSERT_EQ(again.GetRecordBuffer(grmNext), grrOK);
  EXPECT_EQ(GetInt(again, dID), 1);
  EXPECT_EQ(ReadPhoto(again), "beet photo");
  ASSERT_EQ(again.GetRecordBuffer(grmNext), grrOK);
  EXPECT_EQ(ReadPhoto(again), "");
  ASSERT_EQ(again.GetRecordBuffer(grmNext), grrOK);
  EXPECT_EQ(ReadPhoto(again), std::string(20000, 'c'));
  ASSERT_TRUE(AddDish(again, "Dumplings"));
  EXPECT_EQ(GetInt(again, dID), 4);
  EXPECT_EQ(again.GetRecordCount(), 4);
}

}  // namespace
}  // namespace qdb::test
