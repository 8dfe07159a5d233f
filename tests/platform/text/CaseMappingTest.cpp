#include "platform/text/CaseMapping.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/CodePage.h"

namespace plat {
namespace {

TEST(CaseMapping, AnsiTablesCoverEveryLetterOfWindows1251) {
  // Latin, the Russian alphabet without Ё, and the other letters of the page.
  std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string lower = "abcdefghijklmnopqrstuvwxyz";
  for (int b = 0xC0; b <= 0xDF; ++b) {
    upper += static_cast<char>(b);
    lower += static_cast<char>(b + 0x20);
  }
  upper += WideToAnsi(u"ЁЂЃЉЊЌЋЏЎЈҐЄЇІЅ");
  lower += WideToAnsi(u"ёђѓљњќћџўјґєїіѕ");
  ASSERT_EQ(upper.size(), 73u);
  EXPECT_EQ(AnsiUpperCase(lower), upper);
  EXPECT_EQ(AnsiLowerCase(upper), lower);
  EXPECT_EQ(AnsiUpperCase(upper), upper);
  EXPECT_EQ(AnsiLowerCase(lower), lower);
  std::string inPlace = lower;
  AnsiUpperCaseInPlace(inPlace);
  EXPECT_EQ(inPlace, upper);
  AnsiLowerCaseInPlace(inPlace);
  EXPECT_EQ(inPlace, lower);

  // Every other byte has no case in the page and maps to itself.
  int changedByUpper = 0, changedByLower = 0;
  for (int b = 0; b < 256; ++b) {
    changedByUpper += AnsiUpperChar(static_cast<char>(b)) != static_cast<char>(b);
    changedByLower += AnsiLowerChar(static_cast<char>(b)) != static_cast<char>(b);
  }
  EXPECT_EQ(changedByUpper, 73);
  EXPECT_EQ(changedByLower, 73);
  // The micro sign's upper case is Greek Mu, which the page lacks.
  EXPECT_EQ(AnsiUpperChar('\xB5'), '\xB5');
}

TEST(CaseMapping, WideTextMapsEachCodePointSimply) {
  struct Case {
    std::u16string Text, Upper, Lower;
  };
  const Case cases[] = {
      {u"", u"", u""},
      {u"abc АбВ ёЁж", u"ABC АБВ ЁЁЖ", u"abc абв ёёж"},
      {u"σς Σ", u"ΣΣ Σ", u"σς σ"},
      {u"ǆ ǅ", u"Ǆ Ǆ", u"ǆ ǆ"},                 // title-case digraph
      {u"straße ﬀ", u"STRAßE ﬀ", u"straße ﬀ"},  // no one-to-one upper case: kept
      {u"İ", u"İ", u"i"},
      {u"𐐨𐐀", u"𐐀𐐀", u"𐐨𐐨"},                    // outside the BMP
      {u"12 №!", u"12 №!", u"12 №!"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UpperCaseWide(c.Text), c.Upper);
    EXPECT_EQ(LowerCaseWide(c.Text), c.Lower);
  }
  EXPECT_EQ(UpperCaseWide(std::u16string(1, u'\xD801')), std::u16string(1, u'\xD801'));  // lone surrogate
  EXPECT_EQ(LowerCaseWide(u"\xDC00" u"A\xD801"), u"\xDC00" u"a\xD801");  // lone ones among text
}

TEST(CaseMapping, EveryCharacterOfTheBasicPlaneMapsAsItsCodePoint) {
  std::u16string plane;
  for (char32_t c = 0; c < 0x10000; ++c)
    if (c < 0xD800 || c > 0xDFFF) plane += char16_t(c);
  const std::u16string upper = UpperCaseWide(plane), lower = LowerCaseWide(plane);
  int differing = 0;
  for (std::size_t i = 0; i < plane.size(); ++i)
    differing += upper[i] != char16_t(UpperCaseCodePoint(plane[i])) || lower[i] != char16_t(LowerCaseCodePoint(plane[i]));
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace plat
