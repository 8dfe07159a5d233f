// Runs the document stream's fuzz target over the corpus (every stream in the tests'
// data), then over seeded mutations of it for QDB_FUZZ_SECONDS seconds (default 20).

#include <chrono>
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

  const char* seconds = std::getenv("QDB_FUZZ_SECONDS");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds ? std::atoi(seconds) : 20);
  std::mt19937 random(20261212);
  std::size_t runs = 0;
  while (std::chrono::steady_clock::now() < end) {
    std::vector<std::uint8_t> bytes = corpus[runs % corpus.size()];
    for (unsigned i = 0, n = 1 + random() % 4; i < n; ++i) test::Mutate(bytes, random);
    RunTarget(bytes);
    ++runs;
  }
  std::printf("%zu mutated streams run\n", runs);
}

}  // namespace
}  // namespace plat
