#pragma once
// A million comparisons of values taken in pairs from a set of kValues, timed, with
// the heap allocations made during the timed loop reported as "allocs" per million
// comparisons, and the time as "ns/compare".

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench/support/AllocationCount.h"

namespace qdb::bench {

constexpr int kComparisons = 1000000;
constexpr int kValues = 1024;

// The partner of each value: itself for one in eight, otherwise one at random.
inline std::vector<int> Partners(std::mt19937& random) {
  std::vector<int> partner;
  for (int i = 0; i < kValues; ++i) partner.push_back(i % 8 == 0 ? i : static_cast<int>(random() % kValues));
  return partner;
}

// A short word of Latin and Cyrillic letters in mixed case, some with a blank or a
// digit.
inline std::u16string RandomWord(std::mt19937& random) {
  static const std::u16string letters = u"abcdefghijklmnopqrstuvwxyzABCDEFабвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВЁЖЯ 0123";
  std::u16string word;
  const int length = 3 + static_cast<int>(random() % 12);
  for (int j = 0; j < length; ++j) word += letters[random() % letters.size()];
  return word;
}

// Times kComparisons calls of compare(i, partner of i).
template <class Compare>
void RunComparisons(benchmark::State& state, const std::vector<int>& partner, Compare compare) {
  compare(0, 1);  // first-use set-up outside the count
  long allocations = 0;
  for (auto _ : state) {
    const long before = AllocationCount();
    int sum = 0;
    for (int n = 0; n < kComparisons; ++n) {
      const int i = n % kValues;
      sum += compare(i, partner[i]);
    }
    benchmark::DoNotOptimize(sum);
    allocations += AllocationCount() - before;
  }
  state.counters["allocs"] = static_cast<double>(allocations) / state.iterations();
  state.counters["ns/compare"] =
      benchmark::Counter(static_cast<double>(kComparisons) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace qdb::bench
