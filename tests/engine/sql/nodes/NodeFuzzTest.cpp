// Runs the expression nodes' fuzz target over inputs drawn from a fixed seed: a fixed
// count, so that every run checks the same trees. QDB_FUZZ_RUNS asks for another count.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "tests/engine/sql/nodes/NodeFuzzTarget.h"

namespace qdb::test {
namespace {

constexpr int kDefaultRuns = 5000;

TEST(NodeFuzz, RandomTreesRaiseOnlyEngineErrorsAndRepeatTheirValues) {
  const char* runs = std::getenv("QDB_FUZZ_RUNS");
  const int count = runs != nullptr ? std::atoi(runs) : kDefaultRuns;
  std::mt19937 random(27);
  std::vector<std::uint8_t> input;
  for (int n = 0; n < count; ++n) {
    input.resize(random() % 400);
    for (std::uint8_t& b : input) b = static_cast<std::uint8_t>(random());
    FuzzNodeTrees(input.data(), input.size());
  }
  SUCCEED();
}

}  // namespace
}  // namespace qdb::test
