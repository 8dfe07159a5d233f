#pragma once
// The counts of the book window's statistics: sections, recipes, and recipes per
// rating. Rows of another item type count nowhere; a recipe whose rating is outside
// the five counts as a recipe only. The dialog's texts are lines that each end with a
// line feed and a carriage return.

#include <array>
#include <string>

namespace qdb {
class TQDBDataSet;
}

namespace larderix {

// The rating names of the book window's rating box, from 0 to 4.
inline constexpr std::array<const char*, 5> RatingNames = {"Не опробовано", "Надо попробовать", "Не очень",
                                                           "Нормально", "Супер"};

struct TBookStatistics {
  int Sections = 0;
  int Recipes = 0;
  std::array<int, RatingNames.size()> RecipesByMark{};

  void CountRow(int ItemType, int Mark);

  // The rating names, and the count of each, as lines (UTF-8).
  static std::string MarkNamesText();
  std::string MarkValuesText() const;
};

// Counts every row of "Recipes" from the first; the table ends past its last row.
TBookStatistics CountBookStatistics(qdb::TQDBDataSet& Recipes);

}  // namespace larderix
