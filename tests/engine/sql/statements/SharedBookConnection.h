#pragma once
// SharedBookConnection: a child process's connection to a multi-user database file
// under the alias "Book", with a query double that runs statements on it, as the
// processes of the multi-process tests use it.

#include <string>

#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/sql/statements/QDBSQLProcessor.h"
#include "platform/text/CodePage.h"
#include "tests/engine/sql/statements/QueryDouble.h"

namespace qdb::test {

class SharedBookConnection {
public:
  explicit SharedBookConnection(const std::string& Path) {
    Database.SetDatabaseName("Book");
    Database.SetDatabaseFileName(Path);
    Database.MultiUser = true;
    Database.SilentMode = true;
    Database.Open();
    Query.SetDatabaseName("Book");
    Query.SetDBFlag(TQueryDouble::kRunFlag, true);
  }
  ~SharedBookConnection() { Query.SetDBFlag(TQueryDouble::kRunFlag, false); }
  SharedBookConnection(const SharedBookConnection&) = delete;
  SharedBookConnection& operator=(const SharedBookConnection&) = delete;

  // Runs one statement through a processor of its own.
  void Run(const std::string& Text) {
    TQDBLocalSQLProcessor processor(Query);
    processor.PrepareStatement(plat::AnsiToWide(Text));
    processor.ExecuteQuery();
  }

  TQDBDatabase Database;
  TQueryDouble Query;
};

}  // namespace qdb::test
