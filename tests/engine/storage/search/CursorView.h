#pragma once
// The record IDs a cursor shows from its first record to its last, read forward or
// backward (given in forward order either way).

#include <algorithm>
#include <vector>

#include "engine/storage/tables/QDBCursor.h"

namespace qdb::test {

inline std::vector<TQDBPageItemID> CursorView(TQDBCursor& Cursor, bool Forward = true) {
  std::vector<TQDBPageItemID> ids;
  if (Forward)
    Cursor.InternalFirst();
  else
    Cursor.InternalLast();
  while (Cursor.GetRecordBuffer(Forward ? grmNext : grmPrior) == grrOK) ids.push_back(Cursor.CurrentRecordID);
  if (!Forward) std::reverse(ids.begin(), ids.end());
  return ids;
}

}  // namespace qdb::test
