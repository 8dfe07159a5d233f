#pragma once
// The engine running while a node test's tables live: InitializeEngine when made,
// FinalizeEngine when gone (nested uses count), and the steps of a MEMORY table's life
// through a local cursor.

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/components/cursor/QDBLocalCursor.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "engine/storage/catalog/QDBConstraintDefs.h"
#include "engine/storage/catalog/QDBFieldDefs.h"
#include "engine/storage/catalog/QDBIndexDefs.h"

namespace qdb::test {

class MemoryEngine {
public:
  MemoryEngine() { InitializeEngine(); }
  ~MemoryEngine() { FinalizeEngine(); }
  MemoryEngine(const MemoryEngine&) = delete;
  MemoryEngine& operator=(const MemoryEngine&) = delete;

  // A connection to the in-memory database.
  std::unique_ptr<TQDBLocalSession> Connect() {
    auto session = std::make_unique<TQDBLocalSession>();
    session->DatabaseName = "MEMORY";
    session->SetConnected(true);
    return session;
  }
  void CreateTable(TQDBLocalSession& Session, const std::string& TableName, TQDBFieldDefs& Fields,
                   const TQDBIndexDefs& Indexes) {
    TQDBIndexDefs indexes;
    indexes.Assign(Indexes);
    TQDBConstraintDefs constraints;
    TQDBLocalCursor(Session, TableName).CreateTable(Fields, indexes, constraints);
  }
  std::unique_ptr<TQDBLocalCursor> OpenTable(TQDBLocalSession& Session, const std::string& TableName) {
    auto cursor = std::make_unique<TQDBLocalCursor>(Session, TableName);
    cursor->OpenTableByFieldDefs(cursor->FFieldDefs, cursor->FIndexDefs, cursor->FConstraintDefs);
    return cursor;
  }
  // Closes the cursor and deletes its table.
  void DeleteTable(std::unique_ptr<TQDBLocalCursor> Cursor) {
    Cursor->CloseTable();
    Cursor->DeleteTable();
  }
  // Raises when the cursor's last post was refused.
  static void ExpectPosted(const TQDBLocalCursor& Cursor) {
    if (Cursor.FErrorCode != 0)
      throw std::logic_error("post refused: " + std::to_string(Cursor.FErrorCode) + " " + Cursor.FErrorMessage);
  }
};

}  // namespace qdb::test
