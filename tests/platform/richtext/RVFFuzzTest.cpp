// Runs the document stream's fuzz target over the corpus (every stream in the tests'
// data), then over seeded mutations of it for QDB_FUZZ_SECONDS seconds (default 20).

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "tests/platform/richtext/RVFFuzzTarget.h"
#include "tests/platform/richtext/RVFTestHelpers.h"

namespace plat {
namespace {

std::vector<std::vector<std::uint8_t>> Corpus() {
  std::vector<std::vector<std::uint8_t>> corpus;
  for (const auto& entry : std::filesystem::directory_iterator(QDB_TEST_DATA_DIR))
    if (entry.path().extension() == ".rvf") corpus.push_back(test::ReadDataFile(entry.path().filename()));
  return corpus;
}

void RunTarget(const std::vector<std::uint8_t>& Bytes) { LLVMFuzzerTestOneInput(Bytes.data(), Bytes.size()); }

// One random change: a byte set, a 32-bit word set to an edge value, a range removed
// or repeated.
void Mutate(std::vector<std::uint8_t>& Bytes, std::mt19937& Random) {
  if (Bytes.size() < 8) return;
  auto at = [&](std::size_t room) { return std::uniform_int_distribution<std::size_t>(0, Bytes.size() - room)(Random); };
  switch (Random() % 4) {
    case 0: Bytes[at(1)] = static_cast<std::uint8_t>(Random()); break;
    case 1: {
      const std::uint32_t edges[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 16, 17};
      std::uint32_t value = edges[Random() % std::size(edges)];
      std::memcpy(&Bytes[at(4)], &value, 4);
      break;
    }
    case 2: {
      std::size_t from = at(1);
      Bytes.erase(Bytes.begin() + from, Bytes.begin() + std::min(Bytes.size(), from + 1 + Random() % 32));
      break;
    }
    default: {
      std::size_t from = at(1);
      std::size_t to = std::min(Bytes.size(), from + 1 + Random() % 64);
      std::vector<std::uint8_t> range(Bytes.begin() + from, Bytes.begin() + to);
      Bytes.insert(Bytes.begin() + at(1), range.begin(), range.end());
    }
  }
}

TEST(RVFFuzz, CorpusThenSeededMutations) {
  const auto corpus = Corpus();
  ASSERT_FALSE(corpus.empty());
  for (const auto& bytes : corpus) RunTarget(bytes);

  const char* seconds = std::getenv("QDB_FUZZ_SECONDS");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds ? std::atoi(seconds) : 20);
  std::mt19937 random(20261212);
  std::size_t runs = 0;
  while (std::chrono::steady_clock::now() < end) {
    std::vector<std::uint8_t> bytes = corpus[runs % corpus.size()];
    for (unsigned i = 0, n = 1 + random() % 4; i < n; ++i) Mutate(bytes, random);
    RunTarget(bytes);
    ++runs;
  }
  std::printf("%zu mutated streams run\n", runs);
}

}  // namespace
}  // namespace plat
