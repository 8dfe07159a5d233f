#pragma once
// The recipe-like rows the table benchmarks fill on both sides: an ID, a ParentID of
// 1 to 1,000, a SortCode and a Name of 20 to 100 characters; a checksum over rows read
// back, which must agree between the sides; and a folder of the run's own files.

#include "bench/support/BenchSteps.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace qdb::bench {

constexpr int kRecipeParents = 1000;

struct TRecipe {
  int ID;
  int ParentID;
  int SortCode;
  std::string Name;
};

inline TRecipe RecipeOf(int ID) {
  std::string name = "Recipe " + std::to_string(ID) + " ";
  const std::size_t length = 20 + static_cast<std::size_t>(ID * 37 % 81);
  while (name.size() < length) name += static_cast<char>('a' + (ID + static_cast<int>(name.size())) % 26);
  return {ID, (ID - 1) % kRecipeParents + 1, ID * 7919 % 100000, name};
}

inline void AddToSum(std::uint64_t& Sum, std::int64_t ID, std::int64_t Parent, std::int64_t Sort,
                     const std::string& Name) {
  Sum = ((Sum * 1000003 + static_cast<std::uint64_t>(ID)) * 31 + static_cast<std::uint64_t>(Parent)) * 17 +
        static_cast<std::uint64_t>(Sort);
  for (unsigned char byte : Name) Sum = Sum * 131 + byte;
}

}  // namespace qdb::bench
