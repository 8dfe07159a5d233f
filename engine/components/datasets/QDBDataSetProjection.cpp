// The engine dataset's access for the SQL layer: the WHERE filter, the projection of a
// select list, and whether DISTINCT is applied.
#include "engine/components/datasets/QDBDataSet.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/foundation/memory/QDBException.h"
#include "platform/rtl/ScopeExit.h"

namespace qdb {

void TQDBDataSet::SetSQLFilter(TQDBBaseExpression* FilterExpr, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor) {
  Cursor(10300).SetSQLFilter(FilterExpr, ParentQueryAO, ParentCursor);
}

bool TQDBDataSet::IsDistinctApplied() const { return Cursor(10326).IsDistinctApplied(); }

void TQDBDataSet::ApplyProjection(const plat::TStrings& FieldNamesList, const plat::TStrings& AliasList) {
  TQDBCursor& cursor = Cursor(10320);
  cursor.ApplyProjection(FieldNamesList, AliasList);
  // The close below may give back the last reference to the database, which would
  // free the connection and the table the surviving cursor works on.
  SetDBFlag(kProjectionDBFlag, true);
  TQDBCursor* const projected = &cursor;
  const plat::TScopeExit finish([&] {
    projected->FSettingProjection = false;
    FExternalHandle = nullptr;
    // Only when even the open without projection failed is the cursor nobody's.
    if (FHandle != projected) delete projected;
    try {
      SetDBFlag(kProjectionDBFlag, false);
    } catch (...) {
      // Giving the reference back raises nothing the caller could act on.
    }
  });
  cursor.FSettingProjection = true;
  FExternalHandle = &cursor;
  cursor.FirstPosition = true;
  cursor.LastPosition = false;
  try {
    Close();
    Open();
  } catch (...) {
    // The same cursor comes back without the projection: one made afresh would leave
    // this one open on the table.
    Close();
    cursor.FSettingProjection = false;
    FExternalHandle = &cursor;
    Open();
    throw;
  }
  if (FDatabase != nullptr && FDatabase->Connected()) cursor.FSession = FDatabase->Handle();
}

}  // namespace qdb
