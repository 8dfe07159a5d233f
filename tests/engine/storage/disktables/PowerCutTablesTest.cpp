// Power cuts under a table workload. Two tables, each with a primary key and a text
// index, get rows with BLOB values of every size (none, a few bytes, part of a page, a
// few pages, many pages), inserted, updated (large ones also rewritten in their own
// pages) and deleted (values of a few hundred bytes, several to a page, deleted and
// rewritten many in one commit), autocommitted and in a transaction, in a plain and an encrypted
// file, through a single-user and a multi-user session. The file calls are recorded, those on the rollback journal and
// on the folder included; after a call, the folder is rebuilt as a power cut leaves it
// (PowerCutRecorder: unsynced calls lost; the last write torn as well; some unsynced
// calls on the disk and the last write torn). Every image opens without the repair
// question with the rows of the last commit that returned or of the one in flight,
// whole; both indexes agree with a physical scan, and every BLOB value reads back whole.
// QDB_POWER_CUTS=0 replays every call; another number, that many calls per kind of
// cut, drawn with a fixed seed (30 when unset).
//
// The same workload's transaction fails instead at one of its commit's writes or syncs
// (ENOSPC or EIO, once or for good): the commit raises its own error and reopens at
// the commit before, or raises 30614 and reopens at one of the two; never a plain
// failure with the transaction in the file. After a plain failure the session rolls
// back, makes its changes again and commits, and the file reopens clean with them.
// QDB_COMMIT_FAULTS=0 fails every call; another number, that many (12 when unset).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "engine/storage/locks/QDBDatabaseTableLockManager.h"
#include "tests/engine/storage/disktables/DiskFixture.h"
#include "tests/support/FileFaults.h"
#include "tests/support/PowerCutRecorder.h"
#include "tests/support/SeededSample.h"

namespace qdb::test {
namespace {

using Cut = PowerCutRecorder::Cut;

// Rows of both tables, by table, each sorted by title.
using TRows = std::map<std::string, std::vector<Dish>>;

const char* const kTables[] = {"Dishes", "Sides"};

std::string Photo(std::size_t Size, char Fill) { return std::string(Size, Fill); }

void CreateTable(TestSession& Session, const std::string& Name) {
  TestCursor cursor(Session, Name);
  AddDishFields(cursor.FFieldDefs);
  AddIndexDef(cursor.FIndexDefs, "PK", {"ID"}, true, true);
  AddIndexDef(cursor.FIndexDefs, "ByTitle", {"Title"});
  cursor.CreateTable(cursor.FFieldDefs, cursor.FIndexDefs, cursor.FConstraintDefs);
}

// The row of that title made current; false when there is none.
bool SeekTitle(TestCursor& Cursor, const std::string& Title) {
  Cursor.SetIndexName("");
  Cursor.InternalFirst();
  while (Cursor.GetRecordBuffer(grmNext) == grrOK)
    if (GetText(Cursor, dTitle) == Title) return true;
  return false;
}

// The rows as the table holds them; the primary key's order holds every row once, by
// ascending ID.
std::vector<Dish> TableRows(TestCursor& Cursor) {
  std::vector<Dish> rows = StoredDishes(Cursor);
  Cursor.SetIndexName("PK");
  Cursor.InternalFirst();
  std::int32_t last = -1;
  std::size_t count = 0;
  while (Cursor.GetRecordBuffer(grmNext) == grrOK) {
    std::int32_t id = 0;
    Cursor.GetFieldData(dID, &id, Cursor.FCurrentRecordBuffer);
    EXPECT_GT(id, last);
    last = id;
    ++count;
  }
  EXPECT_EQ(count, rows.size());
  Cursor.SetIndexName("");
  std::sort(rows.begin(), rows.end(), [](const Dish& A, const Dish& B) { return A.Title < B.Title; });
  return rows;
}

struct TVariant {
  bool Encrypted;
  bool MultiUser;
};

class PowerCutTablesTest : public ::testing::TestWithParam<TVariant>, public DiskFixture {
protected:
  PowerCutTablesTest() {
    if (GetParam().Encrypted) {
      Password = {"cellar key", craRijndael_128};
      std::filesystem::remove(Path);
      Create();
    }
    Session.MultiUser = GetParam().MultiUser;
  }

  // Runs one commit's work, or a transaction's, and notes the rows it leaves.
  template <class Work>
  void Commit(PowerCutRecorder& Recorder, bool InTransaction, Work work) {
    const std::size_t begin = Recorder.Calls();
    if (InTransaction) Session.StartTransaction();
    work();
    if (InTransaction) Session.Commit(false);
    Spans.push_back({begin, Recorder.Calls()});
    States.push_back(CurrentRows());
  }

  TRows CurrentRows() {
    TRows rows;
    for (const char* table : kTables) rows[table] = TableRows(*Cursor[table]);
    return rows;
  }

  // Takes the table's write lock around a change in a shared file, as a cursor does.
  template <class Change>
  void Changing(TestCursor& Cursor, Change change) {
    auto& table = Table(Cursor);
    const bool shared = GetParam().MultiUser;
    if (shared) {
      ASSERT_TRUE(table.LockTable(Cursor.SessionID(), ltRW, kReadLockTryCount, 20, false));
    }
    change();
    EXPECT_EQ(Cursor.FErrorCode, 0) << Cursor.FErrorMessage;
    if (shared) table.UnlockTable(Cursor.SessionID(), ltRW, false);
  }

  void Add(const char* TableName, const std::string& Title, const std::string& Value) {
    TestCursor& cursor = *Cursor[TableName];
    Changing(cursor, [&] { AddDish(cursor, Title, Value); });
  }
  void SetPhoto(const char* TableName, const std::string& Title, const std::string& Value) {
    TestCursor& cursor = *Cursor[TableName];
    ASSERT_TRUE(SeekTitle(cursor, Title));
    Changing(cursor, [&] { cursor.Edit([&] { WritePhoto(cursor, Value); }); });
  }
  void Rename(const char* TableName, const std::string& Title, const std::string& NewTitle) {
    TestCursor& cursor = *Cursor[TableName];
    ASSERT_TRUE(SeekTitle(cursor, Title));
    Changing(cursor, [&] { cursor.Edit([&] { SetText(cursor, dTitle, NewTitle); }); });
  }
  void Remove(const char* TableName, const std::string& Title) {
    TestCursor& cursor = *Cursor[TableName];
    ASSERT_TRUE(SeekTitle(cursor, Title));
    Changing(cursor, [&] { cursor.InternalDelete(); });
  }

  // The workload; the recorder sees its calls and no others.
  void RunWorkload(PowerCutRecorder& Recorder) {
    Commit(Recorder, false, [&] { Add("Dishes", "borscht", ""); });
    Commit(Recorder, false, [&] { Add("Dishes", "kasha", Photo(12, 'k')); });
    Commit(Recorder, false, [&] { Add("Dishes", "pelmeni", Photo(3000, 'p')); });
    Commit(Recorder, false, [&] { Add("Dishes", "shchi", Photo(9000, 's')); });
    Commit(Recorder, false, [&] { Add("Dishes", "ukha", Photo(70000, 'u')); });
    Commit(Recorder, true, [&] { Transaction(); });
    Commit(Recorder, false, [&] { Rename("Dishes", "shchi", "anchovy shchi"); });
    Commit(Recorder, false, [&] { Remove("Dishes", "ukha"); });
    Commit(Recorder, false, [&] { SetPhoto("Sides", "pirog", Photo(30000, 'h')); });
    Commit(Recorder, false, [&] { SetPhoto("Sides", "pirog", Photo(100, 'G')); });
    Commit(Recorder, true, [&] {
      Add("Dishes", "vareniki", Photo(9000, 'v'));
      SetPhoto("Sides", "kvass", Photo(6000, 'Q'));
    });
    Commit(Recorder, true, [&] {
      for (int i = 0; i < kMemos; ++i) Add("Sides", MemoTitle(i), Photo(std::size_t(200 + 300 * i), char('m' + i)));
    });
    // The values this commit releases are deleted inside it, on pages its journal keeps.
    Commit(Recorder, true, [&] {
      for (int i = 0; i < kMemos; ++i) {
        if (i % 2 == 0)
          Remove("Sides", MemoTitle(i));
        else
          SetPhoto("Sides", MemoTitle(i), Photo(std::size_t(2000 - 250 * i), char('M' + i)));
      }
    });
  }
  static constexpr int kMemos = 7;
  static std::string MemoTitle(int Number) { return "memo " + std::to_string(Number); }

  static std::vector<std::size_t> CallsToReplay(std::size_t Calls) {
    std::vector<std::size_t> all;
    for (std::size_t call = 0; call <= Calls; ++call) all.push_back(call);
    return SeededSample(all, "QDB_POWER_CUTS", 30, 48);
  }

  // The transaction the fault sweep fails, on the rows the workload left before it:
  // ukha's photo is rewritten in its own pages.
  void Transaction() {
    Add("Sides", "kvass", Photo(20, 'q'));
    Add("Sides", "pirog", Photo(40000, 'g'));
    SetPhoto("Dishes", "pelmeni", Photo(5000, 'P'));
    SetPhoto("Dishes", "ukha", Photo(60000, 'U'));
    Remove("Dishes", "kasha");
  }

  void OpenTables() {
    Connect(Session);
    for (const char* table : kTables) Cursor[table] = &Open(Session, table);
  }

  // The rows of the file as a new opener finds them, clean.
  TRows ReopenedRows() {
    DisconnectAll();
    Connect(Session);
    EXPECT_FALSE(Session.RepairNeeded);
    TRows rows;
    for (const char* table : kTables) rows[table] = TableRows(Open(Session, table));
    DisconnectAll();
    return rows;
  }

  // Whether the image opens clean with the rows of a commit from the last returned to
  // the one in flight.
  void CheckImage(const std::string& Folder, std::size_t Calls) {
    std::size_t returned = 0, begun = 0;
    for (const auto& [begin, end] : Spans) {
      if (end <= Calls) ++returned;
      if (begin < Calls) ++begun;
    }
    std::unique_ptr<TQDBDiskDatabaseData> database = MakeDatabase(Folder + "/cookbook.qdb");
    TestSession session;
    session.Connect(*database);
    EXPECT_FALSE(session.RepairNeeded);
    TRows rows;
    for (const char* table : kTables) {
      TestCursor cursor(session, table);
      cursor.Open();
      rows[table] = TableRows(cursor);
    }
    database->DisconnectSession(session);
    bool matched = false;
    for (std::size_t k = returned; k <= begun && !matched; ++k) matched = rows == States[k];
    EXPECT_TRUE(matched) << "commits returned " << returned << ", begun " << begun;
  }

  std::map<std::string, TestCursor*> Cursor;
  std::vector<std::pair<std::size_t, std::size_t>> Spans;
  // The rows before the workload and after each of its commits.
  std::vector<TRows> States;
};

TEST_P(PowerCutTablesTest, EveryImageOpensCleanAtTheLastReturnedCommitOrTheOneInFlight) {
  Connect(Session);
  for (const char* table : kTables) {
    CreateTable(Session, table);
    Cursor[table] = &Open(Session, table);
  }
  std::vector<std::pair<std::size_t, std::map<std::string, std::string>>> images;
  {
    States.push_back(CurrentRows());
    PowerCutRecorder recorder(Dir.Path());
    RunWorkload(recorder);
    for (Cut cut : {Cut::Dropped, Cut::Torn, Cut::Subset})
      for (std::size_t call : CallsToReplay(recorder.Calls()))
        images.emplace_back(call, recorder.FilesAfterCut(call, cut, unsigned(call)));
  }
  DisconnectAll();
  TempDir cutDir;
  for (const auto& [calls, files] : images) {
    SCOPED_TRACE("power cut after call " + std::to_string(calls));
    for (const std::string& name : cutDir.Entries()) std::filesystem::remove(cutDir.File(name));
    for (const auto& [name, bytes] : files) WriteFileBytes(cutDir.File(name), bytes);
    CheckImage(cutDir.Path(), calls);
    if (HasFailure()) break;
  }
  std::cout << "images replayed: " << images.size() << std::endl;
}

TEST_P(PowerCutTablesTest, ACommitThatFailsAtAWriteOrASyncIsWholeOrAbsentAndMadeAgain) {
  using Call = FileFaults::Call;
  Connect(Session);
  for (const char* table : kTables) {
    CreateTable(Session, table);
    Cursor[table] = &Open(Session, table);
  }
  for (const auto& [title, size] : {std::pair{"kasha", 12}, std::pair{"pelmeni", 3000}, std::pair{"ukha", 70000}})
    Add("Dishes", title, Photo(std::size_t(size), title[0]));
  const TRows before = CurrentRows();
  DisconnectAll();
  std::map<std::string, std::string> files;
  for (const std::string& name : Dir.Entries()) files[name] = FileBytes(Dir.File(name));
  const auto restore = [&] {
    for (const std::string& name : Dir.Entries()) std::filesystem::remove(Dir.File(name));
    for (const auto& [name, bytes] : files) WriteFileBytes(Dir.File(name), bytes);
  };

  // The calls of a commit that succeeds, and the rows it leaves.
  OpenTables();
  Session.StartTransaction();
  Transaction();
  std::map<Call, int> calls;
  {
    FileFaults counting;
    Session.Commit(false);
    for (Call kind : {Call::PWrite, Call::FDataSync, Call::FSync}) calls[kind] = counting.Calls(kind);
  }
  const TRows after = CurrentRows();
  DisconnectAll();

  struct TFault {
    Call Kind;
    int Passed;
    int Error;
    bool Persistent;
  };
  std::vector<TFault> faults;
  for (int error : {ENOSPC, EIO})
    for (bool persistent : {false, true}) {
      for (const auto& [kind, count] : calls)
        for (int i = 0; i < count; ++i) faults.push_back({kind, i, error, persistent});
    }
  int unknown = 0;
  for (const TFault& fault : SeededSample(faults, "QDB_COMMIT_FAULTS", 12, 48)) {
    SCOPED_TRACE(std::string(fault.Kind == Call::PWrite ? "write " : fault.Kind == Call::FSync ? "folder sync " : "sync ") +
                 std::to_string(fault.Passed + 1) +
                 ", " + std::strerror(fault.Error) + (fault.Persistent ? ", for good" : ", once"));
    restore();
    OpenTables();
    Session.StartTransaction();
    Transaction();
    std::int32_t code = 0;
    {
      FileFaults failing;
      // A failed write is tried once more by the file layer: once fails both tries.
      failing.FailFrom(fault.Kind, fault.Error, fault.Passed + 1, fault.Passed + (fault.Persistent ? 100000 : (fault.Kind == Call::PWrite ? 2 : 1)));
      try {
        Session.Commit(false);
      } catch (const EQDBException& Failure) {
        code = Failure.NativeError;
      }
    }
    if (code == 0) {
      EXPECT_EQ(ReopenedRows(), after);
      continue;
    }
    Session.Rollback();
    if (code == 30614) {
      ++unknown;
      const TRows rows = ReopenedRows();
      EXPECT_TRUE(rows == before || rows == after);
      continue;
    }
    EXPECT_EQ(CurrentRows(), before);
    Session.StartTransaction();
    Transaction();
    Session.Commit(false);
    EXPECT_EQ(ReopenedRows(), after);
  }
  std::cout << "faults: " << faults.size() << ", outcome unknown: " << unknown << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Files, PowerCutTablesTest,
                         ::testing::Values(TVariant{false, false}, TVariant{true, false}, TVariant{false, true},
                                           TVariant{true, true}),
                         [](const ::testing::TestParamInfo<TVariant>& Info) {
                           return std::string(Info.param.Encrypted ? "Encrypted" : "Plain") +
                                  (Info.param.MultiUser ? "MultiUser" : "SingleUser");
                         });

}  // namespace
}  // namespace qdb::test
