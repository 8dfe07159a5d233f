#pragma once
// What an item of a book is: a section or a recipe. Stored as one byte in book rows,
// in old book files and in the tree's node records.

#include <cstdint>

namespace larderix {

enum TBookItemTypes : std::uint8_t { biSection = 0, biRecipe = 1 };

}  // namespace larderix
