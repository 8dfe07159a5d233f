// CalcCRC32 beside zlib's crc32 over 4096-byte buffers (the page size), in bytes per
// second; zlib first, the engine's routine right after it.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "engine/foundation/streams/QDBCRC32.h"

namespace {

constexpr int kBufferSize = 4096;

std::vector<unsigned char> Buffer() {
  std::vector<unsigned char> buffer(kBufferSize);
  for (int i = 0; i < kBufferSize; ++i) buffer[i] = static_cast<unsigned char>(i * 131 + 7);
  return buffer;
}

void BM_ZlibCrc32(benchmark::State& state) {
  const std::vector<unsigned char> buffer = Buffer();
  uLong crc = 0;
  for (auto _ : state) {
    crc = crc32(crc, buffer.data(), kBufferSize);
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(state.iterations() * kBufferSize);
}

void BM_CalcCRC32(benchmark::State& state) {
  const std::vector<unsigned char> buffer = Buffer();
  std::uint32_t crc = 0;
  for (auto _ : state) {
    crc = qdb::CalcCRC32(crc, buffer.data(), kBufferSize);
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(state.iterations() * kBufferSize);
}

BENCHMARK(BM_ZlibCrc32);
BENCHMARK(BM_CalcCRC32);

}  // namespace
