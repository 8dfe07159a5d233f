#pragma once
// A database file driven by text commands, so that one table of lock steps can run
// against a second handle of this process or against another process (the child
// scenario "DatabaseFilePeer" answers each line of its input with one line).
//
//   open PATH rw|ro excl|none|denywrite   ->  ok | error CODE
//   close                                 ->  ok | error CODE
//   lock OFFSET COUNT, unlock OFFSET COUNT ->  true | false
//   islocked OFFSET                       ->  true | false
//   touch    opens and closes another descriptor of the open file  ->  ok

#include <string>

#include "engine/storage/file/QDBDatabaseFile.h"

namespace qdb::test {

class DatabaseFileCommands {
public:
  std::string Execute(const std::string& Line);

  TQDBDatabaseFile File;
};

}  // namespace qdb::test
