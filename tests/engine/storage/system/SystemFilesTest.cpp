// The system directory and the system files of a database file: the directory at page
// 2, the active-sessions file between connections and processes, the table list and
// the table-locks file.

#include "engine/storage/system/QDBActiveSessionsFile.h"
#include "engine/storage/system/QDBSystemDirectory.h"
#include "engine/storage/system/QDBTableListFile.h"
#include "engine/storage/system/QDBTableLocksFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>

#include "tests/engine/storage/system/SystemFileFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileFaults.h"
#include "tests/support/ManualClock.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// Exercises the directory, sessions, table-list and table-locks files on a real database file,
// through the engine and by comparing raw bytes on disk. SetUp writes and closes a database, which
// the tests then open again, some through several Connection objects and child processes at once.
// A session is a lock on one byte of the sessions file, so others see it as a locked byte and it
// goes when its holder ends. Raw reads with Page or StoredNextPageNo bypass the engine, so changes
// must be committed before them.
constexpr std::int32_t kSessions = 500;

// Makes a new database's directory, sessions file and table list, committed.
void CreateSystemFiles(TQDBDiskPageManager& Manager) {
  // The directory has to land on page 2 and CreateDirectory raises if it gets another page, so it
  // is created before the other files take pages. The order of the two CreateFile entries is the
  // order in which Items later lists them.
  TQDBSystemDirectory directory(Manager);
  directory.CreateDirectory();
  TQDBActiveSessionsFile sessions(Manager);
  directory.CreateFile(dbftActiveSessionsList, sessions.CreateFile(kSessions));
  TQDBTableListFile tables(Manager);
  directory.CreateFile(dbftTablesList, tables.CreateFile());
  // Saving comes after both entries so that the stored directory holds them, and ApplyChanges then
  // commits the pages of all three files together.
  directory.SaveDirectory();
  Manager.ApplyChanges(kSystemSessionID);
}

// Loads the directory afresh on each call, so it needs an open database whose directory is already
// committed.
std::int32_t SessionsFilePage(TQDBDiskPageManager& Manager) {
  TQDBSystemDirectory directory(Manager);
  directory.LoadDirectory();
  return directory.GetFileFirstPageNo(dbftActiveSessionsList);
}

// A connection of the sessions file over its own opening of the database file; a
// start page names a sessions file other than the directory's.
struct Connection {
  Connection(const std::string& Path, bool MultiUser = true, std::int32_t StartPageNo = -1) {
    OpenDisk(Manager, Path, "", MultiUser);
    Sessions.OpenFile(StartPageNo < 0 ? SessionsFilePage(Manager) : StartPageNo);
  }
  // Declared before Sessions, which is built on it and must be destroyed first.
  TQDBDiskPageManager Manager;
  TQDBActiveSessionsFile Sessions{Manager};
};

// Connects as a multi-user session, reports its number and waits to be killed or told.
QDB_CHILD_SCENARIO(ConnectSession) {
  Connection connection(args.at(0));
  // The endl flushes the number to the waiting parent. The connection stays alive while getline
  // blocks, and with it the lock on the session's byte.
  std::cout << connection.Sessions.MultiUserConnect() << std::endl;
  std::string line;
  std::getline(std::cin, line);
  return 0;
}

// Answers each line with the bytes of the sessions file at the given start page that
// it finds locked, testing them one by one; ends at the end of its input.
QDB_CHILD_SCENARIO(CountLockedSessionBytes) {
  // The second argument is the start page in decimal, which lets a test point the child at a
  // sessions file that the directory doesn't list.
  Connection connection(args.at(0), true, std::stoi(args.at(1)));
  std::string line;
  while (std::getline(std::cin, line)) std::cout << connection.Sessions.GetDBFileConnectionsCount() << std::endl;
  return 0;
}

// Takes the sessions file's mutex and keeps it until killed.
QDB_CHILD_SCENARIO(HoldSessionsMutex) {
  TQDBDiskPageManager manager;
  OpenDisk(manager, args.at(0), "", true);
  // Locks the file directly instead of connecting, so the process holds the mutex but no session
  // byte. Once it is killed, the count of connections is therefore 0.
  TQDBInternalDBDirectAccessFile file(manager, ptActiveSessionList);
  file.OpenFile(SessionsFilePage(manager));
  std::cout << (file.LockFile() ? "locked" : "refused") << std::endl;
  std::string line;
  std::getline(std::cin, line);
  return 0;
}

class SystemFilesTest : public SystemFileFixture {
protected:
  // The page size of 4096 is also written into byte offsets and page counts of the tests below.
  // The database is closed at the end, so a test that uses the fixture's manager has to open it
  // first.
  void SetUp() override {
    Create(4096);
    CreateSystemFiles(manager);
    manager.CloseDatabase();
  }
};

TEST_F(SystemFilesTest, ANewDirectoryAtPageTwoListsTheSessionsFileThenTheTableList) {
  OpenDisk(manager, path);
  TQDBSystemDirectory directory(manager);
  directory.LoadDirectory();
  ASSERT_EQ(directory.Items().size(), 2u);
  EXPECT_EQ(directory.Items()[0].FileID, dbftActiveSessionsList);
  EXPECT_EQ(directory.Items()[1].FileID, dbftTablesList);
  EXPECT_EQ(directory.GetFileFirstPageNo(dbftUnknown), -1);
  const std::int32_t sessionsPage = directory.GetFileFirstPageNo(dbftActiveSessionsList);
  const std::int32_t tablesPage = directory.GetFileFirstPageNo(dbftTablesList);

  const std::string page = Page(kSystemDirectoryPageNo);
  EXPECT_EQ(GetPageType(reinterpret_cast<const std::uint8_t*>(page.data())), ptFileSystemDirectory);
  // Ten header bytes come before the items. Each item is a type byte and a four-byte little-endian
  // page number, so two items add 10 bytes and the comparison covers 20. For a first page of 3, an
  // item would end in 03 00 00 00.
  std::string expected = std::string("\x0A\x0A\0\0\0\x0A\0\0\0\0", 10);
  for (const auto& [type, first] : {std::pair{2, sessionsPage}, std::pair{1, tablesPage}}) {
    expected += char(type);
    for (int shift = 0; shift < 32; shift += 8) expected += char(first >> shift);
  }
  EXPECT_EQ(page.substr(40, 20), expected);
  EXPECT_EQ(GetPageType(reinterpret_cast<const std::uint8_t*>(Page(sessionsPage).data())), ptActiveSessionList);

  TQDBSystemDirectory second(manager);
  // The directory already occupies page 2, so this attempt is offered page 5 and raises.
  // CancelChanges then drops what the attempt left uncommitted.
  EXPECT_QDB_ERROR(second.CreateDirectory(), 30392,
                   "Error Creating SystemDirectory. SystemDirectoryPageNo=5. Real PageNo=2. - Native error: 30392");
  manager.CancelChanges(kSystemSessionID);
}

TEST_F(SystemFilesTest, MultiUserConnectionsTakeTheLowestFreeNumberAndSingleUserTakesAll) {
  Connection first(path);
  Connection second(path);
  Connection third(path);
  EXPECT_EQ(first.Sessions.MaxSessionCount(), kSessions);
  EXPECT_EQ(first.Sessions.MultiUserConnect(), 0);
  EXPECT_EQ(second.Sessions.MultiUserConnect(), 1);
  // Number 0 is free again while 1 is still taken, so the next connect returns 0 and not 2.
  first.Sessions.MultiUserDisconnect(0);
  EXPECT_EQ(first.Sessions.MultiUserConnect(), 0);
  // The third connection holds no number itself, so it counts the bytes of the other two. The
  // refused single-user claim must leave that count at 2.
  EXPECT_EQ(third.Sessions.GetDBFileConnectionsCount(), 2);
  EXPECT_FALSE(third.Sessions.SingleUserConnect());
  EXPECT_EQ(third.Sessions.GetDBFileConnectionsCount(), 2);

  first.Sessions.MultiUserDisconnect(0);
  second.Sessions.MultiUserDisconnect(1);
  EXPECT_TRUE(third.Sessions.SingleUserConnect());
  // Single-user mode takes all 500 session bytes, so others see 500 connections and a multi-user
  // connect finds no free number.
  EXPECT_EQ(first.Sessions.GetDBFileConnectionsCount(), kSessions);
  EXPECT_QDB_ERROR(first.Sessions.MultiUserConnect(), 20094,
                   "Cannot connect session. Maximum connections quantity exceeded or database is open in single-user "
                   "mode - Native error: 20094");
  EXPECT_FALSE(second.Sessions.SingleUserConnect());
  third.Sessions.SingleUserDisconnect();
  EXPECT_EQ(first.Sessions.MultiUserConnect(), 0);

  // A single-user opener beside the others reads as a multi-user session.
  Connection beside(path, false);
  EXPECT_EQ(beside.Sessions.MultiUserConnect(), 1);
  beside.Sessions.MultiUserDisconnect(1);
  // A connection counts its own byte too: the first still holds number 0 after the one beside it
  // has left.
  EXPECT_EQ(first.Sessions.GetDBFileConnectionsCount(), 1);
}

TEST_F(SystemFilesTest, ASingleUserClaimThatMissesAByteGivesBackWhatItTook) {
  Connection single(path);
  Connection other(path);
  {
    // The offset is that of session byte 300: start of the page, 40 bytes of page header, 10 of
    // file header, then 300. The claim has taken bytes before it when the refusal comes, and these
    // must be released again.
    RefuseLockAt refuse(single.Manager.OffsetToFirstPage() + std::int64_t(single.Sessions.StartPageNo()) * 4096 + 40 +
                        10 + 300);
    EXPECT_FALSE(single.Sessions.SingleUserConnect());
  }
  EXPECT_EQ(other.Sessions.GetDBFileConnectionsCount(), 0);
  EXPECT_EQ(other.Sessions.MultiUserConnect(), 0);
}

TEST_F(SystemFilesTest, AClaimOverSeveralPagesIsSeenWholeByAnotherProcessAndGivenBackWhole) {
  // A page of 4096 bytes has 4056 after its header. The 9000 session bytes and the 10-byte file
  // header make 9010, more than two pages hold (8112) and less than three.
  constexpr std::int32_t kWideSessions = 9000;  // three pages of 4096 bytes
  OpenDisk(manager, path);
  const std::int32_t start = TQDBActiveSessionsFile(manager).CreateFile(kWideSessions);
  Commit();
  manager.CloseDatabase();
  // Read from the stored pages, hence after the commit. The second page must itself have a
  // successor, which proves that the claim spans at least three pages.
  const std::int32_t secondPage = StoredNextPageNo(start);
  ASSERT_NE(secondPage, -1);
  ASSERT_NE(StoredNextPageNo(secondPage), -1);

  ChildProcess other = ChildProcess::Start("CountLockedSessionBytes", {path, std::to_string(start)});
  Connection single(path, true, start);
  ASSERT_EQ(single.Sessions.MaxSessionCount(), kWideSessions);
  {
    // A byte of the second page taken by another between the test and the claim: the
    // first page's part, already taken, must be given back.
    RefuseLockAt refuse(PageOffset(secondPage) + single.Manager.PageHeaderSize() + 100);
    EXPECT_FALSE(single.Sessions.SingleUserConnect());
  }
  // The count comes from another process, so it shows what the file's locks are outside this one,
  // not what this process believes it holds.
  other.WriteLine("count");
  EXPECT_EQ(other.ReadLine(), "0");

  ASSERT_TRUE(single.Sessions.SingleUserConnect());
  other.WriteLine("count");
  EXPECT_EQ(other.ReadLine(), std::to_string(kWideSessions));
  single.Sessions.SingleUserDisconnect();
  other.WriteLine("count");
  EXPECT_EQ(other.ReadLine(), "0");
  EXPECT_TRUE(single.Sessions.SingleUserConnect()) << "the release left nothing held here either";
  single.Sessions.SingleUserDisconnect();
}

TEST_F(SystemFilesTest, SessionsOfOtherProcessesAreSeenAndFreedWhenTheyEnd) {
  ChildProcess child = ChildProcess::Start("ConnectSession", {path});
  ASSERT_EQ(child.ReadLine(), "0");
  Connection connection(path);
  EXPECT_EQ(connection.Sessions.MultiUserConnect(), 1);
  EXPECT_FALSE(connection.Sessions.SingleUserConnect());
  connection.Sessions.MultiUserDisconnect(1);
  EXPECT_EQ(connection.Sessions.GetDBFileConnectionsCount(), 1);
  // Kill gives the child no chance to disconnect, so its byte is freed by the end of the process.
  // Wait comes first because the count could otherwise run while the child still exists.
  child.Kill(SIGKILL);
  child.Wait();
  EXPECT_EQ(connection.Sessions.GetDBFileConnectionsCount(), 0);
  EXPECT_TRUE(connection.Sessions.SingleUserConnect());
}

TEST_F(SystemFilesTest, WithoutTheMutexAnOperationFailsAndAKilledHolderFreesIt) {
  ManualClock clock;
  ChildProcess holder = ChildProcess::Start("HoldSessionsMutex", {path});
  ASSERT_EQ(holder.ReadLine(), "locked");
  Connection connection(path);
  // The three operations share a message text but have their own codes, which tell a maintainer
  // which of them failed to get the mutex.
  EXPECT_QDB_ERROR(connection.Sessions.MultiUserConnect(), 20093, "Cannot lock sessions file - Native error: 20093");
  EXPECT_QDB_ERROR(connection.Sessions.SingleUserConnect(), 20240, "Cannot lock sessions file - Native error: 20240");
  EXPECT_QDB_ERROR(connection.Sessions.GetDBFileConnectionsCount(), 30484,
                   "Cannot lock sessions file - Native error: 30484");
  holder.Kill(SIGKILL);
  holder.Wait();
  EXPECT_EQ(connection.Sessions.GetDBFileConnectionsCount(), 0) << "the failed operations took nothing";
  EXPECT_EQ(connection.Sessions.MultiUserConnect(), 0);
}

TEST_F(SystemFilesTest, TablesAreFoundByTheirStoredNameWithOnlyAsciiLettersFolded) {
  OpenDisk(manager, path);
  TQDBSystemDirectory directory(manager);
  directory.LoadDirectory();
  const std::int32_t listPage = directory.GetFileFirstPageNo(dbftTablesList);
  TQDBTableListFile tables(manager);
  tables.OpenFile(listPage);
  EXPECT_QDB_ERROR(tables.OpenFile(listPage), 30393, "Table list file already opened. - Native error: 30393");
  tables.Load();
  EXPECT_TRUE(tables.Items().empty());

  const std::string yolka = "\xA8\xEB\xEA\xE0";   // "Ёлка" in Windows-1251
  const std::string yolkaLower = "\xB8\xEB\xEA\xE0";  // "ёлка"
  const std::string longName = std::string(255, 'n');
  tables.AddTable(11, "Recipes", 20, 21, 22);
  // The two Cyrillic names differ just in the case of the first letter, and both can be added
  // because letters outside ASCII are compared as they are.
  tables.AddTable(12, yolka, 30, 31, 32);
  tables.AddTable(13, yolkaLower, 40, 41, 42);
  tables.AddTable(14, longName + "first", 50, 51, 52);
  EXPECT_TRUE(tables.TableExists("RECIPES"));
  // Names are cut to 255 bytes, so the endings "first" and "second" are lost and both long names
  // are the same table.
  EXPECT_TRUE(tables.TableExists(longName + "second"));
  EXPECT_QDB_ERROR(tables.AddTable(15, "recipes", 1, 2, 3), 30395,
                   "Cannot create table. Table 'recipes' already exists - Native error: 30395");
  EXPECT_QDB_ERROR(tables.AddTable(15, longName + "second", 1, 2, 3), 30395,
                   "Cannot create table. Table '" + longName + "second' already exists - Native error: 30395");
  EXPECT_QDB_ERROR(tables.RenameTable("Recipes", yolkaLower), 30395,
                   "Cannot create table. Table '" + yolkaLower + "' already exists - Native error: 30395");
  // A table may take its own name in other letter case; the duplicate test must not count the
  // table being renamed.
  tables.RenameTable("recipes", "RECIPES");
  std::int32_t id = 0, meta = 0, mostUpdated = 0, locks = 0;
  tables.OpenTable(yolkaLower, id, meta, mostUpdated, locks);
  EXPECT_EQ(std::vector<std::int32_t>({id, meta, mostUpdated, locks}), std::vector<std::int32_t>({13, 40, 41, 42}));
  EXPECT_QDB_ERROR(tables.OpenTable("Missing", id, meta, mostUpdated, locks), 30396,
                   "Table 'Missing' not exists. - Native error: 30396");
  EXPECT_QDB_ERROR(tables.RemoveTable("Missing"), 30405, "Table 'Missing' not exists. - Native error: 30405");
  EXPECT_QDB_ERROR(tables.RenameTable("Missing", "X"), 30397, "Table 'Missing' not exists. - Native error: 30397");
  tables.RemoveTable(yolka);
  tables.Save();
  manager.ApplyChanges(kSystemSessionID);

  // An item is a length byte and the name, padded with zeros to 256 bytes, then four little-endian
  // numbers: table ID 11 and pages 20, 21 and 22, or 0B, 14, 15 and 16 in hex.
  const std::string item = Page(listPage).substr(40 + 10, kTableListItemSize);
  EXPECT_EQ(item.substr(0, 8), "\x07RECIPES");
  EXPECT_EQ(item.substr(8, 248), std::string(248, '\0'));
  EXPECT_EQ(item.substr(256), std::string("\x0B\0\0\0\x14\0\0\0\x15\0\0\0\x16\0\0\0", 16));

  Reopen();
  TQDBTableListFile reopened(manager);
  reopened.OpenFile(listPage);
  plat::TStringList names;
  names.Add("stale");
  // No Load call is needed before this one, and the list passed in is replaced, so "stale" is
  // gone. The removed table leaves the order of the other three unchanged.
  reopened.GetTablesList(names);
  ASSERT_EQ(names.Count(), 3);
  EXPECT_EQ(names[0], "RECIPES");
  EXPECT_EQ(names[1], yolkaLower);
  EXPECT_EQ(names[2], longName);
}

TEST_F(SystemFilesTest, ATableLocksFileHoldsTwelveBytesPerSession) {
  OpenDisk(manager, path);
  TQDBTableLocksFile locks(manager);
  EXPECT_QDB_ERROR(locks.StartPageNo(), 10483, "Nil pointer occured - Native error: 10483");
  const std::int32_t start = locks.CreateFile(kSessions);
  EXPECT_EQ(locks.MaxSessionCount(), kSessions);
  manager.ApplyChanges(kSystemSessionID);
  // 500 sessions of 12 bytes make 6000, which exceeds the 4056 usable bytes of one page and fits
  // in two.
  const std::int32_t second = StoredNextPageNo(start);
  EXPECT_NE(second, -1);
  EXPECT_EQ(StoredNextPageNo(second), -1);

  TQDBTableLocksFile opened(manager);
  opened.OpenFile(start);
  EXPECT_EQ(opened.MaxSessionCount(), kSessions);
  EXPECT_TRUE(opened.LockFile());
  EXPECT_FALSE(locks.LockFile()) << "the mutex is one byte of the file";
  EXPECT_TRUE(opened.UnlockFile());
  // Deleting has to free the whole chain, so both pages are tested once the change is committed.
  opened.DeleteFile();
  manager.ApplyChanges(kSystemSessionID);
  EXPECT_FALSE(PageUsed(start));
  EXPECT_FALSE(PageUsed(second));
}

}  // namespace
}  // namespace qdb::test
