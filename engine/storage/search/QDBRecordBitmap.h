#pragma once
// TQDBRecordBitmap: the set of records one cursor sees while its view is restricted (a
// filter, a key range or a distinct count), numbered by record or by position in the
// cursor's index. The planner builds it; the table reads counts and record numbers
// from it and shows or hides single records as they change.

#include <cstdint>

#include "engine/storage/file/QDBPageItemID.h"

namespace qdb {

class TQDBIndexPosition;

class TQDBRecordBitmap {
public:
  virtual ~TQDBRecordBitmap() = default;

  // Not active, no bits: rebuilt on its next use.
  virtual void Clear() = 0;
  virtual bool Active() const = 0;
  // The table changed since the bitmap was built.
  virtual bool Outdated() const = 0;
  // The table state the bitmap was built for; a delete through the cursor re-stamps it.
  virtual std::int32_t TableState() const = 0;
  virtual void SetTableState(std::int32_t TableState) = 0;

  // Visible records.
  virtual std::int64_t GetRecordCount() = 0;
  // 1-based numbers among the visible records; -1 beyond the bitmap.
  virtual std::int64_t GetRecNoByRecordID(TQDBPageItemID RecordID) = 0;
  virtual std::int64_t GetRecNoByIndexPos(std::int32_t IndexID, TQDBIndexPosition& IndexPos) = 0;
  virtual TQDBPageItemID GetRecordIDByRecNo(std::int64_t RecNo) = 0;
  virtual void GetIndexPosByRecNo(std::int32_t IndexID, std::int64_t RecNo, TQDBIndexPosition& IndexPos) = 0;

  virtual void ShowRecord(TQDBPageItemID RecordID) = 0;
  virtual void HideRecord(TQDBPageItemID RecordID) = 0;
};

}  // namespace qdb
