// The engine dataset's side of a data provider: what it tells about itself, its reset
// and the record update event.
#include "engine/components/datasets/QDBDataSet.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"

namespace qdb {

bool TQDBDataSet::PSInTransaction() const { return FHandle != nullptr && FHandle->InTransaction(); }

void TQDBDataSet::PSStartTransaction() {
  // A second start while a transaction of this dataset runs fails; the hold taken by
  // the first stays until that transaction ends.
  const bool heldBefore = (FDBFlags & (1u << kProviderTransactionDBFlag)) != 0;
  SetDBFlag(kProviderTransactionDBFlag, true);
  try {
    FDatabase->StartTransaction();
  } catch (...) {
    if (!heldBefore) SetDBFlag(kProviderTransactionDBFlag, false);
    throw;
  }
}

void TQDBDataSet::PSEndTransaction(bool Commit) {
  if (FDatabase == nullptr) throw EQDBException(OwnErrorCode::ProviderWithoutDatabase, "Nil pointer occured");
  try {
    if (Commit)
      FDatabase->Commit(true);
    else
      FDatabase->Rollback();
  } catch (...) {
    SetDBFlag(kProviderTransactionDBFlag, false);
    throw;
  }
  SetDBFlag(kProviderTransactionDBFlag, false);
}

void TQDBDataSet::PSReset() {
  if (!Active()) return;
  Close();
  Open();
}

bool TQDBDataSet::PSUpdateRecord(plat::TUpdateKind UpdateKind, plat::TDataSet& Delta) {
  if (!OnUpdateRecord) return false;
  plat::TUpdateAction action = plat::uaFail;
  OnUpdateRecord(Delta, UpdateKind, action);
  return action == plat::uaApplied;
}

}  // namespace qdb
