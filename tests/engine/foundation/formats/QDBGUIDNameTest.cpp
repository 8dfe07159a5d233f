/*
 * Makes a hundred names from one prefix and checks that no two are equal. Each is the prefix plus
 * 38 characters, counting both braces.
 */
#include "engine/foundation/formats/QDBGUIDName.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qdb {
namespace {

TEST(GUIDName, PrefixAndANewGUIDEachCall) {
  std::set<std::string> names;
  for (int i = 0; i < 100; ++i) {
    const std::string name = MakeGUIDName("TEMPORARY_TABLE_");
    ASSERT_EQ(name.size(), 16u + 38u);
    EXPECT_EQ(name.substr(0, 17), "TEMPORARY_TABLE_{");
    EXPECT_EQ(name.back(), '}');
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 100u);
  EXPECT_EQ(MakeGUIDName("").size(), 38u);
}

}  // namespace
}  // namespace qdb
