#pragma once
// Inputs for a fuzz target run among the tests: a corpus read from a folder, then
// mutations of it drawn from a fixed seed, so that every run checks the same inputs.
// QDB_FUZZ_RUNS asks for another count of mutations than the test's default.
//
//   TSeededMutator mutator(ReadCorpus(folder, ".sql"), 28, {InsertFragment});
//   for (int i = FuzzRuns(20000); i > 0; --i) RunTarget(mutator.Next());

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace qdb::test {

inline int FuzzRuns(int Default) {
  const char* runs = std::getenv("QDB_FUZZ_RUNS");
  return runs != nullptr ? std::atoi(runs) : Default;
}

// The files of Folder whose name ends in Extension ("" for all), whole, in name order.
inline std::vector<std::string> ReadCorpus(const std::string& Folder, const std::string& Extension) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(Folder)) {
    if (Extension.empty() || entry.path().extension() == Extension) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> corpus;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return corpus;
}

// Each input is a corpus input changed one to MaxSteps times, each change drawn from
// the kinds that find faults in readers of any format (a byte set, a slice removed,
// a slice repeated, a slice of another input spliced in) and the caller's own kinds.
class TSeededMutator {
public:
  using TMutation = std::function<void(std::string& Input, TSeededMutator& Mutator)>;

  TSeededMutator(const std::vector<std::string>& Corpus, std::uint64_t Seed, std::size_t MaxSteps,
                 std::size_t MaxSlice, std::vector<TMutation> Own = {})
      : FCorpus(Corpus), FRandom(Seed), FMaxSteps(MaxSteps), FMaxSlice(MaxSlice), FOwn(std::move(Own)) {}

  std::string Next() {
    std::string input = AnyInput();
    for (std::size_t n = 1 + Below(FMaxSteps); n > 0; --n) Mutate(input);
    return input;
  }

  // A number from 0 to Bound - 1.
  std::size_t Below(std::size_t Bound) { return std::uniform_int_distribution<std::size_t>(0, Bound - 1)(FRandom); }
  const std::string& AnyInput() { return FCorpus[Below(FCorpus.size())]; }

private:
  void Mutate(std::string& Input) {
    const std::size_t at = Below(Input.size() + 1);
    const std::size_t kind = Below(4 + FOwn.size());
    switch (kind) {
      case 0:
        if (!Input.empty()) Input[Below(Input.size())] = static_cast<char>(Below(256));
        break;
      case 1:
        Input.erase(at, Below(FMaxSlice));
        break;
      case 2:
        Input.insert(at, Input.substr(Below(Input.size() + 1), Below(FMaxSlice)));
        break;
      case 3: {
        const std::string& other = AnyInput();
        Input.insert(at, other.substr(Below(other.size() + 1), Below(FMaxSlice)));
        break;
      }
      default:
        FOwn[kind - 4](Input, *this);
    }
  }

  const std::vector<std::string>& FCorpus;
  std::mt19937_64 FRandom;
  std::size_t FMaxSteps;
  std::size_t FMaxSlice;
  std::vector<TMutation> FOwn;
};

}  // namespace qdb::test
