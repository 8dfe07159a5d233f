// The engine dataset's side of a data provider: what it tells about itself, its reset
// and the record update event.
#include "engine/components/datasets/QDBDataSet.h"

namespace qdb {

bool TQDBDataSet::PSInTransaction() const { return FHandle != nullptr && FHandle->InTransaction(); }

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
