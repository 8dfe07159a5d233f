#include "platform/text/Collator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/CodePage.h"

namespace plat {
namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

// The pinned order of ICU's root collation (non-ignorable, tertiary). Index order in
// database files depends on it: when an ICU upgrade changes it, this list fails and
// existing indexes must be rebuilt. SameIgnoringCase marks an entry that compares
// equal to the one before it when case is ignored.
struct GoldenEntry {
  std::u16string Text;
  bool SameIgnoringCase = false;
};

const std::vector<GoldenEntry>& GoldenOrder() {
  static const std::vector<GoldenEntry> order = {
      // blanks and punctuation
      {u" "}, {u"\u00A0", true}, {u"  "}, {u" a"},
      {u"_"}, {u"-"}, {u"—"}, {u","}, {u"!"}, {u"."}, {u"'"}, {u"\""}, {u"«"}, {u"("},
      // digits, as text
      {u"0"}, {u"1"}, {u"10"}, {u"2"}, {u"9"},
      // Latin
      {u"a"}, {u"A", true}, {u"a "}, {u"a b"}, {u"a-b"}, {u"a.b"}, {u"a1"}, {u"a10"}, {u"a2"},
      {u"ab"}, {u"Ab", true}, {u"AB", true}, {u"abc"}, {u"b"}, {u"B", true}, {u"e"},
      {u"№"},  // sorts as "No"
      {u"z"}, {u"Z", true}, {u"zebra"},
      // Cyrillic
      {u"а"}, {u"А", true}, {u"б"}, {u"е"}, {u"Е", true}, {u"ё"}, {u"Ё", true},
      {u"еж"}, {u"ёж"}, {u"Ёж", true}, {u"ежевика"}, {u"ж"}, {u"я"}, {u"Я", true},
      {u"яблоко"}, {u"Яблоко", true},
  };
  return order;
}

// Checks every pair of the golden list through both paths: the result of each
// comparison must follow the positions (or, ignoring case, the groups) of the list.
void ExpectGoldenOrder(bool caseInsensitive) {
  const Collator& collator = Collator::Instance();
  const std::vector<GoldenEntry>& order = GoldenOrder();
  std::vector<int> rank;
  for (size_t i = 0; i < order.size(); ++i)
    rank.push_back(caseInsensitive && order[i].SameIgnoringCase ? rank.back() : static_cast<int>(i));

  for (size_t i = 0; i < order.size(); ++i) {
    const std::string ansiI = WideToAnsi(order[i].Text);
    ASSERT_EQ(AnsiToWide(ansiI), order[i].Text) << "not in Windows-1251";
    for (size_t j = 0; j < order.size(); ++j) {
      const int expected = Sign(rank[i] - rank[j]);
      const std::string ansiJ = WideToAnsi(order[j].Text);
      EXPECT_EQ(collator.Compare(order[i].Text, order[j].Text, caseInsensitive), expected) << i << " vs " << j;
      EXPECT_EQ(collator.Compare(ansiI, ansiJ, caseInsensitive), expected) << i << " vs " << j;
    }
  }
}

TEST(Collator, GoldenOrderWithCase) { ExpectGoldenOrder(false); }

TEST(Collator, GoldenOrderIgnoringCase) { ExpectGoldenOrder(true); }

TEST(Collator, LongAnsiTextSortsLikeItsWideForm) {
  // Past the stack buffer of the ANSI path.
  const std::string base(1000, '\xE0');
  const std::string a = base + "\xE5", b = base + "\xB8", c = base + "\xC5";
  const Collator& collator = Collator::Instance();
  EXPECT_EQ(collator.Compare(a, b), -1);  // е before ё
  EXPECT_EQ(collator.Compare(c, a), 1);   // Е after е
  EXPECT_EQ(collator.Compare(c, a, true), 0);
  EXPECT_EQ(collator.Compare(a, b), collator.Compare(AnsiToWide(a), AnsiToWide(b)));
}

TEST(Collator, SingleCharacters) {
  const Collator& collator = Collator::Instance();
  struct Case {
    char32_t A, B;
    bool Same, SameIgnoringCase;
  };
  const Case cases[] = {
      {U'a', U'a', true, true},     {U'a', U'A', false, true},     {U'я', U'Я', false, true},
      {U'е', U'ё', false, false},   {U'a', U'b', false, false},    {U'𐐨', U'𐐀', false, true},
      {U' ', U'\u00A0', false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(collator.SameCharacter(c.A, c.B), c.Same) << static_cast<unsigned>(c.A);
    EXPECT_EQ(collator.SameCharacter(c.A, c.B, true), c.SameIgnoringCase) << static_cast<unsigned>(c.A);
  }
}

}  // namespace
}  // namespace plat
