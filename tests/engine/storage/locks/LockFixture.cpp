/*
 * Sets up a database with two table-locks files and drives a second process that locks in it. The
 * child scenario opens the file with its own manager, prints ready, then reads one command per
 * line and prints 1 or 0 for it until its input ends; Do is the other side of this exchange, one
 * answer per command. The fixture creates and commits the two files first and then reopens the
 * database for several users, because the child has to open it as well.
 */
#include "tests/engine/storage/locks/LockFixture.h"

#include <iostream>
#include <sstream>

#include "tests/engine/storage/disk/DiskFileHelpers.h"

namespace qdb::test {
namespace {

TQDBLockType ParseKind(const std::string& Name) {
  for (int kind = ltIS; kind <= ltX; ++kind)
    if (Name == kLockTypeNames[kind]) return TQDBLockType(kind);
  throw std::invalid_argument("no lock kind " + Name);
}

// The child of LockServer: its own opening of the file, lock manager and session.
QDB_CHILD_SCENARIO(LockServer) {
  TQDBDiskPageManager manager;
  OpenDisk(manager, args.at(0), "", true);
  TQDBDatabaseTableLockManager locks(kLockSessions, manager);
  TQDBTableLocksFile files[2] = {TQDBTableLocksFile(manager), TQDBTableLocksFile(manager)};
  files[0].OpenFile(std::stoi(args.at(1)));
  files[1].OpenFile(std::stoi(args.at(2)));
  // endl flushes; without that the parent would wait in ReadLine for a line still in the child's
  // buffer.
  std::cout << "ready" << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream command(line);
    std::string verb, kind, allow;
    int table = 0;
    command >> verb >> table;
    TQDBTableLocksFile& file = files[table];
    bool answer = false;
    if (verb == "lock") {
      command >> kind >> allow;
      answer = locks.LockTable(kChildSession, ParseKind(kind), file, 1, 0, false, allow == "allow");
    } else if (verb == "unlock") {
      command >> kind;
      answer = locks.UnlockTable(kChildSession, ParseKind(kind), file, false, false);
    } else if (verb == "record") {
      TQDBPageItemID record;
      command >> record.PageNo >> record.ItemNo;
      answer = locks.LockRecord(kChildSession, file, record, 1, 0);
    } else if (verb == "unrecord") {
      // An empty id is enough, since a session holds one record lock per table at most.
      answer = locks.UnlockRecord(kChildSession, file, {});
    } else if (verb == "mutex") {
      answer = file.LockFile() && file.UnlockFile();
    } else if (verb == "hold") {
      answer = file.LockFile();
    } else if (verb == "free") {
      answer = file.UnlockFile();
    } else {
      return 2;
    }
    std::cout << (answer ? "1" : "0") << std::endl;
  }
  return 0;
}

}  // namespace

LockServer::LockServer(const std::string& Path, std::int32_t TableA, std::int32_t TableB)
    : FChild(ChildProcess::Start("LockServer", {Path, std::to_string(TableA), std::to_string(TableB)})) {
  EXPECT_EQ(FChild.ReadLine(), "ready");
}

bool LockServer::Do(const std::string& Command) {
  FChild.WriteLine(Command);
  const std::string answer = FChild.ReadLine();
  EXPECT_TRUE(answer == "1" || answer == "0") << Command << ": " << answer;
  return answer == "1";
}

void LockFixture::SetUp() {
  Create(4096);
  tableA = fileA.CreateFile(kLockSessions);
  tableB = fileB.CreateFile(kLockSessions);
  Commit();
  fileA.CloseFile();
  fileB.CloseFile();
  manager.CloseDatabase();
  OpenDisk(manager, path, "", true);
  fileA.OpenFile(tableA);
  fileB.OpenFile(tableB);
}

off_t LockFixture::LocksByteOffset(std::int32_t ByteNo) const {
  // The table's number counts pages from the first page; widening to 64 bits comes before the
  // multiplication, so that the product cannot overflow 32 bits.
  return off_t(manager.OffsetToFirstPage() + std::int64_t(tableA) * pageSize + manager.PageHeaderSize() +
               kInternalFileHeaderSize + ByteNo);
}

}  // namespace qdb::test
