/*
 * Turns a cancel into an apply of the same session's pages.
 */
#include "engine/storage/memory/QDBInPlacePageManager.h"

namespace qdb {

void TQDBInPlacePageManager::CancelChanges(std::int32_t SessionID) { ApplyChanges(SessionID); }

}  // namespace qdb
