// Processes sharing one database file in multi-user mode through the local cursor:
// eight writers at once counting on shared records and inserting their own, some in
// transactions, each retrying what another's lock or change refused (-12, -13, -4);
// and a connection that goes while editing inside a transaction.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <iostream>
#include <map>
#include <sstream>

#include "engine/components/startup/QDBEngineStartup.h"
#include "engine/foundation/memory/QDBException.h"
#include "platform/os/FileLocks.h"
#include "platform/rtl/StringList.h"
#include "tests/engine/components/DatabaseFileFixture.h"
#include "tests/engine/components/cursor/TallyTable.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ShortPauseClock.h"

namespace qdb::test {
namespace {

constexpr int kCountedRecords = 3;
// The most pauses one change may make: its edit's table and record locks and its
// post's table lock, each waited for up to its try count.
constexpr int kMostPausesOfAChange = (900 - 1) + (15 - 1) + (2250 - 1);

bool IsRetried(std::int32_t Code) { return Code == -12 || Code == -13 || Code == -4; }

// One writer process on Tallies, its pauses counted per change.
class TallyWriter {
public:
  explicit TallyWriter(const std::string& Path) : FSession(SharedConnection(Path)) {
    FTallies = std::make_unique<CursorTable>(*FSession, "Tallies");
    FTallies->UseIndex("idxID");
  }
  ~TallyWriter() { Disconnect(); }

  // Inserts the record, or counts one more hit on it, in a transaction of its own when
  // asked; each refused attempt is tried again. False for any other failure.
  bool Insert(std::int64_t ID, bool InTransaction) {
    return Change(InTransaction, [&] { return FTallies->Append({ID, "writer " + std::to_string(ID), std::int64_t{0}}); });
  }
  bool Increment(std::int64_t ID, bool InTransaction) {
    return Change(InTransaction, [&] {
      const std::int64_t hits = Hits(*FTallies, ID);
      return FTallies->Edit({{tcHits, hits + 1}});
    });
  }
  bool Finds(std::int64_t ID) { return FTallies->SeekKey({ID}); }
  std::string Summary() {
    std::int64_t rows = 0, hits = 0;
    FTallies->UseIndex("idxName");
    FTallies->First();
    while (FTallies->Read(grmNext) == grrOK) {
      ++rows;
      hits += std::get<std::int64_t>(FTallies->CurrentRow()[tcHits]);
    }
    FTallies->UseIndex("idxID");
    return "rows " + std::to_string(rows) + " hits " + std::to_string(hits);
  }
  void Disconnect() {
    FTallies.reset();
    if (FSession) FSession->SetConnected(false);
    FSession.reset();
  }
  int MostPauses() const { return FMostPauses; }

private:
  template <class Step>
  bool Change(bool InTransaction, Step Attempt) {
    for (;;) {
      if (InTransaction) FSession->StartTransaction();
      const int pausesBefore = FClock.Sleeps;
      const std::int32_t code = Attempt();
      FMostPauses = std::max(FMostPauses, FClock.Sleeps - pausesBefore);
      if (code == 0) {
        if (InTransaction) FSession->Commit(true);
        return true;
      }
      if (InTransaction) FSession->Rollback();
      if (!IsRetried(code)) {
        std::cout << "error " << code << std::endl;
        return false;
      }
    }
  }

  ShortPauseClock FClock;
  std::unique_ptr<TQDBLocalSession> FSession;
  std::unique_ptr<CursorTable> FTallies;
  int FMostPauses = 0;
};

// Writer N (args: path, N, operation count): every third operation inserts a record of
// its own, the others count a hit on a shared record; every fourth runs in a
// transaction. Each is reported once committed ("inserted ID", "incremented ID"),
// then "done". Then, line by line: "insert ID" -> "inserted ID"; "find ID" -> "found"
// or "missing"; "summary" -> "rows R hits H"; "disconnect" -> "pauses P" (the most one
// change made) and "disconnected", after which the process waits for "quit".
QDB_CHILD_SCENARIO(CursorTallyWriter) {
  InitializeEngine();
  const int writer = std::stoi(args.at(1));
  const int count = std::stoi(args.at(2));
  try {
    TallyWriter tallies(args.at(0));
    for (int op = 0; op < count; ++op) {
      const bool inTransaction = op % 4 == 1;
      if (op % 3 == 0) {
        const std::int64_t id = 100 * (writer + 1) + op;
        if (!tallies.Insert(id, inTransaction)) return 1;
        std::cout << "inserted " << id << std::endl;
      } else {
        const std::int64_t id = 1 + (writer + op) % kCountedRecords;
        if (!tallies.Increment(id, inTransaction)) return 1;
        std::cout << "incremented " << id << std::endl;
      }
    }
    std::cout << "done" << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
      std::istringstream words(line);
      std::string command;
      std::int64_t id = 0;
      words >> command >> id;
      if (command == "insert") {
        if (!tallies.Insert(id, false)) return 1;
        std::cout << "inserted " << id << std::endl;
      } else if (command == "find") {
        std::cout << (tallies.Finds(id) ? "found" : "missing") << std::endl;
      } else if (command == "summary") {
        std::cout << tallies.Summary() << std::endl;
      } else if (command == "disconnect") {
        tallies.Disconnect();
        std::cout << "pauses " << tallies.MostPauses() << std::endl;
        std::cout << "disconnected" << std::endl;
      } else if (command == "quit") {
        break;
      }
    }
  } catch (const EQDBException& e) {
    std::cout << "error " << e.NativeError << " " << e.Message() << std::endl;
    return 1;
  }
  FinalizeEngine();
  return 0;
}

// A connection that begins editing record 1, inside a transaction that changed record
// 2 first when args(1) is "transaction", then says "editing" and, told "go", closes
// its cursor and disconnects without cancelling or committing, says "disconnected" and
// waits for "quit". Another connection of the process keeps the file open meanwhile
// (args: path, "transaction" or "plain").
QDB_CHILD_SCENARIO(DisconnectWhileEditing) {
  InitializeEngine();
  {
    auto idle = SharedConnection(args.at(0));
    auto editor = SharedConnection(args.at(0));
    auto tallies = std::make_unique<CursorTable>(*editor, "Tallies");
    tallies->UseIndex("idxID");
    if (args.at(1) == "transaction") {
      editor->StartTransaction();
      if (!tallies->SeekKey({std::int64_t{2}}) || tallies->Edit({{tcHits, std::int64_t{5}}}) != 0) return 1;
    }
    if (!tallies->SeekKey({std::int64_t{1}}) || tallies->StartEdit() != 0) return 1;
    std::cout << "editing" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    tallies.reset();
    editor->SetConnected(false);
    std::cout << "disconnected" << std::endl;
    std::getline(std::cin, line);
  }
  FinalizeEngine();
  return 0;
}

class MultiUserCursorTest : public DatabaseFileTest {
protected:
  void SetUp() override {
    DatabaseFileTest::SetUp();
    CreateFile(Path);
    CreateTallies(*ConnectFile(Path));
  }
  // Whether another open file description holds a lock on any byte of the file.
  bool AnyByteLocked() {
    const int descriptor = ::open(Path.c_str(), O_RDONLY);
    EXPECT_GE(descriptor, 0);
    bool locked = true;
    EXPECT_TRUE(plat::IsRangeLockedByOthers(descriptor, 0, plat::kShareSentinelOffset, locked).Ok());
    ::close(descriptor);
    return locked;
  }
};

TEST_F(MultiUserCursorTest, EightWritersAtOnceLoseNoUpdateAndSeeEachOthersCommits) {
  constexpr int kWriters = 8;
  constexpr int kOperations = 9;
  std::map<std::int64_t, std::int64_t> expected{{1, 0}, {2, 0}, {3, 0}};  // ID -> hits
  std::vector<ChildProcess> writers;
  for (int writer = 0; writer < kWriters; ++writer)
    writers.push_back(
        ChildProcess::Start("CursorTallyWriter", {Path, std::to_string(writer), std::to_string(kOperations)}));
  for (ChildProcess& writer : writers) {
    for (std::string line = writer.ReadLine(); line != "done"; line = writer.ReadLine()) {
      std::istringstream words(line);
      std::string what;
      std::int64_t id = 0;
      words >> what >> id;
      if (what == "inserted")
        expected.emplace(id, 0);
      else if (what == "incremented")
        ++expected[id];
      else
        FAIL() << line;
    }
  }
  // Each writer sees the next one's commit at its next read.
  for (int writer = 0; writer < kWriters; ++writer) {
    const std::string id = std::to_string(10000 + writer);
    writers[std::size_t(writer)].WriteLine("insert " + id);
    ASSERT_EQ(writers[std::size_t(writer)].ReadLine(), "inserted " + id);
    expected.emplace(10000 + writer, 0);
    ChildProcess& next = writers[std::size_t((writer + 1) % kWriters)];
    next.WriteLine("find " + id);
    EXPECT_EQ(next.ReadLine(), "found") << id;
  }

  std::int64_t hits = 0;
  for (const auto& [id, count] : expected) hits += count;
  const std::string summary = "rows " + std::to_string(expected.size()) + " hits " + std::to_string(hits);
  for (ChildProcess& writer : writers) {
    writer.WriteLine("summary");
    EXPECT_EQ(writer.ReadLine(), summary) << "read along the text index";
  }
  {
    auto session = ConnectFile(Path);
    CursorTable tallies(*session, "Tallies");
    std::map<std::int64_t, std::int64_t> stored;
    tallies.UseIndex("idxID");
    tallies.First();
    while (tallies.Read(grmNext) == grrOK) {
      const Row row = tallies.CurrentRow();
      stored[std::get<std::int64_t>(row[tcID])] = std::get<std::int64_t>(row[tcHits]);
    }
    EXPECT_EQ(stored, expected) << "every committed increment and insert is there, once";
    EXPECT_EQ(tallies.Cursor().GetRecordCount(), std::int64_t(expected.size()));
  }

  for (ChildProcess& writer : writers) {
    writer.WriteLine("disconnect");
    const std::string pauses = writer.ReadLine();
    ASSERT_EQ(pauses.rfind("pauses ", 0), 0u) << pauses;
    EXPECT_LE(std::stoi(pauses.substr(7)), kMostPausesOfAChange) << "every wait ended after its tries";
    EXPECT_EQ(writer.ReadLine(), "disconnected");
  }
  EXPECT_FALSE(AnyByteLocked()) << "no lock byte outlives its connection";
  for (ChildProcess& writer : writers) {
    writer.WriteLine("quit");
    EXPECT_EQ(writer.Wait(), 0);
  }
}

TEST_F(MultiUserCursorTest, AConnectionGoneWhileEditingInATransactionLeavesNoLock) {
  ChildProcess editor = ChildProcess::Start("DisconnectWhileEditing", {Path, "transaction"});
  ASSERT_EQ(editor.ReadLine(), "editing");
  auto session = FileConnection(Path);
  session->MultiUser = true;
  session->SetConnected(true);
  CursorTable tallies(*session, "Tallies");
  tallies.UseIndex("idxID");
  ManualClock clock;
  ASSERT_TRUE(tallies.SeekKey({std::int64_t{3}}));
  EXPECT_FALSE(tallies.Cursor().IsRecordLocked());
  ASSERT_TRUE(tallies.SeekKey({std::int64_t{1}}));
  EXPECT_TRUE(tallies.Cursor().IsRecordLocked());
  session->StartTransaction();
  EXPECT_EQ(tallies.StartEdit(), -13) << "their transaction holds ltXIRW";
  EXPECT_EQ(clock.Sleeps, 899);
  editor.WriteLine("go");
  ASSERT_EQ(editor.ReadLine(), "disconnected");
  clock.Sleeps = 0;
  // ltXIRW and the record's lock at once, and record 2 as it was committed.
  EXPECT_FALSE(tallies.Cursor().IsRecordLocked());
  EXPECT_EQ(tallies.StartEdit(), 0);
  EXPECT_EQ(clock.Sleeps, 0);
  EXPECT_EQ(tallies.Post({{tcHits, std::int64_t{1}}}), 0);
  session->Commit(true);
  EXPECT_EQ(Hits(tallies, 2), 0);
  EXPECT_EQ(Hits(tallies, 1), 1);
  editor.WriteLine("quit");
  EXPECT_EQ(editor.Wait(), 0);
}

// The IDs of the rows in the order of the cursor's index, read to the end (which ends
// the read's stretch).
std::vector<std::int64_t> IDsAlongIndex(CursorTable& Tallies) {
  std::vector<std::int64_t> ids;
  Tallies.First();
  while (Tallies.Read(grmNext) == grrOK) ids.push_back(std::get<std::int64_t>(Tallies.CurrentRow()[tcID]));
  return ids;
}

// Uses a temporary index on the names, descending: 3, 2, 1 to start with.
void UseNamesDescending(CursorTable& Tallies) {
  plat::TStringList fields, orders, cases;
  fields.Add("Name");
  orders.Add("DESC");
  cases.Add("CASE");
  bool created = false;
  Tallies.UseIndex(Tallies.Cursor().FindOrCreateIndex(fields, orders, cases, created));
  ASSERT_TRUE(created);
}

// Another process inserts the records, one commit each.
void InsertInAnotherProcess(const std::string& Path, const std::vector<std::int64_t>& IDs) {
  ChildProcess writer = ChildProcess::Start("CursorTallyWriter", {Path, "0", "0"});
  ASSERT_EQ(writer.ReadLine(), "done");
  for (std::int64_t id : IDs) {
    writer.WriteLine("insert " + std::to_string(id));
    ASSERT_EQ(writer.ReadLine(), "inserted " + std::to_string(id));
  }
  writer.WriteLine("quit");
  EXPECT_EQ(writer.Wait(), 0);
}

TEST_F(MultiUserCursorTest, ATemporaryIndexShowsAnotherProcesssCommitAtItsNextRead) {
  auto session = SharedConnection(Path);
  CursorTable tallies(*session, "Tallies");
  UseNamesDescending(tallies);
  EXPECT_EQ(IDsAlongIndex(tallies), (std::vector<std::int64_t>{3, 2, 1}));
  InsertInAnotherProcess(Path, {7});
  EXPECT_EQ(IDsAlongIndex(tallies), (std::vector<std::int64_t>{7, 3, 2, 1}));
}

// Changes thrown away by a session that has no cursor left on the table leave the
// temporary index of another session in place; when another process then commits as
// many changes, the table's change counter is back where the index stands, over other
// rows.
TEST_F(MultiUserCursorTest, ATemporaryIndexShowsAnotherProcesssCommitsAfterARollbackOfAsManyChanges) {
  auto session = SharedConnection(Path);
  CursorTable tallies(*session, "Tallies");
  UseNamesDescending(tallies);
  EXPECT_EQ(IDsAlongIndex(tallies), (std::vector<std::int64_t>{3, 2, 1}));
  auto other = SharedConnection(Path);
  other->StartTransaction();
  {
    CursorTable thrownAway(*other, "Tallies");
    for (std::int64_t id : {11, 12}) ASSERT_EQ(thrownAway.Append({id, "gone " + std::to_string(id), std::int64_t{0}}), 0);
  }
  other->Rollback();
  InsertInAnotherProcess(Path, {7, 8});
  EXPECT_EQ(IDsAlongIndex(tallies), (std::vector<std::int64_t>{8, 7, 3, 2, 1}));
}

// Pages a session read inside its transaction, after its change, are stamped with the
// table state of its uncommitted change; once it rolls back and another process commits
// as many changes, the table is at that state again with other pages behind it.
TEST_F(MultiUserCursorTest, PagesReadInsideARolledBackTransactionAreComparedWithTheFileAfterAsManyCommits) {
  auto session = SharedConnection(Path);
  CursorTable tallies(*session, "Tallies");
  tallies.UseIndex("idxID");
  session->StartTransaction();
  ASSERT_TRUE(tallies.SeekKey({std::int64_t{1}}));
  ASSERT_EQ(tallies.Edit({{tcHits, std::int64_t{1}}}), 0);
  // The second walk reads the index in a stretch of its own, loaded after the change.
  for (int walk = 0; walk < 2; ++walk) EXPECT_EQ(IDsAlongIndex(tallies), (std::vector<std::int64_t>{1, 2, 3}));
  session->Rollback();
  InsertInAnotherProcess(Path, {7});
  EXPECT_EQ(IDsAlongIndex(tallies), (std::vector<std::int64_t>{1, 2, 3, 7}));
  EXPECT_EQ(Hits(tallies, 1), 0);
}

}  // namespace
}  // namespace qdb::test
