#include "platform/text/Collator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/CodePage.h"
#include "tests/support/CollationGoldenList.h"

namespace plat {
namespace {

using qdb::test::GoldenEntry;
using qdb::test::GoldenOrder;

int Sign(int v) { return (v > 0) - (v < 0); }

// Checks every pair of the golden list through both paths and the collation keys: the
// result of each comparison must follow the positions (or, ignoring case, the groups)
// of the list.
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
      // Collation keys order as the texts and are equal exactly for equal texts.
      EXPECT_EQ(Sign(collator.SortKey(order[i].Text, caseInsensitive).compare(
                    collator.SortKey(ansiJ, caseInsensitive))),
                expected)
          << i << " vs " << j;
    }
  }
}

TEST(Collator, GoldenOrderWithCase) { ExpectGoldenOrder(false); }

// A collation key's prefix never orders two texts otherwise than their comparison, and
// equal texts have equal prefixes: the golden list and texts that share starts of every
// length, differ in case or accent, Cyrillic and Latin, the empty text; prefixes of
// every length, case counting or not, from ANSI text as from wide text.
TEST(Collator, SortKeyPrefixesNeverOrderAgainstTheTexts) {
  const Collator& collator = Collator::Instance();
  std::vector<std::u16string> texts = {u"", u"a", u"A", u"ab", u"a b", u"a-b", u"abc", u"abcdefghijklmnopqrstuvwxy",
                                       u"abcdefghijklmnopqrstuvwxyz", u"abcdefghijklmnopqrstuvwxyZ", u"ёж", u"еж",
                                       u"Ёж", u"ежевика", u"Салат из свежих огурцов",
                                       u"Салат из свежих огурцов с укропом", u"Салат из свежих огурцов С укропом",
                                       u"café", u"cafe", u"cafés"};
  for (const GoldenEntry& entry : GoldenOrder()) texts.push_back(entry.Text);
  for (const std::int32_t size : {1, 2, 5, 8, 15, 40}) {
    for (const bool caseInsensitive : {false, true}) {
      std::vector<std::string> prefixes;
      for (const std::u16string& text : texts) {
        std::string prefix(static_cast<size_t>(size), '\x7F');
        collator.SortKeyPrefix(text, caseInsensitive, reinterpret_cast<std::uint8_t*>(prefix.data()), size);
        const std::string ansi = WideToAnsi(text);
        if (AnsiToWide(ansi) == text) {
          std::string fromAnsi(static_cast<size_t>(size), '\0');
          collator.SortKeyPrefix(ansi, caseInsensitive, reinterpret_cast<std::uint8_t*>(fromAnsi.data()), size);
          EXPECT_EQ(fromAnsi, prefix) << size;
        }
        prefixes.push_back(prefix);
      }
      for (size_t i = 0; i < texts.size(); ++i) {
        for (size_t j = 0; j < texts.size(); ++j) {
          const int byText = collator.Compare(texts[i], texts[j], caseInsensitive);
          const int byPrefix = Sign(prefixes[i].compare(prefixes[j]));
          if (byPrefix != 0 || byText == 0) {
            EXPECT_EQ(byPrefix, byText) << size << ": " << i << " vs " << j;
          }
        }
      }
    }
  }
}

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

// ANSI text that agrees in its first bytes is ordered as its wide form, for every pair
// of differing bytes, at every strength: around contractions ("l" before a middle
// dot), expansions ("ё", "æ") and characters that weigh the same ("a", "A").
TEST(Collator, AnsiTextWithAnIdenticalStartSortsLikeItsWideForm) {
  const Collator& collator = Collator::Instance();
  struct Case {
    const char* Start;
    const char* RestA;
    const char* RestB;
  };
  const Case cases[] = {
      {"", "", ""},
      {"l", "", ""},
      {"soup L", "\xB7", "b"},
      {"\xB8\xE6", "\xB7z", "\xB7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Start);
    for (int x = 1; x < 256; ++x) {
      for (int y = 1; y < 256; ++y) {
        const std::string a = c.Start + std::string(1, static_cast<char>(x)) + c.RestA;
        const std::string b = c.Start + std::string(1, static_cast<char>(y)) + c.RestB;
        const std::u16string wideA = AnsiToWide(a), wideB = AnsiToWide(b);
        ASSERT_EQ(collator.Compare(a, b), collator.Compare(wideA, wideB)) << x << " vs " << y;
        ASSERT_EQ(collator.Compare(a, b, true), collator.Compare(wideA, wideB, true)) << x << " vs " << y;
        ASSERT_EQ(collator.ComparePrimary(a, b), collator.ComparePrimary(wideA, wideB)) << x << " vs " << y;
      }
    }
  }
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

TEST(Collator, PrimaryStrengthWeighsBaseLettersOnly) {
  const Collator& collator = Collator::Instance();
  EXPECT_EQ(collator.ComparePrimary(u"Abc", u"abc"), 0);
  EXPECT_EQ(collator.ComparePrimary(u"ёж", u"еж"), 0);
  EXPECT_EQ(collator.ComparePrimary(std::string_view("ABCD"), std::string_view("abcd")), 0);
  EXPECT_EQ(collator.ComparePrimary(u"abc", u"abd"), -1);
  EXPECT_EQ(collator.ComparePrimary(u"Abd", u"abc"), 1);
}

}  // namespace
}  // namespace plat
