#pragma once
// Statements run the way the query component runs them: a processor over a query
// double that names its database and holds it while the text runs, on MEMORY or on a
// database file reached through a database component of the alias "Book".

#include <memory>
#include <string>

#include "engine/components/datasets/QDBDataSet.h"
#include "engine/sql/statements/QDBSQLProcessor.h"
#include "platform/text/CodePage.h"
#include "tests/engine/components/table/TableFixture.h"

namespace qdb::test {

// What the processor needs of a query dataset: its database, session and InMemory.
class TQueryDouble : public TQDBDataSet {
public:
  bool IsQuery() const override { return true; }
};

class StatementTest : public TableTest {
protected:
  // The query on Alias ("MEMORY" or "Book", a new file), holding its database.
  void UseQueryAlias(const std::string& Alias) {
    UseAlias(Alias);
    Query = std::make_unique<TQueryDouble>();
    Query->SetDatabaseName(Alias);
    Query->SetDBFlag(kRunFlag, true);
  }
  void TearDown() override {
    if (Query) Query->SetDBFlag(kRunFlag, false);
    Query.reset();
    TableTest::TearDown();
  }

  // Runs Text through a new processor, which is handed back with its result.
  std::unique_ptr<TQDBLocalSQLProcessor> Run(const std::string& Text) {
    auto processor = std::make_unique<TQDBLocalSQLProcessor>(*Query);
    processor->PrepareStatement(plat::AnsiToWide(Text));
    processor->OpenQuery();
    return processor;
  }

  // The flag the query holds its database by while a text runs.
  static constexpr int kRunFlag = 2;
  std::unique_ptr<TQueryDouble> Query;
};

}  // namespace qdb::test
