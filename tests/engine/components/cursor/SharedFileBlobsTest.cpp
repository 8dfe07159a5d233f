// A database file shared with a second process: batch updates and a rolled-back insert
// as the other process sees them, and BLOB reads that another process's lock holds
// off or whose value another process rewrote.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine/components/cursor/QDBRecordChangeLocks.h"
#include "engine/components/datasets/QDBBLOBStream.h"
#include "engine/components/errors/QDBEngineError.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "platform/data/BlobField.h"
#include "engine/storage/locks/QDBDatabaseTableLockManager.h"
#include "tests/engine/components/DatabaseFileFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ManualClock.h"
#include "tests/support/cursor/CursorTable.h"
#include "tests/support/cursor/TestTableDataSet.h"

namespace qdb::test {
namespace {

// Answers each "count" with the rows of the table (args: path, table) until "quit".
QDB_CHILD_SCENARIO(CountSharedRows) {
  InitializeEngine();
  {
    auto session = SharedConnection(args.at(0));
    CursorTable table(*session, args.at(1));
    for (std::string line; std::getline(std::cin, line) && line == "count";)
      std::cout << table.Cursor().GetRecordCount() << std::endl;
  }
  FinalizeEngine();
  return 0;
}

// Holds ltRW, which keeps readers out, on Notes (args: path) until told "release".
QDB_CHILD_SCENARIO(HoldNotesForWriting) {
  InitializeEngine();
  {
    auto session = SharedConnection(args.at(0));
    CursorTable table(*session, "Notes");
    std::cout << (table.Cursor().LockTable(ltRW, 1, 0, false) ? "locked" : "refused") << std::endl;
    std::string line;
    std::getline(std::cin, line);
    table.Cursor().UnlockTable(ltRW, false);
  }
  FinalizeEngine();
  return 0;
}

// Writes a new body into the first note (args: path, body).
QDB_CHILD_SCENARIO(RewriteFirstNote) {
  InitializeEngine();
  {
    auto session = SharedConnection(args.at(0));
    CursorTable table(*session, "Notes");
    table.First();
    if (table.Read(grmNext) != grrOK || table.Edit({{1, args.at(1)}}) != 0) return 2;
    std::cout << "rewritten" << std::endl;
  }
  FinalizeEngine();
  return 0;
}

class SharedFileTest : public DatabaseFileTest {
protected:
  void SetUp() override {
    DatabaseFileTest::SetUp();
    CreateFile(Path);
    auto session = SharedConnection(Path);
    CreateTable(*session, "Notes", {{"ID", aftInteger}, {"Body", aftBlob}}, {});
    CursorTable(*session, "Notes").Append({std::int64_t(1), std::string(70000, 'o')});
  }

  std::int64_t CountSeenBy(ChildProcess& Child) {
    Child.WriteLine("count");
    return std::stoll(Child.ReadLine());
  }
};

TEST_F(SharedFileTest, ABatchIsWrittenAtItsEndAndDroppedByItsCancel) {
  auto session = SharedConnection(Path);
  ChildProcess reader = ChildProcess::Start("CountSharedRows", {Path, "Notes"});
  CursorTable notes(*session, "Notes");
  TQDBLocalCursor& cursor = notes.Cursor();
  auto insert = [&](int Count) {
    for (int i = 0; i < Count; ++i) ASSERT_EQ(notes.Append({std::int64_t(100 + i)}), 0);
  };

  cursor.BeginBatchUpdate();
  insert(1000);
  EXPECT_EQ(CountSeenBy(reader), 1);
  cursor.EndBatchUpdate();
  EXPECT_EQ(CountSeenBy(reader), 1001);

  cursor.BeginBatchUpdate();
  insert(10);
  cursor.CancelBatchUpdate();
  EXPECT_EQ(CountSeenBy(reader), 1001);
  EXPECT_EQ(cursor.GetRecordCount(), 1001);

  // Begun outside a transaction and ended inside: the pages go with the transaction,
  // and after it every post is written at once again.
  struct Case {
    const char* Name;
    bool Commit;
    std::int64_t After;
  };
  for (const Case& c : {Case{"rollback", false, 1001}, Case{"commit", true, 1006}}) {
    SCOPED_TRACE(c.Name);
    cursor.BeginBatchUpdate();
    insert(5);
    session->StartTransaction();
    cursor.EndBatchUpdate();
    EXPECT_EQ(CountSeenBy(reader), 1001);
    if (c.Commit)
      session->Commit(true);
    else
      session->Rollback();
    EXPECT_EQ(CountSeenBy(reader), c.After);
  }
  insert(1);
  EXPECT_EQ(CountSeenBy(reader), 1007);
  reader.WriteLine("quit");
  EXPECT_EQ(reader.Wait(), 0);
}

// The end of a batch writes under ltRW like a post: while another process holds the
// table for writing, the end is refused with -13 after the post's tries, and the batch
// stays open with its rows, to be ended once the table is free.
TEST_F(SharedFileTest, ABatchEndRefusedByALockedTableKeepsItsRows) {
  auto session = SharedConnection(Path);
  ChildProcess reader = ChildProcess::Start("CountSharedRows", {Path, "Notes"});
  CursorTable notes(*session, "Notes");
  TQDBLocalCursor& cursor = notes.Cursor();
  cursor.BeginBatchUpdate();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(notes.Append({std::int64_t(100 + i)}), 0);

  ChildProcess holder = ChildProcess::Start("HoldNotesForWriting", {Path});
  ASSERT_EQ(holder.ReadLine(), "locked");
  {
    ManualClock clock;
    try {
      cursor.EndBatchUpdate();
      ADD_FAILURE() << "no engine error";
    } catch (const EQDBEngineError& e) {
      EXPECT_EQ(e.ErrorCode(), -13);
      EXPECT_EQ(e.Message(), "Quillstore Engine Error # -13 Table is locked");
    }
    EXPECT_GE(clock.Now, std::uint64_t(kPostLockTryCount - 1) * kPostLockDelayMS);
  }
  EXPECT_TRUE(cursor.FBatchUpdate);
  holder.WriteLine("release");
  EXPECT_EQ(holder.Wait(), 0);
  EXPECT_EQ(CountSeenBy(reader), 1);

  cursor.EndBatchUpdate();
  EXPECT_FALSE(cursor.FBatchUpdate);
  EXPECT_EQ(CountSeenBy(reader), 4);
  reader.WriteLine("quit");
  EXPECT_EQ(reader.Wait(), 0);
}

TEST_F(SharedFileTest, ARolledBackInsertIsGoneAlsoForAnotherProcess) {
  TQDBDatabase database;
  database.SetDatabaseName("Book");
  database.SetDatabaseFileName(Path);
  database.MultiUser = true;
  database.Open();
  ChildProcess reader = ChildProcess::Start("CountSharedRows", {Path, "Notes"});
  {
    CursorTable notes(*database.Handle(), "Notes");
    database.StartTransaction();
    ASSERT_EQ(notes.Append({std::int64_t(2)}), 0);
    EXPECT_EQ(notes.Cursor().GetRecordCount(), 2);
    database.Rollback();
    EXPECT_EQ(notes.Cursor().GetRecordCount(), 1);
  }
  EXPECT_EQ(CountSeenBy(reader), 1);
  reader.WriteLine("quit");
  EXPECT_EQ(reader.Wait(), 0);
}

class SharedBlobReadTest : public SharedFileTest {
protected:
  void SetUp() override {
    SharedFileTest::SetUp();
    Database = std::make_unique<TQDBDatabase>();
    Database->SetDatabaseName("Book");
    Database->SetDatabaseFileName(Path);
    Database->MultiUser = true;
    Database->Open();
    DataSet = std::make_unique<TestTableDataSet>(nullptr, "Notes");
    DataSet->SetDatabaseName("Book");
    DataSet->Open();
  }
  void TearDown() override {
    DataSet.reset();
    Database.reset();
    SharedFileTest::TearDown();
  }
  std::unique_ptr<plat::TStream> Body(plat::TBlobStreamMode Mode) {
    return DataSet->CreateBlobStream(DataSet->FieldByName("Body"), Mode);
  }

  std::unique_ptr<TQDBDatabase> Database;
  std::unique_ptr<TestTableDataSet> DataSet;
};

TEST_F(SharedBlobReadTest, AReadWaitsForTheTableLockWithinItsBound) {
  ChildProcess holder = ChildProcess::Start("HoldNotesForWriting", {Path});
  ASSERT_EQ(holder.ReadLine(), "locked");
  {
    ManualClock clock;
    // Being edited, the record stays as it is and the caller learns why.
    DataSet->Edit();
    DataSet->FieldByName("ID")->SetAsInteger(7);
    try {
      Body(plat::TBlobStreamMode::bmWrite);
      ADD_FAILURE() << "no engine error";
    } catch (const EQDBEngineError& e) {
      EXPECT_EQ(e.ErrorCode(), -13);
    }
    EXPECT_EQ(DataSet->State(), plat::dsEdit);
    EXPECT_EQ(DataSet->FieldByName("ID")->AsInteger(), 7);
    EXPECT_GE(clock.Now, std::uint64_t(kReadLockTryCount - 1) * kReadLockDelayMS / 2);
    DataSet->Cancel();

    std::unique_ptr<plat::TStream> stream = Body(plat::TBlobStreamMode::bmRead);
    EXPECT_EQ(dynamic_cast<TQDBBLOBStream&>(*stream).BLOBStream(), nullptr);
    char byte = 0;
    EXPECT_EQ(stream->Read(&byte, 1), 0);
  }
  holder.WriteLine("release");
  EXPECT_EQ(holder.Wait(), 0);
  DataSet->First();
  EXPECT_EQ(plat::ReadRemainingBytes(*Body(plat::TBlobStreamMode::bmRead)).size(), 70000u);
}

TEST_F(SharedBlobReadTest, AReadGivesWhatAnotherProcessWroteSince) {
  EXPECT_EQ(plat::ReadRemainingBytes(*Body(plat::TBlobStreamMode::bmRead)).size(), 70000u);
  ChildProcess writer = ChildProcess::Start("RewriteFirstNote", {Path, "new body"});
  EXPECT_EQ(writer.ReadLine(), "rewritten");
  EXPECT_EQ(writer.Wait(), 0);
  const std::vector<std::uint8_t> body = plat::ReadRemainingBytes(*Body(plat::TBlobStreamMode::bmRead));
  EXPECT_EQ(std::string(body.begin(), body.end()), "new body");
}

}  // namespace
}  // namespace qdb::test
