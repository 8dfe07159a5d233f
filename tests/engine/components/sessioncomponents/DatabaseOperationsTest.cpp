// The database component's operations on a connected database: transactions, the
// table list and a table's existence, the file's connections and flushing.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>

#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "platform/data/DatabaseError.h"
#include "platform/rtl/StringList.h"
#include "tests/engine/components/DatabaseFileFixture.h"
#include "tests/support/ErrorMessage.h"
#include "tests/support/FileFaults.h"
#include "tests/support/cursor/CursorTable.h"

namespace qdb::test {
namespace {

// Runs one database component against a real file that holds a single empty table, and checks the
// state each operation leaves as well as its result. The fixture creates the file and the table
// first, then gives the test a component that is set up but closed, so the test decides when to
// open it. File system calls are observed or made to fail by objects that the tests keep in narrow
// scopes, and an error is compared by its message text.
std::string ErrorOf(const std::function<void()>& Call) { return MessageOf<plat::Exception>(Call); }

// The writes and syncs that reach the file system, in their order.
class WriteAndSyncLog : public FileFaults {
public:
  std::vector<std::string> Log;

  // The entry is made before the call is passed on, so a write that fails is logged too; the real
  // write still happens.
  ssize_t PWrite(int Descriptor, const void* Buffer, size_t Count, off_t Offset) override {
    Log.push_back("write");
    return FileFaults::PWrite(Descriptor, Buffer, Count, Offset);
  }
  // Both kinds of sync leave the same word, so the tests hold whichever of the two calls the
  // engine makes.
  int FDataSync(int Descriptor) override {
    Log.push_back("sync");
    return FileFaults::FDataSync(Descriptor);
  }
  int FSync(int Descriptor) override {
    Log.push_back("sync");
    return FileFaults::FSync(Descriptor);
  }
};

class DatabaseOperationsTest : public DatabaseFileTest {
protected:
  void SetUp() override {
    DatabaseFileTest::SetUp();
    CreateFile(Path);
    CreateTable(*ConnectFile(Path), "Recipes", {{"ID", aftInteger}}, {});
    Owned = std::make_unique<TQDBDatabase>();
    Owned->SetDatabaseName("Book");
    Owned->SetDatabaseFileName(Path);
  }
  // The component goes first, so no connection of it is left when the base class tears down its
  // part.
  void TearDown() override {
    Owned.reset();
    DatabaseFileTest::TearDown();
  }
  std::unique_ptr<TQDBDatabase> Owned;
  TQDBDatabase& Database() { return *Owned; }
};

TEST_F(DatabaseOperationsTest, OperationsNeedAConnection) {
  const std::string closed = "Cannot perform this operation on a closed database";
  const std::vector<std::function<void()>> calls = {
      [&] { Database().StartTransaction(); }, [&] { Database().Commit(true); },  [&] { Database().Rollback(); },
      [&] { Database().FlushBuffers(); },     [&] { Database().GetDBFileConnectionsCount(); }};
  for (const auto& call : calls) EXPECT_EQ(ErrorOf(call), closed);
}

TEST_F(DatabaseOperationsTest, Transactions) {
  Database().MultiUser = true;
  Database().Open();
  EXPECT_EQ(ErrorOf([&] { Database().Commit(false); }),
            "Database is not within a transaction. Cannot perform operation - Native error: 20229");
  EXPECT_EQ(ErrorOf([&] { Database().Rollback(); }),
            "Database is not within a transaction. Cannot perform operation - Native error: 20229");
  Database().SetName("Db1");
  Database().StartTransaction();
  EXPECT_TRUE(Database().InTransaction());
  EXPECT_EQ(ErrorOf([&] { Database().StartTransaction(); }), "Database is already within a transaction");
  CursorTable(*Database().Handle(), "Recipes").Append({std::int64_t(1)});
  Database().Commit(true);
  EXPECT_FALSE(Database().InTransaction());
  EXPECT_EQ(CursorTable(*Database().Handle(), "Recipes").Cursor().GetRecordCount(), 1);
  EXPECT_EQ(Database().GetDBFileConnectionsCount(), 1);
  Database().FlushBuffers();
}

// Reading the list connects for the call alone and closes again, while TableExists leaves the
// database connected; the checks of Connected in between pin this difference.
TEST_F(DatabaseOperationsTest, TheTableListAndATablesExistence) {
  plat::TStringList tables;
  Database().GetTablesList(tables);
  ASSERT_EQ(tables.Count(), 1);
  EXPECT_EQ(tables[0], "Recipes");
  EXPECT_FALSE(Database().Connected());
  EXPECT_TRUE(Database().TableExists("Recipes"));
  EXPECT_TRUE(Database().Connected());
  EXPECT_FALSE(Database().TableExists("Menus"));

  // A file that does not exist gives an empty list, not an exception.
  TQDBDatabase missing;
  missing.SetDatabaseName("Gone");
  missing.SetDatabaseFileName(Dir.File("Gone.lrx"));
  plat::TStringList none;
  missing.GetTablesList(none);
  EXPECT_EQ(none.Count(), 0);
  EXPECT_FALSE(missing.Connected());
}

// A commit ends with a sync of its own, so a flush right after it has nothing to bring to
// the disk; after an open it syncs, a failing sync is reported and tried again.
TEST_F(DatabaseOperationsTest, FlushBuffersEndsWithTheFileSynced) {
  Database().Open();
  Database().StartTransaction();
  CursorTable(*Database().Handle(), "Recipes").Append({std::int64_t(1)});
  {
    // Logging starts after the append, so the entries are those of the commit alone.
    WriteAndSyncLog calls;
    Database().Commit(false);
    ASSERT_FALSE(calls.Log.empty());
    EXPECT_EQ(calls.Log.back(), "sync");
    calls.Log.clear();
    Database().FlushBuffers();
    EXPECT_TRUE(calls.Log.empty());
  }
  // Right after the commit a flush makes no sync call that could fail; the reopened database gives
  // it one to make.
  Database().Close();
  Database().Open();
  {
    FileFaults faults;
    faults.Fail(FileFaults::Call::FDataSync, EIO);
    faults.Fail(FileFaults::Call::FSync, EIO);
    EXPECT_NE(ErrorOf([&] { Database().FlushBuffers(); }).find("Cannot flush file buffers for file"), std::string::npos)
        << "a failing sync is reported";
  }
  WriteAndSyncLog calls;
  Database().FlushBuffers();
  ASSERT_FALSE(calls.Log.empty()) << "a failed sync is tried again at the next flush";
  EXPECT_EQ(calls.Log.back(), "sync");
}

TEST_F(DatabaseOperationsTest, ATableListThatCannotBeReadGivesWhatWasRead) {
  int reads = 0;
  {
    // A first run without faults counts the reads, which bounds the loop below.
    FileFaults counting;
    plat::TStringList tables;
    Database().GetTablesList(tables);
    reads = counting.Calls(FileFaults::Call::PRead);
  }
  bool sawEmpty = false;
  // Each pass lets one more read through: with failing at 3, the first two succeed and the third
  // is the first to fail.
  for (int failing = 1; failing <= reads; ++failing) {
    SCOPED_TRACE("reads fail from " + std::to_string(failing) + " of " + std::to_string(reads));
    plat::TStringList tables;
    {
      FileFaults faults;
      faults.FailFrom(FileFaults::Call::PRead, EIO, failing, reads + 2);
      Database().GetTablesList(tables);
    }
    EXPECT_LE(tables.Count(), 1);
    if (tables.Count() == 1) {
      EXPECT_EQ(tables[0], "Recipes");
    }
    sawEmpty = sawEmpty || tables.Count() == 0;
    EXPECT_FALSE(Database().Connected());
  }
  // Guards against a test that proves nothing: with no reads counted, or with faults that never
  // cost the table, this fails.
  EXPECT_TRUE(sawEmpty);
}

}  // namespace
}  // namespace qdb::test
