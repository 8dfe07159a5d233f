// The database component's operations on its connected database: transactions, the
// table list, the file's connections and flushing its pages.
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "platform/data/DatabaseError.h"
#include "platform/rtl/StringList.h"

namespace qdb {

TQDBLocalSession& TQDBDatabase::ConnectedHandle() const {
  if (FHandle == nullptr) plat::DatabaseError("Cannot perform this operation on a closed database", this);
  return *FHandle;
}

std::int32_t TQDBDatabase::GetDBFileConnectionsCount() { return ConnectedHandle().GetDBFileConnectionsCount(); }

void TQDBDatabase::FlushBuffers() { ConnectedHandle().FlushBuffers(); }

void TQDBDatabase::StartTransaction() {
  TQDBLocalSession& handle = ConnectedHandle();
  if (handle.InTransaction) plat::DatabaseError("Database is already within a transaction");
  handle.StartTransaction();
}

void TQDBDatabase::Commit(bool DoFlushBuffers) { ConnectedHandle().Commit(DoFlushBuffers); }

void TQDBDatabase::Rollback() { ConnectedHandle().Rollback(); }

void TQDBDatabase::GetTablesList(plat::TStrings& List) {
  const bool connectedHere = !Connected();
  try {
    if (connectedHere) Open();
    FHandle->GetTablesList(List);
  } catch (...) {
    // The list says what could be read.
  }
  if (!connectedHere) return;
  try {
    Close();
  } catch (...) {
    // As above.
  }
}

bool TQDBDatabase::TableExists(const std::string& TableName) {
  if (!Connected()) Open();
  return FHandle != nullptr && FHandle->TableExists(TableName);
}

}  // namespace qdb
