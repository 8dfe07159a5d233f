#pragma once
// The matching of the book window's recipe search: a search text taken as one phrase
// or as words, looked for in the scoped parts of the current "Recipes" row: the name
// without regard to case, and each rich-text body through the hidden editor's search
// (without case, within one text item, table cells included).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {
class TCustomRichView;
}

namespace qdb {
class TQDBDataSet;
}

namespace larderix {

enum TSearchType : std::uint8_t { stExactPhrase = 0, stAllWords = 1, stSomeWord = 2 };

// The parts of a recipe that a search looks in, as bits of its scope.
enum TSearchScopeBits : std::uint16_t { ssName = 1, ssDescr = 2, ssStruct = 4, ssCook = 8, ssComment = 16 };
inline constexpr std::uint16_t ssEverywhere = ssName | ssDescr | ssStruct | ssCook | ssComment;

// The words of Text, separated by one or more blanks; blank is the only separator.
std::vector<std::u16string> SplitSearchWords(std::u16string_view Text);
// What a search looks for: the text as typed for a phrase, else its words.
std::vector<std::u16string> MakeSearchWords(std::u16string_view Text, TSearchType Type);

// Whether Word occurs in Name, both in upper case; an empty word never does.
bool NameContains(std::u16string_view Word, std::u16string_view Name);

// The order of the search results list: ASCII letters without regard to case, every
// other character by its UTF-16 code unit. Negative, 0 or positive.
int SearchResultsCompare(std::u16string_view A, std::u16string_view B);

// Matches rows of "Recipes" against one search. The hidden editor is the book
// window's; it holds the body last searched afterwards.
class TRecipeSearch {
public:
  TRecipeSearch(std::vector<std::u16string> SearchWords, TSearchType Type, std::uint16_t Scope,
                plat::TCustomRichView& HiddenEditor);

  const std::vector<std::u16string>& SearchWords() const { return FSearchWords; }

  // Whether the current row matches: the phrase; every word (none: true); or some
  // word (none: false). Each word may match in another part.
  bool RecordMatches(qdb::TQDBDataSet& Recipes);
  // Whether Word occurs in one of the scoped parts of the current row.
  bool RecordMatchesWord(qdb::TQDBDataSet& Recipes, const std::u16string& Word);
  // Whether Word occurs in the body of the field; an empty body never holds it. A body
  // that cannot be read holds nothing and is counted.
  bool FieldContains(qdb::TQDBDataSet& Recipes, const std::string& FieldName, const std::u16string& Word);

  // The bodies that could not be read since the search began.
  int UnreadableBodies() const { return FUnreadableBodies; }

private:
  // Whether each of Words occurs in some scoped part (All), or one of them does. Every
  // part is read once, in order, until the answer is known.
  bool MatchWords(qdb::TQDBDataSet& Recipes, const std::vector<std::u16string>& Words, bool All);
  // Loads the field into the hidden editor; false (and counted) when it cannot be read.
  bool LoadBody(qdb::TQDBDataSet& Recipes, const std::string& FieldName);
  // Whether the body loaded last holds Word.
  bool BodyContains(const std::u16string& Word);

  std::vector<std::u16string> FSearchWords;
  TSearchType FType;
  std::uint16_t FScope;
  plat::TCustomRichView& FHiddenEditor;
  int FUnreadableBodies = 0;
};

}  // namespace larderix
