// Runs the node trees' fuzz target over inputs drawn from a fixed seed: a fixed count,
// so that every run checks the same trees. QDB_FUZZ_RUNS asks for another count.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "tests/engine/sql/nodes/NodeTreeFuzzTarget.h"

namespace qdb::test {
namespace {

constexpr int kDefaultRuns = 5000;

int FuzzRuns() {
  const char* runs = std::getenv("QDB_FUZZ_RUNS");
  return runs != nullptr ? std::atoi(runs) : kDefaultRuns;
}

TEST(NodeTreeFuzzTest, RandomTreesRaiseOnlyEngineErrorsAndEvaluateAlike) {
  NodeTreeFuzzer fuzzer;
  std::mt19937 random(27);
  std::vector<std::uint8_t> input;
  for (int run = FuzzRuns(); run > 0; --run) {
    input.resize(std::uniform_int_distribution<std::size_t>(0, 120)(random));
    for (std::uint8_t& byte : input) byte = static_cast<std::uint8_t>(random());
    fuzzer.Run(input.data(), input.size());
  }
}

}  // namespace
}  // namespace qdb::test
