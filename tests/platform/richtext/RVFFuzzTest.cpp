// Runs the document stream's fuzz target over the corpus (every stream in the tests'
// data), then over seeded mutations of it: QDB_FUZZ_RUNS of them (default 2000), so
// that a run checks the same streams on every machine.

#include <cstdlib>
#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "tests/platform/richtext/FuzzMutation.h"
#include "tests/platform/richtext/RVFFuzzTarget.h"
#include "tests/platform/richtext/RVFTestHelpers.h"

namespace plat {
namespace {

std::vector<std::vector<std::uint8_t>> RVFCorpus() {
  std::vector<std::vector<std::uint8_t>> corpus;
  for (const auto& entry : std::filesystem::directory_iterator(QDB_TESTS_DIR "/platform/richtext/data"))
    if (entry.path().extension() == ".rvf") corpus.push_back(test::ReadDataFile(entry.path().filename()));
  return corpus;
}

void RunTarget(const std::vector<std::uint8_t>& Bytes) { LLVMFuzzerTestOneInput(Bytes.data(), Bytes.size()); }

TEST(RVFFuzz, CorpusThenSeededMutations) {
  const auto corpus = RVFCorpus();
  ASSERT_FALSE(corpus.empty());
  for (const auto& bytes : corpus) RunTarget(bytes);

  const char* runsAsked = std::getenv("QDB_FUZZ_RUNS");
  const long runs = runsAsked ? std::atol(runsAsked) : 2000;
  std::mt19937 random(20261212);
  for (long run = 0; run < runs; ++run) {
    std::vector<std::uint8_t> bytes = corpus[std::size_t(run) % corpus.size()];
    for (unsigned i = 0, n = 1 + random() % 4; i < n; ++i) test::Mutate(bytes, random);
    RunTarget(bytes);
  }
}

}  // namespace
}  // namespace plat
