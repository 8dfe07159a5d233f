// One database file shared by several processes in multi-user mode: the table list read
// again before each lookup and change, reads under ltS that see the others' commits,
// changes of a table's definition refused while another process has it open, and the
// read-only fallback of a single-user open.

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <thread>

#include "engine/storage/locks/QDBDatabaseTableLockManager.h"
#include "platform/rtl/StringList.h"
#include "tests/engine/storage/disktables/DiskFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ManualClock.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// Waits that return at once but let the other processes run.
class YieldingClock : public ManualClock {
public:
  void Sleep(std::uint32_t Milliseconds) override {
    ManualClock::Sleep(Milliseconds);
    std::this_thread::yield();
  }
};

// A multi-user connection of a child process, driven by the parent line by line (the
// table-list lock waits on the real clock, for a creation in another process):
//   create NAME   creates a table of Dishes' fields named NAME: "ok" or "error CODE"
//   insert TITLE  inserts a dish under ltRW: "ok" or "error CODE"
//   titles        "titles A,B,..." in physical order
//   open          opens Dishes and keeps it open: "ok"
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
    YieldingClock clock;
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

ChildProcess StartConnection(const std::string& Path) {
  ChildProcess child = ChildProcess::Start("SharedConnection", {Path});
  EXPECT_EQ(child.ReadLine().rfind("connected ", 0), 0u);
  return child;
}

std::string Ask(ChildProcess& Child, const std::string& Command) {
  Child.WriteLine(Command);
  return Child.ReadLine();
}

class MultiUserTest : public ::testing::Test, public DiskFixture {
protected:
  MultiUserTest() {
    Session.MultiUser = true;
    Other.MultiUser = true;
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
    YieldingClock clock;
    ASSERT_TRUE(Table(dishes).LockTable(Session.SessionID, ltRW, 1, 100, false));
    EXPECT_TRUE(AddDish(dishes, "Okroshka"));
    EXPECT_TRUE(Table(dishes).UnlockTable(Session.SessionID, ltRW, false));
  }
  EXPECT_EQ(Ask(child, "titles"), "titles Borscht,Pelmeni,Okroshka");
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

TEST_F(MultiUserTest, APermanentIndexIsNotChangedWhileAnotherProcessHasTheTableOpen) {
  Connect(Session);
  CreateDishes(Session);
  TestCursor& dishes = Open(Session);
  ChildProcess child = StartConnection(Path);
  ASSERT_EQ(Ask(child, "open"), "ok");
  const char* const refused =
      "Cannot access table 'Dishes' in exclusive mode. Table is open by another user - Native error: 20208";
  {
    YieldingClock clock;
    TQDBIndexDefs defs;
    EXPECT_QDB_ERROR(dishes.AddIndex(AddIndexDef(defs, "ByID", {"ID"})), 20208, refused);
    EXPECT_QDB_ERROR(dishes.DeleteIndex("ByTitle"), 20208, refused);
    // A temporary index is the cursor's own: it needs no one else gone.
    OrderByTemporaryIndex(dishes);
    dishes.SetIndexName("");
  }
  child.WriteLine("quit");
  EXPECT_EQ(child.Wait(), 0);

  TQDBIndexDefs defs;
  dishes.AddIndex(AddIndexDef(defs, "ByID", {"ID"}));
  dishes.DeleteIndex("ByTitle");
  Reopen();
  TestCursor& reopened = Open(Session);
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

}  // namespace
}  // namespace qdb::test
