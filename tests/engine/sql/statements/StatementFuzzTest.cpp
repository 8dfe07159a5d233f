// Runs the statements' fuzz target over its seed corpus (data/statement-corpus), then
// over mutations drawn from a fixed seed, on MEMORY and on a database file: every
// failure is an engine or framework error, never a crash or another kind of exception,
// and no input leaves the statements' temporary tables behind, nor a table that a kept
// processor or a temporary index keeps from being restructured or dropped.
// QDB_FUZZ_RUNS sets the number of mutations.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/sql/statements/StatementFixture.h"
#include "tests/engine/sql/statements/StatementFuzzTarget.h"
#include "tests/support/SeededMutator.h"

namespace qdb::test {
namespace {

// What finds faults in these parsers: words and symbols that open, close or join.
void InsertFragment(std::string& Input, TSeededMutator& Mutator) {
  static const char* const kFragments[] = {
      "(",         ")",      ",",       "'",        ".",      ";",          " AUTOINC(", " DEFAULT ", " NOT ",
      " NULL",     " PRIMARY KEY", " UNIQUE ", " INDEX ", " MINVALUE ", " MAXVALUE ", " PASSWORD ", " MEMORY ",
      " IF ",      " EXISTS ", " TO ",  " COLUMN ", " VALUES ", " SELECT ", ":a", "?", "-", "9999999999999999999",
      " FROM ",    " WHERE ", " JOIN ", " ON ", " UNION ", " GROUP BY ", " ORDER BY ", " INTO ", "*", " SET ", "=",
      " emp ",     " dept ", " num ", " ALL ", " ANY ", " DISTINCT ", " TOP 1, 2 ", " HAVING ", " LEFT ", ";@3 "};
  Input.insert(Mutator.Below(Input.size() + 1), kFragments[Mutator.Below(std::size(kFragments))]);
}

class StatementFuzz : public StatementTest, public ::testing::WithParamInterface<std::string> {
protected:
  void SetUp() override {
    StatementTest::SetUp();
    UseQueryAlias(GetParam());
    Fuzzer = std::make_unique<TStatementFuzzer>(GetParam());
  }
  void TearDown() override {
    Fuzzer.reset();
    StatementTest::TearDown();
  }
  void RunInput(const std::string& Input) {
    EXPECT_EQ(Fuzzer->Run(reinterpret_cast<const std::uint8_t*>(Input.data()), Input.size()), "") << Input;
  }

  std::unique_ptr<TStatementFuzzer> Fuzzer;
};

INSTANTIATE_TEST_SUITE_P(Places, StatementFuzz, ::testing::Values("MEMORY", "Book"));

TEST_P(StatementFuzz, CorpusAndSeededMutationsRaiseOnlyEngineErrors) {
  const std::vector<std::string> corpus = ReadCorpus(QDB_TESTS_DIR "/engine/sql/statements/data/statement-corpus", ".sql");
  ASSERT_FALSE(corpus.empty());
  for (const std::string& input : corpus) RunInput(input);
  TSeededMutator mutator(corpus, 30, 4, 24, {InsertFragment});
  // A file commits every statement to disk: fewer mutations keep its run short.
  for (int i = FuzzRuns(GetParam() == "MEMORY" ? 2000 : 300); i > 0; --i) RunInput(mutator.Next());
}

}  // namespace
}  // namespace qdb::test
