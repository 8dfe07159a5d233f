// The shared locks a query takes before it executes: up to 900 attempts 100 ms apart,
// what an attempt took released before the next, "Table is locked" after the last;
// and the release after execution, whose failure never hides an execution error.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/foundation/memory/QDBException.h"
#include "engine/sql/lexer/QDBLexer.h"
#include "engine/sql/operators/QDBAO.h"
#include "engine/sql/statements/QDBSQLCursorCommand.h"
#include "tests/engine/sql/statements/StatementFixture.h"
#include "tests/support/ErrorMessage.h"
#include "tests/support/ManualClock.h"

namespace qdb::test {
namespace {

// A root whose locks fail a given number of times; it counts the calls.
struct TLockScript {
  int Failures = 0;
  bool UnlockFails = false;
  bool ExecuteFails = false;
  int Locks = 0;
  int Unlocks = 0;
};

class TScriptedAO : public TQDBAO {
public:
  explicit TScriptedAO(TLockScript& Script) : FScript(Script) {}
  bool LockTables() override { return ++FScript.Locks > FScript.Failures; }
  bool UnlockTables() override {
    ++FScript.Unlocks;
    return !FScript.UnlockFails;
  }
  void Execute(bool, TQDBAO*, TQDBCursor*) override {
    if (FScript.ExecuteFails) throw EQDBException(30016, "Value is Null");
  }

private:
  TLockScript& FScript;
};

class TScriptedQuery : public TQDBSQLCursorCommand {
public:
  TLockScript Script;
  std::unique_ptr<TQDBAO> BuildAOTree(TQDBDataSet&, bool, TQDBAO*, TQDBCursor*, bool) override {
    return std::make_unique<TScriptedAO>(Script);
  }
  bool AllConditionsApplied() override { return true; }

protected:
  friend class TQDBSQLCommand;
  using TQDBSQLCursorCommand::TQDBSQLCursorCommand;
  void Parse() override {}
};

class QueryLocks : public StatementTest {
protected:
  void SetUp() override {
    StatementTest::SetUp();
    UseQueryAlias("MEMORY");
    FLexer.GetNextCommand();
    FStatement = TQDBSQLCommand::Create<TScriptedQuery>(FLexer, *Query);
  }
  void Exec() {
    bool readOnly = false;
    FStatement->ExecSQL(*Query, true, false, readOnly, nullptr, nullptr);
  }

  TQDBLexer FLexer{u"SELECT", nullptr, false};
  std::unique_ptr<TScriptedQuery> FStatement;
};

TEST_F(QueryLocks, RetriesEveryNinetySecondsWorthOfAttemptsReleasingBetweenThem) {
  ManualClock clock;
  FStatement->Script.Failures = 899;
  Exec();
  EXPECT_EQ(FStatement->Script.Locks, 900);
  // After each failed attempt, and once after execution.
  EXPECT_EQ(FStatement->Script.Unlocks, 900);
  EXPECT_EQ(clock.Now, 89900u);
}

TEST_F(QueryLocks, FailsWithTableIsLockedAfterTheLastAttempt) {
  ManualClock clock;
  FStatement->Script.Failures = 900;
  EXPECT_EQ(MessageOf<EQDBException>([&] { Exec(); }), "Table is locked - Native error: 20225");
  EXPECT_EQ(FStatement->Script.Locks, 900);
  EXPECT_EQ(clock.Now, 89900u);
}

TEST_F(QueryLocks, ReleaseFailuresAreReportedUnlessAnExecutionErrorCameFirst) {
  ManualClock clock;
  FStatement->Script.UnlockFails = true;
  EXPECT_EQ(MessageOf<EQDBException>([&] { Exec(); }), "Cannot unlock table - Native error: 20227");
  FStatement->Script.Failures = FStatement->Script.Locks + 1;
  EXPECT_EQ(MessageOf<EQDBException>([&] { Exec(); }), "Cannot unlock table - Native error: 20226");
  FStatement->Script.Failures = 0;
  FStatement->Script.ExecuteFails = true;
  EXPECT_EQ(MessageOf<EQDBException>([&] { Exec(); }), "Value is Null - Native error: 30016");
}

}  // namespace
}  // namespace qdb::test
