// Runs the old book reader's fuzz target over the committed books, then over seeded
// mutations of them (QDB_FUZZ_RUNS asks for another count).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/app/bookstore/OldBookReading.h"
#include "tests/support/SeededMutator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);

namespace larderix {
namespace {

using qdb::test::TSeededMutator;

void RunTarget(const std::string& Input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(Input.data()), Input.size());
}

// Besides the common kinds, what finds faults in a reader of counted records: a 16- or
// 32-bit field overwritten with a boundary value, and the file cut.
void OverwriteField(std::string& Input, TSeededMutator& Mutator) {
  static const std::uint32_t kValues[] = {0,      1,          2,          5,          7,          8,
                                          0x7F,   0xFF,       0x7FFF,     0xFFFF,     0x7FFFFFFF, 0x80000000,
                                          0xFFFFFFFF, 0xFFFFFFFE, 0x00010000, 0x01000000};
  const std::size_t width = Mutator.Below(2) == 0 ? 2 : 4;
  if (Input.size() < width) return;
  const std::uint32_t value = kValues[Mutator.Below(std::size(kValues))];
  const std::size_t at = Mutator.Below(Input.size() - width + 1);
  for (std::size_t i = 0; i < width; ++i) Input[at + i] = static_cast<char>(value >> (8 * i));
}

void Cut(std::string& Input, TSeededMutator& Mutator) { Input.resize(Mutator.Below(Input.size() + 1)); }

TEST(OldBookFuzz, CorpusAndSeededMutationsEndInItemsOrAMessage) {
  const std::vector<std::string> corpus = qdb::test::ReadCorpus(test::OldBookPath(""), ".bin");
  ASSERT_FALSE(corpus.empty());
  for (const std::string& input : corpus) RunTarget(input);
  TSeededMutator mutator(corpus, 40, 3, 64, {OverwriteField, OverwriteField, Cut});
  for (int i = qdb::test::FuzzRuns(20000); i > 0; --i) RunTarget(mutator.Next());
}

}  // namespace
}  // namespace larderix
