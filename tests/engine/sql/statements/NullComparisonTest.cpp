// A column compared with a null constant (the NULL keyword, or a parameter without a
// value of a number, text or date type) is a two-valued comparison: two nulls are equal
// and a null is lower than every value, whether or not an index serves it. IN and NOT
// IN over a list or a subquery: a null candidate matches nothing, a null tested value
// gives null, and NOT IN negates only an answer that is not null.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sql/lexer/QDBSQLParams.h"
#include "tests/engine/sql/statements/SelectFixture.h"

namespace qdb::test {
namespace {

class NullComparisons : public SelectOnEveryDatabase {
protected:
  // The tags of p's rows the query gives, its parameter p (when it names one) null of
  // ParamType, read live or through a TEMP result.
  std::vector<std::string> Tags(const std::string& Text, TQDBBaseFieldType ParamType, bool Live) {
    TResult result;
    result.Processor = std::make_unique<TQDBLocalSQLProcessor>(*Query);
    result.Processor->SetRequestLive(Live);
    result.Processor->PrepareStatement(plat::AnsiToWide(Text));
    TQDBSQLParam& param = result.Processor->SQLParams().AddCreated();
    param.Name = u"p";
    param.Clear(ParamType);
    TQDBCursor* cursor = result.Processor->OpenQuery();
    cursor->FSettingProjection = true;
    result.View = NewTable("result");
    result.View->SetExternalHandle(cursor);
    result.View->SetReadOnly(result.Processor->ReadOnly());
    result.View->Open();
    return ReadRows(*result.View);
  }
};

INSTANTIATE_TEST_SUITE_P(Places, NullComparisons, ::testing::Values("MEMORY", "Book"));

TEST_P(NullComparisons, AColumnComparedWithANullConstantTakesNullsAsEqualAndLowest) {
  struct Column {
    const char* Type;
    const char* Value;
  };
  const Column columns[] = {
      {"INTEGER", "1"}, {"VARCHAR(5)", "'a'"}, {"DATE", "DATE '2024-02-29'"}, {"FLOAT", "1.5"}};
  struct NullConstant {
    const char* Text;
    TQDBBaseFieldType ParamType;
  };
  const NullConstant nulls[] = {
      {"NULL", bftUnknown}, {":p", bftSignedInt32}, {":p", bftVarchar}, {":p", bftDate}};
  // p holds a value tagged 1 and a null tagged 2.
  struct Case {
    const char* Operator;
    std::vector<std::string> ColumnFirst;
    std::vector<std::string> NullFirst;
  };
  const Case cases[] = {
      {"=", {"2"}, {"2"}},           {"<>", {"1"}, {"1"}},     {">", {"1"}, {}},
      {">=", {"1", "2"}, {"2"}},     {"<", {}, {"1"}},         {"<=", {"2"}, {"1", "2"}},
  };
  for (const Column& column : columns) {
    Run(std::string("CREATE TABLE p (v ") + column.Type + ", tag INTEGER); INSERT INTO p VALUES (" + column.Value +
        ", 1), (null, 2)");
    for (bool indexed : {false, true}) {
      if (indexed) Run("CREATE INDEX iv ON p (v)");
      for (const NullConstant& null : nulls)
        for (const Case& c : cases)
          for (bool live : {false, true}) {
            const std::string where = std::string(" ") + c.Operator + " ";
            const std::string columnFirst = "SELECT tag FROM p WHERE v" + where + null.Text + " ORDER BY tag";
            const std::string nullFirst = "SELECT tag FROM p WHERE " + std::string(null.Text) + where + "v ORDER BY tag";
            const std::string context = std::string(column.Type) + (indexed ? " indexed" : "") +
                                        (live ? " live" : "") + ", null of type " +
                                        std::to_string(null.ParamType) + ": ";
            EXPECT_EQ(Tags(columnFirst, null.ParamType, live), c.ColumnFirst) << context << columnFirst;
            EXPECT_EQ(Tags(nullFirst, null.ParamType, live), c.NullFirst) << context << nullFirst;
          }
    }
    Run("DROP TABLE p");
  }
}

TEST_P(NullComparisons, InAndNotInMatchNoNullCandidateAndGiveNullForANullValue) {
  Run("CREATE TABLE q (w INTEGER, tag INTEGER); INSERT INTO q VALUES (7, 1), (40, 2), (null, 3);"
      "CREATE TABLE c (x INTEGER); INSERT INTO c VALUES (7), (null)");
  const QueryCase cases[] = {
      {"SELECT tag FROM q WHERE w IN (7, NULL) ORDER BY tag", {"1"}},
      {"SELECT tag FROM q WHERE w NOT IN (7, NULL) ORDER BY tag", {"2"}},
      {"SELECT tag FROM q WHERE w NOT IN (1, NULL) ORDER BY tag", {"1", "2"}},
      {"SELECT tag FROM q WHERE w IN (NULL) ORDER BY tag", {}},
      {"SELECT tag FROM q WHERE w NOT IN (NULL) ORDER BY tag", {"1", "2"}},
      {"SELECT tag FROM q WHERE w NOT IN (7, 40) ORDER BY tag", {}},
      {"SELECT tag FROM q WHERE NOT (w IN (1)) ORDER BY tag", {"1", "2"}},
      {"SELECT tag FROM q WHERE w IN (SELECT x FROM c) ORDER BY tag", {"1"}},
      {"SELECT tag FROM q WHERE w NOT IN (SELECT x FROM c) ORDER BY tag", {"2"}},
      {"SELECT tag FROM q WHERE w NOT IN (SELECT x FROM c WHERE x IS NULL) ORDER BY tag", {"1", "2"}},
      {"SELECT tag FROM q WHERE w IN (SELECT x FROM c WHERE x IS NULL) ORDER BY tag", {}},
      {"SELECT tag FROM q WHERE (w NOT IN (7)) IS UNKNOWN ORDER BY tag", {"3"}},
      {"SELECT tag FROM q WHERE (w IN (SELECT x FROM c)) IS UNKNOWN ORDER BY tag", {"3"}},
  };
  for (bool indexed : {false, true}) {
    if (indexed) Run("CREATE INDEX iw ON q (w)");
    ExpectRowsLiveAndNot(std::vector<QueryCase>(std::begin(cases), std::end(cases)));
  }
  Run("DROP TABLE q; DROP TABLE c");
}

}  // namespace
}  // namespace qdb::test
