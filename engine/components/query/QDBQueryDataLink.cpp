/*
 * Each notification from the master reaches the query only while the query is active, so a closed
 * query is not opened from here.
 */
#include "engine/components/query/QDBQueryDataLink.h"

#include "engine/components/query/QDBQuery.h"

namespace qdb {

void TQDBQueryDataLink::ActiveChanged() {
  if (FQuery.Active()) FQuery.ReopenForMaster();
}

void TQDBQueryDataLink::RecordChanged(const plat::TField* Field) {
  if (Field == nullptr && FQuery.Active()) FQuery.ReopenForMaster();
}

void TQDBQueryDataLink::CheckBrowseMode() {
  if (FQuery.Active()) FQuery.CheckBrowseMode();
}

}  // namespace qdb
