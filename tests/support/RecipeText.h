#pragma once
// Recipe-like text for compression tests and benchmarks: titles, ingredient lines
// with quantities and numbered steps, some words in the engine code page (Windows-1251
// Cyrillic). The same size and seed give the same text.

#include <cstddef>
#include <random>
#include <string>

namespace qdb::test {

inline std::string RecipeText(std::size_t Size, unsigned Seed = 1) {
  static const char* const kIngredients[] = {
      "flour",  "sugar", "butter", "eggs",   "milk",  "salt",         "onion",  "garlic",  "carrots",
      "beef",   "honey", "cream",  "yeast",  "rice",  "\xF1\xEE\xEB\xFC", "\xEC\xF3\xEA\xE0", "\xF1\xE0\xF5\xE0\xF0",
      "\xEC\xEE\xEB\xEE\xEA\xEE"};
  static const char* const kUnits[] = {"g", "ml", "cups", "tbsp", "tsp", "pcs", "\xE3", "\xF1\xF2."};
  static const char* const kActions[] = {"Stir", "Bake", "Whisk", "Simmer", "Fold in", "Chop", "Add", "Knead",
                                         "\xCF\xEE\xF1\xEE\xEB\xE8\xF2\xFC", "\xC2\xE0\xF0\xE8\xF2\xFC"};
  static const char* const kTails[] = {"until golden", "for 20 minutes", "at 180 degrees", "gently",
                                       "over low heat", "until smooth", "and set aside"};
  std::mt19937 random(Seed);
  // One draw per statement: the order in which operands of + are evaluated is not
  // fixed, and the text must not depend on the compiler.
  auto pick = [&](const auto& list) { return std::string(list[random() % std::size(list)]); };
  auto number = [&](unsigned limit) { return std::to_string(1 + random() % limit); };
  std::string text;
  for (int recipe = 1; text.size() < Size; ++recipe) {
    text += "Recipe " + std::to_string(recipe) + ": ";
    text += pick(kIngredients);
    text += " with ";
    text += pick(kIngredients);
    text += "\r\n";
    for (unsigned i = 0, n = 3 + random() % 6; i < n; ++i) {
      text += "  " + number(500) + " ";
      text += pick(kUnits) + " ";
      text += pick(kIngredients) + "\r\n";
    }
    for (unsigned i = 1, n = 2 + random() % 5; i <= n; ++i) {
      text += std::to_string(i) + ". ";
      text += pick(kActions) + " the ";
      text += pick(kIngredients) + " ";
      text += pick(kTails) + ".\r\n";
    }
    text += "\r\n";
  }
  text.resize(Size);
  return text;
}

}  // namespace qdb::test
