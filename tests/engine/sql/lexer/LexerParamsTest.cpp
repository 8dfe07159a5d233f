// The parameter list, and the parameters a script binds to copies of its values.

#include <gtest/gtest.h>

#include <string>

#include "engine/sql/lexer/QDBLexer.h"
#include "engine/sql/lexer/QDBSQLParams.h"
#include "platform/rtl/Exception.h"
#include "tests/engine/sql/lexer/TokenListing.h"
#include "tests/support/QDBAsserts.h"

namespace qdb {
namespace {

using test::FromUtf8;
using test::TokenListing;

// Covers the parameter list by itself, then the lexer binding its values to the markers of a
// script. A named marker is looked up by name and "?" by its running number, and the value found
// is copied into the token. A marker with no value fails in the lexer's constructor, so no partly
// bound script results. AddParam appends a named integer, which gives each entry a value the tests
// can recognize.
void AddParam(TQDBSQLParams& Params, std::u16string Name, std::int32_t Value) {
  TQDBSQLParam& param = Params.AddCreated();
  param.Name = std::move(Name);
  param.SetAsInteger(Value);
}

TEST(SQLParams, AListAddsFindsAndClears) {
  TQDBSQLParams params;
  EXPECT_EQ(params.Count(), 0);
  TQDBSQLParam& created = params.AddCreated();
  EXPECT_EQ(created.DataType(), bftUnknown);
  EXPECT_TRUE(created.IsNull());
  EXPECT_EQ(created.Name, u"");
  created.Name = u"Name";
  AddParam(params, u"name", 2);
  AddParam(params, u"Имя", 3);
  EXPECT_EQ(params.Count(), 3);
  // The reference returned by AddCreated still denotes the first entry after two more were added.
  EXPECT_EQ(&params.Items(0), &created);
  // Both "Name" and "name" match; the earlier entry wins.
  EXPECT_EQ(params.GetParamByName(u"NAME"), &created);
  EXPECT_EQ(params.GetParamByName(u"Имя"), &params.Items(2));
  // Only ASCII letters are compared without regard to case.
  EXPECT_EQ(params.GetParamByName(u"ИМЯ"), nullptr);
  // A name must match in full, not by its beginning.
  EXPECT_EQ(params.GetParamByName(u"Nam"), nullptr);
  EXPECT_THROW(params.Items(3), plat::EListError);
  EXPECT_THROW(params.Items(-1), plat::EListError);
  params.Clear();
  EXPECT_EQ(params.Count(), 0);
}

TEST(SQLParams, ParametersBindCopiesOfTheValues) {
  TQDBSQLParams params;
  AddParam(params, u"Name", 11);
  AddParam(params, u"a b", 12);
  AddParam(params, u"x", 13);
  TQDBLexer lexer(u"f(:name, :\"a b\", :[x], :'A B', ?); g(?)", &params, false);
  EXPECT_EQ(TokenListing(lexer), "w:f ( p:name , p:a b , p:x , p:A B , p:Param1 ) ; w:g ( p:Param2 )");
  // Token numbers include parentheses and commas: in the first command the parameters stand at 2,
  // 4, 6, 8 and 10. A result of -1 means no value was bound.
  auto valueOf = [&](int Command, int Token) {
    const TToken& token = lexer.Commands()[Command].Tokens[Token];
    EXPECT_EQ(token.ReservedWord, rwNone);
    return token.ParamValue == nullptr ? -1 : token.ParamValue->AsInteger();
  };
  EXPECT_EQ(valueOf(0, 2), 11);
  EXPECT_EQ(valueOf(0, 4), 12);
  EXPECT_EQ(valueOf(0, 6), 13);
  EXPECT_EQ(valueOf(0, 8), 12);
  // "?" counts over the whole script, so the second command's binds the second entry.
  EXPECT_EQ(valueOf(0, 10), 11);
  EXPECT_EQ(valueOf(1, 2), 12);

  // The tokens hold the tokenizer's own copies.
  params.Items(0).SetAsInteger(99);
  // Clearing the list after changing its first value to 99 shows that the token depends on neither
  // the entry nor its later value: it still reads 11.
  params.Clear();
  EXPECT_EQ(valueOf(0, 2), 11);
}

TEST(SQLParams, BackQuotedTextIsNoParameter) {
  TQDBSQLParams params;
  AddParam(params, u"a", 1);
  // Back quotes make plain words of ":b" and "?", and the quoted "?" does not advance the count,
  // so the bare one is Param1 and takes the first entry.
  TQDBLexer lexer(u"`:b` = ? and `?` = 1", &params, false);
  EXPECT_EQ(TokenListing(lexer), "w::b w:= p:Param1 r:and/AND w:? w:= i:1");
  EXPECT_EQ(lexer.Commands()[0].Tokens[2].ParamValue->AsInteger(), 1);
}

TEST(SQLParams, AParameterWithoutAValueIsAnError) {
  TQDBSQLParams params;
  AddParam(params, u"a", 1);
  AddParam(params, u"b", 2);
  // The third "?" stands in the second command, but the count runs on, and a list of two has
  // nothing for it.
  EXPECT_QDB_ERROR(TQDBLexer(u"?, ?; ?", &params, false), 30358,
                   "Value for parameter 'Param3' not found - Native error: 30358");
  EXPECT_QDB_ERROR(TQDBLexer(u":c", &params, false), 30358, "Value for parameter 'c' not found - Native error: 30358");
  // A colon directly after a number still starts a parameter, here one named "30". Once such an
  // entry is added below, the same text scans as a number and a parameter.
  EXPECT_QDB_ERROR(TQDBLexer(u"12:30", &params, false), 30358,
                   "Value for parameter '30' not found - Native error: 30358");
  EXPECT_QDB_ERROR(TQDBLexer(u"x = :a", nullptr, false), 30358,
                   "Value for parameter 'a' not found - Native error: 30358");
  // Without a list the message carries an empty name for "?", where a list that is too short gives
  // a numbered one.
  EXPECT_QDB_ERROR(TQDBLexer(u"x = ?", nullptr, false), 30358,
                   "Value for parameter '' not found - Native error: 30358");
  // The message holds one byte for each Cyrillic letter, in a single-byte code page, not UTF-8.
  EXPECT_QDB_ERROR(TQDBLexer(u"x = :имя", nullptr, false), 30358,
                   "Value for parameter '\xE8\xEC\xFF' not found - Native error: 30358");

  AddParam(params, u"30", 3);
  EXPECT_EQ(TokenListing(TQDBLexer(u"12:30", &params, false)), "i:12 p:30");
}

TEST(SQLParams, WithoutParametersNothingIsBound) {
  TQDBSQLParams params;
  AddParam(params, u"x", 1);
  // The last argument turns parameters off: the markers stay words with their colon or question
  // mark, even though the list has an entry for x.
  TQDBLexer lexer(u":x ?", &params, true);
  EXPECT_EQ(TokenListing(lexer), "w::x w:?");
  EXPECT_EQ(lexer.Commands()[0].Tokens[0].ParamValue, nullptr);
}

}  // namespace
}  // namespace qdb
