// The processor: dispatch, statements run one after the other, the transaction
// statements and the errors of malformed texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "engine/sql/lexer/QDBLexer.h"
#include "engine/sql/statements/QDBSQLTransactionStatements.h"
#include "tests/engine/sql/statements/StatementFixture.h"
#include "tests/support/ErrorMessage.h"

namespace qdb::test {
namespace {

// Pairs a statement text with the complete error message it must produce, including the position
// and the native error number.
struct MalformedCase {
  std::string Text;
  std::string Message;
};

// Fixture for running SQL through Run while preparing and counting rows through table components,
// so the checks on a statement's effect don't themselves depend on SQL.
class ProcessorOnFile : public StatementTest {
protected:
  void SetUp() override {
    StatementTest::SetUp();
    UseQueryAlias("Book");
  }

  // A table "t" (a INTEGER) holding Count rows, made through a table component.
  void CreateTableWithRows(int Count) {
    auto table = NewTable("t");
    table->FieldDefs().Add("a", plat::ftInteger);
    table->CreateTable();
    AddRows(Count);
  }
  // Values restart at 0 on each call, so adding 2 rows to a table made with 1 gives 0, 0, 1. Tests
  // can therefore rely on the number of rows, but not on distinct values.
  void AddRows(int Count) {
    auto table = NewTable("t");
    table->Open();
    for (int i = 0; i < Count; ++i) {
      table->Insert();
      table->FieldByName("a")->SetAsInteger(i);
      table->Post();
    }
  }
  // Opens a new table component for each count, so no cursor left from before a rollback or commit
  // supplies the number.
  int RowCount() {
    auto table = NewTable("t");
    table->Open();
    return table->RecordCount();
  }
};

TEST_F(ProcessorOnFile, MalformedTextsFailWithTheirMessageAndLeaveTheFileAsItWas) {
  const std::vector<MalformedCase> cases = {
      {"", "Blank SQL command - Native error: 30145"},
      {"  -- only a comment", "Blank SQL command - Native error: 30145"},
      {"GRANT x", "SQL token expected, but 'GRANT' found at line 1, column 1 - Native error: 30153"},
      {"x = 1", "SQL token expected, but 'x' found at line 1, column 1 - Native error: 30154"},
      {"DROP VIEW v", "Object type keyword expected, but 'VIEW' found at line 1, column 6 - Native error: 30149"},
      {"CREATE", "Unexpected end of SQL command found at line 1, column 1 - Native error: 30148"},
      {"CREATE VIEW v", "Object type keyword expected, but 'VIEW' found at line 1, column 8 - Native error: 30147"},
      {"DROP", "Unexpected end of SQL command found at line 1, column 1 - Native error: 30150"},
      {"ALTER", "Unexpected end of SQL command found at line 1, column 1 - Native error: 30152"},
      {"ALTER INDEX i", "Object type keyword expected, but 'INDEX' found at line 1, column 7 - Native error: 30151"},
      {"RENAME", "Unexpected end of SQL command found at line 1, column 1 - Native error: 30353"},
      {"START", "Unexpected end of SQL command found at line 1, column 1 - Native error: 30459"},
      {"START WORK", "Token 'TRANSACTION' expected, but 'WORK' found at line 1, column 7 - Native error: 30460"},
      {"COMMIT", "Database is not within a transaction. Cannot perform operation - Native error: 20229"},
      {"ROLLBACK WORK", "Database is not within a transaction. Cannot perform operation - Native error: 20229"},
      {"SELECT a FROM t x y", "End of SQL command expected, but 'y' found at line 1, column 19 - Native error: 20260"},
      {"SELECT a", "Token 'FROM' expected, but '' found at line 1, column 8 - Native error: 30184"},
      {"\n  DELETE t", "Token 'FROM' expected, but 't' found at line 2, column 10 - Native error: 30184"},
  };
  CreateTableWithRows(2);
  // Buffered changes from creating the table must reach the file before the snapshot, or a later
  // write of them would look like an effect of a malformed statement.
  FDatabase->FlushBuffers();
  const std::string before = FileBytes(Path);
  for (const MalformedCase& c : cases) {
    EXPECT_EQ(MessageOf<EQDBException>([&] { Run(c.Text); }), c.Message) << c.Text;
    EXPECT_EQ(FileBytes(Path), before) << c.Text;
    // COMMIT and ROLLBACK WORK are well formed and fail only because no transaction is active, so
    // no earlier case may leave one open.
    EXPECT_FALSE(FDatabase->InTransaction()) << c.Text;
  }
}

TEST_F(ProcessorOnFile, RollbackUndoesAndCommitKeepsTheTransactionsChanges) {
  CreateTableWithRows(1);
  Run("START TRANSACTION");
  EXPECT_TRUE(FDatabase->InTransaction());
  // These two rows must vanish with the rollback, bringing the count back to the 1 row made before
  // the transaction.
  AddRows(2);
  Run("ROLLBACK");
  EXPECT_FALSE(FDatabase->InTransaction());
  EXPECT_EQ(RowCount(), 1);

  // Lower case checks that keywords match regardless of case. The count then goes from 1 to 3, as
  // the rolled back rows don't return.
  Run("start transaction");
  AddRows(2);
  Run("COMMIT WORK FLUSH");
  EXPECT_FALSE(FDatabase->InTransaction());
  EXPECT_EQ(RowCount(), 3);
}

TEST_F(ProcessorOnFile, EachStatementRunsBeforeTheNextIsParsedAndAnErrorKeepsTheEarlierOnes) {
  EXPECT_EQ(MessageOf<EQDBException>([&] { Run("START TRANSACTION; GRANT x"); }),
            "SQL token expected, but 'GRANT' found at line 1, column 20 - Native error: 30153");
  // The transaction opened by the first statement stays open after GRANT fails, and the COMMIT at
  // the head of the next text needs it.
  EXPECT_TRUE(FDatabase->InTransaction());
  // The second START reaches the database, which refuses it: the first one ran.
  EXPECT_THROW(Run("COMMIT; START TRANSACTION; START TRANSACTION"), plat::Exception);
  // This is the transaction begun after the COMMIT; the refused second START leaves it active.
  EXPECT_TRUE(FDatabase->InTransaction());
  // Ends the transaction still open, so that none is left when the test finishes.
  Run("ROLLBACK");
}

TEST_F(ProcessorOnFile, TransactionStatementsYieldNoCursorAndChangeNoRows) {
  // The returned processor is kept because its row count and cursor are examined after both
  // statements have run.
  auto processor = Run("START TRANSACTION; COMMIT");
  EXPECT_EQ(processor->RowsAffected(), 0);
  EXPECT_EQ(processor->OpenQuery(), nullptr);
  EXPECT_FALSE(FDatabase->InTransaction());
}

TEST_F(ProcessorOnFile, CommitFlushesOnlyWhenFlushFollows) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"COMMIT", false}, {"COMMIT WORK", false}, {"COMMIT WORK FLUSH", true}, {"COMMIT FLUSH", true}};
  for (const auto& [text, flush] : cases) {
    // The command is built directly from a lexer and only parsed, not executed, so COMMIT works
    // here with no transaction active. GetNextCommand has to come first to move the lexer onto the
    // statement.
    TQDBLexer lexer(plat::AnsiToWide(text), nullptr, false);
    ASSERT_TRUE(lexer.GetNextCommand());
    EXPECT_EQ(TQDBSQLCommand::Create<TQDBSQLCommit>(lexer, *Query)->Flush(), flush) << text;
  }
}

TEST_F(ProcessorOnFile, TransactionStatementsRefuseAnotherFirstWord) {
  TQDBLexer lexer(u"ROLLBACK", nullptr, false);
  ASSERT_TRUE(lexer.GetNextCommand());
  // Both attempts share one lexer without another GetNextCommand. The refused word isn't consumed,
  // so the second attempt meets ROLLBACK at column 1 again.
  EXPECT_EQ(MessageOf<EQDBException>([&] { TQDBSQLCommand::Create<TQDBSQLCommit>(lexer, *Query); }),
            "Token 'COMMIT' expected, but 'ROLLBACK' found at line 1, column 1 - Native error: 30462");
  EXPECT_EQ(MessageOf<EQDBException>([&] { TQDBSQLCommand::Create<TQDBSQLStartTransaction>(lexer, *Query); }),
            "Token 'START' expected, but 'ROLLBACK' found at line 1, column 1 - Native error: 30458");
}

}  // namespace
}  // namespace qdb::test
