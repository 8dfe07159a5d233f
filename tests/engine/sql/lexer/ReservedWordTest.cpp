// The reserved words: their fixed ordinals, the lookup, and the keyword test.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/sql/lexer/QDBLexer.h"
#include "engine/sql/lexer/ReservedWord.h"
#include "tests/engine/sql/lexer/Utf8Text.h"

namespace qdb {
namespace {

using test::FromUtf8;

// The 292 words in the order the stored ordinals follow.
std::vector<std::string> ReservedWordList() {
  // If the file can't be opened the list stays empty, which the size check in the next test
  // reports.
  std::ifstream in(QDB_TESTS_DIR "/engine/sql/lexer/data/reserved-words.txt");
  std::vector<std::string> words;
  // Every line counts as a word, a blank one too, and its position is the expected ordinal.
  for (std::string word; std::getline(in, word);) words.push_back(word);
  return words;
}

TEST(ReservedWords, EveryWordGivesItsOrdinal) {
  const std::vector<std::string> words = ReservedWordList();
  // Fatal, because the loop indexes this list up to ReservedWordCount.
  ASSERT_EQ(words.size(), 292u);
  ASSERT_EQ(ReservedWordCount, 292);
  for (int i = 0; i < ReservedWordCount; ++i) {
    SCOPED_TRACE(words[i]);
    EXPECT_EQ(ReservedWordTexts[i], words[i]);
    std::u16string word = FromUtf8(words[i]);
    EXPECT_EQ(GetReservedWordIndex(word), i);
    // Lowers ASCII letters only (S, 83, becomes s, 115); other characters stay, and the lookup
    // must still give the same ordinal.
    for (char16_t& c : word) c = static_cast<char16_t>(c >= u'A' && c <= u'Z' ? c + 32 : c);
    EXPECT_EQ(GetReservedWordIndex(word), i);
    // A back-quoted word is read as one word, whatever it holds, and the scan looks
    // it up like any plain word.
    TQDBLexer lexer(u"x `" + word + u"`", nullptr, true);
    // Only the kind is compared: a back-quoted word is of the reserved kind but carries rwNone as
    // its word.
    EXPECT_EQ(lexer.Commands()[0].Tokens[1].TokenType, tktReservedWord);
  }
  // Literal numbers, so that the enum and the word file can't shift together unnoticed.
  EXPECT_EQ(rwABSOLUTE, 0);
  EXPECT_EQ(rwZONE, 229);
  EXPECT_EQ(rwPASSWORD, 230);
  EXPECT_EQ(rwEND_EXEC, 74);
  EXPECT_EQ(rwLAST_AUTOINC, 234);
  EXPECT_EQ(rwRNDUP, 291);
  EXPECT_EQ(rwNone, 292);
  EXPECT_EQ(sizeof(TReservedWord), 2u);
}

// The lookup answers -1 for no match, not rwNone, which is 292. The long s in ſelect folds to S
// under Unicode rules, so the row proves that only ASCII case is ignored.
TEST(ReservedWords, OtherWordsAreNone) {
  for (const char16_t* word : {u"", u"SELECTS", u"SELEC", u"END_EXEC", u"BLOBCOMPRESSIONALGORITHMS", u"ſelect",
                               u"SELECT ", u"ВЫБРАТЬ"}) {
    EXPECT_EQ(GetReservedWordIndex(word), -1) << test::ToUtf8(word);
  }
}

TEST(ReservedWords, PlainWordsAreLookedUpAndOthersNot) {
  TQDBLexer lexer(u"Select [Select] 'Select' \"Select\" :[Select]", nullptr, true);
  const std::vector<TToken>& tokens = lexer.Commands()[0].Tokens;
  ASSERT_EQ(tokens.size(), 5u);
  EXPECT_EQ(tokens[0].ReservedWord, rwSELECT);
  EXPECT_TRUE(IsReservedWord(tokens[0], rwSELECT));
  // Asking for rwNone matches a token of the reserved kind whatever its word is; the quoted and
  // bracketed tokens below hold rwNone and still don't match.
  EXPECT_TRUE(IsReservedWord(tokens[0], rwNone));
  EXPECT_FALSE(IsReservedWord(tokens[0], rwFROM));
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    EXPECT_EQ(tokens[i].ReservedWord, rwNone) << i;
    EXPECT_FALSE(IsReservedWord(tokens[i], rwNone)) << i;
  }
}

}  // namespace
}  // namespace qdb
