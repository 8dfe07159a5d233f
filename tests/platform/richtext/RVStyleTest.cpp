// The style sheet: finding a style by its look, and the reset sheet.

#include <functional>

#include <gtest/gtest.h>

#include "platform/richtext/RVStyle.h"

namespace plat {
namespace {

// Checks that a style is found again by its formatting alone, and that a sheet starts from a known
// set of styles. Two tests change one property at a time of a default style and expect the search
// to miss, then change just the name and the Standard flag and expect a hit. The others pin down
// the search order, the adding of a style not found, the reset and the bounds of the shown size.
struct FontChange {
  const char* Property;
  std::function<void(TFontInfo&)> Change;
};

TEST(FindSuchStyle, TextStyleDiffersInAnyFormattingProperty) {
  const FontChange changes[] = {
      {"FontName", [](TFontInfo& f) { f.FontName = u"Verdana"; }},
      {"Size", [](TFontInfo& f) { f.Size = 11; }},
      {"Color", [](TFontInfo& f) { f.Color = clRed; }},
      {"BackColor", [](TFontInfo& f) { f.BackColor = clWhite; }},
      {"Style bold", [](TFontInfo& f) { f.Style = fsBold; }},
      {"Style strike-out", [](TFontInfo& f) { f.Style = fsStrikeOut; }},
      {"CharSet", [](TFontInfo& f) { f.CharSet = 204; }},
      {"Unicode", [](TFontInfo& f) { f.Unicode = false; }},
      {"SubSuperScript", [](TFontInfo& f) { f.SubSuperScriptType = TRVSubSuperScriptType::rvsssSuperScript; }},
      {"Jump", [](TFontInfo& f) { f.Jump = true; }},
      {"JumpCursor", [](TFontInfo& f) { f.JumpCursor = crDefault; }},
  };
  TFontInfos styles;
  styles.Add(TFontInfo{});
  for (const auto& c : changes) {
    // A fresh probe for each case: a change left over from the case before would make the search
    // miss by itself and hide a property that isn't compared.
    TFontInfo probe;
    c.Change(probe);
    EXPECT_EQ(styles.FindSuchStyle(0, probe), -1) << c.Property;
  }
  TFontInfo renamed;
  renamed.StyleName = u"fst7";
  renamed.Standard = false;
  EXPECT_EQ(styles.FindSuchStyle(0, renamed), 0);
}

TEST(FindSuchStyle, ParaStyleDiffersInAnyFormattingProperty) {
  const std::pair<const char*, std::function<void(TParaInfo&)>> changes[] = {
      {"Alignment", [](TParaInfo& p) { p.Alignment = TRVAlignment::rvaJustify; }},
      {"FirstIndent", [](TParaInfo& p) { p.FirstIndent = 1; }},
      {"LeftIndent", [](TParaInfo& p) { p.LeftIndent = 1; }},
      {"RightIndent", [](TParaInfo& p) { p.RightIndent = 1; }},
      {"SpaceBefore", [](TParaInfo& p) { p.SpaceBefore = 1; }},
      {"SpaceAfter", [](TParaInfo& p) { p.SpaceAfter = 1; }},
      {"LineSpacing", [](TParaInfo& p) { p.LineSpacing = 150; }},
  };
  TParaInfos styles;
  styles.Add(TParaInfo{});
  for (const auto& [property, change] : changes) {
    TParaInfo probe;
    change(probe);
    EXPECT_EQ(styles.FindSuchStyle(0, probe), -1) << property;
  }
  // The name and the Standard flag are no part of the look, so this one still matches style 0.
  TParaInfo renamed;
  renamed.StyleName = u"pst3";
  renamed.Standard = false;
  EXPECT_EQ(styles.FindSuchStyle(0, renamed), 0);
}

TEST(FindSuchStyle, StartIndexFirstThenFromZero) {
  // Plain and bold alternate: plain at 0 and 2, bold at 1 and 3, so the index returned tells which
  // way the search went.
  TFontInfos styles;
  TFontInfo bold;
  bold.Style = fsBold;
  styles.Add(TFontInfo{});
  styles.Add(bold);
  styles.Add(TFontInfo{});
  styles.Add(bold);
  EXPECT_EQ(styles.FindSuchStyle(3, bold), 3);
  // Style 2 is plain, so the search starts again from zero and gives 1, not the nearer 3.
  EXPECT_EQ(styles.FindSuchStyle(2, bold), 1);
  EXPECT_EQ(styles.FindSuchStyle(2, TFontInfo{}), 2);
  // A start index outside the list, below or above, is no error: just the search from zero is
  // left.
  EXPECT_EQ(styles.FindSuchStyle(-1, TFontInfo{}), 0);
  EXPECT_EQ(styles.FindSuchStyle(99, bold), 1);
}

TEST(FindSuchStyle, FindOrAddAddsOnceAsNotStandard) {
  TRVStyle sheet;
  TFontInfo big;
  big.Size = 40;
  int added = sheet.TextStyles.FindOrAdd(big);
  // A new sheet already holds six text styles, 0 to 5.
  EXPECT_EQ(added, 6);
  EXPECT_FALSE(sheet.TextStyles[added].Standard);
  EXPECT_EQ(sheet.TextStyles.FindOrAdd(big), added);
  EXPECT_EQ(sheet.TextStyles.Count(), 7);
}

TEST(RVStyle, ResetGivesSixTextAndTwoParagraphStyles) {
  TRVStyle sheet;
  // A seventh style, so that six after the reset proves the old list was replaced, not added to.
  sheet.TextStyles.Add(TFontInfo{});
  sheet.ResetTextStyles();
  sheet.ResetParaStyles();
  ASSERT_EQ(sheet.TextStyles.Count(), 6);
  EXPECT_TRUE(sheet.TextStyles[4].Jump);
  EXPECT_TRUE(sheet.TextStyles[5].Jump);
  ASSERT_EQ(sheet.ParaStyles.Count(), 2);
  EXPECT_EQ(sheet.ParaStyles[1].Alignment, TRVAlignment::rvaCenter);
  EXPECT_EQ(sheet.JumpCursor, 101);
}

TEST(FontInfo, ShownSizeKeepsWithinBounds) {
  // Sizes under 1 show as 1 and sizes over 1638 as 1638. Qt refuses a point size of zero or less,
  // so the font must be made from the bounded size.
  const std::pair<int, int> cases[] = {{0, 1}, {-5, 1}, {12, 12}, {2000000000, 1638}};
  for (auto [size, shown] : cases) {
    TFontInfo font;
    font.Size = size;
    EXPECT_EQ(font.ShownSize(), shown) << size;
    EXPECT_EQ(font.ToQFont().pointSize(), shown) << size;
  }
}

}  // namespace
}  // namespace plat
