#pragma once
// TestSession: a connection for the storage tests: commit and rollback go to its
// database; the other database operations of a concrete connection are not needed.

#include "engine/storage/sessions/QDBBaseSession.h"
#include "engine/storage/tables/QDBDatabaseData.h"

namespace qdb::test {

class TestSession : public TQDBBaseSession {
public:
  bool GetConnected() override { return true; }
  void SetConnected(bool) override {}
  bool GetSuppressDBHeaderErrors() override { return false; }
  void SetSuppressDBHeaderErrors(bool) override {}
  void CreateDatabase() override {}
  void DeleteDatabase() override {}
  void RenameDatabase(const std::string&) override {}
  void GetTablesList(plat::TStrings&) override {}
  bool TableExists(const std::string&) override { return false; }
  void StartTransaction() override { InTransaction = true; }
  void Commit(bool DoFlushBuffers) override {
    Database->Commit(SessionID, DoFlushBuffers);
    InTransaction = false;
  }
  void Rollback() override {
    Database->Rollback(SessionID);
    InTransaction = false;
  }
  void FlushBuffers() override {}

  // Connects the session to Database.
  void Connect(TQDBDatabaseData& aDatabase) {
    Database = &aDatabase;
    aDatabase.ConnectSession(*this);
  }

  TQDBDatabaseData* Database = nullptr;
};

}  // namespace qdb::test
