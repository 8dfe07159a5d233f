// The database component: opening with its checks, the password prompt and its
// retries, the repair question on a file a killed process left, the file's settings
// read back, shared and adopted connections, duplicate aliases, its datasets, and the
// session's temporary databases.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>

#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/sessioncomponents/QDBDatabaseDataSet.h"
#include "engine/components/sessioncomponents/QDBSession.h"
#include "engine/components/sessioncomponents/QDBSessionList.h"
#include "platform/data/DatabaseError.h"
#include "tests/engine/components/DatabaseFileFixture.h"
#include "tests/engine/components/cursor/DishInsertingChild.h"
#include "tests/engine/components/userinterface/ScriptedUserInterface.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// Exercises the database component against real files, with a scripted user interface that
// supplies the answers and logs what was asked. Most tests create a file, set up a component
// through the fixture's helper, open it and compare the error, the log and the component's state.
// Some need a second process, either to hold the file open or to stop in the middle of a commit.
// The later tests turn to the default session: who owns an alias, how connections are shared, and
// when a temporary database is freed.
const char* const kWrongPassword = "Cannot open database - incorrect password - Native error: 30445";

// The message of the error Statement raises.
template <class Statement>
std::string ErrorOf(Statement statement) {
  // Any framework exception is reduced to its message. When nothing is raised, the returned marker
  // makes the caller's comparison fail with a readable text.
  try {
    statement();
  } catch (const plat::Exception& e) {
    return e.Message();
  }
  return "<nothing raised>";
}

class DatabaseComponentTest : public DatabaseFileTest {
protected:
  // A component of the default session for Path, named Name, owned by the form.
  TQDBDatabase& Component(const std::string& Alias = "Book", const std::string& Name = "Db1",
                          bool HandleShared = false) {
    // The form owns the component from the start, so it is still freed when SetDatabaseName raises
    // an error. The name is set before the alias because error messages begin with it, as in "Db2:
    // Duplicate database name 'book'".
    auto* database = new TQDBDatabase(&Form);
    database->SetName(Name);
    database->HandleShared = HandleShared;
    database->SetDatabaseName(Alias);
    database->SetDatabaseFileName(Path);
    return *database;
  }

  // Declared before the form and so destroyed after it: components that close while the form is
  // being torn down still find the user interface in place.
  ScriptedUserInterface UI;
  plat::TComponent Form;
};

TEST_F(DatabaseComponentTest, AnAliasIsNeededAndTheFileMustExist) {
  TQDBDatabase& database = Component("");
  EXPECT_EQ(ErrorOf([&] { database.Open(); }), "Db1: Database name missing");
  database.SetDatabaseName("Book");
  EXPECT_EQ(ErrorOf([&] { database.Open(); }), "Db1: Database file '" + Path + "' does not exist");
  EXPECT_FALSE(database.Connected());
  // A refused open must not create the missing file as a side effect.
  EXPECT_FALSE(std::filesystem::exists(Path));
  EXPECT_EQ(ListCount(), 2u);
  // A temporary database needs no alias.
  CreateFile(Path);
  TQDBDatabase& temporary = Component("", "Db2");
  temporary.Temporary = true;
  temporary.Open();
  EXPECT_TRUE(temporary.Connected());
  EXPECT_EQ(UI.Log, std::vector<std::string>{});
}

TEST_F(DatabaseComponentTest, TheFilesOwnSettingsReplaceTheComponents) {
  // The file is made with values of its own choosing, while the component below is told only the
  // password. Whatever it reports after opening must come from the file.
  auto creator = FileConnection(Path, Encrypted("salt", craTwofish_128));
  creator->SetPageSize(512);
  creator->SetPageCountInExtent(16);
  creator->MaxSessionCount = 20;
  creator->CreateDatabase();
  TQDBDatabase& database = Component();
  database.Password = "salt";
  database.Open();
  EXPECT_EQ(database.PageSize, 512);
  EXPECT_EQ(database.PageCountInExtent, 16);
  EXPECT_EQ(database.MaxConnections, 20);
  EXPECT_EQ(database.CryptoAlgorithm, craTwofish_128);
  EXPECT_FALSE(database.ReadOnly);
}

TEST_F(DatabaseComponentTest, AnEncryptedFileAsksForItsPasswordUntilRightOrCancelled) {
  struct Case {
    const char* Name;
    std::string Password;
    // What the user types at each prompt in turn. An empty optional stands for Cancel.
    std::vector<std::optional<std::string>> Typed;
    bool Silent;
    std::string Error;  // empty: opens
    int Prompts;
  };
  // The component's own password is tried before anything is asked. In the fourth case the empty
  // one fails, then "a" and "b" fail, and "salt" opens the file, which makes three prompts. In the
  // silent case "salt" is ready but must never be requested.
  const Case cases[] = {
      {"empty, Cancel", "", {std::nullopt}, false, kWrongPassword, 1},
      {"wrong, Cancel", "pepper", {std::nullopt}, false, kWrongPassword, 1},
      {"wrong, right typed", "pepper", {"salt"}, false, "", 1},
      {"two wrong typed, then right", "", {"a", "b", "salt"}, false, "", 3},
      {"silent", "pepper", {"salt"}, true, kWrongPassword, 0},
  };
  CreateFile(Path, Encrypted("salt"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    UI.Log.clear();
    UI.Passwords.assign(c.Typed.begin(), c.Typed.end());
    // A local component is destroyed at the end of each round, which gives up the alias Book and
    // the file for the next case.
    TQDBDatabase database;
    database.SetDatabaseName("Book");
    database.SetDatabaseFileName(Path);
    database.Password = c.Password;
    database.SilentMode = c.Silent;
    if (c.Error.empty()) {
      database.Open();
      // The password that worked is stored in the component, replacing the wrong one it started
      // with.
      EXPECT_EQ(database.Password, "salt");
    } else {
      EXPECT_EQ(ErrorOf([&] { database.Open(); }), c.Error);
      EXPECT_FALSE(database.Connected());
      EXPECT_EQ(ListCount(), 2u);
    }
    // The log must consist of the prompts and nothing else, so an extra question or a missing
    // prompt both fail here.
    EXPECT_EQ(UI.Log, std::vector<std::string>(std::size_t(c.Prompts), "prompt "));
  }
}

TEST_F(DatabaseComponentTest, APasswordHandlerDecidesAndCannotRepeatTheSameFailure) {
  CreateFile(Path, Encrypted("salt"));
  struct Case {
    const char* Name;
    bool Continue;
    std::string NewPassword;  // empty: unchanged
    bool Opens;
  };
  // The flag outranks the password: with Continue false the open fails although the handler
  // supplied the right one. With true and an unchanged password the open fails as well, without
  // calling the handler again, since a retry could only repeat the same failure. Only true
  // together with "salt" opens the file.
  for (const Case& c : {Case{"Continue False", false, "salt", false}, Case{"True, unchanged", true, "", false},
                        Case{"True, right password", true, "salt", true}}) {
    SCOPED_TRACE(c.Name);
    TQDBDatabase database;
    database.SetDatabaseName("Book");
    database.SetDatabaseFileName(Path);
    database.Password = "pepper";
    int calls = 0;
    database.OnPassword = [&](TQDBDatabase& Sender, bool& Continue) {
      ++calls;
      if (!c.NewPassword.empty()) Sender.Password = c.NewPassword;
      Continue = c.Continue;
    };
    if (c.Opens)
      database.Open();
    else
      EXPECT_EQ(ErrorOf([&] { database.Open(); }), kWrongPassword);
    EXPECT_EQ(database.Connected(), c.Opens);
    EXPECT_EQ(calls, 1);
  }
  // A handler takes the place of the built-in prompt, so the user interface is never asked.
  EXPECT_TRUE(UI.Log.empty());
}

// Holds the file (args: path, "single" or "multi") open single-user or multi-user
// until told "release".
QDB_CHILD_SCENARIO(HoldFile) {
  // The child is a process of its own and has to start and stop the engine itself. The inner block
  // ends the session before FinalizeEngine runs.
  InitializeEngine();
  {
    auto session = Connection(args.at(0));
    session->MultiUser = args.at(1) == "multi";
    session->SetConnected(true);
    // The flush of std::endl matters: the parent waits for this line before it tries the file.
    std::cout << "held" << std::endl;
    std::string line;
    // Blocks until the parent sends a line. It also returns when the input ends, so the child does
    // not outlive a parent that has gone.
    std::getline(std::cin, line);
  }
  FinalizeEngine();
  return 0;
}

// Beside a single-user holder the open is refused; beside a multi-user one it reads.
TEST_F(DatabaseComponentTest, AFileAnotherProcessHoldsIsRefusedSingleUserAndReadOnlyMultiUser) {
  CreateFile(Path);
  struct Case {
    const char* Mode;
    const char* Error;  // "" when the open goes through, read-only
  };
  const Case cases[] = {
      {"single",
       "Cannot connect session. Maximum connections quantity exceeded or database is open in single-user mode - "
       "Native error: 20094"},
      {"multi", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Mode);
    ChildProcess holder = ChildProcess::Start("HoldFile", {Path, c.Mode});
    // Waiting for "held" makes sure that the child has the file open before this process tries it.
    // Without it the outcome would depend on timing.
    ASSERT_EQ(holder.ReadLine(), "held");
    // Both components stay with the form until the test ends, and an alias may be used only once
    // in a session, so the mode becomes part of each alias and name.
    TQDBDatabase& database = Component(std::string("Book") + c.Mode, std::string("Db") + c.Mode);
    if (*c.Error != 0) {
      EXPECT_EQ(ErrorOf([&] { database.Open(); }), c.Error);
      EXPECT_FALSE(database.Connected());
      EXPECT_EQ(ListCount(), 2u);
    } else {
      database.Open();
      EXPECT_TRUE(database.Connected());
      EXPECT_TRUE(database.ReadOnly);
      database.Close();
    }
    // After the release and the wait the holder has ended, so the second open is tried with the
    // file free.
    holder.WriteLine("release");
    EXPECT_EQ(holder.Wait(), 0);
    // The open beside the multi-user holder switched this property on. It is cleared so that the
    // next open asks for write access again.
    database.ReadOnly = false;
    database.Open();
    EXPECT_TRUE(database.Connected());
    EXPECT_FALSE(database.ReadOnly);
    database.Close();
  }
}

class RepairQuestionTest : public DatabaseComponentTest {
protected:
  // A file whose last commit a killed process left between its two marks.
  void LeaveFileNeedingRepair() {
    {
      auto session = Connection(Path);
      session->CreateDatabase();
      session->SetConnected(true);
      CreateDishes(*session);
    }
    const std::string fresh = FileBytes(Path);
    const ChildRun full = RunChild(Path, -1, 2);
    const LastCommit commit = LastCommitOf(full, 2);
    ASSERT_GE(commit.HeaderWrites.size(), 2u);
    // The stream is a temporary, so the file is written out and closed by the end of this
    // statement, before the next child opens it.
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << fresh;
    ASSERT_TRUE(RunChild(Path, int(commit.HeaderWrites.back()), 3).Paused);
    // Without its rollback journal the file is as a program that knows nothing of the
    // journal leaves it: only a repair can settle it.
    std::filesystem::remove(Path + "-journal");
  }
};

TEST_F(RepairQuestionTest, TheRepairQuestionIsAskedUnlessSilentAndYesRepairsTheFile) {
  LeaveFileNeedingRepair();
  const std::string damaged = FileBytes(Path);
  const std::string question =
      "ask Database file was not correctly closed last time. Do you want to repair it?";
  struct Case {
    const char* Name;
    bool Silent;
    std::vector<bool> Answers;
    bool Repaired;
  };
  // The order matters because all cases share one damaged file. Silent and No must leave it
  // untouched for the next case, and Yes comes last because it repairs it.
  const Case cases[] = {
      {"silent", true, {}, false},
      {"No", false, {false}, false},
      {"Yes", false, {true}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    UI.Log.clear();
    UI.Answers.assign(c.Answers.begin(), c.Answers.end());
    TQDBDatabase& database = Component("Book", "");
    database.SilentMode = c.Silent;
    database.Open();
    // Declining does not prevent the open: the database is usable, but its handle still reports
    // that a repair is needed.
    EXPECT_EQ(database.Handle()->RepairNeeded, !c.Repaired);
    EXPECT_EQ(UI.Log.empty(), c.Silent);
    if (!c.Silent) {
      EXPECT_EQ(UI.Log.front(), question);
    }
    // The repair shows its progress between the question and the open.
    EXPECT_EQ(std::count(UI.Log.begin(), UI.Log.end(), "begin"), c.Repaired ? 1 : 0);
    // Deleting the component closes the file before its bytes are compared, and frees the alias
    // Book for the next round.
    delete &database;
    EXPECT_EQ(FileBytes(Path) == damaged, !c.Repaired);
    // Repaired without a problem: no copy of the damaged file is kept.
    EXPECT_FALSE(std::filesystem::exists(Path + ".bak"));
  }
}

TEST_F(RepairQuestionTest, ATruncationRefusesAFileThatNeedsRepair) {
  LeaveFileNeedingRepair();
  const std::string damaged = FileBytes(Path);
  TQDBDatabase& database = Component("Book", "");
  EXPECT_QDB_ERROR(database.TruncateDatabase(), 30454,
                   "Cannot truncate database '" + Path + "': the file needs repair - Native error: 30454");
  EXPECT_FALSE(database.Connected());
  // The refusal must also leave the component as it was: closed and not switched to exclusive use.
  EXPECT_FALSE(database.Exclusive);
  // Compared inside EXPECT_TRUE so that a failure does not print the whole file twice.
  EXPECT_TRUE(FileBytes(Path) == damaged);
  delete &database;
}

TEST_F(DatabaseComponentTest, ASharedConnectionIsTakenOverAndClosedWithItsOwner) {
  CreateFile(Path);
  TQDBDatabase& owner = Component("Book", "Owner", true);
  owner.Open();
  TQDBDatabase& sharer = Component("Book", "Sharer", true);
  std::vector<TQDBDatabaseEvent> events;
  // Set after the owner has opened, so the list can only receive events caused by the sharer.
  DefaultSession().OnDBNotify = [&](TQDBDatabaseEvent Event, TQDBDatabase&) { events.push_back(Event); };
  sharer.Open();
  EXPECT_EQ(sharer.Handle(), owner.Handle());
  EXPECT_TRUE(events.empty());  // taken over without a notification
  // Closing the component that took the connection over leaves it open for the owner. The other
  // way round, the owner's close below disconnects the sharer too.
  sharer.Close();
  EXPECT_TRUE(owner.Connected());
  sharer.Open();
  owner.Close();
  EXPECT_FALSE(sharer.Connected());
  EXPECT_EQ(ListCount(), 2u);
  // The handler refers to the local list of events, so it is removed before that list goes out of
  // scope.
  DefaultSession().OnDBNotify = nullptr;
}

TEST_F(DatabaseComponentTest, AConnectionIsAdoptedOnlyWithinItsSession) {
  CreateFile(Path);
  TQDBDatabase& owner = Component("Book", "Owner");
  owner.Open();
  TQDBDatabase& adopter = Component("Copy", "Adopter");
  // Adoption goes by the handle alone: the aliases Book and Copy differ, and neither component has
  // sharing switched on.
  adopter.SetHandle(owner.Handle());
  EXPECT_EQ(adopter.Handle(), owner.Handle());
  adopter.Close();
  EXPECT_TRUE(owner.Connected());
  TQDBSession& kitchen = SessionList().OpenSession("Kitchen");
  // Being owned by the Kitchen session is enough to place the component in it, as no session name
  // is set. This is what makes the handle from the default session foreign to it.
  TQDBDatabase& stranger = *new TQDBDatabase(&kitchen);
  stranger.SetName("Stranger");
  stranger.SetDatabaseName("Other");
  EXPECT_EQ(ErrorOf([&] { stranger.SetHandle(owner.Handle()); }),
            "Stranger: Database handle owned by a different session");
  EXPECT_FALSE(stranger.Connected());
}

TEST_F(DatabaseComponentTest, AnAliasBelongsToOneComponentOfASession) {
  Component("Book", "Db1");
  EXPECT_EQ(ErrorOf([&] { Component("book", "Db2"); }), "Db2: Duplicate database name 'book'");
  // A temporary database gives its alias up once nobody refers to it.
  TQDBSession& session = DefaultSession();
  TQDBDatabase& temporary = session.OpenDatabase("MEMORY");
  EXPECT_EQ(ErrorOf([&] { Component("MEMORY", "Db3"); }), "Db3: Duplicate database name 'MEMORY'");
  session.CloseDatabase(temporary);
  // The component can still be read here because the session keeps it at a count of zero. Without
  // kept connections it would already be freed, as a later test shows.
  EXPECT_EQ(temporary.RefCount, 0);
  TQDBDatabase& component = Component("MEMORY", "Db4");
  // The lookup now returns the new component, so the unreferenced temporary one has really given
  // way.
  EXPECT_EQ(session.FindDatabase("MEMORY"), &component);
}

// A dataset that logs its disconnect and leaves its database's list.
class LoggingDataSet : public TQDBDatabaseDataSet {
public:
  LoggingDataSet(TQDBDatabase& Database, std::string Name, bool Query, std::vector<std::string>& Log)
      : FDatabase(Database), FName(std::move(Name)), FQuery(Query), FLog(Log) {
    // The object registers itself on construction and leaves the list only in Disconnect, so the
    // database has to cope with its list shrinking while it closes.
    FDatabase.AddDataSet(*this);
  }
  void Disconnect() override {
    FLog.push_back(FName);
    FDatabase.RemoveDataSet(*this);
  }
  bool IsQuery() const override { return FQuery; }
  const std::string& SessionName() const override { return FSessionName; }
  void SetSessionName(const std::string& Value) override { FSessionName = Value; }
  void AssignSessionName(const std::string& Value) override { FSessionName = Value; }

private:
  TQDBDatabase& FDatabase;
  std::string FName;
  bool FQuery;
  std::vector<std::string>& FLog;
  std::string FSessionName;
};

TEST_F(DatabaseComponentTest, ClosingDisconnectsQueriesFirstThenTheOthersFromTheLast) {
  CreateFile(Path);
  TQDBDatabase& database = Component();
  database.Open();
  std::vector<std::string> log;
  // Added in the order t1, q1, t2, q2. On closing, the queries go first in the order they were
  // added, then the rest backwards, which gives q1, q2, t2, t1. The log is declared earlier
  // because the datasets keep a reference to it.
  LoggingDataSet t1(database, "t1", false, log), q1(database, "q1", true, log), t2(database, "t2", false, log),
      q2(database, "q2", true, log);
  database.Close();
  EXPECT_EQ(log, (std::vector<std::string>{"q1", "q2", "t2", "t1"}));
  EXPECT_EQ(database.DataSetCount(), 0);
}

TEST_F(DatabaseComponentTest, TheVersionReadsTheSameInEveryLocale) {
  EXPECT_EQ(TQDBDatabase::CurrentVersion(), "6.20 ");
  // Gives the check above its meaning: the active locale writes a decimal comma, and the version
  // still has to show a point.
  EXPECT_EQ(plat::FormatSettings().DecimalSeparator, ',');  // the Russian preset is in use
}

TEST_F(DatabaseComponentTest, ATemporaryDatabaseGoesWithItsLastReferenceWithoutKeepConnections) {
  TQDBSession& session = DefaultSession();
  // Has to be set before the databases are opened, since the temporary component is expected to
  // report it as its own KeepConnection.
  session.SetKeepConnections(false);
  TQDBDatabase& first = session.OpenDatabase("MEMORY");
  // The alias is matched without regard to case, so this returns the same component and only
  // raises its count to 2.
  TQDBDatabase& second = session.OpenDatabase("memory");
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(first.RefCount, 2);
  EXPECT_TRUE(first.Temporary);
  EXPECT_TRUE(first.SilentMode);
  EXPECT_FALSE(first.KeepConnection());
  session.CloseDatabase(first);
  EXPECT_EQ(session.DatabaseCount(), 1);
  // The count goes from 2 to 1 with the first close and to 0 with this one, which frees the
  // component. The references first and second must not be used afterwards.
  session.CloseDatabase(first);
  EXPECT_EQ(session.DatabaseCount(), 0);
}

TEST_F(DatabaseComponentTest, AFailedOpenOfATemporaryDatabaseFreesIt) {
  TQDBSession& session = DefaultSession();
  // The session creates the component before it can know that the open will fail, so the error
  // path has to remove it again. Otherwise the count would stay at 1.
  EXPECT_THROW(session.OpenDatabase("Nowhere"), EQDBException);
  EXPECT_EQ(session.DatabaseCount(), 0);
  EXPECT_EQ(ListCount(), 2u);
}

}  // namespace
}  // namespace qdb::test
