// Finding text within one text item: case folded unit by unit, or through a folded
// copy when the text holds surrogate pairs; downwards from a place, upwards to one.

#include "platform/richtext/RVSearch.h"

#include <gtest/gtest.h>

#include <string>

namespace plat {
namespace {

struct TFindCase {
  const char* What;
  std::u16string Text;
  std::u16string Pattern;
  int From;
  TRVSearchOptions Options;
  int Found;  // the match's start, or -1
};

TEST(FindInItemText, FindsTheFirstMatchDownAndTheLastUp) {
  // U+10400 and U+10428 are one Deseret letter in upper and lower case.
  const std::u16string upperPair = u"\U00010400", lowerPair = u"\U00010428";
  const TFindCase cases[] = {
      {"case-blind", u"Щавель и ЩАВЕЛЬ", u"щавель", 0, rvsroDown, 0},
      {"from a later place", u"Щавель и ЩАВЕЛЬ", u"щавель", 1, rvsroDown, 9},
      {"from before the start", u"абв", u"АБ", -5, rvsroDown, 0},
      {"from past the end", u"абв", u"в", 7, rvsroDown, -1},
      {"the whole text", u"соль", u"СОЛЬ", 0, rvsroDown, 0},
      {"at the very end", u"морская соль", u"соль", 0, rvsroDown, 8},
      {"longer than the text", u"соль", u"соль!", 0, rvsroDown, -1},
      {"match case", u"Соль соль", u"соль", 0, rvsroDown | rvsroMatchCase, 5},
      {"whole word", u"солька соль", u"соль", 0, rvsroDown | rvsroWholeWord, 7},
      {"ё is not е", u"елка ёлка", u"ЁЛКА", 0, rvsroDown, 5},
      {"a pair folds as one letter", u"a" + lowerPair + u"b", u"A" + upperPair + u"B", 0, rvsroDown, 0},
      {"after a pair", upperPair + u"соль", u"СОЛЬ", 0, rvsroDown, 2},
      {"up: the last ending at the place", u"соль соль соль", u"СОЛЬ", 9, 0, 5},
      {"up: a place past the end", u"соль соль", u"соль", 40, 0, 5},
      {"up: the match at the start", u"соль", u"соль", 4, 0, 0},
      {"up: before the pattern fits", u"соль", u"соль", 3, 0, -1},
      {"up: whole word", u"соль солька", u"соль", 11, rvsroWholeWord, 0},
      {"up through a pair", lowerPair + u"x" + lowerPair, upperPair, 5, 0, 3},
      {"up: a pair that ends past the place", lowerPair + u"x" + lowerPair, upperPair, 4, 0, 0},
  };
  for (const TFindCase& c : cases)
    EXPECT_EQ(FindInItemText(c.Text, c.Pattern, c.From, c.Options), c.Found) << c.What;
}

}  // namespace
}  // namespace plat
