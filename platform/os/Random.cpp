/*
 * Serves random numbers and bytes from one shared engine, which a mutex guards because each draw
 * changes its state.
 */
#include "platform/os/Random.h"

#include <cstring>
#include <mutex>
#include <random>

namespace plat {

namespace {

class TGenerator {
public:
  TGenerator() {
    std::random_device system;
    std::seed_seq seed{system(), system(), system(), system(), system(), system(), system(), system()};
    FEngine.seed(seed);
  }

  std::int32_t Below(std::int32_t Range) {
    std::lock_guard<std::mutex> lock(FLock);
    // Both bounds are inclusive, hence Range - 1; Random keeps a Range below 1 away from here.
    return std::uniform_int_distribution<std::int32_t>(0, Range - 1)(FEngine);
  }

  void Fill(void* Buffer, std::size_t Count) {
    auto* bytes = static_cast<unsigned char*>(Buffer);
    std::lock_guard<std::mutex> lock(FLock);
    while (Count > 0) {
      const std::uint64_t word = FEngine();
      // The last word may be used in part: 20 bytes take 8, 8 and 4.
      const std::size_t n = Count < sizeof word ? Count : sizeof word;
      std::memcpy(bytes, &word, n);
      bytes += n;
      Count -= n;
    }
  }

private:
  std::mutex FLock;
  std::mt19937_64 FEngine;
};

TGenerator& Generator() {
  // Built and seeded on the first call; the language makes this initialisation thread-safe.
  static TGenerator generator;
  return generator;
}

}  // namespace

std::int32_t Random(std::int32_t Range) { return Range < 1 ? 0 : Generator().Below(Range); }

void RandomBytes(void* Buffer, std::size_t Count) { Generator().Fill(Buffer, Count); }

}  // namespace plat
