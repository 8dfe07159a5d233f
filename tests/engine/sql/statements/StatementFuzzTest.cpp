// Statements mutated from a small corpus run through the processor on MEMORY: every
// failure is an engine or framework error, never a crash or another kind of
// exception. QDB_FUZZ_RUNS sets the number of mutations.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"
#include "tests/engine/sql/statements/StatementFixture.h"
#include "tests/support/SeededMutator.h"

namespace qdb::test {
namespace {

const std::vector<std::string> kCorpus = {
    "CREATE TABLE fz (ID AUTOINC, Name VARCHAR(20) NOT NULL DEFAULT 'x', PRIMARY KEY (ID))",
    "CREATE TABLE IF NOT EXISTS fz (a INTEGER PRIMARY KEY, b VARCHAR(10) UNIQUE, INDEX (a, b))",
    "CREATE TABLE fz (c AUTOINC(SMALLINT, INCREMENT 2, STARTVALUE 10, CYCLED), d INTEGER MINVALUE -5 MAXVALUE '9')",
    "CREATE TABLE fz (a INTEGER, s VARCHAR(20) DEFAULT 'say \"hi\"', n INTEGER DEFAULT 40 + 2); "
    "INSERT INTO fz VALUES (1, 'a', 2), (3, 'b', 4)",
    "INSERT INTO fz (b, a) VALUES ('c', 3); INSERT INTO fz VALUES (4 * 2)",
    "CREATE UNIQUE INDEX ix ON fz (a DESC, b NOCASE); DROP INDEX fz.ix",
    "ALTER TABLE fz RENAME COLUMN a TO b; ALTER TABLE fz RENAME TO fy; RENAME TABLE fy TO fz",
    "ALTER TABLE fz DROP (c, d); ALTER TABLE fz ADD (IF NOT EXISTS c INTEGER)",
    "START TRANSACTION; TRUNCATE TABLE fz; ROLLBACK; COMMIT WORK FLUSH",
    "DROP TABLE IF EXISTS fz 'x'; DROP TABLE fy",
    "CREATE TABLE fz (a INTEGER, b VARCHAR(10)); INSERT INTO fz VALUES (1, 'a'), (2, null); "
    "SELECT DISTINCT TOP 5, 1 a, b AS c, a + 1 FROM fz x WHERE a > 0 ORDER BY 2 DESC, x.a",
    "CREATE TABLE fz (a INTEGER); CREATE TABLE fy (a INTEGER, d INTEGER); "
    "SELECT fz.a, COUNT(*) FROM fz LEFT OUTER JOIN fy ON fz.a = fy.a AND fy.d > 1, fz q "
    "GROUP BY fz.a HAVING COUNT(*) > 0 UNION ALL SELECT a, d FROM (SELECT a, d FROM fy) s",
    "CREATE TABLE fz (a INTEGER); SELECT a INTO fy FROM fz INTERSECT CORRESPONDING BY (a) SELECT a FROM fz; "
    "INSERT INTO fz (a) (SELECT a + 1 FROM fz)",
    "CREATE TABLE fz (a INTEGER, b INTEGER, UNIQUE INDEX ua (a)); INSERT INTO fz VALUES (1, 2), (3, 4); "
    "UPDATE fz x SET a = b, fz.b = a + 1 WHERE x.a > 0 ORDER BY a; UPDATE fz SET (a, b) = (SELECT 1, 2 FROM fz); "
    "START TRANSACTION; DELETE FROM fz WHERE a IN (2, 4); COMMIT; DELETE FROM fz",
};

// What finds faults in these parsers: words and symbols that open, close or join.
void InsertFragment(std::string& Input, TSeededMutator& Mutator) {
  static const char* const kFragments[] = {
      "(",         ")",      ",",       "'",        ".",      ";",          " AUTOINC(", " DEFAULT ", " NOT ",
      " NULL",     " PRIMARY KEY", " UNIQUE ", " INDEX ", " MINVALUE ", " MAXVALUE ", " PASSWORD ", " MEMORY ",
      " IF ",      " EXISTS ", " TO ",  " COLUMN ", " VALUES ", " SELECT ", ":a", "?", "-", "9999999999999999999",
      " FROM ",    " WHERE ", " JOIN ", " ON ", " UNION ", " GROUP BY ", " ORDER BY ", " INTO ", "*", " SET ", "="};
  Input.insert(Mutator.Below(Input.size() + 1), kFragments[Mutator.Below(std::size(kFragments))]);
}

class StatementFuzz : public StatementTest {
protected:
  void SetUp() override {
    StatementTest::SetUp();
    UseQueryAlias("MEMORY");
    Tables(FTablesBefore);
  }
  void Tables(plat::TStringList& List) { Query->Database()->GetTablesList(List); }
  // Drops every table an input made, so that each input starts from the same MEMORY.
  void DropNewTables() {
    plat::TStringList now;
    Tables(now);
    for (int i = 0; i < now.Count(); ++i) {
      if (FTablesBefore.IndexOf(now[i]) >= 0) continue;
      auto table = std::make_unique<TQDBTable>();
      table->SetDatabaseName("MEMORY");
      table->SetTableName(now[i]);
      table->DeleteTable();
    }
  }
  void RunInput(const std::string& Input) {
    if (Query->Database()->InTransaction()) Query->Database()->Rollback();
    try {
      Run(Input);
    } catch (const plat::Exception&) {
      // Engine and framework errors are the expected answers to malformed text.
    }
    DropNewTables();
  }

  plat::TStringList FTablesBefore;
};

TEST_F(StatementFuzz, CorpusAndSeededMutationsRaiseOnlyEngineErrors) {
  for (const std::string& input : kCorpus) RunInput(input);
  TSeededMutator mutator(kCorpus, 30, 4, 24, {InsertFragment});
  for (int i = FuzzRuns(2000); i > 0; --i) RunInput(mutator.Next());
}

}  // namespace
}  // namespace qdb::test
