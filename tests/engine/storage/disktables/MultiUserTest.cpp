// One database file shared by several processes in multi-user mode: the table list read
// again before each lookup and change, reads under ltS that see the others' commits,
// changes of a table's definition refused while another process has it open, and the
// read-only fallback of a single-user open.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <sstream>
#include <chrono>
#include <functional>
#include <thread>

#include "engine/storage/locks/QDBDatabaseTableLockManager.h"
#include "platform/rtl/StringList.h"
#include "tests/engine/storage/disktables/DiskFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileFaults.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ShortPauseClock.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// Stops the process for good before its second write, once the first (the commit's
// mark 1) is in the file, telling the parent "paused".
class StopAtSecondWrite : public FileFaults {
public:
  ssize_t PWrite(int Descriptor, const void* Buffer, size_t Count, off_t Offset) override {
    if (++FWrites == 2) {
      std::cout << "paused" << std::endl;
      for (;;) pause();
    }
    return FileFaults::PWrite(Descriptor, Buffer, Count, Offset);
  }

private:
  int FWrites = 0;
};

// A multi-user connection of a child process, driven by the parent line by line (the
// table-list lock waits on the real clock, for a creation in another process):
//   create NAME   creates a table of Dishes' fields named NAME: "ok" or "error CODE"
//   insert TITLE  inserts a dish under ltRW: "ok" or "error CODE"
//   titles        "titles A,B,..." in physical order
//   open          opens Dishes and keeps it open: "ok"
//   stop-in-commit TITLE  inserts a dish and stops inside its commit: "paused"
//   quit          disconnects and ends
struct SharedConnection {
  explicit SharedConnection(const std::string& Path) {
    Database.SetDatabaseName(Path);
    Session.MultiUser = true;
    Session.Connect(Database);
  }
  ~SharedConnection() {
    Cursors.clear();
    Database.DisconnectSession(Session);
  }
  TestCursor& Dishes() {
    if (Cursors.empty()) {
      Cursors.push_back(std::make_unique<TestCursor>(Session, "Dishes"));
      Cursors.back()->Open();
    }
    return *Cursors.back();
  }
  void Create(const std::string& Name) {
    TestCursor cursor(Session, Name);
    AddDishFields(cursor.FFieldDefs);
    AddIndexDef(cursor.FIndexDefs, "ByTitle", {"Title"});
    cursor.CreateTable(cursor.FFieldDefs, cursor.FIndexDefs, cursor.FConstraintDefs);
  }
  // The writer's part of a post, as the cursor takes it.
  bool Insert(const std::string& Title) {
    ShortPauseClock clock;
    TestCursor& cursor = Dishes();
    TQDBDiskTableData& table = DiskFixture::Table(cursor);
    if (!table.LockTable(Session.SessionID, ltRW, 50, 100, false)) return false;
    const bool posted = DiskFixture::AddDish(cursor, Title);
    table.UnlockTable(Session.SessionID, ltRW, false);
    return posted;
  }

  RegisteredServices Services;
  TQDBDiskDatabaseData Database;
  TestSession Session;
  std::vector<std::unique_ptr<TestCursor>> Cursors;
};

std::string Joined(const std::vector<std::string>& Items) {
  std::string text;
  for (const std::string& item : Items) text += (text.empty() ? "" : ",") + item;
  return text;
}

QDB_CHILD_SCENARIO(SharedConnection) {
  std::unique_ptr<SharedConnection> connection;
  try {
    connection = std::make_unique<SharedConnection>(args.at(0));
  } catch (const EQDBException& e) {
    std::cout << "error " << e.NativeError << std::endl;
    return 1;
  }
  std::cout << "connected " << connection->Session.SessionID << std::endl;
  for (std::string line; std::getline(std::cin, line) && line != "quit";) {
    std::istringstream words(line);
    std::string command, argument;
    words >> command >> argument;
    try {
      if (command == "create") {
        connection->Create(argument);
        std::cout << "ok" << std::endl;
      } else if (command == "insert") {
        std::cout << (connection->Insert(argument) ? "ok" : "refused") << std::endl;
      } else if (command == "titles") {
        std::cout << "titles " << Joined(DiskFixture::Titles(connection->Dishes())) << std::endl;
      } else if (command == "stop-in-commit") {
        StopAtSecondWrite stop;
        connection->Insert(argument);
      } else if (command == "open") {
        connection->Dishes();
        std::cout << "ok" << std::endl;
      }
    } catch (const EQDBException& e) {
      std::cout << "error " << e.NativeError << std::endl;
    }
  }
  return 0;
}

// The table several writers share: a unique name, a counter and an indexed note.
enum TallyField { tID, tName, tHits, tNote };
constexpr int kCounterRows = 3;

void AddTallyFields(TQDBFieldDefs& Fields, TQDBIndexDefs& Indexes) {
  const std::pair<const char*, TQDBAdvancedFieldType> fields[] = {
      {"ID", aftAutoIncInteger}, {"Name", aftString}, {"Hits", aftInteger}, {"Note", aftString}};
  for (const auto& [name, type] : fields) {
    TQDBFieldDef& field = Fields.AddCreated();
    field.SetName(name);
    field.SetFieldDefDataType(type, type == aftString ? 40 : 0);
  }
  AddIndexDef(Indexes, "ByName", {"Name"}, true);
  AddIndexDef(Indexes, "ByNote", {"Note"});
}

// One writer's connection to Tallies, taking its locks as the cursor does, with few
// tries: a refused step gives back what it took and answers False, to be tried again.
struct TallyWriter {
  TallyWriter(TestSession& aSession) : Cursor(aSession, "Tallies"), SessionID(aSession.SessionID) {
    Cursor.Open();
  }
  TQDBDiskTableData& Table() { return DiskFixture::Table(Cursor); }
  bool Insert(const std::string& Name) {
    if (!Table().LockTable(SessionID, ltRW, 3, 10, false)) return false;
    Cursor.Insert([&] {
      SetText(Cursor, tName, Name);
      SetInt(Cursor, tHits, 0);
      SetText(Cursor, tNote, "note of " + Name);
    });
    Table().UnlockTable(SessionID, ltRW, false);
    return Cursor.FErrorCode == 0;
  }
  bool PositionOn(const std::string& Name) {
    Cursor.InternalFirst();
    while (Cursor.GetRecordBuffer(grmNext) == grrOK)
      if (GetText(Cursor, tName) == Name) return true;
    return false;
  }
  // Hits + 1 under the record lock: the record read again once locked, compared with
  // the stored one and posted under ltRW.
  bool Increment(const std::string& Name) {
    if (!PositionOn(Name) || !Table().LockTable(SessionID, ltSIRW, 3, 10, false)) return false;
    const TQDBPageItemID record = Cursor.CurrentRecordID;
    bool posted = false;
    if (Table().LockRecord(SessionID, record, 3, 10)) {
      if (Cursor.GetRecordBuffer(grmCurrent) == grrOK && Table().LockTable(SessionID, ltRW, 3, 10, false)) {
        const std::int32_t hits = GetInt(Cursor, tHits);
        Cursor.Edit([&] { SetInt(Cursor, tHits, hits + 1); });
        posted = Cursor.FErrorCode == 0;
        Table().UnlockTable(SessionID, ltRW, false);
      }
      Table().UnlockRecord(SessionID, record);
    }
    Table().UnlockTable(SessionID, ltSIRW, false);
    return posted;
  }

  TestCursor Cursor;
  std::int32_t SessionID;
};

// Writer N of the table: Count operations, every third an insert of a row of its own,
// the others increments of the shared counters, each reported once committed. An idle
// session keeps the file open after the working one disconnects; told "count", it
// reports the rows it reads.
QDB_CHILD_SCENARIO(TallyWriter) {
  ShortPauseClock clock;
  RegisteredServices services;
  TQDBDiskDatabaseData database;
  database.SetDatabaseName(args.at(0));
  const int writer = std::stoi(args.at(1));
  const int count = std::stoi(args.at(2));
  TestSession idle, working;
  idle.MultiUser = working.MultiUser = true;
  idle.Connect(database);
  working.Connect(database);
  try {
    TallyWriter tallies(working);
    for (int op = 0; op < count; ++op) {
      if (op % 3 == 0) {
        const std::string name = "w" + std::to_string(writer) + "-" + std::to_string(op);
        while (!tallies.Insert(name)) {
        }
        std::cout << "inserted " << name << std::endl;
      } else {
        const std::string name = "c" + std::to_string((writer + op) % kCounterRows);
        while (!tallies.Increment(name)) {
        }
        std::cout << "incremented " << name << std::endl;
      }
    }
  } catch (const EQDBException& e) {
    std::cout << "error " << e.NativeError << " " << e.Message() << std::endl;
    return 1;
  }
  database.DisconnectSession(working);
  std::cout << "disconnected" << std::endl;
  std::string line;
  std::getline(std::cin, line);
  {
    TestCursor cursor(idle, "Tallies");
    cursor.Open();
    std::cout << "rows " << cursor.GetRecordCount() << std::endl;
  }
  std::getline(std::cin, line);
  database.DisconnectSession(idle);
  return 0;
}

// The reads of the file: where and how much.
class ReadRecorder : public FileFaults {
public:
  ssize_t PRead(int Descriptor, void* Buffer, size_t Count, off_t Offset) override {
    Reads.emplace_back(Offset, Count);
    return FileFaults::PRead(Descriptor, Buffer, Count, Offset);
  }
  // How often each offset was read with Count bytes.
  std::map<off_t, int> ReadsOf(size_t Count) const {
    std::map<off_t, int> offsets;
    for (const auto& [offset, count] : Reads)
      if (count == Count) ++offsets[offset];
    return offsets;
  }

  std::vector<std::pair<off_t, size_t>> Reads;
};

// Runs Action once, as the last byte lock the process took since this object came is
// given back after Arm: for a rollback, the first moment another process can commit to
// the tables the transaction changed.
class AtLastUnlock : public FileFaults {
public:
  explicit AtLastUnlock(std::function<void()> Action) : FAction(std::move(Action)) {}
  int FcntlLock(int Descriptor, int Command, struct flock* Lock) override {
    const int result = FileFaults::FcntlLock(Descriptor, Command, Lock);
    if (result != 0 || Command == F_OFD_GETLK) return result;
    const auto range = std::make_tuple(Descriptor, Lock->l_start, Lock->l_len);
    if (Lock->l_type != F_UNLCK) {
      FHeld.insert(range);
    } else if (FHeld.erase(range) > 0 && FHeld.empty() && FArmed && !FDone) {
      FDone = true;
      FAction();
    }
    return result;
  }
  void Arm() { FArmed = true; }
  bool Done() const { return FDone; }

private:
  std::function<void()> FAction;
  std::set<std::tuple<int, off_t, off_t>> FHeld;
  bool FArmed = false;
  bool FDone = false;
};

ChildProcess StartConnection(const std::string& Path) {
  ChildProcess child = ChildProcess::Start("SharedConnection", {Path});
  EXPECT_EQ(child.ReadLine().rfind("connected ", 0), 0u);
  return child;
}

std::string Ask(ChildProcess& Child, const std::string& Command) {
  Child.WriteLine(Command);
  return Child.ReadLine();
}

// The dishes' IDs in physical order.
std::vector<std::int32_t> DishIDs(TestCursor& Dishes) {
  std::vector<std::int32_t> ids;
  Dishes.InternalFirst();
  while (Dishes.GetRecordBuffer(grmNext) == grrOK) ids.push_back(GetInt(Dishes, dID));
  return ids;
}

class MultiUserTest : public ::testing::Test, public DiskFixture {
protected:
  MultiUserTest() {
    Session.MultiUser = true;
    Other.MultiUser = true;
  }
  // Dishes made and opened here, with another process connected to the file.
  ChildProcess OpenDishesBesideAnotherProcess() {
    Connect(Session);
    CreateDishes(Session);
    Open(Session);
    return StartConnection(Path);
  }
  // Two other processes create a table each at the same time, this one connected
  // before: their answers, sorted.
  std::vector<std::string> CreateAtOnce(const std::string& First, const std::string& Second) {
    Connect(Session);
    ChildProcess first = StartConnection(Path);
    ChildProcess second = StartConnection(Path);
    first.WriteLine("create " + First);
    second.WriteLine("create " + Second);
    std::vector<std::string> answers{first.ReadLine(), second.ReadLine()};
    std::sort(answers.begin(), answers.end());
    for (ChildProcess* child : {&first, &second}) {
      child->WriteLine("quit");
      EXPECT_EQ(child->Wait(), 0);
    }
    return answers;
  }
  std::vector<std::string> StoredTables() {
    plat::TStringList list;
    Database->GetTablesList(list);
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < list.Count(); ++i) names.push_back(list[i]);
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(MultiUserTest, ConnectionsOfOneProcessAndOfAnotherTakeTheirOwnSessionBytes) {
  Connect(Session);
  Connect(Other);
  EXPECT_EQ(Session.SessionID, 0);
  EXPECT_EQ(Other.SessionID, 1);
  ChildProcess child = StartConnection(Path);
  EXPECT_EQ(Database->GetDBFileConnectionsCount(), 3);
  TestSession single;
  EXPECT_QDB_ERROR(Connect(single), 20235,
                   "Cannot open database in multi-user and signle-user mode at the same time - Native error: 20235");
  child.WriteLine("quit");
  EXPECT_EQ(child.Wait(), 0);
  Disconnect(Other);
  EXPECT_EQ(Database->GetDBFileConnectionsCount(), 1);
}

TEST_F(MultiUserTest, ATableCreatedInAnotherProcessOpensHereWithItsRows) {
  Connect(Session);  // open before the table exists
  ChildProcess child = StartConnection(Path);
  ASSERT_EQ(Ask(child, "create Dishes"), "ok");
  ASSERT_EQ(Ask(child, "insert Borscht"), "ok");
  TestCursor& dishes = Open(Session);
  EXPECT_EQ(Titles(dishes), std::vector<std::string>{"Borscht"});

  // Each read sees the other's commit made since the last one.
  ASSERT_EQ(Ask(child, "insert Pelmeni"), "ok");
  EXPECT_EQ(Titles(dishes), (std::vector<std::string>{"Borscht", "Pelmeni"}));
  {
    ShortPauseClock clock;
    ASSERT_TRUE(Table(dishes).LockTable(Session.SessionID, ltRW, 1, 100, false));
    EXPECT_TRUE(AddDish(dishes, "Okroshka"));
    EXPECT_TRUE(Table(dishes).UnlockTable(Session.SessionID, ltRW, false));
  }
  EXPECT_EQ(Ask(child, "titles"), "titles Borscht,Pelmeni,Okroshka");
  child.WriteLine("quit");
  EXPECT_EQ(child.Wait(), 0);
}

// A rollback reloads the table's stored change counter. Another process that commits
// as many changes as the rollback takes back, as soon as it may, brings the counter to
// the value this process had stamped its cached pages with while reading in the
// transaction: the page the other process changed must still be read again.
TEST_F(MultiUserTest, PagesReadInARolledBackTransactionAreNotTakenForACommitOfAnotherProcess) {
  ChildProcess child = OpenDishesBesideAnotherProcess();
  TestCursor& writer = *Cursors.front();
  std::vector<std::string> titles;
  {
    ShortPauseClock clock;
    ASSERT_TRUE(Table(writer).LockTable(Session.SessionID, ltRW, 1, 100, false));
    // Enough rows for several record pages: the first one's change stays apart from
    // the last one, where the other process adds its row.
    for (int i = 0; i < 300; ++i) {
      titles.push_back("dish " + std::to_string(1000 + i));
      ASSERT_TRUE(AddDish(writer, titles.back()));
    }
    ASSERT_TRUE(Table(writer).UnlockTable(Session.SessionID, ltRW, false));
  }
  std::optional<AtLastUnlock> theirCommit;
  theirCommit.emplace([&] { EXPECT_EQ(Ask(child, "insert theirs"), "ok"); });

  std::optional<ManualClock> frozen;
  frozen.emplace();
  Session.StartTransaction();
  ASSERT_TRUE(Table(writer).LockTable(Session.SessionID, ltXIRW, 1, 100, false));
  writer.InternalFirst();
  ASSERT_EQ(writer.GetRecordBuffer(grmNext), grrOK);
  writer.InternalDelete();
  ASSERT_EQ(writer.FErrorCode, 0);
  // The reads below begin a stretch of their own, under the counter the delete left.
  frozen->Now += 1000;
  TestCursor& reader = Open(Session);
  ASSERT_EQ(Titles(reader), std::vector<std::string>(titles.begin() + 1, titles.end()));
  const std::int32_t readAt = Table(reader).CurrentTableState();
  frozen.reset();
  theirCommit->Arm();
  Session.Rollback();
  ASSERT_TRUE(theirCommit->Done());
  theirCommit.reset();

  titles.push_back("theirs");
  EXPECT_EQ(Titles(reader), titles);
  // The case shows the fault only with the counter back where the pages were read.
  EXPECT_EQ(Table(reader).CurrentTableState(), readAt);
  child.WriteLine("quit");
  EXPECT_EQ(child.Wait(), 0);
}

TEST_F(MultiUserTest, TablesCreatedAtOnceByTwoProcessesAreBothKept) {
  EXPECT_EQ(CreateAtOnce("Soups", "Salads"), (std::vector<std::string>{"ok", "ok"}));
  EXPECT_EQ(StoredTables(), (std::vector<std::string>{"Salads", "Soups"}));
}

TEST_F(MultiUserTest, OneNameCreatedByTwoProcessesAtOnceIsRefusedOnce) {
  EXPECT_EQ(CreateAtOnce("Dishes", "Dishes"), (std::vector<std::string>{"error 30395", "ok"}));
  EXPECT_EQ(StoredTables(), std::vector<std::string>{"Dishes"});
  // Here too the name is taken, though this process never loaded the list since.
  EXPECT_QDB_ERROR(CreateDishes(Session), 30395,
                   "Cannot create table. Table 'Dishes' already exists - Native error: 30395");
}

TEST_F(MultiUserTest, APermanentIndexOrAFieldIsNotChangedWhileAnotherProcessHasTheTableOpen) {
  ChildProcess child = OpenDishesBesideAnotherProcess();
  TestCursor& dishes = *Cursors.front();
  ASSERT_EQ(Ask(child, "open"), "ok");
  const char* const refused =
      "Cannot access table 'Dishes' in exclusive mode. Table is open by another user - Native error: 20208";
  {
    ShortPauseClock clock;
    TQDBIndexDefs defs;
    EXPECT_QDB_ERROR(dishes.AddIndex(AddIndexDef(defs, "ByID", {"ID"})), 20208, refused);
    EXPECT_QDB_ERROR(dishes.DeleteIndex("ByTitle"), 20208, refused);
    EXPECT_QDB_ERROR(Table(dishes).RenameField("Title", "Name"), 20208, refused);
    // A temporary index is the cursor's own: it needs no one else gone.
    OrderByTemporaryIndex(dishes);
    dishes.SetIndexName("");
  }
  child.WriteLine("quit");
  EXPECT_EQ(child.Wait(), 0);

  TQDBIndexDefs defs;
  dishes.AddIndex(AddIndexDef(defs, "ByID", {"ID"}));
  dishes.DeleteIndex("ByTitle");
  dishes.RenameField("Title", "Name");
  Reopen();
  TestCursor& reopened = Open(Session);
  EXPECT_EQ(reopened.FFieldDefs.GetFieldDef(dTitle).Name(), "Name");
  EXPECT_NE(reopened.FIndexDefs.GetIndexDefByName("ByID"), nullptr);
  EXPECT_EQ(reopened.FIndexDefs.GetIndexDefByName("ByTitle"), nullptr);
}

TEST_F(MultiUserTest, ASingleUserOpenBesideWritersReadsTheirCommittedRows) {
  Connect(Session);
  CreateDishes(Session);
  DisconnectAll();
  ChildProcess writer = StartConnection(Path);
  ASSERT_EQ(Ask(writer, "insert Borscht"), "ok");

  Session.MultiUser = false;
  Connect(Session);
  EXPECT_TRUE(Session.MultiUser) << "connected beside the writer";
  EXPECT_TRUE(Database->ReadOnly());
  TestCursor& dishes = Open(Session);
  EXPECT_EQ(Titles(dishes), std::vector<std::string>{"Borscht"});
  ASSERT_EQ(Ask(writer, "insert Pelmeni"), "ok");
  EXPECT_EQ(Titles(dishes), (std::vector<std::string>{"Borscht", "Pelmeni"}));
  writer.WriteLine("quit");
  EXPECT_EQ(writer.Wait(), 0);
}

TEST_F(MultiUserTest, WritersAtOnceLoseNoUpdateAndSeeEachOthersRows) {
  constexpr int kWriters = 3;
  constexpr int kOperations = 12;
  Connect(Session);
  {
    TestCursor tallies(Session, "Tallies");
    AddTallyFields(tallies.FFieldDefs, tallies.FIndexDefs);
    tallies.CreateTable(tallies.FFieldDefs, tallies.FIndexDefs, tallies.FConstraintDefs);
  }
  std::map<std::string, std::int32_t> expected;
  {
    TallyWriter seed(Session);
    for (int row = 0; row < kCounterRows; ++row) {
      ASSERT_TRUE(seed.Insert("c" + std::to_string(row)));
      expected["c" + std::to_string(row)] = 0;
    }
  }
  DisconnectAll();

  std::vector<ChildProcess> writers;
  for (int writer = 0; writer < kWriters; ++writer)
    writers.push_back(ChildProcess::Start("TallyWriter", {Path, std::to_string(writer), std::to_string(kOperations)}));
  for (ChildProcess& writer : writers) {
    for (std::string line = writer.ReadLine(); line != "disconnected"; line = writer.ReadLine()) {
      ASSERT_TRUE(line.rfind("inserted ", 0) == 0 || line.rfind("incremented ", 0) == 0) << line;
      const std::string name = line.substr(line.find(' ') + 1);
      if (line[2] == 's')
        expected.emplace(name, 0);
      else
        ++expected[name];
    }
  }

  // Every writer is gone from the table and the file, though each process still has
  // the file open: this session gets ltX at once and finds only the idle sessions.
  Connect(Session);
  TestCursor& tallies = *Cursors.emplace_back(std::make_unique<TestCursor>(Session, "Tallies"));
  tallies.Open();
  EXPECT_EQ(Database->GetDBFileConnectionsCount(), 1 + kWriters);
  {
    ShortPauseClock clock;
    EXPECT_TRUE(Table(tallies).LockTable(Session.SessionID, ltX, 1, 100, true));
    EXPECT_TRUE(Table(tallies).UnlockTable(Session.SessionID, ltX, false));
  }

  std::map<std::string, std::int32_t> stored;
  std::vector<std::string> notes;
  tallies.InternalFirst();
  while (tallies.GetRecordBuffer(grmNext) == grrOK) {
    stored[GetText(tallies, tName)] = GetInt(tallies, tHits);
    notes.push_back(GetText(tallies, tNote));
  }
  EXPECT_EQ(stored, expected) << "every committed increment and insert is there, once";
  std::sort(notes.begin(), notes.end());
  std::vector<std::string> names;
  for (const auto& [name, hits] : stored) names.push_back(name);
  for (const auto& [index, field, rows] : {std::tuple{"ByName", tName, names}, std::tuple{"ByNote", tNote, notes}}) {
    SCOPED_TRACE(index);
    tallies.SetIndexName(index);
    std::vector<std::string> ordered;
    tallies.InternalFirst();
    while (tallies.GetRecordBuffer(grmNext) == grrOK) ordered.push_back(GetText(tallies, field));
    EXPECT_EQ(ordered, rows);
  }
  for (ChildProcess& writer : writers) {
    EXPECT_EQ(Ask(writer, "count"), "rows " + std::to_string(expected.size()));
    writer.WriteLine("quit");
    EXPECT_EQ(writer.Wait(), 0);
  }
}

// A cached page is used without a file access while the table's state, read from the
// first page of its counters, is unchanged; the header's mark byte is read with it, to
// meet a commit cut off with its process. After another process's commit each cached
// page is compared with the file once.
TEST_F(MultiUserTest, CachedPagesAreComparedOnlyAfterAnotherProcessCommits) {
  Connect(Session);
  CreateDishes(Session);
  DisconnectAll();
  ChildProcess writer = StartConnection(Path);
  for (const char* title : {"Borscht", "Kasha", "Pelmeni"}) ASSERT_EQ(Ask(writer, std::string("insert ") + title), "ok");
  Connect(Session);
  TestCursor& dishes = Open(Session);
  const std::vector<std::string> before{"Borscht", "Kasha", "Pelmeni"};
  ASSERT_EQ(Titles(dishes), before);

  constexpr size_t kStateWord = sizeof(std::int32_t);
  off_t counters = -1;
  {
    ReadRecorder unchanged;
    EXPECT_EQ(Titles(dishes), before);
    const std::map<off_t, int> states = unchanged.ReadsOf(kStateWord);
    ASSERT_EQ(states.size(), 1u) << "one State word read for every read";
    const std::map<off_t, int> marks = unchanged.ReadsOf(1);
    ASSERT_EQ(marks.size(), 1u) << "the header's mark byte read with the table's state";
    EXPECT_EQ(marks.begin()->first, kWriteChangesStateOffset);
    EXPECT_EQ(states.begin()->second + marks.begin()->second, int(unchanged.Reads.size())) << "and nothing else";
    counters = states.begin()->first;
  }

  ASSERT_EQ(Ask(writer, "insert Shchi"), "ok");
  ReadRecorder changed;
  EXPECT_EQ(Titles(dishes), (std::vector<std::string>{"Borscht", "Kasha", "Pelmeni", "Shchi"}));
  std::map<off_t, int> compared = changed.ReadsOf(kStateWord);
  compared.erase(counters);
  EXPECT_FALSE(compared.empty());
  for (const auto& [offset, times] : compared) EXPECT_EQ(times, 1) << "page State word at " << offset;
  writer.WriteLine("quit");
  EXPECT_EQ(writer.Wait(), 0);
}

// Inside a transaction that keeps ltXIRW on the table, as the cursor's posts keep it,
// an insert after the first takes the counters from the session's own uncommitted copy
// and touches the file not at all: no lock byte, no State word, not even the header's
// mark. Another process sees every row, numbered in turn, once the transaction commits.
TEST_F(MultiUserTest, ATransactionsInsertsAfterTheFirstMakeNoFileCall) {
  ChildProcess other = OpenDishesBesideAnotherProcess();
  TestCursor& dishes = *Cursors.front();
  const auto insert = [&](const char* Title) {
    ASSERT_TRUE(Table(dishes).LockTable(Session.SessionID, ltXIRW, 1, 100, false));
    Table(dishes).LoadMostUpdated(Session.SessionID);
    ASSERT_TRUE(AddDish(dishes, Title));
  };
  Session.StartTransaction();
  insert("Borscht");
  {
    FileFaults calls;
    for (const char* title : {"Kasha", "Pelmeni"}) insert(title);
    for (int kind = 0; kind < FileFaults::kCallKinds; ++kind)
      EXPECT_EQ(calls.Calls(FileFaults::Call(kind)), 0) << "calls of kind " << kind;
  }
  Session.Commit(false);
  EXPECT_EQ(Ask(other, "titles"), "titles Borscht,Kasha,Pelmeni");
  ASSERT_EQ(Ask(other, "insert Shchi"), "ok");
  EXPECT_EQ(DishIDs(dishes), (std::vector<std::int32_t>{1, 2, 3, 4}));
  other.WriteLine("quit");
  EXPECT_EQ(other.Wait(), 0);
}

// A writer killed inside its commit takes its locks with it: this process's reads and
// writes end at once, the first of them undoes the cut-off commit, and the file,
// opened again, is clean without it.
TEST_F(MultiUserTest, AWriterKilledInsideItsCommitLeavesTheOthersGoingAndTheFileCleanWithoutIt) {
  ChildProcess writer = OpenDishesBesideAnotherProcess();
  TestCursor& dishes = *Cursors.front();
  ASSERT_EQ(Ask(writer, "insert Borscht"), "ok");
  ASSERT_EQ(Ask(writer, "stop-in-commit Kasha"), "paused");
  writer.Kill(SIGKILL);
  EXPECT_EQ(writer.Wait(), 128 + SIGKILL);

  {
    ShortPauseClock clock;
    try {
      const std::vector<std::string> titles = Titles(dishes);
      EXPECT_EQ(titles.front(), "Borscht");
    } catch (const EQDBException& e) {
      EXPECT_NE(e.NativeError, 0) << "a clear error: " << e.Message();
    }
    EXPECT_TRUE(Table(dishes).LockTable(Session.SessionID, ltRW, 1, 100, false));
    EXPECT_TRUE(Table(dishes).UnlockTable(Session.SessionID, ltRW, false));
    EXPECT_EQ(clock.Sleeps, 0) << "no lock of the killed writer was waited for";
  }
  DisconnectAll();
  Connect(Session);
  EXPECT_FALSE(Session.RepairNeeded);
  EXPECT_EQ(Titles(Open(Session)), std::vector<std::string>{"Borscht"});
}

// A read waits for ltS a bounded number of tries while another session posts: each
// operation then fails with its own code, and GetRecordBuffer answers grrError.
TEST_F(MultiUserTest, AReadThatCannotGetItsSharedLockEndsAfterItsTries) {
  Connect(Session);
  Connect(Other);
  CreateDishes(Session);
  TestCursor& dishes = Open(Session);
  ASSERT_TRUE(AddDish(dishes, "Borscht"));
  TestCursor& posting = Open(Other);
  ASSERT_TRUE(Table(posting).LockTable(Other.SessionID, ltRW, 1, 100, false));

  TQDBDiskTableData& table = Table(dishes);
  const struct {
    const char* Operation;
    std::function<void()> Call;
    std::int32_t Code;
  } cases[] = {
      {"Locate", [&] { table.Locate(dishes, nullptr); }, 20214},
      {"FindKey", [&] { table.FindKey(dishes, scEqual); }, 20215},
      {"SetRecNo", [&] { table.SetRecNo(dishes, 1); }, 20216},
      {"GetRecNo", [&] { table.GetRecNo(dishes); }, 20217},
      {"InternalGetRecordCount", [&] { table.InternalGetRecordCount(dishes); }, 20218},
      {"InternalSetRecNo", [&] { table.InternalSetRecNo(dishes, 1); }, 20219},
      {"InternalGetRecNo", [&] { table.InternalGetRecNo(dishes); }, 20220},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Operation);
    ManualClock clock;
    EXPECT_QDB_ERROR(c.Call(), c.Code, "Table is locked - Native error: " + std::to_string(c.Code));
    EXPECT_EQ(clock.Sleeps, kReadLockTryCount - 1) << "a pause between tries, none after the last";
  }
  {
    ManualClock clock;
    dishes.InternalFirst();
    EXPECT_EQ(dishes.GetRecordBuffer(grmNext), grrError);
  }
  ASSERT_TRUE(Table(posting).UnlockTable(Other.SessionID, ltRW, false));
  EXPECT_EQ(Titles(dishes), std::vector<std::string>{"Borscht"});
}

// Each post takes its autoincrement value from the counters loaded when its ltRW was
// granted: rows posted in turn by two processes get distinct, rising IDs, and each is
// found by its key.
TEST_F(MultiUserTest, RowsPostedInTurnByTwoProcessesGetDistinctKeys) {
  ChildProcess writer = OpenDishesBesideAnotherProcess();
  TestCursor& dishes = *Cursors.front();
  std::vector<std::string> titles;
  for (int turn = 0; turn < 3; ++turn) {
    titles.push_back("here" + std::to_string(turn));
    {
      ShortPauseClock clock;
      ASSERT_TRUE(Table(dishes).LockTable(Session.SessionID, ltRW, 1, 100, false));
      EXPECT_TRUE(AddDish(dishes, titles.back()));
      EXPECT_TRUE(Table(dishes).UnlockTable(Session.SessionID, ltRW, false));
    }
    titles.push_back("there" + std::to_string(turn));
    ASSERT_EQ(Ask(writer, "insert " + titles.back()), "ok");
  }
  EXPECT_EQ(DishIDs(dishes), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
  writer.WriteLine("quit");
  EXPECT_EQ(writer.Wait(), 0);
}

}  // namespace
}  // namespace qdb::test
