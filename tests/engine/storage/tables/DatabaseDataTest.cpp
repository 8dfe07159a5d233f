// The open database: sessions, shared table objects, commit and rollback, its lock,
// and many threads inserting through their own cursors.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <set>
#include <thread>

#include "tests/engine/storage/tables/TableFixture.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// Sessions, cursors and one database object are run together here to check who shares what and
// when things are released. A session connects, its cursors open tables, and cursors naming the
// same table reach one shared table object. Changes stay with the session until its commit writes
// them to the page store, and a rollback drops them. Cursors have to be closed before their
// session leaves, and the database frees itself only when no session is connected. The last test
// repeats this from four threads at once.
TEST(DatabaseDataTest, SessionsConnectAsSessionZeroAndLeave) {
  RegisteredServices services;
  TestDatabase database;
  TestSession first, second;
  first.SessionID = 7;
  first.Connect(database);
  second.Connect(database);
  EXPECT_EQ(first.SessionID, 0);
  EXPECT_EQ(database.SessionList(), (std::vector<TQDBBaseSession*>{&first, &second}));
  database.DisconnectSession(first);
  EXPECT_EQ(database.SessionList(), (std::vector<TQDBBaseSession*>{&second}));
}

TEST(DatabaseDataTest, FreedOnlyWithoutSessionsAndLeavesTheListOnce) {
  RegisteredServices services;
  // Allocated with new because the database deletes itself below; a local object would be
  // destroyed twice.
  auto* database = new TestDatabase;
  TestSession session;
  session.Connect(*database);
  {
    // The inner scope ends the cursor before its session is disconnected.
    TestCursor cursor(session, "Recipes");
    AddRecipeFields(cursor.FFieldDefs);
    cursor.Open();
  }
  // The session is still connected, so this does nothing and the database stays in the list.
  database->FreeIfNoSessionsConnected();
  EXPECT_TRUE(services.DatabaseList.Removed.empty());
  database->DisconnectSession(session);
  database->FreeIfNoSessionsConnected();  // frees the table object, then the database
  // The pointer is only compared here, since the object it names is gone.
  EXPECT_EQ(services.DatabaseList.Removed, (std::vector<TQDBDatabaseData*>{database}));
}

TEST(DatabaseDataTest, CursorsOfOneTableShareItsObjectWhateverTheCase) {
  TableFixture f;
  auto cursor = f.CreateRecipes();
  TestCursor other(f.Session, "RECIPES");
  other.Open();
  EXPECT_EQ(&other.Table(), &cursor->Table());
  EXPECT_EQ(f.Database.TableDataList().size(), 1u);
  // The lookup goes by the cursor's table name, so a cursor that was not opened is enough.
  EXPECT_EQ(f.Database.FindTableData(TestCursor(f.Session, "recipes")), &cursor->Table());
  EXPECT_EQ(f.Database.FindTableData(TestCursor(f.Session, "Notes")), nullptr);
}

TEST(DatabaseDataTest, TablesListNamesTheOpenTablesAndKeepsWhatTheListHeld) {
  TableFixture f;
  EXPECT_FALSE(f.Database.TableExists("Recipes"));
  auto cursor = f.CreateRecipes();
  plat::TStringList list;
  // An entry already in the list shows that the names are appended and the list is not cleared
  // first.
  list.Add("Before");
  f.Database.GetTablesList(list);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[1], "Recipes");
  EXPECT_TRUE(f.Database.TableExists("rEcIpEs"));
  EXPECT_FALSE(f.Database.TableExists("Notes"));
}

TEST(DatabaseDataTest, CommitWritesTheSessionsPagesAndRollbackThrowsThemAway) {
  TableFixture f;
  auto cursor = f.CreateRecipes();
  f.Session.StartTransaction();
  ASSERT_TRUE(TableFixture::Insert(*cursor, "Soup", 3, 1));
  // Copied after the insert but before the rollback: equal stores afterwards mean that the
  // rollback wrote nothing.
  const auto stored = f.Database.Pages().Store;
  f.Session.Rollback();
  EXPECT_EQ(f.Database.Pages().Store, stored);
  EXPECT_EQ(TableFixture::Names(*cursor), std::vector<std::string>{});

  f.Session.StartTransaction();
  ASSERT_TRUE(TableFixture::Insert(*cursor, "Stew", 3, 1));
  // Still the old store, so the inserted record lives only in the session's pages until Commit.
  EXPECT_EQ(f.Database.Pages().Store, stored);
  f.Session.Commit(false);
  EXPECT_NE(f.Database.Pages().Store, stored);
  EXPECT_EQ(TableFixture::Names(*cursor), std::vector<std::string>{"Stew"});
}

TEST(DatabaseDataTest, RollbackWithoutPagesStillReachesEveryTable) {
  TableFixture f;
  auto cursor = f.CreateRecipes();
  TestSession other;
  other.Connect(f.Database);
  // Set after Connect, because connecting makes it 0.
  other.SessionID = 5;
  plat::TStringList fields, order, cases;
  fields.Add("Name");
  order.Add("ASC");
  cases.Add("CASE");
  bool created = false;
  cursor->FindOrCreateIndex(fields, order, cases, created);
  // The table was created without indexes, so the temporary one is definition 0.
  TQDBIndexDef& temporary = cursor->Table().IndexManager()->IndexDefs().GetIndexDef(0);
  // A rebuild makes one new index cursor, so this counter tells whether one took place.
  const int made = f.Services.Cursors.Made;
  temporary.SetTableState(-5);  // as after a change it missed
  f.Database.Rollback(0);       // session 0 has no pages; its index is rebuilt
  EXPECT_EQ(f.Services.Cursors.Made, made + 1);
  EXPECT_EQ(temporary.TableState(), cursor->Table().RecordManager()->FTableState);
  temporary.SetTableState(-5);
  f.Database.Rollback(5);  // no cursor of session 5 is on the table
  EXPECT_EQ(f.Services.Cursors.Made, made + 1);
}

TEST(DatabaseDataTest, LockIsReleasedWhenAnOperationRaises) {
  TableFixture f;
  auto cursor = f.CreateRecipes();
  f.Session.StartTransaction();
  ASSERT_TRUE(TableFixture::Insert(*cursor, "Soup", 3, 1));
  // Makes the commit raise while it writes its pages.
  f.Database.Pages().FailWrites = 1;
  EXPECT_ANY_THROW(f.Database.Commit(0, false));
  // The lock is taken from a second thread, which would block if the failed commit had left it
  // held by this one.
  auto other = std::async(std::launch::async, [&] {
    f.Database.Lock();
    f.Database.Unlock();
    return true;
  });
  ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

// Four threads each insert through their own session and cursor on one database.
TEST(DatabaseDataTest, FourThreadsInsertingKeepCountsAndIdentifiersApart) {
  TableFixture f(RecordStore::Memory);
  // Creates the table and closes it again, so the threads only have to open it.
  f.CreateRecipes()->CloseTable();
  constexpr int kThreads = 4, kRecords = 10000;
  // Both outer vectors have their full size before the threads start, so each thread appends only
  // to its own element and needs no lock.
  std::vector<std::vector<TQDBPageItemID>> ids(kThreads);
  std::vector<std::vector<std::int32_t>> keys(kThreads);
  std::vector<std::thread> threads;
  // The thread's number is captured by value, because the loop goes on changing t while the
  // threads run.
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      TestSession session;
      session.Connect(f.Database);
      TestCursor cursor(session, "Recipes");
      cursor.Open();
      for (int i = 0; i < kRecords; ++i) {
        TableFixture::Insert(cursor, "Soup", 1, t);
        ids[t].push_back(cursor.CurrentRecordID);
        keys[t].push_back(GetInt(cursor, fID));
      }
      cursor.CloseTable();
      f.Database.DisconnectSession(session);
    });
  for (std::thread& thread : threads) thread.join();
  auto cursor = f.OpenCursor();
  EXPECT_EQ(cursor->GetRecordCount(), kThreads * kRecords);
  std::set<std::int32_t> distinctIds, distinctKeys;
  for (int t = 0; t < kThreads; ++t) {
    // Page numbers alone must be distinct in this store, 4 x 10000 = 40000 of them; two records
    // sharing one would make the set smaller.
    for (TQDBPageItemID id : ids[t]) distinctIds.insert(id.PageNo);
    distinctKeys.insert(keys[t].begin(), keys[t].end());
  }
  EXPECT_EQ(distinctIds.size(), std::size_t(kThreads * kRecords));
  EXPECT_EQ(distinctKeys.size(), std::size_t(kThreads * kRecords));
}

}  // namespace
}  // namespace qdb::test
