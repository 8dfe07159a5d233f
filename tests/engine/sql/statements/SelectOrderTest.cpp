// The order of query results over text: ORDER BY a column of Cyrillic and Latin names
// both ways, on MEMORY and a database file, against the pinned collator's own order.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/text/CodePage.h"
#include "platform/text/Collator.h"
#include "tests/engine/sql/lexer/Utf8Text.h"
#include "tests/engine/sql/statements/SelectFixture.h"

namespace qdb::test {
namespace {

// Names in the engine code page (text reaches the engine in it, not in UTF-8): names
// that differ only in case, in "ё" and "е", Latin ones, and long names alike in the
// part an index key holds.
std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (const char* name : {"Яблоко", "абрикос", "Ёжик", "ель", "Banana", "apple", "Жёлудь", "жук", "Zebra", "щука",
                           "Ангел", "ангел", "Ель", "ёлка", "Эхо", "юла", "Мак", "мак", "Apple", "Щавель"})
    names.push_back(plat::WideToAnsi(FromUtf8(name)));
  const std::u16string letters = FromUtf8("аАеЕёЁжЖ яЯ-zZ");
  std::uint32_t seed = 7;
  for (int i = 0; i < 150; ++i) {
    std::u16string name = FromUtf8("Салат из свежих огурцов ");
    seed = seed * 1103515245u + 12345u;
    const int length = 1 + int(seed >> 16) % 12;
    for (int k = 0; k < length; ++k) {
      seed = seed * 1103515245u + 12345u;
      name += letters[(seed >> 16) % letters.size()];
    }
    names.push_back(plat::WideToAnsi(name));
  }
  return names;
}

using SelectOrder = SelectOnEveryDatabase;

INSTANTIATE_TEST_SUITE_P(Places, SelectOrder, ::testing::Values("MEMORY", "Book"));

TEST_P(SelectOrder, CyrillicAndLatinNamesComeInTheCollatorsOrderBothWays) {
  const std::vector<std::string> names = Names();
  std::vector<std::string> ascending = names;
  std::stable_sort(ascending.begin(), ascending.end(), [](const std::string& a, const std::string& b) {
    return plat::Collator::Instance().Compare(a, b) < 0;
  });
  const std::vector<std::string> descending(ascending.rbegin(), ascending.rend());
  for (const char* type : {"VARCHAR(40)", "WIDESTRING(40)"}) {
    SCOPED_TRACE(type);
    std::string insert = "INSERT INTO names VALUES ";
    for (std::size_t i = 0; i < names.size(); ++i)
      insert += (i ? ", (" : "(") + std::to_string(i) + ", '" + names[i] + "')";
    Run(std::string("CREATE TABLE names (ID INTEGER, Name ") + type + ")");
    Run(insert);
    ExpectRowsLiveAndNot({{"SELECT Name FROM names ORDER BY Name", ascending},
                          {"SELECT Name FROM names ORDER BY Name ASC", ascending},
                          {"SELECT Name FROM names ORDER BY Name DESC", descending},
                          {"SELECT Name FROM names WHERE ID >= 0 ORDER BY Name", ascending}});
    Run("DROP TABLE names");
  }
}

// A sort by the start of the text's collation key decides only where the starts
// differ: empty texts (stored as null) and nulls, texts alike beyond the start that
// differ in case or accent, and a second ORDER BY column that decides between equal
// texts, both ways.
TEST_P(SelectOrder, TextsAlikeInTheirStartAndEmptyOrNullTextsKeepTheFullOrder) {
  const std::vector<std::u16string> texts = {u"", u"Салат из свежих огурцов", u"салат из свежих огурцов",
                                             u"Салат из свежих огурцов с укропом", u"Салат из свежих огурцов С укропом",
                                             u"Салат из свежих огурцов с укропом", u"Ёлка", u"елка", u"ёлка",
                                             u"ель", u"Ель", u"a", u""};
  struct TRow {
    std::u16string Text;
    int Id;
  };
  // An empty text is stored as null: the nulls are those and rows 100 and 101.
  std::vector<TRow> rows;
  std::vector<int> nulls;
  std::string insert = "INSERT INTO texts VALUES (100, null), (101, null)";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].empty())
      nulls.push_back(int(i));
    else
      rows.push_back({texts[i], int(i)});
    insert += ", (" + std::to_string(i) + ", '" + plat::WideToAnsi(texts[i]) + "')";
  }
  nulls.insert(nulls.end(), {100, 101});
  const auto expected = [&](bool Descending) {
    std::vector<TRow> sorted = rows;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const TRow& a, const TRow& b) {
      const int byText = plat::Collator::Instance().Compare(a.Text, b.Text);
      if (byText != 0) return Descending ? byText > 0 : byText < 0;
      return Descending ? a.Id > b.Id : a.Id < b.Id;
    });
    // Nulls come first ascending and last descending, by ID among themselves.
    std::vector<std::string> nullRows, textRows;
    for (const int id : nulls) nullRows.push_back(std::to_string(id) + "|null");
    if (Descending) std::reverse(nullRows.begin(), nullRows.end());
    for (const TRow& row : sorted) textRows.push_back(std::to_string(row.Id) + "|" + plat::WideToAnsi(row.Text));
    std::vector<std::string>& first = Descending ? textRows : nullRows;
    const std::vector<std::string>& last = Descending ? nullRows : textRows;
    first.insert(first.end(), last.begin(), last.end());
    return first;
  };
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide" : "ANSI");
    Run(std::string("CREATE TABLE texts (ID INTEGER, Name ") + (wide ? "WIDESTRING(40)" : "VARCHAR(40)") + ")");
    Run(insert);
    ExpectRowsLiveAndNot({{"SELECT ID, Name FROM texts ORDER BY Name, ID", expected(false)},
                          {"SELECT ID, Name FROM texts ORDER BY Name DESC, ID DESC", expected(true)}});
    Run("DROP TABLE texts");
  }
}

}  // namespace
}  // namespace qdb::test
