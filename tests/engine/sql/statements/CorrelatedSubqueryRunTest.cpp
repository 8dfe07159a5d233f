// A correlated subquery over many enclosing rows: each evaluation sees its own row,
// the rows equal those worked out here (in queries and in the rows UPDATE and DELETE
// pick), and a one-table subquery is parsed a fixed number of times for the
// statement, not once per enclosing row.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/sql/statements/QDBSQLCommand.h"
#include "tests/engine/sql/statements/SelectFixture.h"

namespace qdb::test {
namespace {

constexpr int kRows = 1000;

class CorrelatedSubqueryRun : public SelectTest, public ::testing::WithParamInterface<std::string> {
protected:
  void SetUp() override {
    SelectTest::SetUp();
    UseQueryAlias(GetParam());
    // a: k = 1..Rows with v = k mod 7; b: every third k with w = 10 k; c: every k.
    Fill("a", kRows, 1, [](int k) { return k % 7; });
    Fill("a10", 10, 1, [](int k) { return k % 7; });
    Fill("b", kRows / 3, 3, [](int k) { return 10 * k; });
    Fill("c", kRows, 1, [](int k) { return 10 * k; });
  }
  void TearDown() override {
    for (const char* table : {"a", "a10", "b", "c"}) Run(std::string("DROP TABLE ") + table);
    SelectTest::TearDown();
  }
  // Table with Count rows (k, Value(k)) for k = Step, 2 Step, ...
  template <class ValueOf>
  void Fill(const std::string& Table, int Count, int Step, ValueOf Value) {
    Run("CREATE TABLE " + Table + " (k INTEGER, v INTEGER)");
    TQDBLocalSQLProcessor processor(*Query);
    for (const char16_t* name : {u"k", u"v"}) processor.SQLParams().AddCreated().Name = name;
    Run("START TRANSACTION");
    for (int i = 1; i <= Count; ++i) {
      processor.SQLParams().Items(0).SetAsInteger(i * Step);
      processor.SQLParams().Items(1).SetAsInteger(Value(i * Step));
      processor.PrepareStatement(plat::AnsiToWide("INSERT INTO " + Table + " VALUES (:k, :v)"));
      processor.ExecuteQuery();
    }
    Run("COMMIT");
  }
  // The rows of Text and the statements parsed while it ran.
  std::vector<std::string> RowsCountingParses(const std::string& Text, std::int64_t& Parses) {
    const std::int64_t before = TQDBSQLCommand::ParseCount();
    std::vector<std::string> rows = Rows(Text);
    Parses = TQDBSQLCommand::ParseCount() - before;
    return rows;
  }
  // "k" for every k = 1..Rows that Holds.
  template <class Predicate>
  static std::vector<std::string> KeysWhere(Predicate Holds) {
    std::vector<std::string> keys;
    for (int k = 1; k <= kRows; ++k)
      if (Holds(k)) keys.push_back(std::to_string(k));
    return keys;
  }
};

INSTANTIATE_TEST_SUITE_P(Places, CorrelatedSubqueryRun, ::testing::Values("MEMORY", "Book"));

TEST_P(CorrelatedSubqueryRun, EachEnclosingRowGetsItsOwnAnswer) {
  const std::vector<QueryCase> cases = {
      {"SELECT k FROM a WHERE EXISTS (SELECT * FROM b WHERE b.k = a.k) ORDER BY k",
       KeysWhere([](int k) { return k % 3 == 0; })},
      {"SELECT k FROM a WHERE NOT EXISTS (SELECT k FROM b WHERE b.k = a.k) ORDER BY k",
       KeysWhere([](int k) { return k % 3 != 0; })},
      {"SELECT k FROM a WHERE k IN (SELECT b.k FROM b WHERE b.v = a.k * 10 AND b.k > 990) ORDER BY k",
       {"993", "996", "999"}},
      // An aggregate subquery is built for every row: the same answers all the same.
      {"SELECT k FROM a WHERE (SELECT COUNT(*) FROM b WHERE b.k <= a.k) = 2 ORDER BY k", {"6", "7", "8"}},
  };
  for (const QueryCase& c : cases) EXPECT_EQ(Rows(c.Text), c.Rows) << c.Text;
  std::vector<std::string> scalar = Rows("SELECT a.k, (SELECT c.v FROM c WHERE c.k = a.k) FROM a ORDER BY 1");
  ASSERT_EQ(scalar.size(), static_cast<std::size_t>(kRows));
  for (int k = 1; k <= kRows; ++k)
    EXPECT_EQ(scalar[static_cast<std::size_t>(k - 1)], std::to_string(k) + "|" + std::to_string(10 * k));
}

TEST_P(CorrelatedSubqueryRun, ChangesSelectRowsByIt) {
  EXPECT_EQ(Run("UPDATE a SET v = 100 WHERE EXISTS (SELECT * FROM b WHERE b.k = a.k)")->RowsAffected(), kRows / 3);
  EXPECT_EQ(Rows("SELECT k FROM a WHERE v = 100 ORDER BY k"), KeysWhere([](int k) { return k % 3 == 0; }));
  // The subquery reads the table the statement deletes from.
  EXPECT_EQ(Run("DELETE FROM c x WHERE EXISTS (SELECT * FROM c y WHERE y.k = x.k + 1)")->RowsAffected(), kRows - 1);
  EXPECT_EQ(Rows("SELECT k FROM c"), std::vector<std::string>{std::to_string(kRows)});
  // Nothing stays open or locked: the table can be taken exclusively.
  auto table = NewTable("c");
  table->SetExclusive(true);
  EXPECT_NO_THROW(table->Open());
}

TEST_P(CorrelatedSubqueryRun, AOneTableSubqueryIsParsedOnceForTheStatement) {
  struct ParseCase {
    std::string Condition;
    std::size_t RowsOfThousand;
    std::size_t RowsOfTen;
  };
  const std::vector<ParseCase> cases = {
      {"EXISTS (SELECT * FROM b WHERE b.k = t.k)", kRows / 3, 3},
      {"(SELECT c.v FROM c WHERE c.k = t.k) > 0", kRows, 10},
  };
  for (const ParseCase& c : cases) {
    std::int64_t overThousand = 0;
    std::int64_t overTen = 0;
    EXPECT_EQ(RowsCountingParses("SELECT k FROM a t WHERE " + c.Condition, overThousand).size(), c.RowsOfThousand);
    EXPECT_EQ(RowsCountingParses("SELECT k FROM a10 t WHERE " + c.Condition, overTen).size(), c.RowsOfTen);
    // The parses of building the statement, whatever the number of enclosing rows.
    EXPECT_EQ(overThousand, overTen) << c.Condition;
  }
}

}  // namespace
}  // namespace qdb::test
