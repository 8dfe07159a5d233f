// The names of the parameters written in an SQL text are the same whether the dataset
// framework's ParseSQL finds them (the query component makes its parameter list so)
// or the engine's tokenizer binds them: a name found by one only gives a parameter
// without a value, or a value bound to the wrong reference.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sql/lexer/AsciiText.h"
#include "engine/sql/lexer/QDBLexer.h"
#include "platform/data/Params.h"
#include "platform/text/CodePage.h"
#include "tests/engine/sql/lexer/Utf8Text.h"

namespace qdb {
namespace {

using test::FromUtf8;
using test::ToUtf8;

// The names of the colon parameters the tokenizer binds, each once (ASCII case rule).
// Read first without binding, every word that may be a parameter keeps its ":" or "?";
// a list with an entry for each lets the second reading bind them all. A colon with no
// name after it is no parameter of ParseSQL and binds nothing here either.
std::vector<std::string> TokenizerNames(std::string_view Script) {
  const std::u16string script = FromUtf8(Script);
  const TQDBLexer words(script, nullptr, true);
  TQDBSQLParams values;
  for (const TSQLCommand& command : words.Commands()) {
    for (const TToken& token : command.Tokens) {
      if (token.TokenType == tktString && !token.Text.empty()) values.AddCreated().Name = token.Text.substr(1);
    }
  }
  const TQDBLexer bound(script, &values, false);
  std::vector<std::u16string> names;
  for (std::size_t c = 0; c < bound.Commands().size(); ++c) {
    for (std::size_t t = 0; t < bound.Commands()[c].Tokens.size(); ++t) {
      const TToken& token = bound.Commands()[c].Tokens[t];
      const bool named = words.Commands()[c].Tokens[t].Text.starts_with(u":");
      if (token.TokenType != tktParameter || !named || token.Text.empty()) continue;
      bool known = false;
      for (const std::u16string& other : names) known = known || AsciiSameText(other, token.Text);
      if (!known) names.push_back(token.Text);
    }
  }
  std::vector<std::string> out;
  for (const std::u16string& name : names) out.push_back(ToUtf8(name));
  return out;
}

std::vector<std::string> ParseSQLNames(std::string_view Script) {
  plat::TParams params;
  params.ParseSQL(plat::WideToAnsi(FromUtf8(Script)), true);
  std::vector<std::string> out;
  for (int i = 0; i < params.Count(); ++i) out.push_back(ToUtf8(plat::AnsiToWide(params[i].Name())));
  return out;
}

TEST(ParamNamesAgreement, ParseSQLFindsTheNamesTheTokenizerBinds) {
  struct TCase {
    const char* Script;
    std::vector<std::string> Names;
  };
  const TCase cases[] = {
      // Comments are skipped and end a name.
      {"a = :x -- :c\n and b = :y", {"x", "y"}},
      {"a = :x/* :c */ + :y", {"x", "y"}},
      {"a = :x--c\n", {"x"}},
      {"a = :x/*c*/y", {"x"}},
      {"/* :a", {}},
      // Back quotes: a doubled one stands for one; a backslash is dropped and the
      // character after it still closes the text.
      {"`a :b` = :c", {"c"}},
      {"`a``b :c` = :d", {"d"}},
      {"`a\\` = :b", {"b"}},
      {"`a\\\\` = :b", {"b"}},
      {"`a\\`` :b` = :c", {"c"}},
      {"`:b` = :c", {"c"}},
      // Colons in quoted and bracketed texts.
      {"x = 'a:b' and y = \":c\" and z = [d:e] and w = 'it''s :f'", {}},
      {"x = :\"a b\" + :[c d] + :'e f' + :\"g\"\"h\"", {"a b", "c d", "e f", "g\"h"}},
      // A back quote after a colon opens no quoted name: it is a character of the name.
      {"x = :`a b`", {"`a"}},
      // A quote or bracket inside a word continues the word.
      {"x = N'a :b'", {"b'"}},
      {"x = :a'b c'", {"a'b"}},
      {"x = a[b :c]", {"c]"}},
      {"x = t.'a:b'", {}},
      {"x = ?'a:b'", {"b'"}},
      {"x = :\"a\"'b:c'", {"a"}},
      {"x != 'a:b'", {}},
      // Times outside quotes.
      {"t = '12:30' and u = 12:30", {"30"}},
      // Positional parameters have no name.
      {"a = ? and b = :x and c = ?", {"x"}},
      {"a = ?:x", {"x"}},
      {"a::b", {"b"}},
      // Names end where the tokenizer ends a word, and count once without regard to case.
      {"f(:a,:b) + :c.d - :e;:f|:g", {"a", "b", "c", "e", "f", "g"}},
      {"a = :A and b = :a", {"A"}},
      {"a = :Имя and b = 'что:то'", {"Имя"}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(TokenizerNames(c.Script), c.Names) << c.Script;
    EXPECT_EQ(ParseSQLNames(c.Script), c.Names) << c.Script;
  }
}

}  // namespace
}  // namespace qdb
