/*
 * Checks the range of Random and that two processes draw different numbers. The second check needs
 * real processes, so the scenario below runs in two children and prints four draws on one line,
 * which the parent reads and compares.
 */
#include "platform/os/Random.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <string>

#include "tests/support/ChildProcess.h"

namespace plat {
namespace {

QDB_CHILD_SCENARIO(DrawRandomNumbers) {
  for (int i = 0; i < 4; ++i) std::cout << Random(1 << 30) << ' ';
  std::cout << std::endl;
  return 0;
}

TEST(Random, StaysInItsRangeAndReachesAllOfIt) {
  std::set<std::int32_t> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::int32_t n = Random(7);
    ASSERT_GE(n, 0);
    ASSERT_LT(n, 7);
    seen.insert(n);
  }
  // A uniform draw misses a given value 1000 times running with a chance of (6/7)^1000, so seven
  // seen values are certain in practice.
  EXPECT_EQ(seen.size(), 7u);
  EXPECT_EQ(Random(1), 0);
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(Random(-5), 0);
}

TEST(Random, EveryProcessDrawsItsOwnSequence) {
  qdb::test::ChildProcess first = qdb::test::ChildProcess::Start("DrawRandomNumbers");
  qdb::test::ChildProcess second = qdb::test::ChildProcess::Start("DrawRandomNumbers");
  const std::string a = first.ReadLine(), b = second.ReadLine();
  EXPECT_EQ(first.Wait(), 0);
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace plat
