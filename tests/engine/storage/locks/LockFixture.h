#pragma once
// A multi-user database file with the table-locks files of two tables for 500
// sessions, a lock manager of this process over them, and a child process that takes
// and gives back locks of its own session on command.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/storage/locks/QDBDatabaseTableLockManager.h"
#include "engine/storage/system/QDBTableLocksFile.h"
#include "tests/engine/storage/system/SystemFileFixture.h"
#include "tests/support/ChildProcess.h"

namespace qdb::test {

constexpr std::int32_t kLockSessions = 500;
// The session number of the child's locks; this process uses others.
constexpr std::int32_t kChildSession = 1;

inline const char* const kLockTypeNames[] = {"ltIS", "ltS", "ltSIRW", "ltXIRW", "ltRW", "ltU", "ltX"};

// A child that answers "1" or "0" to each command, on table 0 or 1:
//   lock T KIND [allow] | unlock T KIND | record T PAGE ITEM | unrecord T | mutex T
//   (taken and given back) | hold T (the mutex kept) | free T
class LockServer {
public:
  LockServer(const std::string& Path, std::int32_t TableA, std::int32_t TableB);
  // True for "1".
  bool Do(const std::string& Command);
  ChildProcess& Process() { return FChild; }

private:
  ChildProcess FChild;
};

class LockFixture : public SystemFileFixture {
protected:
  void SetUp() override;
  // The file offset of content byte ByteNo of table A's locks file (first page only).
  off_t LocksByteOffset(std::int32_t ByteNo) const;
  std::string Kind(TQDBLockType LockType) const { return kLockTypeNames[LockType]; }

  std::int32_t tableA = -1;
  std::int32_t tableB = -1;
  TQDBTableLocksFile fileA{manager};
  TQDBTableLocksFile fileB{manager};
};

}  // namespace qdb::test
