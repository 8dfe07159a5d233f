// The local session on database files: which object serves a connection, creating a
// file, connecting and disconnecting with their failures, and the operations
// forwarded to the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "engine/components/startup/QDBEngineStartup.h"
#include "engine/storage/disktables/QDBDiskDatabaseData.h"
#include "tests/engine/components/DatabaseFileFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/cursor/CursorTable.h"

namespace qdb::test {
namespace {

using DatabaseFileSessionTest = DatabaseFileTest;

// Connects to the file (args: path) in single-user mode and prints "connected", or the
// code of the error that refused it.
QDB_CHILD_SCENARIO(TrySingleUserConnection) {
  // The scenario runs in a process of its own, so it starts and ends its own engine and shares no
  // database object with the test that launched it.
  InitializeEngine();
  {
    // The inner block destroys the session before FinalizeEngine runs, so no session outlives the
    // engine.
    TQDBLocalSession session;
    session.DatabaseName = "Book";
    session.DatabaseFileName = args.at(0);
    try {
      // Either outcome prints exactly one line and the scenario still returns 0. The parent reads
      // the result from that line, and an exit code other than 0 means the child itself failed.
      session.SetConnected(true);
      std::cout << "connected" << std::endl;
    } catch (const EQDBException& error) {
      std::cout << error.NativeError << std::endl;
    }
  }
  FinalizeEngine();
  return 0;
}

// Runs a test step with the private folder as the current folder.
class CurrentFolder {
public:
  // The old folder is stored in the initializer list, before the body changes it. The current
  // folder belongs to the whole process, so it has to be put back for the tests that follow.
  explicit CurrentFolder(const std::string& Path) : FOld(std::filesystem::current_path()) {
    std::filesystem::current_path(Path);
  }
  // Restoring in the destructor also covers a test that leaves early through an ASSERT or an
  // exception. Declare the object before any session on a relative path: locals are destroyed in
  // reverse order, so the session then ends while the folder is still current.
  ~CurrentFolder() { std::filesystem::current_path(FOld); }

private:
  std::filesystem::path FOld;
};

TEST_F(DatabaseFileSessionTest, OneObjectServesEachPathAndSessionName) {
  struct Case {
    const char* Name;
    FileSettings First, Second;
    std::string FirstFile, SecondFile;
    bool SameObject;
    // The list length while both sessions are connected: the two built-in databases plus one for
    // each distinct file object.
    std::size_t ListCount;
  };
  // The names Book.lrx and book.lrx are two files only where the file system tells letter case
  // apart, which the second case relies on.
  CreateFile(Dir.File("MEMORY"));
  CreateFile(Dir.File("Book.lrx"));
  CreateFile(Dir.File("book.lrx"));
  // The path decides the object and the alias does not: two aliases on one path share one, giving
  // 2 + 1 = 3 entries, while two spellings of the path give 2 + 2 = 4. The third case shows that
  // only the exact spelling MEMORY is built in, since the alias Memory opens the file.
  const Case cases[] = {
      {"two aliases on one path", Alias("Cooking"), Alias("Baking"), "Book.lrx", "Book.lrx", true, 3},
      {"paths differing in letter case", Alias("A"), Alias("B"), "Book.lrx", "book.lrx", false, 4},
      {"alias Memory on a file named MEMORY", Alias("Memory"), Alias("Other"), "MEMORY", "MEMORY", true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto first = ConnectFile(Dir.File(c.FirstFile), c.First);
    auto second = ConnectFile(Dir.File(c.SecondFile), c.Second);
    EXPECT_EQ(first->DatabaseData() == second->DatabaseData(), c.SameObject);
    EXPECT_FALSE(DatabaseDataList().IsInMemoryDatabase(*first->DatabaseData()));
    EXPECT_EQ(ListCount(), c.ListCount);
    // Both cases come to 3 here for different reasons. A shared object stays because the second
    // session still uses it; with separate objects the first one leaves the list, 4 - 1 = 3.
    first->SetConnected(false);
    EXPECT_EQ(ListCount(), c.SameObject ? 3u : 3u);
    second->SetConnected(false);
    // The last session to leave takes the file object with it, so only the built-in databases
    // remain for the next case.
    EXPECT_EQ(ListCount(), 2u);
  }
}

TEST_F(DatabaseFileSessionTest, TheBuiltInAliasesReachTheirDatabasesWhateverTheFile) {
  for (const char* alias : {"MEMORY", "TEMP"}) {
    SCOPED_TRACE(alias);
    // No file missing.lrx is ever created, so a successful connection proves that the alias is
    // looked at before the file name. The list stays at 2 and the count of file connections at 0
    // because no file is involved.
    auto session = ConnectFile(Dir.File("missing.lrx"), Alias(alias));
    EXPECT_TRUE(session->GetConnected());
    EXPECT_EQ(ListCount(), 2u);
    EXPECT_EQ(session->GetDBFileConnectionsCount(), 0);
    EXPECT_FALSE(session->GetSuppressDBHeaderErrors());
  }
}

TEST_F(DatabaseFileSessionTest, AFileNamedTempInTheCurrentFolderIsAFile) {
  CurrentFolder folder(Dir.Path());
  // The file has the name of a built-in database but the alias does not, and the alias decides, so
  // this session creates and opens a real file.
  auto session = FileConnection("TEMP", Alias("Scratch"));
  session->CreateDatabase();
  EXPECT_TRUE(std::filesystem::exists(Dir.File("TEMP")));
  session->SetConnected(true);
  EXPECT_FALSE(DatabaseDataList().IsTemporaryDatabase(*session->DatabaseData()));
  CreateTable(*session, "Notes", {{"ID", aftInteger}}, {});
  session->SetConnected(false);
  // The alias TEMP reaches the built-in database while the file of that name still exists. A table
  // made in the file must not show up there.
  auto temp = Connect("TEMP");
  EXPECT_FALSE(temp->TableExists("Notes"));
}

TEST_F(DatabaseFileSessionTest, ARelativeAndAnAbsolutePathAreTwoObjectsAndTheSecondIsRefused) {
  CreateFile(Path);
  CurrentFolder folder(Dir.Path());
  // Objects are matched by the path as given, so the relative name finds no open object and gets a
  // second one for the same file. That one has to claim the file for itself and meets the
  // single-user claim of the first.
  auto absolute = ConnectFile(Path);
  auto relative = FileConnection("Book.lrx");
  EXPECT_QDB_ERROR(relative->SetConnected(true), 20094,
                   "Cannot connect session. Maximum connections quantity exceeded or database is open in "
                   "single-user mode - Native error: 20094");
  EXPECT_FALSE(relative->GetConnected());
  // The two built-in databases and the object of the absolute path; the object made for the
  // refused session is gone again.
  EXPECT_EQ(ListCount(), 3u);
}

TEST_F(DatabaseFileSessionTest, CreatingAFileOpenInTheProcessIsRefusedAndChangesNothing) {
  CreateFile(Path);
  auto open = ConnectFile(Path);
  CreateTable(*open, "Dishes", {{"ID", aftInteger}}, {});
  // Taken after the table is made, so that the later comparison covers a file with content and any
  // write by a refused creation would show.
  const std::string before = FileBytes(Path);
  struct Case {
    const char* Alias;
    std::string File;
  };
  // The first case names a file that is already open. The other two name a new file, but their
  // aliases stand for databases that are open as long as the engine runs, so the refusal comes
  // before new.lrx is made.
  for (const Case& c : {Case{"Other", Path}, Case{"MEMORY", Dir.File("new.lrx")}, Case{"TEMP", Dir.File("new.lrx")}}) {
    SCOPED_TRACE(c.Alias);
    auto creator = FileConnection(c.File, Alias(c.Alias));
    EXPECT_QDB_ERROR(creator->CreateDatabase(), 20092,
                     "Cannot create database. Database is already open - Native error: 20092");
    EXPECT_FALSE(creator->GetConnected());
  }
  EXPECT_FALSE(std::filesystem::exists(Dir.File("new.lrx")));
  EXPECT_EQ(FileBytes(Path), before);
  EXPECT_TRUE(open->TableExists("Dishes"));
  EXPECT_EQ(ListCount(), 3u);
}

TEST_F(DatabaseFileSessionTest, ACreatedFileIsClosedAndItsObjectFreed) {
  auto session = FileConnection(Path);
  // These settings have to be in place before CreateDatabase, which writes them into the new file.
  session->SetPageSize(1024);
  session->SetPageCountInExtent(16);
  session->MaxSessionCount = 20;
  session->CreateDatabase();
  EXPECT_FALSE(session->GetConnected());
  // With the object gone from the list, the reader below has to build a new one, so the values it
  // reports come from the file and not from memory left by the creator.
  EXPECT_EQ(ListCount(), 2u);
  auto reader = ConnectFile(Path);
  EXPECT_EQ(reader->PageSize(), 1024);
  EXPECT_EQ(reader->PageCountInExtent(), 16);
  EXPECT_EQ(reader->MaxSessionCount, 20);
  // A single-user connection claims every connection byte of the file.
  EXPECT_EQ(reader->GetDBFileConnectionsCount(), 20);
}

TEST_F(DatabaseFileSessionTest, AMissingFileIsNotMadeAndLeavesNoObject) {
  auto session = FileConnection(Path);
  EXPECT_THROW(session->SetConnected(true), EQDBException);
  EXPECT_FALSE(session->GetConnected());
  EXPECT_FALSE(std::filesystem::exists(Path));
  // The failed connection must also withdraw the object it made for the path, or the count would
  // be 3.
  EXPECT_EQ(ListCount(), 2u);
}

TEST_F(DatabaseFileSessionTest, NoDisconnectLeavesTheConnectionConnected) {
  CreateFile(Path);
  auto first = ConnectFile(Path);
  auto second = ConnectFile(Path);
  auto memory = Connect("MEMORY");
  // The order covers three kinds of leaving: second goes while first still uses the shared object,
  // first then frees it, and memory leaves a database that stays in the list. That is why the
  // final count is 2.
  for (TQDBLocalSession* session : {second.get(), first.get(), memory.get()}) {
    session->SetConnected(false);
    EXPECT_FALSE(session->GetConnected());
  }
  EXPECT_EQ(ListCount(), 2u);
}

TEST_F(DatabaseFileSessionTest, AMultiUserConnectionBesideASingleUserOneIsRefusedAndChangesNothing) {
  CreateFile(Path);
  auto single = ConnectFile(Path);
  const std::size_t objects = ListCount();
  // The claim has to be tested from another process, because a session in this one would join the
  // open object instead of competing for the file. The check on the exit code is an EXPECT because
  // ASSERT macros need a function that returns void.
  const auto anotherProcessSees = [&] {
    ChildProcess child = ChildProcess::Start("TrySingleUserConnection", {Path});
    const std::string seen = child.ReadLine();
    EXPECT_EQ(child.Wait(), 0);
    return seen;
  };
  // The refusal code is not fixed to a number. It is kept so that the same attempt can be compared
  // after the failed multi-user connection.
  const std::string before = anotherProcessSees();
  EXPECT_NE(before, "connected");

  auto multi = FileConnection(Path);
  multi->MultiUser = true;
  // The refusal must undo nothing that the single-user connection holds: the object count, the
  // claim on the file as another process sees it, and the ability to create a table and append to
  // it are all checked afterwards.
  EXPECT_QDB_ERROR(multi->SetConnected(true), 20235,
                   "Cannot open database in multi-user and signle-user mode at the same time - Native error: 20235");
  EXPECT_FALSE(multi->GetConnected());
  EXPECT_EQ(ListCount(), objects);
  EXPECT_EQ(anotherProcessSees(), before) << "the single-user connection still holds the file";
  EXPECT_TRUE(single->GetConnected());
  CreateTable(*single, "Recipes", {{"ID", aftInteger}}, {});
  EXPECT_EQ(CursorTable(*single, "Recipes").Append({std::int64_t(1)}), 0);
}

TEST_F(DatabaseFileSessionTest, AFurtherConnectionMustBringTheFilesPassword) {
  CreateFile(Path, Encrypted("salt", craTwofish_128));
  auto first = ConnectFile(Path, Encrypted("salt", craTwofish_128));
  // The reference stays valid because first remains connected for the whole test and so keeps the
  // object in the list.
  TQDBDatabaseData& data = *first->DatabaseData();
  for (const char* password : {"", "pepper"}) {
    SCOPED_TRACE(password);
    auto other = FileConnection(Path, Encrypted(password));
    EXPECT_QDB_ERROR(other->SetConnected(true), 20298, "Database password is invalid. - Native error: 20298");
    EXPECT_FALSE(other->GetConnected());
    // A refused session must not linger in the session list. This is an ASSERT because front() on
    // an empty list is undefined.
    ASSERT_EQ(data.SessionList().size(), 1u);
    EXPECT_EQ(data.SessionList().front(), first.get());
  }
  auto right = ConnectFile(Path, Encrypted("salt"));
  // No algorithm is named for this session, yet it ends up with the one of the open database it
  // joined.
  EXPECT_EQ(right->Password().CryptoAlgorithm, craTwofish_128);
  EXPECT_EQ(right->DatabaseData(), &data);
}

TEST_F(DatabaseFileSessionTest, AWrongPasswordOnTheFirstConnectionLeavesNoObject) {
  CreateFile(Path, Encrypted("salt"));
  auto session = FileConnection(Path, Encrypted("pepper"));
  // Only the error code is compared here, so a plain catch is used. The code differs from the
  // 20298 of a further connection, since no open object exists yet whose password could be
  // compared.
  try {
    session->SetConnected(true);
    ADD_FAILURE() << "connected with a wrong password";
  } catch (const EQDBException& e) {
    EXPECT_EQ(e.NativeError, 30445);
  }
  EXPECT_FALSE(session->GetConnected());
  EXPECT_EQ(ListCount(), 2u);
}

TEST_F(DatabaseFileSessionTest, JoiningKeepsReadOnlyAndRefusesExclusive) {
  CreateFile(Path);
  auto writer = ConnectFile(Path);
  FileSettings readOnly;
  readOnly.ReadOnly = true;
  auto reader = ConnectFile(Path, readOnly);
  // Read-only belongs to the session and not to the shared object, so the reader keeps it and the
  // writer beside it is unaffected.
  EXPECT_TRUE(reader->ReadOnly);
  EXPECT_FALSE(writer->ReadOnly);
  FileSettings exclusiveSettings;
  exclusiveSettings.Exclusive = true;
  auto exclusive = FileConnection(Path, exclusiveSettings);
  EXPECT_QDB_ERROR(exclusive->SetConnected(true), 20239,
                   "Cannot open database '" + Path +
                       "' in exclusive mode. Database is open by another connection - Native error: 20239");
  EXPECT_FALSE(exclusive->GetConnected());
  // Writer and reader; the refused exclusive session was not left in the list.
  EXPECT_EQ(writer->DatabaseData()->SessionList().size(), 2u);
}

TEST_F(DatabaseFileSessionTest, TheDatabaseOperationsNeedAConnection) {
  CreateFile(Path);
  auto session = FileConnection(Path);
  const std::string message = "Database 'Book' is not connected - Native error: 30606";
  plat::TStringList tables;
  // Each operation must refuse before it touches the file and must not connect on demand, which
  // the list count of 2 at the end confirms.
  EXPECT_QDB_ERROR(session->GetTablesList(tables), 30606, message);
  EXPECT_QDB_ERROR(session->TableExists("Dishes"), 30606, message);
  EXPECT_QDB_ERROR(session->FlushBuffers(), 30606, message);
  EXPECT_EQ(ListCount(), 2u);
}

TEST_F(DatabaseFileSessionTest, TheFileOperationsReachTheOpenFile) {
  CreateFile(Path);
  auto session = ConnectFile(Path);
  CreateTable(*session, "Dishes", {{"ID", aftInteger}, {"Photo", aftBlob}}, {});
  // The single-user claim of the process holds every connection byte, once.
  EXPECT_EQ(session->GetDBFileConnectionsCount(), 500);
  // Both sessions share one object and its claim, so the count stays 500 and does not double.
  auto second = ConnectFile(Path);
  EXPECT_EQ(second->GetDBFileConnectionsCount(), 500);
  // The flag lives in the shared object: setting it through one session changes what the other
  // reads.
  session->SetSuppressDBHeaderErrors(true);
  EXPECT_TRUE(session->GetSuppressDBHeaderErrors());
  EXPECT_TRUE(second->GetSuppressDBHeaderErrors());
  session->FlushBuffers();
  session->TruncateDatabase();
  plat::TStringList tables;
  second->GetTablesList(tables);
  ASSERT_EQ(tables.Count(), 1);
  EXPECT_EQ(tables[0], "Dishes");
  // Deleting and renaming while the file is open leave it where it is and raise no error, so the
  // old path still exists and the new one does not.
  session->DeleteDatabase();
  session->RenameDatabase(Dir.File("other.lrx"));
  EXPECT_TRUE(std::filesystem::exists(Path));
  EXPECT_FALSE(std::filesystem::exists(Dir.File("other.lrx")));
}

}  // namespace
}  // namespace qdb::test
