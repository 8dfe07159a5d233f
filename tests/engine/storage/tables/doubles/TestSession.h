#pragma once
// TestSession: the tests' connection whose commit and rollback go to its database.

#include "engine/storage/tables/QDBDatabaseData.h"
#include "tests/engine/storage/sessions/TestSession.h"

namespace qdb::test {

class TestSession : public TTestSession {
public:
  void Commit(bool DoFlushBuffers) override {
    Database->Commit(SessionID, DoFlushBuffers);
    InTransaction = false;
  }
  void Rollback() override {
    Database->Rollback(SessionID);
    InTransaction = false;
  }

  // Connects the session to aDatabase.
  void Connect(TQDBDatabaseData& aDatabase) {
    Database = &aDatabase;
    aDatabase.ConnectSession(*this);
  }

  TQDBDatabaseData* Database = nullptr;
};

}  // namespace qdb::test
