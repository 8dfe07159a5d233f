/*
 * Counts the sections, the recipes and the recipes of each mark in one pass over the rows, and
 * turns the names and counts of the marks into texts with a line for each.
 */
#include "app/bookwindow/BookStatistics.h"

#include "app/bookstore/BookItemTypes.h"
#include "engine/components/datasets/QDBDataSet.h"

namespace larderix {
namespace {

constexpr const char* LineEnd = "\n\r";

}  // namespace

void TBookStatistics::CountRow(int ItemType, int Mark) {
  if (ItemType == biSection) {
    ++Sections;
  } else if (ItemType == biRecipe) {
    ++Recipes;
    // A recipe whose mark is out of range still counts in Recipes, so the counts by mark can add
    // up to less.
    if (Mark >= 0 && Mark < int(RecipesByMark.size())) ++RecipesByMark[Mark];
  }
}

std::string TBookStatistics::MarkNamesText() {
  std::string text;
  for (const char* name : RatingNames) text.append(name).append(LineEnd);
  return text;
}

std::string TBookStatistics::MarkValuesText() const {
  std::string text;
  for (int count : RecipesByMark) text.append(std::to_string(count)).append(LineEnd);
  return text;
}

TBookStatistics CountBookStatistics(qdb::TQDBDataSet& Recipes) {
  TBookStatistics statistics;
  const plat::TField* itemType = Recipes.FieldByName("ItemType");
  const plat::TField* mark = Recipes.FieldByName("Mark");
  for (Recipes.First(); !Recipes.Eof(); Recipes.Next()) statistics.CountRow(itemType->AsInteger(), mark->AsInteger());
  return statistics;
}

}  // namespace larderix
