#include "engine/foundation/text/QDBLikePattern.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/text/CodePage.h"

namespace qdb {
namespace {

struct LikeCase {
  std::u16string Value;
  std::u16string Pattern;
  bool Matches;
  bool CaseInsensitive = false;
  char16_t Escape = 0;  // 0: no escape character
};

// Each case runs through the wide matcher and, as Windows-1251 bytes, the ANSI one.
void ExpectLike(const LikeCase& c) {
  SCOPED_TRACE(plat::WideToAnsi(c.Value) + " LIKE " + plat::WideToAnsi(c.Pattern));
  EXPECT_EQ(MatchLikePatternWide(c.Value, c.Pattern, c.Escape != 0, c.Escape, c.CaseInsensitive), c.Matches);
  const std::string value = plat::WideToAnsi(c.Value), pattern = plat::WideToAnsi(c.Pattern);
  ASSERT_EQ(plat::AnsiToWide(value + pattern), c.Value + c.Pattern);
  EXPECT_EQ(MatchLikePattern(value, pattern, c.Escape != 0, plat::WideToAnsi(std::u16string(1, c.Escape))[0],
                             c.CaseInsensitive),
            c.Matches);
}

TEST(LikePattern, WildcardsAndEmptyText) {
  const LikeCase cases[] = {
      {u"", u"%", true},          {u"", u"", true},            {u"", u"%%%", true},
      {u"", u"_", false},         {u"", u"a", false},          {u"a", u"", false},
      {u"abc", u"abc", true},     {u"abc", u"ab", false},      {u"ab", u"abc", false},
      {u"abc", u"a%", true},      {u"a", u"a%", true},         {u"ba", u"a%", false},
      {u"abc", u"%c", true},      {u"abc", u"%b%", true},      {u"abc", u"a_c", true},
      {u"ac", u"a_c", false},     {u"abc", u"___", true},      {u"abc", u"____", false},
      {u"abcbc", u"a%bc", true},  {u"abcbd", u"a%bc", false},  {u"aXbXc", u"%X_X%", true},
      {u"мёд", u"м_д", true},     {u"мёд", u"%ё%", true},      {u"мед", u"%ё%", false},
  };
  for (const LikeCase& c : cases) ExpectLike(c);
}

TEST(LikePattern, CaseInsensitiveThroughTheCollator) {
  const LikeCase cases[] = {
      {u"hello", u"HELLO", false},         {u"hello", u"HELLO", true, true},
      {u"ёжик", u"ЁЖ%", false},            {u"ёжик", u"ЁЖ%", true, true},
      {u"Щука", u"щ_КА", true, true},      {u"ёжик", u"ЕЖ%", false, true},  // ё is not е
      {u"Ђурђевац", u"ЂУРЂ_ВАЦ", true, true},
  };
  for (const LikeCase& c : cases) ExpectLike(c);
}

TEST(LikePattern, EscapeCharacter) {
  const LikeCase cases[] = {
      {u"a%", u"a!%", true, false, u'!'},    {u"ab", u"a!%", false, false, u'!'},
      {u"a", u"a!%", false, false, u'!'},    {u"a_", u"a!_", true, false, u'!'},
      {u"ab", u"a!_", false, false, u'!'},   {u"a!", u"a!!", true, false, u'!'},
      {u"a%b", u"%!%%", true, false, u'!'},  {u"ab", u"%!%%", false, false, u'!'},
      // "%" and "_" as escape characters keep their wildcard meaning.
      {u"abc", u"a%", true, false, u'%'},    {u"abc", u"a_c", true, false, u'_'},
      // An escape with nothing after it matches nothing, not even by a prefix.
      {u"a", u"a!", false, false, u'!'},     {u"a", u"%!", false, false, u'!'},
      {u"a!", u"a!", false, false, u'!'},    {u"", u"!", false, false, u'!'},
      {u"ё", u"Ё!", false, true, u'!'},
      // Without UseEscape the character is an ordinary one.
      {u"a!", u"a!", true},
      // A Cyrillic escape character.
      {u"5%", u"5ж%", true, false, u'ж'},
  };
  for (const LikeCase& c : cases) ExpectLike(c);
}

TEST(LikePattern, SurrogatePairsAreOneCharacter) {
  EXPECT_TRUE(MatchLikePatternWide(u"😀", u"_", false, 0, false));
  EXPECT_TRUE(MatchLikePatternWide(u"a😀b", u"a_b", false, 0, false));
  EXPECT_TRUE(MatchLikePatternWide(u"𐐨", u"𐐀", false, 0, true));
  EXPECT_FALSE(MatchLikePatternWide(u"𐐨", u"𐐀", false, 0, false));
}

// LIKE as the predicate defines it, recursively: "%" tries every split of the rest of
// the value; "!" is the escape character when UseEscape is set, and a pattern that ends
// in it matches nothing.
bool MatchesByDefinition(std::string_view Value, std::string_view Pattern, bool UseEscape) {
  if (Pattern.empty()) return Value.empty();
  if (Pattern[0] == '%') {
    for (size_t at = 0; at <= Value.size(); ++at)
      if (MatchesByDefinition(Value.substr(at), Pattern.substr(1), UseEscape)) return true;
    return false;
  }
  if (Value.empty()) return false;
  if (Pattern[0] != '_') {
    if (UseEscape && Pattern[0] == '!') Pattern.remove_prefix(1);
    if (Pattern.empty() || Pattern[0] != Value[0]) return false;
  }
  return MatchesByDefinition(Value.substr(1), Pattern.substr(1), UseEscape);
}

TEST(LikePattern, AgreesWithTheRecursiveDefinition) {
  const auto textsUpTo4 = [](std::string_view alphabet) {
    std::vector<std::string> texts{""};
    for (size_t i = 0; i < texts.size(); ++i)
      if (texts[i].size() < 4)
        for (char c : alphabet) texts.push_back(texts[i] + c);
    return texts;
  };
  for (const std::string& value : textsUpTo4("ab!%"))
    for (const std::string& pattern : textsUpTo4("ab%_!"))
      for (bool useEscape : {false, true})
        ASSERT_EQ(MatchLikePattern(value, pattern, useEscape, '!', false),
                  MatchesByDefinition(value, pattern, useEscape))
            << "'" << value << "' LIKE '" << pattern << (useEscape ? "' ESCAPE '!'" : "'");
}

TEST(LikePattern, ManyPercentSignsStayLinear) {
  // A recursive matcher tries every split of the value among the eight "%".
  const std::string value(10000, 'a');
  const std::u16string wideValue(10000, u'a');
  EXPECT_FALSE(MatchLikePattern(value, "%a%a%a%a%a%a%a%a%b", false, 0, false));
  EXPECT_FALSE(MatchLikePatternWide(wideValue, u"%a%a%a%a%a%a%a%a%b", false, 0, true));
  EXPECT_TRUE(MatchLikePattern(value + "b", "%a%a%a%a%a%a%a%a%b", false, 0, false));
}

}  // namespace
}  // namespace qdb
