// Runs the tokenizer's fuzz target over its corpus, then over mutations of it drawn
// from a fixed seed: a fixed count, so that every run checks the same inputs.
// QDB_FUZZ_RUNS asks for more (or fewer) mutations.

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/SeededMutator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);

namespace qdb {
namespace {

using test::TSeededMutator;

void RunTarget(const std::string& Input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(Input.data()), Input.size());
}

// Besides the common kinds, what finds faults in a scanner: fragments that open or
// close something.
void InsertFragment(std::string& Input, TSeededMutator& Mutator) {
  static const char* const kFragments[] = {"'",  "\"", "`",  "[",  "]",    "\\", "(",  ")",  ";",  "--", "/*",
                                           "*/", ":",  "?",  ":'", ":\"",  ":[", "\n", "\r", "\t", ".",  "e",
                                           "E-", "||", "<>", ">=", "SELECT", "9",  "\xD0\xB8", "\xFF"};
  Input.insert(Mutator.Below(Input.size() + 1), kFragments[Mutator.Below(std::size(kFragments))]);
}

TEST(LexerFuzz, CorpusAndSeededMutationsRaiseOnlyEngineErrors) {
  const std::vector<std::string> corpus = test::ReadCorpus(QDB_TESTS_DIR "/engine/sql/lexer/data/lexer-corpus", "");
  ASSERT_FALSE(corpus.empty());
  for (const std::string& input : corpus) RunTarget(input);
  TSeededMutator mutator(corpus, 28, 4, 32, {InsertFragment});
  for (int i = test::FuzzRuns(20000); i > 0; --i) RunTarget(mutator.Next());
}

}  // namespace
}  // namespace qdb
