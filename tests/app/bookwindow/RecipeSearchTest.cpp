// The search's matching over the rows of a book file: the word modes and scopes, text
// in table cells and across runs, case, damaged bodies; and the words, the name test
// and the results order on their own.

#include "app/bookwindow/RecipeSearch.h"

#include <gtest/gtest.h>

#include "platform/richtext/RVDocument.h"
#include "tests/app/bookwindow/RecipeRows.h"

namespace larderix::test {
namespace {

using Words = std::vector<std::u16string>;

// An exact phrase keeps the text as typed as its single entry, so even "" yields a list of one
// empty string, while the two word modes yield no entries for "" and for "   ". The comma and the
// tab in the last row stay inside their word.
TEST(RecipeSearchWordsTest, OnlyBlanksSeparateWords) {
  struct Case {
    std::u16string Text;
    Words Expected;
  };
  const Case cases[] = {
      {u"", {}},
      {u"   ", {}},
      {u"суп", {u"суп"}},
      {u"  суп   с  фрикадельками ", {u"суп", u"с", u"фрикадельками"}},
      {u"соль,перец\tлук", {u"соль,перец\tлук"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitSearchWords(c.Text), c.Expected);
    EXPECT_EQ(MakeSearchWords(c.Text, stAllWords), c.Expected);
    EXPECT_EQ(MakeSearchWords(c.Text, stSomeWord), c.Expected);
    EXPECT_EQ(MakeSearchWords(c.Text, stExactPhrase), Words{c.Text});
  }
}

// The first argument is the text looked for, the second the name it is looked for in. Ё and Е
// count as different letters in spite of the case folding, and an empty text is found in no name.
TEST(RecipeSearchWordsTest, TheNameIsSearchedWithoutCase) {
  EXPECT_TRUE(NameContains(u"ЁЖИК", u"Торт «ёжик»"));
  EXPECT_TRUE(NameContains(u"tort", u"Mini TORTE"));
  EXPECT_FALSE(NameContains(u"ЕЖИК", u"ёжик"));
  EXPECT_FALSE(NameContains(u"", u"ёжик"));
  EXPECT_FALSE(NameContains(u"ёжики", u"ёжик"));
}

// The comparison promises a sign, not a particular number, so results are reduced to -1, 0 or 1
// before the check.
TEST(RecipeSearchWordsTest, ResultsSortAsciiWithoutCaseAndTheRestByCodeUnit) {
  struct Case {
    std::u16string A, B;
    int Sign;
  };
  const Case cases[] = {
      {u"Яблоко", u"арбуз", -1},       // Я is U+042F, а U+0430
      {u"apple", u"BANANA", -1},
      {u"Soup", u"soup", 0},
      {u"Суп", u"суп", -1},            // only Latin letters lose their case
      {u"Супы \\ Холодные", u"Супы", 1},
      {u"_x", u"a", 1},                // '_' after the upper-case letters, as for upper case
      {u"", u"", 0},
  };
  for (const Case& c : cases) {
    const int result = SearchResultsCompare(c.A, c.B);
    EXPECT_EQ((result > 0) - (result < 0), c.Sign);
    // Swapping the arguments must flip the sign, or give 0 again for equal names; a sort relies on
    // that symmetry.
    const int back = SearchResultsCompare(c.B, c.A);
    EXPECT_EQ((back > 0) - (back < 0), -c.Sign);
  }
}

// The text goes into the last cell of a 2 x 2 table and the other three stay empty, so a search
// finds it only by walking on to the end of the table. The cell is filled before the table is
// moved into the item's holder, because the local pointer is empty after the move.
plat::TRVItem TableWith(const std::u16string& CellText) {
  auto table = std::make_unique<plat::TRVTable>(2, 2);
  table->Cell(1, 1).Document = Paragraphs({CellText});
  plat::TRVItem item;
  item.Kind = plat::TRVItemKind::Table;
  item.Table = plat::TRVTableHolder(std::move(table));
  return item;
}

class RecipeSearchTest : public RecipeRowsTest {
protected:
  // The order of these rows matters: the tests below reach "Щи" by two steps from the first row.
  // The section comes first and holds "гриб" in both its name and its description, so it would
  // turn up among the hits if nothing kept sections out. The base SetUp has to run first, as it
  // opens the table that AddRow writes to.
  void SetUp() override {
    RecipeRowsTest::SetUp();
    AddRow(biSection, u"Супы с грибами", 0, {{"Descr", Paragraphs({u"раздел про грибы"})}});
    AddRow(biRecipe, u"Грибной суп", 3);
    AddRow(biRecipe, u"Щи", 4, {{"Struct", Paragraphs({u"капуста, грибы"})}, {"Cook", Paragraphs({u"варить"})}});
    plat::TRVDocument split;  // "помидор" in two runs of different styles
    split.Add(plat::TRVItem::MakeText(0, u"Спелый пом", 0), 0);
    // The second run continues the paragraph in another style, so the text reads as one word but
    // lies in two items, "пом" and "идор".
    split.Add(plat::TRVItem::MakeText(1, u"идор", 0, false), -1);
    AddRow(biRecipe, u"Салат", 2, {{"Descr", split}});
    plat::TRVDocument cell = Paragraphs({u"Таблица:"});
    cell.Add(TableWith(u"шафран и Ёжик"), 0);
    AddRow(biRecipe, u"Плов", 1, {{"Comment", cell}});
    AddRow(biRecipe, u"Торт", 0, {{"Descr", Paragraphs({u"крем  и бисквит"})}});
  }

  // The names of the recipes that match, in the table's order.
  Words Hits(const std::u16string& Text, TSearchType Type, std::uint16_t Scope) {
    TRecipeSearch search(MakeSearchWords(Text, Type), Type, Scope, Hidden);
    Words hits;
    // The type is tested here, ahead of the search, because RecordMatches itself accepts a section
    // whose text fits.
    for (Recipes().First(); !Recipes().Eof(); Recipes().Next())
      if (Recipes().FieldByName("ItemType")->AsInteger() == biRecipe && search.RecordMatches(Recipes()))
        hits.push_back(Recipes().FieldByName("Name")->AsWideString());
    // The bodies from SetUp are all well formed, so any count here would mean that a good body
    // failed to load.
    EXPECT_EQ(search.UnreadableBodies(), 0);
    return hits;
  }
};

TEST_F(RecipeSearchTest, WordModesAndScopesFindTheirRecipes) {
  struct Case {
    std::u16string Text;
    TSearchType Type;
    std::uint16_t Scope;
    Words Expected;
  };
  // Blanks alone give an empty word list: "all words" then holds for each recipe, and "some word"
  // for none.
  const Words all = {u"Грибной суп", u"Щи", u"Салат", u"Плов", u"Торт"};
  const Case cases[] = {
      {u"суп", stExactPhrase, ssEverywhere, {u"Грибной суп"}},
      {u"суп", stExactPhrase, ssDescr | ssStruct | ssCook | ssComment, {}},
      {u"гриб", stExactPhrase, ssEverywhere, {u"Грибной суп", u"Щи"}},
      {u"гриб", stExactPhrase, ssStruct, {u"Щи"}},
      {u"щи капуста", stAllWords, ssEverywhere, {u"Щи"}},
      {u"щи капуста", stAllWords, ssName, {}},
      {u"щи капуста", stExactPhrase, ssEverywhere, {}},
      {u"щи торт", stSomeWord, ssEverywhere, {u"Щи", u"Торт"}},
      {u"щи торт", stAllWords, ssEverywhere, {}},
      {u"   ", stAllWords, ssEverywhere, all},
      {u"   ", stSomeWord, ssEverywhere, {}},
      {u"  и ", stExactPhrase, ssEverywhere, {u"Торт"}},  // blanks as typed
      {u"", stExactPhrase, ssEverywhere, {}},
      {u"гриб", stExactPhrase, 0, {}},
      {u"помидор", stExactPhrase, ssEverywhere, {}},  // across two runs
      {u"пом", stExactPhrase, ssDescr, {u"Салат"}},
      {u"ШАФРАН", stExactPhrase, ssComment, {u"Плов"}},  // in a table cell
      {u"ёжик", stExactPhrase, ssEverywhere, {u"Плов"}},
      {u"ежик", stExactPhrase, ssEverywhere, {}},
      {u"раздел", stExactPhrase, ssEverywhere, {}},  // sections are never hits
  };
  // The words of one search may lie in different parts: "щи капуста" finds "Щи" through its name
  // and its "Struct" body. Narrowed to ssName it loses "капуста", and as an exact phrase it fails
  // because no single part holds both words together.
  for (const Case& c : cases) {
    EXPECT_EQ(Hits(c.Text, c.Type, c.Scope), c.Expected)
        << QString::fromStdU16String(c.Text).toStdString() << " mode " << int(c.Type) << " scope " << c.Scope;
  }
}

TEST_F(RecipeSearchTest, OneWordIsLookedForInEachScopedPart) {
  Recipes().First();
  Recipes().Next();
  Recipes().Next();  // "Щи"
  // The word list can stay empty, since each call below passes its own word.
  TRecipeSearch search({}, stExactPhrase, ssEverywhere, Hidden);
  EXPECT_TRUE(search.RecordMatchesWord(Recipes(), u"варить"));
  EXPECT_TRUE(search.FieldContains(Recipes(), "Struct", u"КАПУСТА"));
  EXPECT_FALSE(search.FieldContains(Recipes(), "Struct", u"варить"));
  EXPECT_FALSE(search.FieldContains(Recipes(), "Descr", u"щи"));  // an empty body
  EXPECT_FALSE(search.FieldContains(Recipes(), "Struct", u""));
  // "варить" stands in the "Cook" body, which a scope of the name alone leaves out.
  TRecipeSearch nameOnly({}, stExactPhrase, ssName, Hidden);
  EXPECT_FALSE(nameOnly.RecordMatchesWord(Recipes(), u"варить"));
  EXPECT_EQ(search.UnreadableBodies(), 0);
}

// The row added here has a readable "Descr" with the word and a "Struct" of raw bytes that cannot
// be loaded. It becomes the last row of the table.
TEST_F(RecipeSearchTest, ADamagedBodyIsNoMatchAndIsCounted) {
  AddRow(biRecipe, u"Суп с грибами", 0, {{"Descr", Paragraphs({u"грибы"})}},
         {{"Struct", QByteArray("-8 1 0 damaged", 14)}});
  TRecipeSearch search(MakeSearchWords(u"грибы", stExactPhrase), stExactPhrase, ssStruct | ssDescr, Hidden);
  Words hits;
  // No type is tested in this loop, so the section "Супы с грибами" is a hit through its
  // description.
  for (Recipes().First(); !Recipes().Eof(); Recipes().Next())
    if (search.RecordMatches(Recipes())) hits.push_back(Recipes().FieldByName("Name")->AsWideString());
  EXPECT_EQ(hits, (Words{u"Супы с грибами", u"Щи", u"Суп с грибами"}));
  EXPECT_EQ(search.UnreadableBodies(), 0);  // "Descr" answered before the damaged part was read

  // The damaged body is not searched as the body read before it.
  Recipes().First();
  Recipes().Next();
  Recipes().Next();
  // This read leaves a document containing "грибы" in the shared hidden editor. If the failed load
  // that follows kept it, the damaged row would seem to match.
  ASSERT_TRUE(search.FieldContains(Recipes(), "Struct", u"грибы"));
  Recipes().Last();
  EXPECT_FALSE(search.FieldContains(Recipes(), "Struct", u"грибы"));
  EXPECT_EQ(search.UnreadableBodies(), 1);
  // A failed load leaves the editor empty.
  EXPECT_EQ(Hidden.ItemCount(), 0);
  // A new search counts from zero. With "Struct" as its whole scope, the readable "Descr" cannot
  // answer first, so the damaged body is reached and counted.
  TRecipeSearch structOnly(MakeSearchWords(u"грибы", stExactPhrase), stExactPhrase, ssStruct, Hidden);
  EXPECT_FALSE(structOnly.RecordMatches(Recipes()));
  EXPECT_EQ(structOnly.UnreadableBodies(), 1);
}

}  // namespace
}  // namespace larderix::test
