// Runs the tokenizer's fuzz target over its corpus, then over mutations of it drawn
// from a fixed seed: a fixed count, so that every run checks the same inputs.
// QDB_FUZZ_RUNS asks for more (or fewer) mutations.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);

namespace qdb {
namespace {

constexpr int kDefaultRuns = 20000;

int FuzzRuns() {
  const char* runs = std::getenv("QDB_FUZZ_RUNS");
  return runs != nullptr ? std::atoi(runs) : kDefaultRuns;
}

std::vector<std::string> Corpus() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(QDB_TEST_DATA_DIR "/lexer-corpus")) {
    files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> corpus;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return corpus;
}

void RunTarget(const std::string& Input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(Input.data()), Input.size());
}

// Mutations of the kinds that find faults in a scanner: bytes changed, cut out or
// repeated, pieces of other inputs and fragments that open or close something.
class TMutator {
public:
  explicit TMutator(const std::vector<std::string>& Corpus) : FCorpus(Corpus), FRandom(28) {}

  std::string Next() {
    std::string input = FCorpus[Below(FCorpus.size())];
    for (std::size_t n = 1 + Below(4); n > 0; --n) Mutate(input);
    return input;
  }

private:
  std::size_t Below(std::size_t Bound) { return std::uniform_int_distribution<std::size_t>(0, Bound - 1)(FRandom); }

  void Mutate(std::string& Input) {
    static const char* const kFragments[] = {"'",  "\"", "`",  "[",  "]",    "\\", "(",  ")",  ";",  "--", "/*",
                                             "*/", ":",  "?",  ":'", ":\"",  ":[", "\n", "\r", "\t", ".",  "e",
                                             "E-", "||", "<>", ">=", "SELECT", "9",  "\xD0\xB8", "\xFF"};
    const std::size_t at = Below(Input.size() + 1);
    switch (Below(5)) {
      case 0:
        if (!Input.empty()) Input[Below(Input.size())] = static_cast<char>(Below(256));
        break;
      case 1:
        Input.insert(at, kFragments[Below(std::size(kFragments))]);
        break;
      case 2:
        Input.erase(at, Below(8));
        break;
      case 3:
        Input.insert(at, Input.substr(Below(Input.size() + 1), Below(16)));
        break;
      default: {
        const std::string& other = FCorpus[Below(FCorpus.size())];
        Input.insert(at, other.substr(Below(other.size() + 1), Below(32)));
      }
    }
  }

  const std::vector<std::string>& FCorpus;
  std::mt19937_64 FRandom;
};

TEST(LexerFuzz, CorpusAndSeededMutationsRaiseOnlyEngineErrors) {
  const std::vector<std::string> corpus = Corpus();
  ASSERT_FALSE(corpus.empty());
  for (const std::string& input : corpus) RunTarget(input);
  TMutator mutator(corpus);
  for (int i = FuzzRuns(); i > 0; --i) RunTarget(mutator.Next());
}

}  // namespace
}  // namespace qdb
