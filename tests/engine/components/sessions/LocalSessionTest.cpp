// The local session: which database object an alias reaches, connecting and
// disconnecting, transactions and the errors of a connection.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/storage/tables/QDBDatabaseData.h"
#include "tests/engine/components/EngineFixture.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/cursor/CursorTable.h"

namespace qdb::test {
namespace {

using LocalSessionTest = EngineTest;

// Sessions are compared by address, so two sessions with the same alias are told apart.
bool IsSessionOf(const TQDBDatabaseData& Database, const TQDBBaseSession& Session) {
  const auto& sessions = Database.SessionList();
  return std::find(sessions.begin(), sessions.end(), &Session) != sessions.end();
}

TEST_F(LocalSessionTest, TheListHoldsMemoryFirstAndTempSecond) {
  TQDBDatabaseDataList& list = DatabaseDataList();
  // An ASSERT, because the lines below index entries 0 and 1. Other tests here also rely on this
  // order to find the two databases.
  ASSERT_EQ(list.Items().size(), 2u);
  EXPECT_EQ(list.Items()[0]->DatabaseName(), "MEMORY");
  EXPECT_EQ(list.Items()[1]->DatabaseName(), "TEMP");
  EXPECT_TRUE(list.IsInMemoryDatabase(*list.Items()[0]));
  EXPECT_TRUE(list.IsTemporaryDatabase(*list.Items()[1]));
}

TEST_F(LocalSessionTest, AnAliasSpelledExactlyReachesItsBuiltInDatabase) {
  struct Case {
    const char* Alias;
    std::size_t Entry;
  };
  for (const Case& c : {Case{"MEMORY", 0}, Case{"TEMP", 1}}) {
    SCOPED_TRACE(c.Alias);
    // Taken from the list before connecting, so the comparison shows that the session joined the
    // existing database and did not get one of its own.
    TQDBDatabaseData& expected = *DatabaseDataList().Items()[c.Entry];
    auto session = Connect(c.Alias);
    EXPECT_TRUE(session->GetConnected());
    EXPECT_EQ(session->DatabaseData(), &expected);
    EXPECT_TRUE(IsSessionOf(expected, *session));
  }
}

TEST_F(LocalSessionTest, DisconnectingLeavesTheDatabaseInTheListAndAllowsAReconnect) {
  auto session = Connect("MEMORY");
  // The reference may be used after the disconnect because a built-in database stays in the list
  // without sessions, unlike the object of a file.
  TQDBDatabaseData& memory = *session->DatabaseData();
  session->SetConnected(false);
  EXPECT_FALSE(session->GetConnected());
  EXPECT_FALSE(IsSessionOf(memory, *session));
  EXPECT_EQ(DatabaseDataList().Items().size(), 2u);
  session->SetConnected(true);
  EXPECT_TRUE(session->GetConnected());
  EXPECT_TRUE(IsSessionOf(memory, *session));
}

TEST_F(LocalSessionTest, CommitAndRollbackNeedATransaction) {
  auto session = Connect("TEMP");
  const char* message = "Database is not within a transaction. Cannot perform operation - Native error: 20229";
  // Both calls must fail before a transaction starts, and the failure must leave the session
  // usable: StartTransaction succeeds right after it.
  EXPECT_QDB_ERROR(session->Commit(true), 20229, message);
  EXPECT_QDB_ERROR(session->Rollback(), 20229, message);
  session->StartTransaction();
  EXPECT_TRUE(session->InTransaction);
  session->Commit(false);
  EXPECT_FALSE(session->InTransaction);
  // A second transaction on the same session shows that the commit ended the first one completely.
  session->StartTransaction();
  session->Rollback();
  EXPECT_FALSE(session->InTransaction);
}

TEST_F(LocalSessionTest, CreatingABuiltInDatabaseIsRefused) {
  for (const char* alias : {"MEMORY", "TEMP"}) {
    SCOPED_TRACE(alias);
    // Built directly and left unconnected, since CreateDatabase is what is being tested. The
    // built-in databases exist from the engine's start, so the answer is the same error as for a
    // file already open.
    TQDBLocalSession session;
    session.DatabaseName = alias;
    EXPECT_QDB_ERROR(session.CreateDatabase(), 20092,
                     "Cannot create database. Database is already open - Native error: 20092");
    EXPECT_FALSE(session.GetConnected());
  }
}

TEST_F(LocalSessionTest, TablesAreListedByTheDatabaseOfTheConnection) {
  auto temp = Connect("TEMP");
  auto memory = Connect("MEMORY");
  CreateTable(*temp, "Scratch", {{"ID", aftInteger}}, {});
  plat::TStringList tables;
  temp->GetTablesList(tables);
  // A count of exactly 1 shows that the listing adds nothing of its own, and it guards the index
  // below.
  ASSERT_EQ(tables.Count(), 1);
  EXPECT_EQ(tables[0], "Scratch");
  EXPECT_TRUE(temp->TableExists("Scratch"));
  // The two databases keep separate tables, so a name made in TEMP is unknown in MEMORY although
  // both sessions are connected at once.
  EXPECT_FALSE(memory->TableExists("Scratch"));
}

// A plain TEST without the fixture, so nothing here starts the engine. The alias would connect in
// a running engine, which leaves the missing start as the only reason for the refusal.
TEST(LocalSessionWithoutEngineTest, ConnectingBeforeTheEngineIsInitializedIsRefused) {
  TQDBLocalSession session;
  session.DatabaseName = "MEMORY";
  EXPECT_QDB_ERROR(session.SetConnected(true), 20007, "Database Engine is not initialized - Native error: 20007");
}

}  // namespace
}  // namespace qdb::test
