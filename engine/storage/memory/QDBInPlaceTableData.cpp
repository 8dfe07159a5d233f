#include "engine/storage/memory/QDBInPlaceTableData.h"

#include "engine/storage/cache/QDBPageManager.h"

namespace qdb {

void TQDBInPlaceTableData::ApplyChanges(std::int32_t SessionID, bool) {
  if (FPageManager != nullptr) FPageManager->ApplyChanges(SessionID);
}

void TQDBInPlaceTableData::CancelChanges(std::int32_t SessionID, bool) {
  if (FPageManager != nullptr) FPageManager->CancelChanges(SessionID);
}

}  // namespace qdb
