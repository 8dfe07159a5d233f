// GetMem + FreeMem of the engine memory manager against malloc + free, for small,
// medium and page-sized blocks, from one thread and from eight.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/foundation/memory/QDBMemoryManager.h"

namespace {

void BM_MallocFree(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    void* p = std::malloc(size);
    benchmark::DoNotOptimize(p);
    std::free(p);
  }
}

void BM_GetMemFreeMem(benchmark::State& state) {
  const std::int64_t size = state.range(0);
  for (auto _ : state) {
    void* p = qdb::MemoryManager.GetMem(size);
    benchmark::DoNotOptimize(p);
    qdb::MemoryManager.FreeMem(p);
  }
}

// Each size and thread count lists malloc first and the memory manager right after it.
void Register() {
  for (int size : {16, 64, 4096}) {
    for (int threads : {1, 8}) {
      benchmark::RegisterBenchmark("malloc+free", BM_MallocFree)->Arg(size)->Threads(threads)->UseRealTime();
      benchmark::RegisterBenchmark("GetMem+FreeMem", BM_GetMemFreeMem)->Arg(size)->Threads(threads)->UseRealTime();
    }
  }
}

const int kRegistered = (Register(), 0);

}  // namespace
