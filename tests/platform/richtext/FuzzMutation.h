#pragma once
// Seeded mutations of fuzz inputs, shared by the fuzz tests.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

namespace plat::test {

// One random change: a byte set, a 32-bit word set to an edge value, a range removed
// or repeated.
inline void Mutate(std::vector<std::uint8_t>& Bytes, std::mt19937& Random) {
  if (Bytes.size() < 8) return;
  auto at = [&](std::size_t room) { return std::uniform_int_distribution<std::size_t>(0, Bytes.size() - room)(Random); };
  switch (Random() % 4) {
    case 0: Bytes[at(1)] = static_cast<std::uint8_t>(Random()); break;
    case 1: {
      const std::uint32_t edges[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 16, 17};
      std::uint32_t value = edges[Random() % std::size(edges)];
      std::memcpy(&Bytes[at(4)], &value, 4);
      break;
    }
    case 2: {
      std::size_t from = at(1);
      Bytes.erase(Bytes.begin() + from, Bytes.begin() + std::min(Bytes.size(), from + 1 + Random() % 32));
      break;
    }
    default: {
      std::size_t from = at(1);
      std::size_t to = std::min(Bytes.size(), from + 1 + Random() % 64);
      std::vector<std::uint8_t> range(Bytes.begin() + from, Bytes.begin() + to);
      Bytes.insert(Bytes.begin() + at(1), range.begin(), range.end());
    }
  }
}

}  // namespace plat::test
