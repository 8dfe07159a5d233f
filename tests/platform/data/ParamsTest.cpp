// Query parameters: their values and types, lookups by name, copies, and the names
// found in an SQL text.

#include <gtest/gtest.h>

#include "platform/data/Params.h"
#include "tests/platform/data/DataSetFixture.h"

namespace qdb::test {
namespace {

using namespace plat;

TEST(ParamsTest, ParseSQLFindsTheNamesTheTokenizerBinds) {
  struct TCase {
    const char* SQL;
    std::vector<std::string> Names;
    const char* Text;
  };
  // A name seen again in another case adds no second parameter, but each place becomes a "?".
  // Quotes and brackets right after the colon delimit a name and are not part of it. Colons inside
  // literals, quoted or bracketed names and comments stay as they are; the doubled quote in 'it''s
  // :x' does not end the literal. A colon followed by a blank binds nothing.
  const std::vector<TCase> cases = {
      {"select * from T where A = :a", {"a"}, "select * from T where A = ?"},
      {"where A=:a and B=:A", {"a"}, "where A=? and B=?"},
      {"where A = :\"a b\"", {"a b"}, "where A = ?"},
      {"where A = :[x]+1", {"x"}, "where A = ?+1"},
      {"where A = 'a:b'", {}, "where A = 'a:b'"},
      {"where A = \":\"", {}, "where A = \":\""},
      {"where A = [t:u] and B = 'it''s :x'", {}, "where A = [t:u] and B = 'it''s :x'"},
      {"where A = :p1, B = :p2;", {"p1", "p2"}, "where A = ?, B = ?;"},
      {"-- :c\nwhere A = ? /* :d */", {}, "-- :c\nwhere A = ? /* :d */"},
      {"where A = : B", {}, "where A = : B"},
  };
  for (const TCase& c : cases) {
    TParams params;
    EXPECT_EQ(params.ParseSQL(c.SQL, true), c.Text) << c.SQL;
    std::vector<std::string> names;
    for (int i = 0; i < params.Count(); ++i) names.push_back(params[i].Name());
    EXPECT_EQ(names, c.Names) << c.SQL;
  }
  TParams params;
  // With false the text is still rewritten, but the parameter list is left alone.
  EXPECT_EQ(params.ParseSQL("A = :a", false), "A = ?");
  EXPECT_EQ(params.Count(), 0);
}

TEST(ParamsTest, ValuesCarryTheirTypes) {
  TParams params;
  TParam& p = params.Add("P");
  EXPECT_TRUE(p.IsNull());
  EXPECT_FALSE(p.Bound());
  p.SetAsDateTime(EncodeDate(2024, 3, 5));
  EXPECT_EQ(p.DataType(), ftDateTime);
  EXPECT_TRUE(p.Bound());
  EXPECT_EQ(p.AsDateTime(), EncodeDate(2024, 3, 5));
  p.SetAsString("\xC6");
  EXPECT_EQ(p.DataType(), ftString);
  EXPECT_EQ(p.AsWideString(), u"\u0416");
  // AsBytes gives the single-byte text as stored, not its wide form.
  EXPECT_EQ(p.AsBytes(), (std::vector<std::uint8_t>{0xC6}));
  p.SetAsWideString(u"\u2713");
  EXPECT_EQ(p.DataType(), ftWideString);
  // U+2713 has no single-byte form, so the narrow read gives a question mark.
  EXPECT_EQ(p.AsString(), "?");
  p.SetAsBlob({1, 2});
  EXPECT_EQ(p.DataType(), ftBlob);
  EXPECT_EQ(p.AsBytes(), (std::vector<std::uint8_t>{1, 2}));
  p.Clear();
  EXPECT_TRUE(p.IsNull());
}

TEST(ParamsTest, LookupsCopiesAndFieldValues) {
  TTestDataSet ds;
  FillNames(ds, 2);
  TParams params(&ds);
  params.Add("Id");
  params.Add("Other", ftInteger).SetValue(TVariant::FromInteger(3));
  // Comparing addresses shows that the lookup returns the stored parameter, not a copy.
  EXPECT_EQ(&params.ParamByName("ID"), &params[0]);
  // FindParam reports a missing name with null, where ParamByName raises.
  EXPECT_EQ(params.FindParam("x"), nullptr);
  EXPECT_EQ(DatabaseErrorOf([&] { params.ParamByName("x"); }), "T1: Parameter 'x' not found");

  ds.Open();
  ds.Next();
  // AssignField takes over the name along with type and value, so "Id" becomes "ID". The value is
  // 2 because Next moved to the second row.
  params[0].AssignField(ds.FieldByName("ID"));
  EXPECT_EQ(params[0].Name(), "ID");
  EXPECT_EQ(params[0].DataType(), ftInteger);
  EXPECT_TRUE(params[0].Value() == TVariant::FromInteger(2));
  EXPECT_TRUE(params[0].Bound());

  TParams copy;
  copy.Assign(params);
  EXPECT_EQ(copy.Count(), 2);
  TParams fresh;
  fresh.Add("other");
  fresh.Add("new");
  // Values are matched by name without regard to case, not by position: "other" is first here but
  // second in copy. "new" has no match and stays null.
  fresh.AssignValues(copy);
  EXPECT_TRUE(fresh[0].Value() == TVariant::FromInteger(3));
  EXPECT_EQ(fresh[0].DataType(), ftInteger);
  EXPECT_TRUE(fresh[1].IsNull());
  copy.Clear();
  EXPECT_EQ(copy.Count(), 0);
}

}  // namespace
}  // namespace qdb::test
