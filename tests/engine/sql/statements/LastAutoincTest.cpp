// LASTAUTOINC in SQL, through the table opener the SQL layer registers with its
// expression service: the last value the connection's inserts gave, read anew each
// time, on MEMORY and on a database file; a missing column or table is refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/sql/statements/SelectFixture.h"

namespace qdb::test {
namespace {

class LastAutoincTest : public SelectOnEveryDatabase {
protected:
  void SetUp() override {
    SelectOnEveryDatabase::SetUp();
    Run("DROP TABLE p; CREATE TABLE p (id AUTOINC, v INTEGER, s AUTOINC(SMALLINT, STARTVALUE 7))");
  }
  void TearDown() override {
    Run("DROP TABLE p");
    SelectOnEveryDatabase::TearDown();
  }
};

INSTANTIATE_TEST_SUITE_P(Places, LastAutoincTest, ::testing::Values("MEMORY", "Book"));

TEST_P(LastAutoincTest, GivesTheLastValueTheInsertsGave) {
  Run("INSERT INTO p (v) VALUES (10)");
  Run("INSERT INTO p (v) VALUES (20)");
  ExpectRowsLiveAndNot({
      {"SELECT LASTAUTOINC(p, id) FROM p", {"2", "2"}},
      {"SELECT v, LASTAUTOINC(p, ID) + v FROM p WHERE v = 10", {"10|12"}},
      {"SELECT v FROM p WHERE id = LASTAUTOINC(p, id)", {"20"}},
      {"SELECT LASTAUTOINC(p, s) FROM p WHERE v = 20", {"9"}},
  });
  Run("INSERT INTO p (v) VALUES ((SELECT LASTAUTOINC(p, id) FROM p WHERE v = 20))");
  ExpectRowsLiveAndNot({{"SELECT id, v FROM p WHERE v < 10", {"3|2"}}});
}

TEST_P(LastAutoincTest, RefusesAMissingColumnOrTable) {
  Run("INSERT INTO p (v) VALUES (10)");
  ExpectMessagesLiveAndNot({
      {"SELECT LASTAUTOINC(p, w) FROM p", "Field 'w' not found - Native error: 30337"},
      {"SELECT LASTAUTOINC(p id) FROM p",
       "Token ',' expected, but 'id' found at line 1, column 22 - Native error: 30334"},
  });
  EXPECT_NE(MessageOf<EQDBException>([&] { Open("SELECT LASTAUTOINC(nosuch, id) FROM p"); }).find("nosuch"),
            std::string::npos);
}

class LastAutoincOnFile : public LastAutoincTest {};
INSTANTIATE_TEST_SUITE_P(File, LastAutoincOnFile, ::testing::Values("Book"));

TEST_P(LastAutoincOnFile, MemoryReadsTheTableOfTheInMemoryDatabase) {
  Run("CREATE TABLE MEMORY pm (id AUTOINC, v INTEGER)");
  Run("INSERT INTO MEMORY pm (v) VALUES (1), (2), (3)");
  Run("INSERT INTO p (v) VALUES (10)");
  ExpectRowsLiveAndNot({{"SELECT LASTAUTOINC(pm MEMORY, id), LASTAUTOINC(p, id) FROM p", {"3|1"}}});
  Run("DROP TABLE MEMORY pm");
}

}  // namespace
}  // namespace qdb::test
