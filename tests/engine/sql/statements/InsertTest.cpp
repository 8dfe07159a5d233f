// INSERT ... VALUES on MEMORY and on a database file: column lists, parameters, row
// counts, malformed statements and a failing row.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "platform/data/BytesField.h"
#include "tests/engine/sql/statements/StatementFixture.h"
#include "tests/support/ErrorMessage.h"

namespace qdb::test {
namespace {

// Runs INSERT statements against a small table t, made anew for each test with a unique index on
// a, and reads t back directly instead of by a SELECT. The listed cases go through one loop per
// test: run the text, compare the affected count or the exact error message, then compare the
// rows. Successful cases empty t afterwards so the next can use the same keys, while failing cases
// share rows that must stay unchanged. Transactions have a fixture of their own that runs on the
// file.
struct InsertCase {
  std::string Statement;
  std::int64_t RowsAffected;
  // Every row as "a|b", in the order of a.
  std::vector<std::string> Rows;
};


class InsertTest : public StatementTest, public ::testing::WithParamInterface<std::string> {
protected:
  void SetUp() override {
    StatementTest::SetUp();
    // The alias is set before CREATE TABLE, so that t is made in the place the parameter names.
    UseQueryAlias(GetParam());
    Run("CREATE TABLE t (a INTEGER, b VARCHAR(10), UNIQUE INDEX ua (a))");
  }
  void TearDown() override {
    Run("DROP TABLE t");
    StatementTest::TearDown();
  }
  // Reading through ua gives the order of a, whatever the order of insertion. A b without a value
  // reads as empty text, so a row with only a = 8 gives "8|".
  std::vector<std::string> Rows() {
    auto table = NewTable("t");
    table->SetIndexName("ua");
    table->Open();
    std::vector<std::string> rows;
    for (; !table->Eof(); table->Next())
      rows.push_back(table->FieldByName("a")->AsString() + "|" + table->FieldByName("b")->AsString());
    return rows;
  }
};

INSTANTIATE_TEST_SUITE_P(Places, InsertTest, ::testing::Values("MEMORY", "Book"));

TEST_P(InsertTest, InsertsEachRowIntoTheColumnsNamed) {
  // A row shorter than the table fills the first columns, as (5) does. Two statements in one text
  // add up their counts: one row each gives 2.
  const std::vector<InsertCase> cases = {
      {"INSERT INTO t VALUES (1, 'a'), (2, 'b')", 2, {"1|a", "2|b"}},
      {"INSERT INTO t (b, a) VALUES ('c', 3)", 1, {"3|c"}},
      {"INSERT INTO t (a) VALUES (4 * 2)", 1, {"8|"}},
      {"INSERT INTO t VALUES (5)", 1, {"5|"}},
      {"INSERT INTO t VALUES (6, 'x'); INSERT INTO t VALUES (7, 'y')", 2, {"6|x", "7|y"}},
  };
  for (const InsertCase& c : cases) {
    EXPECT_EQ(Run(c.Statement)->RowsAffected(), c.RowsAffected) << c.Statement;
    EXPECT_EQ(Rows(), c.Rows) << c.Statement;
    Run("TRUNCATE t");
  }
}

// Each row's subqueries run when that row is inserted, so they see the rows before it;
// a subquery without a row gives null.
TEST_P(InsertTest, AValueMayBeASubqueryRunWhenItsRowIsInserted) {
  // In the first case MAX(a) + 1 gives 2 and then, with 2 stored, 3; run before either insert,
  // both subqueries would give 2 and break the unique index. In the third, no a is above 5, so b
  // is null, and MIN(a) - 1 gives 0.
  const std::vector<InsertCase> cases = {
      {"INSERT INTO t (a) VALUES ((SELECT MAX(a) FROM t) + 1), ((SELECT MAX(a) FROM t) + 1)", 2, {"1|a", "2|", "3|"}},
      {"INSERT INTO t VALUES ((SELECT COUNT(*) FROM t) * 10, (SELECT b FROM t WHERE a = 1))", 1, {"1|a", "10|a"}},
      {"INSERT INTO t (b, a) VALUES ((SELECT MIN(b) FROM t WHERE a > 5), (((SELECT MIN(a) FROM t))) - 1)",
       1,
       {"0|", "1|a"}},
      {"INSERT INTO t (a, b) VALUES (5, (SELECT b FROM t WHERE a > 5))", 1, {"1|a", "5|"}},
      {"INSERT INTO t VALUES (2, 'x'), ((SELECT MAX(a) FROM t) * 5, (SELECT b FROM t WHERE a = 2))",
       2,
       {"1|a", "2|x", "10|x"}},
  };
  for (const InsertCase& c : cases) {
    // Stored by a statement of its own, this row appears in the expected rows but not in the
    // affected count.
    Run("INSERT INTO t VALUES (1, 'a')");
    EXPECT_EQ(Run(c.Statement)->RowsAffected(), c.RowsAffected) << c.Statement;
    EXPECT_EQ(Rows(), c.Rows) << c.Statement;
    Run("TRUNCATE t");
  }
}

TEST_P(InsertTest, ASubqueryValueGivesOneColumn) {
  // WHERE a = 1 selects a single row, so the number of columns alone is wrong; the star counts as
  // both columns of t.
  const std::vector<MessageCase> cases = {
      {"INSERT INTO t (a) VALUES ((SELECT a, b FROM t WHERE a = 1))",
       "Subquery must have only one result field, but subquery's FieldCount=2 - Native error: 20246"},
      {"INSERT INTO t (b) VALUES ((SELECT * FROM t WHERE a = 1))",
       "Subquery must have only one result field, but subquery's FieldCount=2 - Native error: 20246"},
  };
  Run("INSERT INTO t VALUES (1, 'a'), (2, 'b')");
  for (const MessageCase& c : cases) {
    EXPECT_EQ(MessageOf<EQDBException>([&] { Run(c.Text); }), c.Message) << c.Text;
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1|a", "2|b"})) << c.Text;
  }
}

TEST_P(InsertTest, TakesValuesFromParameters) {
  auto processor = std::make_unique<TQDBLocalSQLProcessor>(*Query);
  // Items follows the order of adding, so 0 is a and 1 is b; the names match :a and :b in the
  // statement.
  for (const char16_t* name : {u"a", u"b"}) processor->SQLParams().AddCreated().Name = name;
  processor->SQLParams().Items(0).SetAsInteger(9);
  processor->SQLParams().Items(1).SetAsAnsiString("nine");
  processor->PrepareStatement(u"INSERT INTO t VALUES (:a, :b)");
  processor->ExecuteQuery();
  EXPECT_EQ(processor->RowsAffected(), 1);
  EXPECT_EQ(Rows(), std::vector<std::string>{"9|nine"});
}

TEST_P(InsertTest, MalformedInsertsChangeNothing) {
  // Columns count from 1. A wrong number of values is reported at the opening parenthesis of its
  // row (34 for the row (3,4,5)) or at the word SELECT. In "FROM t x y" the x passes as an alias
  // of t, so y is the token reported.
  const std::vector<MessageCase> cases = {
      {"INSERT", "Unexpected end of SQL command found at line 1, column 1 - Native error: 30205"},
      {"INSERT t VALUES (1)", "Token 'INTO' expected, but 't' found at line 1, column 8 - Native error: 30206"},
      {"INSERT INTO t (a b) VALUES (1)",
       "')' or ',' symbol expected, but 'b' found at line 1, column 18 - Native error: 30212"},
      {"INSERT INTO t (a,b) VALUES (1,2),(3,4,5)",
       "Number of field names does not equal the number of field values: 2 <> 3. Found at line 1, column 34 - "
       "Native error: 20259"},
      {"INSERT INTO t VALUES (1, 'x'), (2, 'y', 3)",
       "Number of field names does not equal the number of field values: 2 <> 3. Found at line 1, column 32 - "
       "Native error: 20259"},
      {"INSERT INTO t VALUES (1) x", "End of SQL command expected, but 'x' found at line 1, column 26 - Native "
                                     "error: 20260"},
      {"INSERT INTO t VALUES 1", "'(' symbol expected, but '1' found at line 1, column 22 - Native error: 30214"},
      {"INSERT INTO t WHERE", "Unexpected end of SQL command found at line 1, column 15 - Native error: 30213"},
      {"INSERT INTO t (SELECT a FROM t x y)", "Missing symbol ')' at line 1, column 34 - Native error: 20256"},
      {"INSERT INTO t SELECT a FROM t x y",
       "End of SQL command expected, but 'y' found at line 1, column 33 - Native error: 20260"},
      {"INSERT INTO t SELECT a, b, a FROM t",
       "Number of field names does not equal the number of field values: 2 <> 3. Found at line 1, column 15 - "
       "Native error: 20259"},
      {"INSERT INTO t (a) SELECT a, b FROM t",
       "Number of field names does not equal the number of field values: 1 <> 2. Found at line 1, column 19 - "
       "Native error: 20259"},
  };
  // Key 1 is taken, so (1, 'x'), (2, 'y', 3) would raise a key error if its first row were stored
  // before the second was counted; the message expected is the one about the count.
  Run("INSERT INTO t VALUES (1, 'a')");
  for (const MessageCase& c : cases) {
    EXPECT_EQ(MessageOf<EQDBException>([&] { Run(c.Text); }), c.Message) << c.Text;
    EXPECT_EQ(Rows(), std::vector<std::string>{"1|a"}) << c.Text;
  }
}

TEST_P(InsertTest, AFailingRowLeavesNoneOfTheStatementsRows) {
  // The third row repeats the key of the statement's own first row, so two rows already accepted
  // have to be taken back.
  EXPECT_THROW(Run("INSERT INTO t VALUES (1, 'a'), (2, 'b'), (1, 'c'), (3, 'd')"), plat::Exception);
  EXPECT_EQ(Rows(), std::vector<std::string>{});
  // Rows reads through ua; this count is taken without naming an index, so it checks the table
  // apart from that index.
  auto table = NewTable("t");
  table->Open();
  EXPECT_EQ(table->RecordCount(), 0);
}

TEST_P(InsertTest, ByteValuesArriveWholePastTheirZeroBytes) {
  Run("CREATE TABLE bin (v VARBYTES(8), b BLOB, m MEMO)");
  // The length is given because construction from the literal alone would stop at the first zero
  // byte and keep just "a".
  const std::string bytes("a\0b\0\0c", 6);
  auto processor = std::make_unique<TQDBLocalSQLProcessor>(*Query);
  for (const char16_t* name : {u"v", u"b"}) processor->SQLParams().AddCreated().Name = name;
  processor->SQLParams().Items(0).SetData(bytes.data(), 6, bftVarBytes, true);
  processor->SQLParams().Items(1).SetData(bytes.data(), 6, bftBlob, true);
  // The second statement swaps the parameters, so each value goes once into a column of its own
  // type and once into the other; both rows must hold the same six bytes. The number 123 becomes
  // text in the MEMO column.
  processor->PrepareStatement(u"INSERT INTO bin VALUES (:v, :b, 123); INSERT INTO bin VALUES (:b, :v, 123)");
  processor->ExecuteQuery();
  auto table = NewTable("bin");
  table->Open();
  ASSERT_EQ(table->RecordCount(), 2);
  const std::vector<std::uint8_t> asBytes(bytes.begin(), bytes.end());
  for (; !table->Eof(); table->Next()) {
    // The cast to a reference throws if v is not a bytes field, so a wrong field type fails the
    // test too.
    EXPECT_EQ(dynamic_cast<plat::TBytesField&>(*table->FieldByName("v")).AsBytes(), asBytes);
    EXPECT_EQ(table->FieldByName("b")->AsString(), bytes);
    EXPECT_EQ(table->FieldByName("m")->AsString(), "123");
  }
  // The open table is released before its DROP TABLE.
  table.reset();
  Run("DROP TABLE bin");
}

// Transactions do not cover MEMORY, so these tests are instantiated for the file alone; the tests
// of InsertTest are not repeated under this name.
class InsertOnFile : public InsertTest {};
INSTANTIATE_TEST_SUITE_P(File, InsertOnFile, ::testing::Values("Book"));

TEST_P(InsertOnFile, AFailingStatementInATransactionLeavesTheEarlierOnesForCommitAndRollback) {
  // Here (1, 'c') repeats the key from the transaction's earlier statement: 2|b must go with its
  // own statement, while 1|a stays for the COMMIT.
  EXPECT_THROW(Run("START TRANSACTION; INSERT INTO t VALUES (1, 'a'); INSERT INTO t VALUES (2, 'b'), (1, 'c')"),
               plat::Exception);
  Run("COMMIT");
  EXPECT_EQ(Rows(), std::vector<std::string>{"1|a"});
  // Inserting key 2 again also shows that the failed statement left no entry for it in the unique
  // index.
  Run("START TRANSACTION; INSERT INTO t VALUES (2, 'b'); ROLLBACK");
  EXPECT_EQ(Rows(), std::vector<std::string>{"1|a"});
}

}  // namespace
}  // namespace qdb::test
