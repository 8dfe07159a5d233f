// Rank, select and the forward scan of TQDBBitsArray over a bitmap of a million
// records, half of them set and one in a hundred set.

#include <benchmark/benchmark.h>

#include <random>

#include "engine/foundation/containers/QDBBitsArray.h"

namespace {

constexpr std::int32_t kBits = 1 << 20;

void Fill(qdb::TQDBBitsArray& bits, double density) {
  std::mt19937 random(1);
  std::bernoulli_distribution isSet(density);
  bits.SetSize(kBits);
  for (std::int32_t i = 0; i < kBits; ++i) bits.SetBit(i, isSet(random));
}

double Density(const benchmark::State& state) { return 1.0 / static_cast<double>(state.range(0)); }

void BM_Rank(benchmark::State& state) {
  qdb::TQDBBitsArray bits;
  Fill(bits, Density(state));
  std::mt19937 random(2);
  std::uniform_int_distribution<std::int32_t> bitNo(0, kBits - 1);
  for (auto _ : state) benchmark::DoNotOptimize(bits.GetBitPositionByBitNo(bitNo(random)));
}

void BM_Select(benchmark::State& state) {
  qdb::TQDBBitsArray bits;
  Fill(bits, Density(state));
  std::mt19937 random(3);
  std::uniform_int_distribution<std::int32_t> position(0, bits.NonZeroBitCount() - 1);
  for (auto _ : state) benchmark::DoNotOptimize(bits.GetBitNoByBitPosition(position(random)));
}

// Visits every set bit with Find, as filtered navigation does; items are set bits.
void BM_FindEverySetBit(benchmark::State& state) {
  qdb::TQDBBitsArray bits;
  Fill(bits, Density(state));
  for (auto _ : state) {
    std::int32_t bitNo = -1;
    bool restart = true;
    while (bits.Find(restart, true, bitNo, bitNo)) restart = false;
    benchmark::DoNotOptimize(bitNo);
  }
  state.SetItemsProcessed(state.iterations() * bits.NonZeroBitCount());
}

// The argument is one in how many bits is set.
BENCHMARK(BM_Rank)->Arg(2)->Arg(100);
BENCHMARK(BM_Select)->Arg(2)->Arg(100);
BENCHMARK(BM_FindEverySetBit)->Arg(2)->Arg(100);

}  // namespace
