/*
 * Fills in the abstract database operations of a session with the least that works, so that the
 * inherited registry can be tested without a database. The two properties simply remember their
 * values, and the transaction calls only switch the InTransaction flag.
 */
#pragma once
// A connection for tests: the database operations do nothing; the named-object
// registry is the base's.

#include "engine/storage/sessions/QDBBaseSession.h"

namespace qdb::test {

class TTestSession : public TQDBBaseSession {
public:
  bool GetConnected() override { return FConnected; }
  void SetConnected(bool Value) override { FConnected = Value; }
  bool GetSuppressDBHeaderErrors() override { return FSuppressDBHeaderErrors; }
  void SetSuppressDBHeaderErrors(bool Value) override { FSuppressDBHeaderErrors = Value; }
  void CreateDatabase() override {}
  void DeleteDatabase() override {}
  // Records the new name in the session; no file is touched.
  void RenameDatabase(const std::string& NewDatabaseFileName) override { DatabaseFileName = NewDatabaseFileName; }
  void GetTablesList(plat::TStrings&) override {}
  bool TableExists(const std::string&) override { return false; }
  void StartTransaction() override { InTransaction = true; }
  // Ends the transaction just as Rollback does; the argument makes no difference here.
  void Commit(bool) override { InTransaction = false; }
  void Rollback() override { InTransaction = false; }
  void FlushBuffers() override {}

private:
  bool FConnected = false;
  bool FSuppressDBHeaderErrors = false;
};

}  // namespace qdb::test
