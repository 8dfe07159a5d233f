#pragma once
// TQDBSearchPlanner: the table's filtered navigation and searches, the operations the
// table calls for restricted views, record numbers through an index, Locate and
// FindKey. Each table has one; every call runs under the table's lock.

#include <cstdint>

#include "engine/foundation/types/QDBEnums.h"
#include "engine/storage/file/QDBPageItemID.h"

namespace qdb {

class TQDBBaseExpression;
class TQDBCursor;
class TQDBIndexPosition;
class TQDBRecordBitmap;
class TQDBScanSearchCondition;

class TQDBSearchPlanner {
public:
  virtual ~TQDBSearchPlanner() = default;

  // One navigation step of the cursor in its order; BuildBitmap lets a restricted view
  // build its bitmap on the way.
  virtual TQDBGetRecordResult NavigateRecord(TQDBCursor& Cursor, TQDBGetRecordMode Mode, bool BuildBitmap) = 0;
  // Rebuilds the cursor's bitmap when it is out of date, or inactive on a restricted view.
  virtual void RefreshRecordBitmap(TQDBCursor& Cursor) = 0;
  // The next record from the cursor's position (or the first, with Restart) that
  // satisfies Expression and KeyCondition (either may be nullptr) and the cursor's view.
  virtual bool FindMatchingRecord(TQDBCursor& Cursor, TQDBBaseExpression* Expression,
                                  TQDBScanSearchCondition* KeyCondition, bool Restart, bool GoForward,
                                  TQDBPageItemID& RecordID, TQDBRecordBitmap* Bitmap, bool BuildBitmap) = 0;
  // Fills IndexPos with the record's entry in the index; false when there is none.
  virtual bool GetIndexPositionByRecordID(std::int32_t SessionID, std::int32_t IndexID, TQDBIndexPosition& IndexPos,
                                          TQDBPageItemID RecordID) = 0;
  virtual void IndexPositionToRecordID(std::int32_t SessionID, std::int32_t IndexID, TQDBPageItemID& RecordID,
                                       TQDBIndexPosition& IndexPos) = 0;
  // The cursor's current record buffer passes its range, filters and record filter.
  virtual bool IsRecordVisibleToCursor(TQDBCursor& Cursor) = 0;
};

}  // namespace qdb
