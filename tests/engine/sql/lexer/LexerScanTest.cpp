// Cutting scripts into commands and tokens: kinds, texts, positions and scan errors.

#include <gtest/gtest.h>

#include <string>

#include "engine/sql/lexer/QDBLexer.h"
#include "tests/engine/sql/lexer/TokenListing.h"
#include "tests/support/QDBAsserts.h"

namespace qdb {
namespace {

using test::FromUtf8;
using test::TokenListing;

// Feeds small scripts to TQDBLexer and checks how they are cut. Two of the tests compare a whole
// script with the one-line form that TokenListing builds, one reads line and column off single
// tokens, and one expects the lexer to raise. The constructor does the whole scan, so nothing has
// to be called between building a lexer and reading Commands(), and a malformed script raises
// while the object is being built. Each row builds its own lexer, so rows share no state.
struct TScanCase {
  const char* Script;
  const char* Tokens;
};

// An empty command is dropped: for ";;" a kept one would put a second " ; " in the listing. A sign
// belongs to a number only after an exponent letter, so 1e-5 is one float but 2-1 is three tokens.
// An exclamation mark is a word character: a!=b gives a! and =, while a != b gives ! as a word of
// its own.
TEST(LexerScan, TokensOfEachKind) {
  const TScanCase cases[] = {
      {"SELECT a FROM t;; select b from u;", "r:SELECT w:a r:FROM w:t ; r:select/SELECT w:b r:from/FROM w:u"},
      {" \t\r\n-- only a comment\n/* and\r\n another */ ;", ""},
      {"'it''s'", "q:it's"},
      {"\"say \"\"hi\"\"\"", "q:say \"hi\""},
      {"[a]]b]", "b:a]b"},
      {"'a;b' c", "q:a;b w:c"},
      {"1e-5 1.5 .5 1E3 12 1e+3", "f:1e-5 f:1.5 f:.5 f:1E3 i:12 f:1e+3"},
      {"2-1 1+2 x-1 x+1", "i:2 w:- i:1 i:1 w:+ i:2 w:x w:- i:1 w:x w:+ i:1"},
      {"t.5 ..5", "w:t f:.5 . f:.5"},
      {"a.b", "w:a . w:b"},
      {"a. b", "w:a . w:b"},
      {"a.\tb", "w:a . w:b"},
      {"a.\r\nb", "w:a . w:b"},
      {"select SELECT [select] 'select'", "r:select/SELECT r:SELECT b:select q:select"},
      {"ABSOLUTE RNDUP", "r:ABSOLUTE r:RNDUP"},
      {"a<>b a<=b a>=b a||b", "w:a w:<> w:b w:a w:<= w:b w:a w:>= w:b w:a w:|| w:b"},
      {"a<b a>b a|b a=b", "w:a w:< w:b w:a w:> w:b w:a w:| w:b w:a w:= w:b"},
      {"a!=b", "w:a! w:= w:b"},
      {"a != b", "w:a w:! w:= w:b"},
      {"a*b/c", "w:a w:* w:b w:/ w:c"},
      {"f(a, 'b')", "w:f ( w:a , q:b )"},
      {"`select` `a\\b` `a``b`", "r:select/none w:ab w:a`b"},
      {"x a'b' #1", "w:x w:a'b' w:#1"},
      {"имя = 'литерал'", "w:имя w:= q:литерал"},
      // A comment ends the word or number it follows, as a blank does.
      {"ab--x\ncd", "w:ab w:cd"},
      {"ab/*x*/cd", "w:ab w:cd"},
      {"1/*x*/0", "i:1 i:0"},
      {"Name--x\nFROM", "w:Name r:FROM"},
      {"a /* never closed", "w:a"},
      {"a -- last line", "w:a"},
  };
  for (const TScanCase& c : cases) EXPECT_EQ(TokenListing(c.Script), c.Tokens) << c.Script;
}

TEST(LexerScan, WithoutParametersColonsAndQuestionMarksAreWords) {
  // With NoParams the colon stays in the word's text and the delimiters go: :'a b' becomes the
  // word ":a b", listed as "w::a b".
  EXPECT_EQ(TokenListing(":x ? :'a b' :[c]", true), "w::x w:? w::a b w::c");
}

struct TPositionCase {
  // UTF-16, because columns count its units and not UTF-8 bytes: имя at column 2 takes three, so
  // the = after the blank is at 6.
  const char16_t* Script;
  std::size_t Token;  // in the first command
  std::int32_t Line;
  std::int32_t Column;
};

// Columns start at 1 and follow the raw script, not the token texts. A tab counts as one and CR LF
// as one line break. In the last row the back quote after the backslash closes the text at column
// 4, so the next token starts at 5.
TEST(LexerScan, TokensKnowTheirLineAndColumn) {
  const char16_t* const kCyrillic = u"SELECT\r\n  a,\r\n\tимя = 'литерал'";
  const TPositionCase cases[] = {
      {kCyrillic, 0, 1, 1},
      {kCyrillic, 1, 2, 3},
      {kCyrillic, 2, 2, 4},
      {kCyrillic, 3, 3, 2},  // имя, after a tab
      {kCyrillic, 4, 3, 6},
      {kCyrillic, 5, 3, 8},  // 'литерал'
      {u"'a\nb' c", 1, 2, 4},
      {u"/* one\r\n two */ x", 0, 2, 9},
      {u"-- c\n  x", 0, 2, 3},
      {u"a.b", 2, 1, 3},
      {u"a<=b", 2, 1, 4},
      {u":\"a b\" c", 1, 1, 8},
      {u"`a\\`b` c", 1, 1, 5},
  };
  for (const TPositionCase& c : cases) {
    TQDBLexer lexer(c.Script, nullptr, true);
    // Stops the test before the index below can run past the command's tokens.
    ASSERT_GT(lexer.Commands()[0].Tokens.size(), c.Token) << test::ToUtf8(c.Script);
    const TToken& token = lexer.Commands()[0].Tokens[c.Token];
    EXPECT_EQ(token.LineNum, c.Line) << test::ToUtf8(c.Script) << " token " << c.Token;
    EXPECT_EQ(token.ColumnNum, c.Column) << test::ToUtf8(c.Script) << " token " << c.Token;
  }
  // A new command does not restart the column count.
  TQDBLexer lexer(u"a;b", nullptr, true);
  EXPECT_EQ(lexer.Commands()[1].Tokens[0].ColumnNum, 3);
}

struct TErrorCase {
  const char* Script;
  std::int32_t Code;
  const char* Message;
};

// The place is that of the offending character, or of the opening quote or bracket of an
// unterminated text. After a colon it is the quote that counts: x :'ab gives column 4. A missing
// ')' gives the last '(' opened, so ((a) reports column 2.
TEST(LexerScan, MalformedScriptsRaiseWithThePlace) {
  const TErrorCase cases[] = {
      {"1x", 30062, "Invalid numeric symbol 'x' at line 1, column 2 - Native error: 30062"},
      {"a = 12'", 30062, "Invalid numeric symbol ''' at line 1, column 7 - Native error: 30062"},
      {"((a)", 30059, "Missing symbol ')' at line 1, column 2 - Native error: 30059"},
      {"a;\n  f(b", 30059, "Missing symbol ')' at line 2, column 4 - Native error: 30059"},
      {"(a))", 30060, "Unexpected symbol ')' found at line 1, column 4 - Native error: 30060"},
      {"'abc", 30061, "Unterminated string at line 1, column 1 - Native error: 30061"},
      {"x [abc;", 30061, "Unterminated string at line 1, column 3 - Native error: 30061"},
      {"x = \"a''", 30061, "Unterminated string at line 1, column 5 - Native error: 30061"},
      // A backslash that ends the script inside back quotes escapes nothing.
      {"`ab\\", 30061, "Unterminated string at line 1, column 1 - Native error: 30061"},
      {"x :'ab", 30061, "Unterminated string at line 1, column 4 - Native error: 30061"},
  };
  for (const TErrorCase& c : cases) {
    SCOPED_TRACE(c.Script);
    EXPECT_QDB_ERROR(TQDBLexer(FromUtf8(c.Script), nullptr, true), c.Code, c.Message);
  }
}

}  // namespace
}  // namespace qdb
