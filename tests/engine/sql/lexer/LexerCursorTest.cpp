// Walking a tokenizer's commands and tokens, filling an empty one, and its listing.

#include <gtest/gtest.h>

#include <string>

#include "engine/sql/lexer/QDBLexer.h"
#include "platform/rtl/Exception.h"
#include "tests/engine/sql/lexer/TokenListing.h"

namespace qdb {
namespace {

using test::TokenListing;

// Drives the lexer's two positions, the current command and the current token within it, and
// checks what each call returns and where it leaves them. GetNextCommand has to succeed before a
// scanned script yields tokens, while a lexer filled by hand selects each command as it is added.
// Moves outside the range return false, yet a token position may still change, so the tests check
// the position as well as the result. Text turns a token's text into UTF-8 for comparison with
// plain literals.
std::string Text(const TToken& Token) { return test::ToUtf8(Token.Text); }

TEST(LexerCursor, CommandsAreReadOneAfterTheOther) {
  TQDBLexer lexer(u"a b; c", nullptr, false);
  TToken token;
  EXPECT_EQ(lexer.CurrentCommandNo(), -1);
  EXPECT_FALSE(lexer.GetCurrentToken(token));
  EXPECT_FALSE(lexer.GetNextToken(token));
  EXPECT_TRUE(lexer.GetNextCommand());
  ASSERT_TRUE(lexer.GetCurrentToken(token));
  EXPECT_EQ(Text(token), "a");
  // The first command need not be read to its end: "b" is skipped and the next token is "c".
  EXPECT_TRUE(lexer.GetNextCommand());
  ASSERT_TRUE(lexer.GetCurrentToken(token));
  EXPECT_EQ(Text(token), "c");
  EXPECT_FALSE(lexer.GetNextCommand());
  EXPECT_FALSE(lexer.GetNextCommand());
  EXPECT_FALSE(lexer.GetCurrentToken(token));
}

// A command is made current again by its number, its own token position kept; the
// number of commands stands past the last one; other numbers change nothing.
TEST(LexerCursor, ACommandIsMadeCurrentAgainByItsNumber) {
  TQDBLexer lexer(u"a b; c", nullptr, false);
  TToken token;
  lexer.GetNextCommand();
  // Moves command 0 to its token 1, the position expected when the command is selected again
  // below.
  lexer.GetNextToken(token);
  while (lexer.GetNextCommand()) {
  }
  EXPECT_TRUE(lexer.SetCurrentCommandNo(0));
  ASSERT_TRUE(lexer.GetCurrentToken(token));
  EXPECT_EQ(Text(token), "b");
  // With two commands, 0 to 2 are accepted, 2 being the place after the last. A refused number
  // leaves command 0 current.
  EXPECT_FALSE(lexer.SetCurrentCommandNo(3));
  EXPECT_FALSE(lexer.SetCurrentCommandNo(-1));
  EXPECT_EQ(lexer.CurrentCommandNo(), 0);
  EXPECT_TRUE(lexer.SetCurrentCommandNo(2));
  EXPECT_FALSE(lexer.GetCurrentToken(token));
  EXPECT_FALSE(lexer.GetNextCommand());
}

TEST(LexerCursor, TokensAreReadForwardAndBack) {
  TQDBLexer lexer(u"a ( b , c ) d", nullptr, false);
  ASSERT_TRUE(lexer.GetNextCommand());
  TToken token;
  // Looking ahead fills the token but leaves the position at 0, so the following read returns the
  // same "(".
  ASSERT_TRUE(lexer.LookNextToken(token));
  EXPECT_EQ(Text(token), "(");
  EXPECT_EQ(lexer.GetCurrentTokenNo(), 0);
  ASSERT_TRUE(lexer.GetNextToken(token));
  EXPECT_EQ(Text(token), "(");
  EXPECT_EQ(lexer.GetCurrentTokenNo(), 1);

  // The search begins after the current token and stops at whichever listed type comes first: the
  // comma at 3, before the parenthesis at 5.
  ASSERT_TRUE(lexer.GetNextSpecifiedToken(token, {tktComma, tktRightParenthesis}));
  EXPECT_EQ(Text(token), ",");
  EXPECT_EQ(lexer.GetCurrentTokenNo(), 3);
  ASSERT_TRUE(lexer.GetNextSpecifiedToken(token, {tktRightParenthesis}));
  EXPECT_EQ(lexer.GetCurrentTokenNo(), 5);
  // No comma follows position 5, so the search passes "d" at 6 and ends at 7, one past the last
  // token.
  EXPECT_FALSE(lexer.GetNextSpecifiedToken(token, {tktComma}));
  EXPECT_EQ(token.TokenType, tktNone);

  // Reading advances past the end too, and setting the position brings it back.
  EXPECT_EQ(lexer.GetCurrentTokenNo(), 7);
  EXPECT_FALSE(lexer.GetNextToken(token));
  EXPECT_EQ(lexer.GetCurrentTokenNo(), 8);
  // Marks the text to show a difference: a failed GetCurrentToken resets the type and keeps the
  // text, whereas a failed LookNextToken empties the text.
  token.Text = u"kept";
  EXPECT_FALSE(lexer.GetCurrentToken(token));
  EXPECT_EQ(token.TokenType, tktNone);
  EXPECT_EQ(Text(token), "kept");
  EXPECT_FALSE(lexer.LookNextToken(token));
  EXPECT_EQ(Text(token), "");

  ASSERT_TRUE(lexer.SetCurrentTokenNo(2, token));
  EXPECT_EQ(Text(token), "b");
  EXPECT_TRUE(lexer.SetCurrentTokenNo(6));
  EXPECT_FALSE(lexer.SetCurrentTokenNo(7));
  // Returns false but still moves the position to -1, which is why the next read gives token 0,
  // "a", and not the end.
  EXPECT_FALSE(lexer.SetCurrentTokenNo(-1, token));
  EXPECT_EQ(token.TokenType, tktNone);
  ASSERT_TRUE(lexer.GetNextToken(token));
  EXPECT_EQ(Text(token), "a");

  // At the largest position there is no next token to look at.
  EXPECT_FALSE(lexer.SetCurrentTokenNo(INT32_MAX));
  EXPECT_FALSE(lexer.LookNextToken(token));
  // The position must not be incremented here, as adding one to INT32_MAX would overflow.
  EXPECT_FALSE(lexer.GetNextToken(token));
  EXPECT_EQ(lexer.GetCurrentTokenNo(), INT32_MAX);
}

TEST(LexerCursor, AnEmptyTokenizerIsFilledByHand) {
  TQDBLexer lexer;
  TToken token;
  token.TokenType = tktString;
  // A token needs a command to belong to; the failed call does not create one.
  EXPECT_THROW(lexer.AddToken(token), plat::EListError);
  EXPECT_EQ(lexer.NumCommands(), 0);

  lexer.AddCommand();
  EXPECT_EQ(lexer.CurrentCommandNo(), 0);
  token.Text = u"x";
  lexer.AddToken(token);
  EXPECT_EQ(lexer.GetCurrentTokenNo(), 0);
  TQDBVariant value;
  value.SetAsInteger(7);
  token.TokenType = tktParameter;
  token.Text = u"p";
  // The token points at a local variable, and AddToken has to copy the value behind it. Changing
  // the local to 8 afterwards must leave 7 in the stored token.
  token.ParamValue = &value;
  lexer.AddToken(token);
  EXPECT_EQ(lexer.GetCurrentTokenNo(), 1);
  value.SetAsInteger(8);

  lexer.AddCommand();
  EXPECT_EQ(lexer.NumCommands(), 2);
  EXPECT_EQ(lexer.CurrentCommandNo(), 1);
  // The second command is empty, so the listing ends with the separator.
  EXPECT_EQ(TokenListing(lexer), "w:x p:p ; ");
  const TQDBVariant* copied = lexer.Commands()[0].Tokens[1].ParamValue;
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, &value);
  EXPECT_EQ(copied->AsInteger(), 7);
}

TEST(LexerCursor, TheListingShowsEveryToken) {
  TQDBLexer lexer(u"SELECT Name FROM t;\r\n\tx = 'y'", nullptr, false);
  // The short form prints texts alone, with the quotes of 'y' removed.
  EXPECT_EQ(lexer.Test(false, false),
            u"Number of commands: 2\r\n"
            u"Command #1:\r\nSELECT\r\nName\r\nFROM\r\nt\r\n"
            u"\r\nCommand #2:\r\nx\r\n=\r\ny\r\n");
  // Lines and columns count from 1. The line break pair counts as one line, the tab as one column,
  // and a quoted token is placed at its opening quote, hence column 6 for y.
  EXPECT_EQ(lexer.Test(false, true),
            u"Number of commands: 2\r\n"
            u"Command #1:\r\n"
            u"SELECT\r\nType = tktReservedWord\r\nReservedWord = SELECT\r\nLine = 1\r\nColumn = 1\r\n\r\n"
            u"Name\r\nType = tktString\r\nReservedWord = None\r\nLine = 1\r\nColumn = 8\r\n\r\n"
            u"FROM\r\nType = tktReservedWord\r\nReservedWord = FROM\r\nLine = 1\r\nColumn = 13\r\n\r\n"
            u"t\r\nType = tktString\r\nReservedWord = None\r\nLine = 1\r\nColumn = 18\r\n\r\n"
            u"\r\nCommand #2:\r\n"
            u"x\r\nType = tktString\r\nReservedWord = None\r\nLine = 2\r\nColumn = 2\r\n\r\n"
            u"=\r\nType = tktString\r\nReservedWord = None\r\nLine = 2\r\nColumn = 4\r\n\r\n"
            u"y\r\nType = tktQuotedString\r\nReservedWord = None\r\nLine = 2\r\nColumn = 6\r\n\r\n");
  EXPECT_EQ(lexer.Test(true, true), lexer.Test(false, true));
  EXPECT_EQ(TQDBLexer().Test(false, true), u"Number of commands: 0");
}

}  // namespace
}  // namespace qdb
