#pragma once
// Queries on MEMORY or on a database file reached through a database component of the
// alias "Book", with the tables they read made through the table component.

#include <memory>
#include <string>
#include <vector>

#include "engine/components/query/QDBQuery.h"
#include "tests/engine/components/table/TableFixture.h"

namespace qdb::test {

class QueryTest : public TableTest {
protected:
  void TearDown() override {
    FQueries.clear();
    TableTest::TearDown();
  }

  // A query on the alias with Text as its SQL; the fixture frees it before the
  // database.
  TQDBQuery& NewQuery(const std::string& Text) {
    FQueries.push_back(std::make_unique<TQDBQuery>());
    TQDBQuery& query = *FQueries.back();
    query.SetName("Q1");
    query.SetDatabaseName(FAlias);
    query.SQL().SetText(Text);
    return query;
  }
  // Runs Text through a query of its own.
  void Exec(const std::string& Text) {
    TQDBQuery query;
    query.SetDatabaseName(FAlias);
    query.SQL().SetText(Text);
    query.ExecSQL();
  }
  // Column a of every row of table t, in the order of its index ia.
  std::vector<int> ValuesOfT() {
    auto table = NewTable("t");
    table->SetIndexName("ia");
    table->Open();
    std::vector<int> values;
    for (; !table->Eof(); table->Next()) values.push_back(table->FieldByName("a")->AsInteger());
    return values;
  }

private:
  std::vector<std::unique_ptr<TQDBQuery>> FQueries;
};

// Queries on MEMORY and on a database file alike.
class QueryOnEveryDatabase : public QueryTest, public ::testing::WithParamInterface<std::string> {
protected:
  void SetUp() override {
    QueryTest::SetUp();
    UseAlias(GetParam());
  }
};

}  // namespace qdb::test
