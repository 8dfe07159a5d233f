// The statistics counts over the rows of a book file, and their lines.

#include "app/bookwindow/BookStatistics.h"

#include <gtest/gtest.h>

#include "tests/app/bookwindow/RecipeRows.h"

namespace larderix::test {
namespace {

// A section row raises Sections alone; its mark of 0 must not reach the rating counts.
TEST_F(RecipeRowsTest, StatisticsCountSectionsRecipesAndRatings) {
  for (const char16_t* section : {u"Супы", u"Каши", u"Торты"}) AddRow(biSection, section, 0);
  int number = 0;
  // The marks hold two 0s, one 1 and three 4s, hence {2, 1, 0, 0, 3}. The 7 counts as a recipe
  // without a rating, so the five sum to 6 of 7.
  for (int mark : {0, 0, 1, 4, 4, 4, 7}) AddRow(biRecipe, u"Рецепт " + std::u16string(1, u'0' + number++), mark);
  // A type that is neither section nor recipe: its mark 2 would turn the third count from 0 to 1
  // if the row were counted.
  AddRow(TBookItemTypes(5), u"Чужая строка", 2);

  const TBookStatistics statistics = CountBookStatistics(Recipes());
  EXPECT_EQ(statistics.Sections, 3);
  EXPECT_EQ(statistics.Recipes, 7);
  EXPECT_EQ(statistics.RecipesByMark, (std::array<int, 5>{2, 1, 0, 0, 3}));
  EXPECT_EQ(statistics.MarkValuesText(), "2\n\r1\n\r0\n\r0\n\r3\n\r");
  EXPECT_EQ(TBookStatistics::MarkNamesText(),
            "Не опробовано\n\rНадо попробовать\n\rНе очень\n\rНормально\n\rСупер\n\r");
}

TEST(BookStatisticsTest, RatingsOutsideTheFiveCountAsRecipesOnly) {
  TBookStatistics statistics;
  statistics.CountRow(biRecipe, -1);
  statistics.CountRow(biRecipe, 5);
  EXPECT_EQ(statistics.Recipes, 2);
  EXPECT_EQ(statistics.MarkValuesText(), "0\n\r0\n\r0\n\r0\n\r0\n\r");
}

}  // namespace
}  // namespace larderix::test
