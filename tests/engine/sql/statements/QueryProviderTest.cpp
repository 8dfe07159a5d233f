// The provider's side of the query and of every engine dataset: a statement run through
// a query of its own, parameters and command text handed in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/data/Params.h"
#include "tests/engine/sql/statements/QueryFixture.h"

namespace qdb::test {
namespace {

class QueryProviderTest : public QueryTest {
protected:
  void SetUp() override {
    QueryTest::SetUp();
    UseAlias("Book");
    Exec("CREATE TABLE t (a INTEGER, INDEX ia (a))");
  }
};

TEST_F(QueryProviderTest, ExecuteStatementRunsTheTextAndLeavesNothingBehind) {
  auto table = NewTable("t");
  plat::TParams params;
  params.Add("x", plat::ftInteger).SetValue(plat::TVariant::FromInteger(8));
  EXPECT_EQ(table->PSExecuteStatement("INSERT INTO t VALUES (:x), (:x + 1)", params), 2);
  EXPECT_EQ(FDatabase->DataSetCount(), 0);
  EXPECT_EQ(ValuesOfT(), (std::vector<int>{8, 9}));
}

TEST_F(QueryProviderTest, ParametersAndCommandTextComeFromTheProvider) {
  TQDBQuery& query = NewQuery("INSERT INTO t VALUES (:a)");
  query.PSSetCommandText("");
  EXPECT_EQ(query.SQL().Text(), "INSERT INTO t VALUES (:a)\n");
  query.PSSetCommandText("INSERT INTO t VALUES (:b)");
  plat::TParams given;
  given.Add("b", plat::ftInteger).SetValue(plat::TVariant::FromInteger(6));
  query.PSSetParams(given);
  EXPECT_EQ(&query.PSGetParams(), &query.Params());
  query.PSExecute();
  EXPECT_EQ(ValuesOfT(), std::vector<int>{6});
  EXPECT_EQ(query.PSGetTableName(), "");
  EXPECT_EQ(query.PSGetDefaultOrder(), nullptr);
}

}  // namespace
}  // namespace qdb::test
