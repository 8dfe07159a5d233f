// Runs the RTF reader's fuzz target over the corpus (the inputs in data/rtf/), then
// over seeded mutations of it: QDB_FUZZ_RUNS of them (default 2000).

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "tests/platform/richtext/FuzzMutation.h"
#include "tests/platform/richtext/RTFFuzzTarget.h"
#include "tests/platform/richtext/RVFTestHelpers.h"

namespace plat {
namespace {

std::vector<std::vector<std::uint8_t>> Corpus() {
  std::vector<std::vector<std::uint8_t>> corpus;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(QDB_TESTS_DIR "/platform/richtext/data/rtf")))
    if (entry.path().extension() == ".rtf") corpus.push_back(test::ReadDataFile("rtf/" + entry.path().filename().string()));
  return corpus;
}

// Puts an RTF token where it may do harm: group marks, ends of cells and rows, \bin and
// hexadecimal escapes, extreme numbers.
void InsertToken(std::vector<std::uint8_t>& Bytes, std::mt19937& Random) {
  static const char* const tokens[] = {"{", "}", "\\par ", "\\cell ", "\\row ", "\\trowd", "\\cellx99999999", "\\bin9 ",
                                       "\\'", "\\'e0", "\\u-32768 ", "\\uc9 ", "\\pict\\pngblip ", "\\clvmrg", "\\clmrg",
                                       "\\ls2147483647 ", "\\fs-5 ", "{\\*\\x ", "\\field{\\*\\fldinst HYPERLINK \"", "\\"};
  const std::string token = tokens[Random() % std::size(tokens)];
  const std::size_t at = Bytes.empty() ? 0 : Random() % Bytes.size();
  Bytes.insert(Bytes.begin() + std::ptrdiff_t(at), token.begin(), token.end());
}

TEST(RTFFuzz, CorpusThenSeededMutations) {
  const auto corpus = Corpus();
  ASSERT_FALSE(corpus.empty());
  for (const auto& bytes : corpus) RTFFuzzTestOneInput(bytes.data(), bytes.size());

  const char* runsAsked = std::getenv("QDB_FUZZ_RUNS");
  const long runs = runsAsked ? std::atol(runsAsked) : 2000;
  std::mt19937 random(20261213);
  for (long run = 0; run < runs; ++run) {
    std::vector<std::uint8_t> bytes = corpus[std::size_t(run) % corpus.size()];
    for (unsigned i = 0, n = 1 + random() % 4; i < n; ++i) {
      if (random() % 2) test::Mutate(bytes, random);
      else InsertToken(bytes, random);
    }
    RTFFuzzTestOneInput(bytes.data(), bytes.size());
  }
}

}  // namespace
}  // namespace plat
