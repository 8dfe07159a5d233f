/*
 * Decides whether a recipe row matches a search, and supplies the word splitting and result
 * ordering that go with it. One matching loop serves both whole searches and single words: it
 * walks the scoped parts, loads each body into the shared hidden editor, and tests the words still
 * missing against it. The body tests depend on that order, since they search whatever was loaded
 * last. An unreadable body is counted and skipped, so it never ends a search.
 */
#include "app/bookwindow/RecipeSearch.h"

#include "app/bookstore/BodyFields.h"
#include "engine/components/datasets/QDBDataSet.h"
#include "platform/rtl/Exception.h"
#include "platform/richtext/RichView.h"
#include "platform/text/CaseMapping.h"

namespace larderix {
namespace {

// The parts of a row in the order a search looks at them; the name has no body.
struct TSearchPart {
  std::uint16_t Bit;
  const char* BodyField;
};
// The name comes first, so a match there can settle the row before any body is loaded.
constexpr TSearchPart SearchParts[] = {
    {ssName, nullptr}, {ssDescr, "Descr"}, {ssStruct, "Struct"}, {ssCook, "Cook"}, {ssComment, "Comment"},
};

char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c; }

}  // namespace

std::vector<std::u16string> SplitSearchWords(std::u16string_view Text) {
  std::vector<std::u16string> words;
  for (std::size_t at = Text.find_first_not_of(u' '); at != std::u16string_view::npos;) {
    // With no blank left, find gives npos and min turns it into the text's end. For " a  bc" the
    // words span 1 to 2 and 4 to 6, giving "a" and "bc".
    const std::size_t end = std::min(Text.find(u' ', at), Text.size());
    words.emplace_back(Text.substr(at, end - at));
    at = Text.find_first_not_of(u' ', end);
  }
  return words;
}

std::vector<std::u16string> MakeSearchWords(std::u16string_view Text, TSearchType Type) {
  // A phrase always makes one entry, even when empty; an empty entry is found nowhere, so an empty
  // phrase matches no row, whereas an empty word list under stAllWords matches every row.
  return Type == stExactPhrase ? std::vector<std::u16string>{std::u16string(Text)} : SplitSearchWords(Text);
}

bool NameContains(std::u16string_view Word, std::u16string_view Name) {
  return !Word.empty() && plat::UpperCaseWide(Name).find(plat::UpperCaseWide(Word)) != std::u16string::npos;
}

int SearchResultsCompare(std::u16string_view A, std::u16string_view B) {
  const std::size_t common = std::min(A.size(), B.size());
  for (std::size_t i = 0; i < common; ++i) {
    const char16_t a = AsciiUpper(A[i]), b = AsciiUpper(B[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  // When one text begins the other, the shorter sorts first: "ab" comes before "ABC".
  return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

TRecipeSearch::TRecipeSearch(std::vector<std::u16string> SearchWords, TSearchType Type, std::uint16_t Scope,
                             plat::TCustomRichView& HiddenEditor)
    : FSearchWords(std::move(SearchWords)), FType(Type), FScope(Scope), FHiddenEditor(HiddenEditor) {}

bool TRecipeSearch::RecordMatches(qdb::TQDBDataSet& Recipes) {
  // A phrase is a list of one, so requiring all words suits it as well as stAllWords.
  return MatchWords(Recipes, FSearchWords, FType != stSomeWord);
}

bool TRecipeSearch::RecordMatchesWord(qdb::TQDBDataSet& Recipes, const std::u16string& Word) {
  return MatchWords(Recipes, {Word}, true);
}

bool TRecipeSearch::FieldContains(qdb::TQDBDataSet& Recipes, const std::string& FieldName,
                                  const std::u16string& Word) {
  return LoadBody(Recipes, FieldName) && BodyContains(Word);
}

bool TRecipeSearch::MatchWords(qdb::TQDBDataSet& Recipes, const std::vector<std::u16string>& Words, bool All) {
  if (Words.empty()) return All;
  std::vector<bool> found(Words.size(), false);
  // Words not yet found in any part. Each is marked once in found, so a word occurring in two
  // parts is not subtracted twice, and reaching 0 ends the walk early.
  std::size_t left = Words.size();
  for (const TSearchPart& part : SearchParts) {
    if (!(FScope & part.Bit)) continue;
    const std::u16string name = part.BodyField ? std::u16string() : Recipes.FieldByName("Name")->AsWideString();
    if (part.BodyField && !LoadBody(Recipes, part.BodyField)) continue;
    for (std::size_t i = 0; i < Words.size(); ++i) {
      if (found[i] || !(part.BodyField ? BodyContains(Words[i]) : NameContains(Words[i], name))) continue;
      if (!All) return true;
      found[i] = true;
      if (--left == 0) return true;
    }
  }
  return false;
}

bool TRecipeSearch::LoadBody(qdb::TQDBDataSet& Recipes, const std::string& FieldName) {
  bool loaded = false;
  try {
    loaded = LoadFieldToEditor(Recipes, FieldName, FHiddenEditor);
  } catch (const plat::Exception&) {
    // Counted below: the search goes on, and the window reports unreadable bodies once.
  }
  if (!loaded) {
    // Empties the editor so that a later test cannot match the previous body or a partly loaded
    // one.
    FHiddenEditor.Clear();
    ++FUnreadableBodies;
  }
  return loaded;
}

bool TRecipeSearch::BodyContains(const std::u16string& Word) {
  if (Word.empty() || FHiddenEditor.ItemCount() == 0) return false;
  const int start = FHiddenEditor.GetOffsBeforeItem(0);
  // The search runs on from the selection, so the caret returns to the start for each word;
  // otherwise a word standing before the last hit would be missed.
  FHiddenEditor.SetSelectionBounds(0, start, 0, start);
  return FHiddenEditor.SearchText(Word, plat::rvsroDown);
}

}  // namespace larderix
