// Buffer compression of a 10 MB recipe-like text, and of one BLOB block of the largest
// size (1536 KB), with each algorithm at modes 1, 5 and 9, in bytes per second of
// uncompressed text, beside zlib's and libbz2's own one-call routines at the same
// levels: "raw-zlib" and "raw-bzip2" time the libraries alone, "ZLIB" and "BZIP" the
// engine's routines over them, "PPM" the engine's own PPMd variant G coder.
// "BZIP/damaged-40MB-block" times the refusal of a damaged bzip2 block of 40 MB of
// zeros (49 bytes compressed) with an expected size of 4 KB and with none.

#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/foundation/compression/QDBCompression.h"
#include "tests/support/ExpandingBZip2Block.h"
#include "tests/support/RecipeText.h"

namespace {

const std::string& Corpus(bool Block) {
  static const std::string corpus = qdb::test::RecipeText(10 << 20);
  static const std::string block = corpus.substr(0, 1572864);
  return Block ? block : corpus;
}

// A coder fills a buffer of the general heap with its output and gives the output's
// size; the raw libraries get one of the size they need, as one-call users allocate.
using TCoder = std::function<std::int64_t(const std::string& In, int Mode, std::int32_t Expected, qdb::THeapBuffer& Out)>;

std::int64_t Engine(qdb::TQDBCompressionAlgorithm Algorithm, bool Compress, const std::string& In, int Mode,
                    std::int32_t Expected, qdb::THeapBuffer& Out) {
  std::int32_t size = Expected;
  const auto n = static_cast<std::int32_t>(In.size());
  const bool ok = Compress ? qdb::CompressBuffer(Algorithm, static_cast<std::uint8_t>(Mode), In.data(), n, Out, size)
                           : qdb::DecompressBuffer(Algorithm, In.data(), n, Out, size);
  if (!ok) throw std::runtime_error("engine routine failed");
  return size;
}

std::int64_t RawZlib(bool Compress, const std::string& In, int Mode, std::int32_t Expected, qdb::THeapBuffer& Out) {
  uLongf size = Compress ? compressBound(In.size()) : Expected;
  Out = qdb::THeapBuffer::Allocate(size);
  const auto* in = reinterpret_cast<const Bytef*>(In.data());
  const int result = Compress ? compress2(Out.Data(), &size, in, In.size(), Mode) : uncompress(Out.Data(), &size, in, In.size());
  if (result != Z_OK) throw std::runtime_error("zlib failed");
  return size;
}

std::int64_t RawBzip2(bool Compress, const std::string& In, int Mode, std::int32_t Expected, qdb::THeapBuffer& Out) {
  auto size = static_cast<unsigned>(Compress ? In.size() + In.size() / 100 + 600 : Expected);
  Out = qdb::THeapBuffer::Allocate(size);
  auto* out = reinterpret_cast<char*>(Out.Data());
  auto* in = const_cast<char*>(In.data());
  const int result = Compress ? BZ2_bzBuffToBuffCompress(out, &size, in, In.size(), Mode, 0, 0)
                              : BZ2_bzBuffToBuffDecompress(out, &size, in, In.size(), 0, 0);
  if (result != BZ_OK) throw std::runtime_error("bzip2 failed");
  return size;
}

void Run(benchmark::State& state, const TCoder& compress, const TCoder& decompress, int mode, bool compressing,
         bool block) {
  const std::string& text = Corpus(block);
  const auto size = static_cast<std::int32_t>(text.size());
  qdb::THeapBuffer out;
  const std::int64_t packedSize = compress(text, mode, 0, out);
  const std::string packed(reinterpret_cast<const char*>(out.Data()), packedSize);
  for (auto _ : state) {
    qdb::THeapBuffer result;
    benchmark::DoNotOptimize(compressing ? compress(text, mode, 0, result) : decompress(packed, mode, size, result));
  }
  state.SetBytesProcessed(state.iterations() * text.size());
  state.counters["ratio"] = static_cast<double>(text.size()) / packedSize;
}

void Register() {
  using namespace std::placeholders;
  const struct {
    const char* name;
    TCoder compress, decompress;
  } coders[] = {
      {"raw-zlib", std::bind(RawZlib, true, _1, _2, _3, _4), std::bind(RawZlib, false, _1, _2, _3, _4)},
      {"ZLIB", std::bind(Engine, qdb::acaZLIB, true, _1, _2, _3, _4), std::bind(Engine, qdb::acaZLIB, false, _1, _2, _3, _4)},
      {"raw-bzip2", std::bind(RawBzip2, true, _1, _2, _3, _4), std::bind(RawBzip2, false, _1, _2, _3, _4)},
      {"BZIP", std::bind(Engine, qdb::acaBZIP, true, _1, _2, _3, _4), std::bind(Engine, qdb::acaBZIP, false, _1, _2, _3, _4)},
      {"PPM", std::bind(Engine, qdb::acaPPM, true, _1, _2, _3, _4), std::bind(Engine, qdb::acaPPM, false, _1, _2, _3, _4)},
  };
  for (bool block : {false, true})
    for (const auto& coder : coders)
      for (int mode : {1, 5, 9})
        for (bool compressing : {true, false})
          benchmark::RegisterBenchmark((std::string(coder.name) + (compressing ? "/compress" : "/decompress") +
                                        "/mode:" + std::to_string(mode) + (block ? "/block:1536KB" : "/corpus:10MB"))
                                           .c_str(),
                                       [=](benchmark::State& state) {
                                         Run(state, coder.compress, coder.decompress, mode, compressing, block);
                                       })
              ->Unit(benchmark::kMillisecond)
              ->MinTime(0.5);
}

void DamagedBlock(benchmark::State& state) {
  const std::string& block = qdb::test::ExpandingBZip2Block();
  for (auto _ : state) {
    qdb::THeapBuffer out;
    std::int32_t size = static_cast<std::int32_t>(state.range(0));
    if (qdb::DecompressBuffer(qdb::acaBZIP, block.data(), static_cast<std::int32_t>(block.size()), out, size))
      throw std::runtime_error("the damaged block decompressed");
  }
}
BENCHMARK(DamagedBlock)->Name("BZIP/damaged-40MB-block/expected")->Arg(4096)->Arg(0)->Unit(benchmark::kMillisecond);

const bool kRegistered = (Register(), true);

}  // namespace
