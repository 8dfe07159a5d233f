#pragma once
// TQDBTableSearchPlanner: the search planner of one table. Every step over a restricted
// view, every Locate and FindKey and every build of a cursor's record bitmap runs
// through FindMatchingRecord: it turns the cursor's range, filters, distinct step, the
// locate expression and the key into a list of index conditions and expressions, lets
// the expressions derive further index conditions, merges them per index (finding a
// contradiction without reading a record), chooses an index with a start and an end
// condition by rules or by an estimated cost in pages, and scans: in the cursor's
// order, along the cursor's index, or along another index while still answering with
// the nearest record in the cursor's order.
//
// It reaches indexes only through TQDBIndex and expressions only through
// TQDBBaseExpression. The nodes the chosen conditions took out of the expressions are
// given back on every path, exceptions included. Every call runs under the table's
// lock; nothing is kept between calls but the cursors' bitmaps and the scan a step along
// the cursor's own index made, which the next step from the record it found goes on
// with (TQDBKeptScan).

#include <cstdint>
#include <memory>

#include "engine/storage/search/QDBSearchPlanner.h"
#include "engine/storage/tables/QDBNavigationInfo.h"

namespace qdb {

class TQDBIndex;
class TQDBIndexDef;
class TQDBKeptScan;
class TQDBScanSearchConditionArray;
class TQDBTableData;
struct TQDBIndexPositionCache;

class TQDBTableSearchPlanner : public TQDBSearchPlanner {
public:
  explicit TQDBTableSearchPlanner(TQDBTableData& Table) : FTable(Table) {}

  TQDBGetRecordResult NavigateRecord(TQDBCursor& Cursor, TQDBGetRecordMode Mode, bool BuildBitmap) override;
  void RefreshRecordBitmap(TQDBCursor& Cursor) override;
  bool FindMatchingRecord(TQDBCursor& Cursor, TQDBBaseExpression* Expression, TQDBScanSearchCondition* KeyCondition,
                          bool Restart, bool GoForward, TQDBPageItemID& RecordID, TQDBRecordBitmap* Bitmap,
                          bool BuildBitmap) override;
  bool GetIndexPositionByRecordID(std::int32_t SessionID, std::int32_t IndexID, TQDBIndexPosition& IndexPos,
                                  TQDBPageItemID RecordID) override;
  void IndexPositionToRecordID(std::int32_t SessionID, std::int32_t IndexID, TQDBPageItemID& RecordID,
                               TQDBIndexPosition& IndexPos) override;
  bool IsRecordVisibleToCursor(TQDBCursor& Cursor) override;

  // One plain read: a step along an index through the index manager, anything else
  // through the record manager. 10015, 10380, 10016 without record manager, index
  // manager or record buffer.
  void GetRecordByNavigationInfo(std::int32_t SessionID, TQDBNavigationInfo& NavigationInfo, std::int32_t TableState,
                                 TQDBIndexPositionCache* IndexPositionCache);
  void BuildRecordBitmap(TQDBCursor& Cursor);
  void InitRecordBitmap(TQDBRecordBitmap& Bitmap, std::int32_t IndexID);
  // A bitmap numbered by record ID gets every bit the table may need at once, rather
  // than growing with every record shown.
  void PresizeRecordBitmap(TQDBRecordBitmap& Bitmap, std::int32_t SessionID);
  bool IsRecordInRange(TQDBCursor& Cursor);

private:
  // 20058 "Pointer is nil" (NilCode) for an index the table does not have.
  TQDBIndex& IndexOf(std::int32_t IndexID, std::int32_t NilCode);
  // The key, the locate and filter expressions, the range and the distinct step of the
  // cursor as one list; 20258 for a key without an index.
  void PrepareScanConditions(TQDBCursor& Cursor, TQDBScanSearchConditionArray& List,
                             TQDBScanSearchCondition* KeyCondition, TQDBBaseExpression* Expression, bool GoForward);
  // The next step of the kept scan; a step that finds a record keeps it in the cursor.
  bool ContinueKeptScan(TQDBCursor& Cursor, std::shared_ptr<TQDBKeptScan> Scan, bool GoForward,
                        TQDBRecordBitmap* Bitmap, TQDBPageItemID& RecordID);
  void KeepScan(TQDBCursor& Cursor, std::shared_ptr<TQDBKeptScan> Scan, bool GoForward, TQDBPageItemID RecordID);
  bool FindRecordInBitmap(TQDBCursor& Cursor, bool Restart, bool GoForward, TQDBRecordBitmap& Bitmap,
                          TQDBPageItemID& RecordID);

  TQDBTableData& FTable;
};

}  // namespace qdb
