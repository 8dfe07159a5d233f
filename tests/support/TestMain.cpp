// main() of every test program: runs a child scenario when started as a child,
// otherwise the tests.

#include <gtest/gtest.h>

#include "tests/support/ChildProcess.h"

int main(int argc, char** argv) {
  int exitCode = 0;
  if (qdb::test::RunChildScenarioIfAsked(argc, argv, exitCode)) return exitCode;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
