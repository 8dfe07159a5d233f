// Runs the parser's fuzz target over its corpus and the malformed texts, then over
// mutations drawn from a fixed seed: a fixed count, so that every run checks the same
// inputs. QDB_FUZZ_RUNS asks for another count.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/engine/sql/expressions/ParserFuzzTarget.h"
#include "tests/support/SeededMutator.h"

namespace qdb::test {
namespace {

void RunTarget(const std::string& Input) {
  FuzzParser(reinterpret_cast<const std::uint8_t*>(Input.data()), Input.size());
}

// The texts of the malformed corpus (the second field of each line).
std::vector<std::string> MalformedTexts() {
  std::ifstream file(std::string(QDB_TESTS_DIR "/engine/sql/expressions/data/malformed.txt"));
  std::vector<std::string> texts;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t first = line.find('|');
    texts.push_back(line.substr(first + 1, line.find('|', first + 1) - first - 1));
  }
  return texts;
}

// What finds faults in a parser: words and symbols that open, close or join.
void InsertFragment(std::string& Input, TSeededMutator& Mutator) {
  static const char* const kFragments[] = {
      "(",      ")",     ",",     "'",     " AND ",  " OR ",   " NOT ", "=",       "<>",     " LIKE ",
      " IN (",  "||",    "+",     "-",     "*",      "/",      " IS ",  " NULL",   " CASE ", " WHEN ",
      " THEN ", " END",  " BETWEEN ", "CAST(", " AS ", "COALESCE(", "UPPER(", "SUBSTRING(", "ROUND(", "EXTRACT(",
      " FROM ", "SELECT ", "DATE '", "1e", "9999999999999999999", ":a", "?", "I", "S", "%"};
  Input.insert(Mutator.Below(Input.size() + 1), kFragments[Mutator.Below(std::size(kFragments))]);
}

TEST(ParserFuzz, CorpusAndSeededMutationsRaiseOnlyEngineErrors) {
  std::vector<std::string> corpus = ReadCorpus(QDB_TESTS_DIR "/engine/sql/expressions/data/parser-corpus", "");
  ASSERT_FALSE(corpus.empty());
  const std::vector<std::string> malformed = MalformedTexts();
  corpus.insert(corpus.end(), malformed.begin(), malformed.end());
  for (const std::string& input : corpus) RunTarget(input);
  TSeededMutator mutator(corpus, 28, 4, 32, {InsertFragment});
  for (int i = FuzzRuns(20000); i > 0; --i) RunTarget(mutator.Next());
}

}  // namespace
}  // namespace qdb::test
