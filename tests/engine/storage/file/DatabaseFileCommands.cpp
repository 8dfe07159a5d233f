/*
 * Turns one line of text into one call on the database file and one line of answer. The child
 * scenario runs the same interpreter over its standard input, so a step gives the same text in
 * either process. The file stays open between lines, and so do its locks.
 */
#include "tests/engine/storage/file/DatabaseFileCommands.h"

#include <iostream>
#include <sstream>

#include "engine/foundation/memory/QDBException.h"
#include "platform/os/FileHandle.h"
#include "tests/support/ChildProcess.h"

namespace qdb::test {

namespace {

const char* Answer(bool Value) { return Value ? "true" : "false"; }

// Words other than "excl" and "denywrite", misspelled ones included, mean that nothing is denied.
TQDBShareMode ShareModeNamed(const std::string& Name) {
  if (Name == "excl") return smExclusive;
  return Name == "denywrite" ? smShareDenyWrite : smShareDenyNone;
}

}  // namespace

std::string DatabaseFileCommands::Execute(const std::string& Line) {
  std::istringstream in(Line);
  std::string command, text, access, share;
  std::int64_t offset = 0;
  std::int32_t count = 0;
  in >> command;
  try {
    if (command == "open") {
      in >> text >> access >> share;
      File.OpenFile(text, access == "ro" ? amReadOnly : amReadWrite, ShareModeNamed(share));
      return "ok";
    }
    if (command == "close") {
      File.CloseFile();
      return "ok";
    }
    // The numbers are read inside the condition, so "lock 360" without a count falls through to
    // the unknown command answer.
    if (command == "lock" && in >> offset >> count) return Answer(File.LockByte(offset, count));
    if (command == "unlock" && in >> offset >> count) return Answer(File.UnlockByte(offset, count));
    if (command == "islocked" && in >> offset) return Answer(File.IsByteLocked(offset));
    if (command == "touch") {
      plat::TFileHandle other;
      if (!other.Open(File.FileName(), plat::TFileAccess::ReadWrite, plat::TFileCreation::OpenExisting).Ok())
        return "cannot open";
      return other.Close().Ok() ? "ok" : "cannot close";
    }
  } catch (const EQDBException& e) {
    return "error " + std::to_string(e.NativeError);
  }
  return "unknown command: " + Line;
}

}  // namespace qdb::test

// Each answer is flushed by endl, since the parent waits for it before sending more. The loop ends
// when the input closes.
QDB_CHILD_SCENARIO(DatabaseFilePeer) {
  qdb::test::DatabaseFileCommands commands;
  std::string line;
  while (std::getline(std::cin, line)) std::cout << commands.Execute(line) << std::endl;
  return 0;
}
