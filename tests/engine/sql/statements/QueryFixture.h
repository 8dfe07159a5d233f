#pragma once
// Queries on MEMORY or on a database file reached through a database component of the
// alias "Book", with the tables they read made through the table component.

#include <memory>
#include <string>
#include <vector>

#include "engine/components/query/QDBQuery.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "platform/rtl/StringList.h"
#include "tests/engine/components/table/TableFixture.h"

namespace qdb::test {

class QueryTest : public TableTest {
protected:
  // MEMORY outlives a test and the whole program shares it: a test on it starts without
  // the tables earlier tests left there.
  void UseAlias(const std::string& Alias) {
    TableTest::UseAlias(Alias);
    if (Alias == "MEMORY") DropEveryMemoryTable();
  }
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
  void DropEveryMemoryTable() {
    TQDBQuery holder;
    holder.SetDatabaseName("MEMORY");
    holder.SetDBFlag(TQDBQuery::kExecSQLDBFlag, true);
    plat::TStringList tables;
    holder.Database()->GetTablesList(tables);
    holder.SetDBFlag(TQDBQuery::kExecSQLDBFlag, false);
    for (int i = 0; i < tables.Count(); ++i) {
      try {
        NewTable(tables[i])->DeleteTable();
      } catch (const plat::Exception&) {
        // A table another test keeps open for the program's life stays.
      }
    }
  }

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
