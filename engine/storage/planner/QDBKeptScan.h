#pragma once
// TQDBKeptScan: the scan along a cursor's own index that the cursor's last step over
// its restricted view made, kept so that the next step in the same direction goes on
// from the entry that step stopped at, leaf to leaf: no new list of conditions, no
// descents from the root for the start, the end and the current record. It serves a
// step only from the record it found, over the same view, while the table's state is
// the one it found it at; a change of the view drops it (TQDBCursor::DisableRecordBitmap).

#include <cstdint>
#include <memory>

#include "engine/storage/file/QDBPageItemID.h"
#include "engine/storage/search/QDBScanSearchConditionArray.h"
#include "engine/storage/tables/QDBCursor.h"
#include "engine/storage/tables/QDBIndex.h"

namespace qdb {

class TQDBKeptScan {
public:
  // The conditions and filters of the scan, filled by the search that makes it.
  TQDBScanSearchConditionArray List;
  std::int32_t Start = -1;
  std::int32_t End = -1;
  // Set by the search once it found a record along the cursor's index.
  std::unique_ptr<TQDBIndexSearchInfo> SearchInfo;

  // Stamps the scan with the step that found RecordID.
  void Found(const TQDBCursor& Cursor, bool GoForward, TQDBPageItemID RecordID, std::int32_t TableState,
             std::uint64_t Generation) {
    FView = TView::Of(Cursor);
    FGoForward = GoForward;
    FRecordID = RecordID;
    FTableState = TableState;
    FGeneration = Generation;
  }

  // Whether the next step of Cursor in that direction may go on with this scan.
  bool Serves(const TQDBCursor& Cursor, bool GoForward, std::int32_t TableState, std::uint64_t Generation) const {
    return SearchInfo != nullptr && GoForward == FGoForward && Cursor.CurrentRecordID == FRecordID &&
           TableState == FTableState && Generation == FGeneration && TView::Of(Cursor) == FView;
  }

private:
  // What of the cursor the conditions were made from.
  struct TView {
    std::int32_t IndexID = -1;
    const void* Filter = nullptr;
    const void* SQLFilter = nullptr;
    const std::uint8_t* RangeStart = nullptr;
    const std::uint8_t* RangeEnd = nullptr;
    bool RangeStartExclusive = false;
    bool RangeEndExclusive = false;
    std::int32_t RangeStartKeyFieldCount = 0;
    std::int32_t RangeEndKeyFieldCount = 0;

    static TView Of(const TQDBCursor& Cursor) {
      return {Cursor.FIndexID,          Cursor.FFilterExpression,     Cursor.FSQLFilterExpression,
              Cursor.FRangeStartBuffer, Cursor.FRangeEndBuffer,       Cursor.FRangeStartExclusive,
              Cursor.FRangeEndExclusive, Cursor.FRangeStartKeyFieldCount, Cursor.FRangeEndKeyFieldCount};
    }
    bool operator==(const TView&) const = default;
  };

  TView FView;
  bool FGoForward = true;
  TQDBPageItemID FRecordID;
  std::int32_t FTableState = -1;
  std::uint64_t FGeneration = 0;
};

}  // namespace qdb
